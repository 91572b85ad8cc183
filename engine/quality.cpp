// The quality check of a binary grid against the identical points
// (NTV2QUALITY).
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/gridhilfe.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>

using namespace gridhilfe;

namespace {

// Deviation classes [mm]: a deviation belongs to the first class whose upper
// bound it does not exceed; beyond the last bound it still counts in the
// last class.
// Each class runs from the previous class's bound (0 for the first) to its
// own; the bounds' texts are those of the protocol.
struct Klasse {
    double oben;
    const char* obenText;
};
constexpr Klasse kKlassen[25] = {
    {0.000005, "0.000005"},
    {0.00001, "0.00001"},
    {0.00005, "0.00005"},
    {0.0001, "0.0001"},
    {0.0005, "0.0005"},
    {0.001, "0.001"},
    {0.005, "0.005"},
    {0.01, "0.01"},
    {0.05, "0.05"},
    {0.1, "0.1"},
    {0.5, "0.5"},
    {1.0, "1.0"},
    {5.0, "5.0"},
    {10.0, "10.0"},
    {50.0, "50.0"},
    {100.0, "100.0"},
    {500.0, "500.0"},
    {1000.0, "1000.0"},
    {5000.0, "5000.0"},
    {10000.0, "10000.0"},
    {50000.0, "50000.0"},
    {100000.0, "100000.0"},
    {500000.0, "500000.0"},
    {1000000.0, "1000000.0"},
    {5000000.0, "5000000.0"},
};

int klasseVon(double d)
{
    for (int c = 0; c < 25; ++c)
        if (kKlassen[c].oben >= d)
            return c;
    return 24;
}

// A deviation [mm] as the lists show it: two significant decimals
// (12.3456 -> 12.35, 10 -> 10.00, 0.3 -> 0.30, 0.000123456 -> 0.00012). From
// 1 mm up that is the number with two decimals; the digits behind them are
// noise of the computed distance (a 10 mm deviation computes as
// 10.00000036 mm), and zeros after the point of such a number are not
// leading zeros, so they do not widen it. Below 1 mm the plain number
// carries eight decimals, which keep two significant digits down to
// 0.000001 mm, and ROUNDTRAILDECI reduces it to two decimals counted from
// its first non-zero decimal.
std::string abweichung(double mm)
{
    if (mm >= 1.0)
        return lsx::fixedText(mm, 2);
    return ROUNDTRAILDECI(lsx::fixedText(mm, 8), 2);
}

struct Eintrag {
    double mm;
    uint32_t punkt; // from 1
    bool gefuellt;
};

constexpr double kKleinsteGrenze = 100000000.0; // 100 km: never among the smallest

// What the check gathers point by point: the counters, the classes and the
// two lists of extreme deviations.
struct Messung {
    explicit Messung(uint32_t count)
        : groesste(std::min<uint32_t>(count, 20), Eintrag{-1.0, 0, false}),
          kleinste(std::min<uint32_t>(count, 20), Eintrag{kKleinsteGrenze, 0, false})
    {}

    std::vector<Eintrag> groesste;
    std::vector<Eintrag> kleinste;
    uint32_t klassen[25] = {};
    uint32_t gemessen = 0, fehlgeschlagen = 0;
    double summe = 0.0, maximum = 0.0;

