// The quality check of a binary grid against the identical points
// (NTV2QUALITY).
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/datetext.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>

using enum CalcMessage;

namespace {

// Deviation classes [mm]: a deviation belongs to the first class whose upper
// bound it does not exceed; beyond the last bound it still counts in the
// last class.
// Each class runs from the previous class's bound (0 for the first) to its
// own; the bounds' texts are those of the protocol.
struct DeviationClass {
    double upper;
    const char* upperText;
};
constexpr DeviationClass kClasses[25] = {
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

int deviationClassOf(double d)
{
    for (int c = 0; c < 25; ++c)
        if (kClasses[c].upper >= d)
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
std::string deviationText(double mm)
{
    if (mm >= 1.0)
        return lsx::fixedText(mm, 2);
    return ROUNDTRAILDECI(lsx::fixedText(mm, 8), 2);
}

struct Entry {
    double mm;
    uint32_t point; // from 1
    bool filled;
};

constexpr double kNeverSmallest = 100000000.0; // 100 km: never among the smallest

// What the check gathers point by point: the counters, the classes and the
// two lists of extreme deviations.
struct QualityTally {
    explicit QualityTally(uint32_t count)
        : largest(std::min<uint32_t>(count, 20), Entry{-1.0, 0, false}),
          smallest(std::min<uint32_t>(count, 20), Entry{kNeverSmallest, 0, false})
    {}

    std::vector<Entry> largest;
    std::vector<Entry> smallest;
    uint32_t classes[25] = {};
    uint32_t measured = 0, failed = 0;
    double sum = 0.0, maximum = 0.0;

    // Point i (from 1) deviates by d [mm].
    void add(double d, uint32_t i)
    {
        ++measured;
        maximum = std::max(maximum, d);
        sum += d;
        ++classes[deviationClassOf(d)];

        Entry* target = nullptr;
        for (Entry& e : largest)
            if (e.mm < d && (!target || e.mm < target->mm))
                target = &e;
        if (target)
            *target = {d, i, true};
        target = nullptr;
        if (d < kNeverSmallest) {
            for (Entry& e : smallest)
                if (e.mm > d && (!target || e.mm > target->mm))
                    target = &e;
            if (target)
                *target = {d, i, true};
        }
    }
};

// The statistics entry: counts, the class lines, the mean over all count
// points.
std::string statisticsText(const CalcEngine& eng, const std::string& binaryName, uint32_t count,
                           const QualityTally& m)
{
    const auto numberText = CalcEngine::numberText;
    std::string s = binaryName + kCrLf;
    s += eng.message(kMsgQualityPointsGiven, {numberText(count)}) + kCrLf +
         eng.message(kMsgQualityPointsChecked, {numberText(m.measured)}) + kCrLf +
         eng.message(kMsgQualityPointsUnchecked, {numberText(m.failed)}) + kCrLf + kCrLf +
         eng.message(kMsgQualityDistribution) + kCrLf;
    int highest = -1;
    for (int c = 0; c < 25; ++c)
        if (m.classes[c] > 0)
            highest = c;
    for (int c = 0; c < 25; ++c) {
        if (m.classes[c] == 0)
            continue;
        const std::string upper = c == highest ? DELTRAILZEROS(deviationText(m.maximum))
                                               : std::string(kClasses[c].upperText);
        const double percent = m.classes[c] * 100.0 / m.measured;
        s += numberText(m.classes[c]) + " " + eng.message(kMsgQualityPointsWithDeviation) + " " +
             (c == 0 ? ">=" : ">") + " " + (c == 0 ? "0.0" : kClasses[c - 1].upperText) +
             " <= " + upper + " " + eng.message(kMsgMillimetres) + " = " +
             lsx::fixedFieldText(percent, 6, 2) + "%" + kCrLf;
    }
    const double mean = count > 0 ? m.sum / count : 0.0;
    s += eng.message(kMsgMeanDeviation) + ": " + lsx::fixedFieldText(mean, 6, 2) + " " +
         eng.message(kMsgMillimetres) + kCrLf;
    return s;
}

// One list entry: heading, then the filled entries in the given order.
template <class Order>
std::string listText(const CalcEngine& eng, const std::string& heading, std::vector<Entry> entries,
                     const PointFileRows& sourceRows, Order order)
{
    std::stable_sort(entries.begin(), entries.end(), order);
    std::string t = heading + kCrLf;
    for (const Entry& e : entries) {
        if (!e.filled)
            continue;
        const bool known = e.point <= sourceRows.size();
        const PointFileRow z = known ? sourceRows[e.point - 1] : PointFileRow();
        t += eng.message(kMsgDeviationLine, {known ? z.name : CalcEngine::numberText(e.point),
                                             known ? CalcEngine::numberText(z.line) : std::string(),
                                             deviationText(e.mm)}) +
             kCrLf;
    }
    return t;
}

} // namespace

CalcEngine& CalcEngine::NTV2QUALITY(const std::string& binaryName, const KOORDBLOCK& source,
                                    const KOORDBLOCK& target, const PointFileRows& sourceRows,
                                    uint32_t count, const EllipsoidAxes& targetAxes)
{
    bool ok = true;
    SCHREIBEPROTO("");
    SCHREIBEPROTO(protocolDateTime(host_.now()) + kCrLf + message(kMsgQualityTitle) + kCrLf);
    if (!terrakit::setntvpolyvalid(host_.checked("RADIOPOLY") ? 1 : 0))
        ok = false;
    if (ok && !terrakit::setntvbinaryfile(binaryName))
        ok = false;

    if (ok) {
        host_.MELDUNGHINWEIS(message(kMsgQualityChecking, {binaryName}));
        // Never more points than the blocks hold.
        const uint32_t n = std::min({count, source.points(), target.points()});
        QualityTally m(count);
        m.failed = count - n;
        terrakit::setuserelltarget(1000, targetAxes[0], targetAxes[1]);
        for (uint32_t i = 1; i <= n; ++i) {
            double lon = 0.0, lat = 0.0, d = 0.0;
            if (terrakit::coordtrans4(source.first(i), source.second(i), 6, 208, &lon, &lat, 6, 209,
                                      0) &&
                terrakit::distancegeo(target.first(i), target.second(i), lon, lat, &d, 1000))
                m.add(d * 1000.0, i);
            else
                ++m.failed;
            VOEVENTLOOP();
        }
        terrakit::closentvbinaryfile();

        SCHREIBEPROTO(statisticsText(*this, binaryName, count, m));
        // The largest and the smallest deviations.
        SCHREIBEPROTO(listText(*this, message(kMsgLargestDeviations), m.largest, sourceRows,
                               [](const Entry& a, const Entry& b) { return a.mm > b.mm; }));
        SCHREIBEPROTO(listText(*this, message(kMsgSmallestDeviations), m.smallest, sourceRows,
                               [](const Entry& a, const Entry& b) { return a.mm < b.mm; }));
    }

    SCHREIBEPROTO(message(ok ? kMsgQualityDone : kMsgQualityFailed) + kCrLf);
    SCHREIBEPROTO("");
    if (ok)
        host_.MELDUNGERFOLG(message(kMsgQualityDone) + kCrLf + message(kMsgResultsInProtocol),
                            "SystemAsterisk");
    else
        host_.MELDUNGFEHLER(message(kMsgQualityFailed));
    return *this;
}