    // Point i (from 1) deviates by d [mm].
    void nimm(double d, uint32_t i)
    {
        ++gemessen;
        maximum = std::max(maximum, d);
        summe += d;
        ++klassen[klasseVon(d)];

        Eintrag* ziel = nullptr;
        for (Eintrag& e : groesste)
            if (e.mm < d && (!ziel || e.mm < ziel->mm))
                ziel = &e;
        if (ziel)
            *ziel = {d, i, true};
        ziel = nullptr;
        if (d < kKleinsteGrenze) {
            for (Eintrag& e : kleinste)
                if (e.mm > d && (!ziel || e.mm > ziel->mm))
                    ziel = &e;
            if (ziel)
                *ziel = {d, i, true};
        }
    }
};

// The statistics entry: counts, the class lines, the mean over all count
// points.
std::string statistikText(const CalcEngine& eng, const std::string& binaryName, uint32_t count,
                          const Messung& m)
{
    const auto NUM = CalcEngine::NUM;
    std::string s = binaryName + CRLF;
    s += eng.MSG(kMsgQualityPointsGiven, {NUM(count)}) + CRLF +
         eng.MSG(kMsgQualityPointsChecked, {NUM(m.gemessen)}) + CRLF +
         eng.MSG(kMsgQualityPointsUnchecked, {NUM(m.fehlgeschlagen)}) + CRLF + CRLF +
         eng.MSG(kMsgQualityDistribution) + CRLF;
    int hoechste = -1;
    for (int c = 0; c < 25; ++c)
        if (m.klassen[c] > 0)
            hoechste = c;
    for (int c = 0; c < 25; ++c) {
        if (m.klassen[c] == 0)
            continue;
        const std::string oben = c == hoechste ? DELTRAILZEROS(abweichung(m.maximum))
                                               : std::string(kKlassen[c].obenText);
        const double prozent = m.klassen[c] * 100.0 / m.gemessen;
        s += NUM(m.klassen[c]) + " " + eng.MSG(kMsgQualityPointsWithDeviation) + " " +
             (c == 0 ? ">=" : ">") + " " + (c == 0 ? "0.0" : kKlassen[c - 1].obenText) +
             " <= " + oben + " " + eng.MSG(kMsgMillimetres) + " = " +
             links(lsx::fixedWidthText(prozent, 6, 2)) + "%" + CRLF;
    }
    const double mittel = count > 0 ? m.summe / count : 0.0;
    s += eng.MSG(kMsgMeanDeviation) + ": " + links(lsx::fixedWidthText(mittel, 6, 2)) + " " +
         eng.MSG(kMsgMillimetres) + CRLF;
    return s;
}

// One list entry: heading, then the filled entries in the given order.
template <class Order>
std::string listeText(const CalcEngine& eng, const std::string& kopf, std::vector<Eintrag> liste,
                      const PUNKTLISTE& sourceRows, Order order)
{
    std::stable_sort(liste.begin(), liste.end(), order);
    std::string t = kopf + CRLF;
    for (const Eintrag& e : liste) {
        if (!e.gefuellt)
            continue;
        const PUNKTZEILE* z = e.punkt <= sourceRows.size() ? &sourceRows[e.punkt - 1] : nullptr;
        t += eng.MSG(kMsgDeviationLine,
                     {z ? z->name : CalcEngine::NUM(e.punkt),
                      z ? CalcEngine::NUM(z->line) : std::string(), abweichung(e.mm)}) +
             CRLF;
    }
    return t;
}

} // namespace

CalcEngine& CalcEngine::NTV2QUALITY(const std::string& binaryName, const KOORDBLOCK& source,
                                    const KOORDBLOCK& target, const PUNKTLISTE& sourceRows,
                                    uint32_t count, const ELLACHSEN& targetAxes)
{
    bool ok = true;
    SCHREIBEPROTO("");
    SCHREIBEPROTO(datumZeit(host_.now()) + CRLF + MSG(kMsgQualityTitle) + CRLF);
    if (!terrakit::setntvpolyvalid(host_.checked("RADIOPOLY") ? 1 : 0))
        ok = false;
    if (ok && !terrakit::setntvbinaryfile(binaryName))
        ok = false;

    if (ok) {
        host_.MELDUNGHINWEIS(MSG(kMsgQualityChecking, {binaryName}));
        // Never more points than the blocks hold.
        const uint32_t n = std::min({count, source.points(), target.points()});
        Messung m(count);
        m.fehlgeschlagen = count - n;
        terrakit::setuserelltarget(1000, targetAxes[0], targetAxes[1]);
        for (uint32_t i = 1; i <= n; ++i) {
            double lon = 0.0, lat = 0.0, d = 0.0;
            if (terrakit::coordtrans4(source.first(i), source.second(i), 6, 208, &lon, &lat, 6, 209,
                                      0) &&
                terrakit::distancegeo(target.first(i), target.second(i), lon, lat, &d, 1000))
                m.nimm(d * 1000.0, i);
            else
                ++m.fehlgeschlagen;
            VOEVENTLOOP();
        }
        terrakit::closentvbinaryfile();

        SCHREIBEPROTO(statistikText(*this, binaryName, count, m));
        // The largest and the smallest deviations.
        SCHREIBEPROTO(listeText(*this, MSG(kMsgLargestDeviations), m.groesste, sourceRows,
                                [](const Eintrag& a, const Eintrag& b) { return a.mm > b.mm; }));
        SCHREIBEPROTO(listeText(*this, MSG(kMsgSmallestDeviations), m.kleinste, sourceRows,
                                [](const Eintrag& a, const Eintrag& b) { return a.mm < b.mm; }));
    }

    SCHREIBEPROTO(MSG(ok ? kMsgQualityDone : kMsgQualityFailed) + CRLF);
    SCHREIBEPROTO("");
    if (ok)
        host_.MELDUNGERFOLG(MSG(kMsgQualityDone) + CRLF + MSG(kMsgResultsInProtocol),
                            "SystemAsterisk");
    else
        host_.MELDUNGFEHLER(MSG(kMsgQualityFailed));
    return *this;
}
