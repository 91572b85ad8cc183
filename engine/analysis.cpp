// The grid analysis (BUTANALYSIEREN, NTV2ANALYSIEREN) and the refitting of
// one grid axis after an edit (NTV2LATCALC, NTV2LONCALC).
#include "engine/calcengine.h"

#include "engine/gridhilfe.h"
#include "lib/numbers.h"

#include <algorithm>
#include <cmath>

using namespace gridhilfe;

namespace {

// A limit rounded to a thousandth of an arc second, in degrees.
double aufTausendstel(double grad)
{
    return lsx::roundDecimals(grad * 3600.0, 3) / 3600.0;
}

// Limits stored with 10 decimals of a degree are off by up to 1.8e-7" each:
// an extent within this many arc seconds of a whole number of increments
// counts as that number.
constexpr double kToleranzSek = 1e-6;

// The number of meshes between two limits [arc seconds]: the smallest whole
// number of increments that covers the extent (within the tolerance).
long long maschen(double ausdehnung, double inc)
{
    const double q = ausdehnung / inc;
    const double ganz = std::round(q);
    if (std::fabs(ausdehnung - ganz * inc) <= kToleranzSek)
        return static_cast<long long>(ganz);
    return static_cast<long long>(std::ceil(q));
}

} // namespace

CalcEngine& CalcEngine::BUTANALYSIEREN()
{
    lAbbruch = lBeschaeftigt;
    lAnalyseGueltig = false;
    return NTV2ANALYSIEREN();
}

CalcEngine& CalcEngine::NTV2ANALYSIEREN()
{
    // 1-3
    if (lBeschaeftigt)
        return *this;
    host_.HIDEERFOLG();
    host_.HIDEHINWEIS();
    host_.HIDEFEHLER();
    if (!leer(host_.text("MASHLAT")) && !leer(host_.text("MASHLON"))) {
        if (!host_.askYesNo(MSG(85))) {
            host_.MELDUNGFEHLER(MSG(78));
            return *this;
        }
    }

    // 4-9
    SCHREIBEPROTO(datumZeit(host_.now()) + CRLF + MSG(57) + CRLF);
    lBeschaeftigt = true;
    cWarnungen.clear();
    bool ok = true;
    auto fehler = [&](const std::string& text) {
        host_.MELDUNGFEHLER(text);
        cWarnungen += text + CRLF;
        ok = false;
    };
    host_.CONTROLSAUSSCHALTEN();
    host_.setEnabled("BUTANALYSIEREN", true);
    host_.setCaption("BUTANALYSIEREN", MSG(77));
    lAbbruch = false;
    // The cache is empty from here on, also for a caller other than the
    // analyse button (which has made it stale already).
    lAnalyseGueltig = false;
    pKoordQuelle.release();
    pKoordZiel.release();
    aPunkteQuelle.clear();
    aPunkteZiel.clear();
    nAnalyseModell = 0;
    lAnalyseLaeuft = true;
    {
        std::string t = MSG(91) + CRLF + host_.text("DATEINAMEQ") + CRLF + host_.text("EDITBEZQ") +
                        CRLF + host_.selectedText("COMFORMQ") + CRLF +
                        host_.selectedText("COMELLQ") + CRLF;
        t += std::string(CRLF) + MSG(92) + CRLF + host_.text("DATEINAMEZ") + CRLF +
             host_.text("EDITBEZZ") + CRLF + host_.selectedText("COMFORMZ") + CRLF +
             host_.selectedText("COMELLZ") + CRLF;
        SCHREIBEPROTO(t);
    }
    // The model decides whether the normalisation estimates the all-points
    // parameters; the cache remembers it.
    const int modell = host_.checked("RADIOPOLY") ? 2 : (host_.checked("RADIOZWANG") ? 3 : 1);

    // 10
    KOORDBLOCK quelle, ziel;
    PUNKTLISTE zeilenQ, zeilenZ;
    ELLACHSEN achsenQ{0.0, 0.0}, achsenZ{0.0, 0.0};
    HELMERTPARAM helmert{};
    uint32_t n = 0;
    {
        std::string text;
        if (!NTV2NORMALKOORD(quelle, achsenQ, zeilenQ, ziel, achsenZ, zeilenZ, helmert, n, text))
            fehler(text);
    }

    // 11-15
    if (ok) {
        std::string t74 = MSG(74);
        const std::string anzahl = NUM(n);
        for (std::size_t p = 0; (p = t74.find('#', p)) != std::string::npos; p += anzahl.size())
            t74.replace(p, 1, anzahl);
        SCHREIBEPROTO(t74 + CRLF);
        double s = 1000.0, nn = -1000.0, w = 1000.0, e = -1000.0;
        for (uint32_t k = 1; k <= n; ++k) {
            const double lon = quelle.first(k);
            const double lat = quelle.second(k);
            s = std::min(s, lat);
            nn = std::max(nn, lat);
            w = std::min(w, lon);
            e = std::max(e, lon);
        }
        s = aufTausendstel(s);
        nn = aufTausendstel(nn);
        w = aufTausendstel(w);
        e = aufTausendstel(e);
        const double dLat = nn - s;
        const double dLon = e - w;
        if (dLat == 0.0 || dLon == 0.0)
            fehler(MSG(21));
        if (ok) {
            long m = std::lround(std::sqrt(static_cast<double>(n)));
            m = std::clamp(m, 2L, 250L);
            const double latInc = aufTausendstel(dLat / m);
            const double lonInc = aufTausendstel(dLon / m);
            // Points closer together than a thousandth of an arc second
            // per mesh would give a grid without width.
            if (latInc == 0.0 || lonInc == 0.0)
                fehler(MSG(kMeldSchrittNull));
            if (ok) {
                MashLat = MashLon = static_cast<int32_t>(m);
                LAT_INC = latInc;
                LON_INC = lonInc;
                S_LAT = s;
                N_LAT = s + m * LAT_INC;
                W_LON = w;
                E_LON = w + m * LON_INC;
                S_LAT = S_LAT - LAT_INC;
                N_LAT = N_LAT + LAT_INC;
                MashLat = MashLat + 2;
                W_LON = W_LON - LON_INC;
                E_LON = E_LON + LON_INC;
                MashLon = MashLon + 2;
                GS_COUNT = (MashLat + 1) * (MashLon + 1);

                host_.setText("S_LAT", zehnDezimalen(S_LAT));
                host_.setText("N_LAT", zehnDezimalen(N_LAT));
                host_.setText("W_LON", zehnDezimalen(W_LON));
                host_.setText("E_LON", zehnDezimalen(E_LON));
                host_.setText("LAT_INC", zehnDezimalen(LAT_INC * 3600.0));
                host_.setText("LON_INC", zehnDezimalen(LON_INC * 3600.0));
                host_.setText("POINTCOUNT", NUM(GS_COUNT));
                host_.setText("MASHLAT", NUM(MashLat));
                host_.setText("MASHLON", NUM(MashLon));

                SCHREIBEPROTO(grenzenBlock(MSG(59), MSG(136), MSG(146), S_LAT, N_LAT, W_LON, E_LON,
                                           LAT_INC, LON_INC));
                SCHREIBEPROTO(MSG(60) + CRLF + "GS_COUNT " + NUM(GS_COUNT) + " (" + MSG(61) + ")" +
                              CRLF + "MashLat  " + NUM(MashLat) + " (" + MSG(62) + ")" + CRLF +
                              "MashLon  " + NUM(MashLon) + " (" + MSG(63) + ")" + CRLF +
                              "IdPoint  " + NUM(n) + " (" + MSG(84) + ")" + CRLF);
            }
        }
    }

    // 16-17
    if (!cWarnungen.empty())
        SCHREIBEPROTO(MSG(27) + CRLF + cWarnungen);
    std::string ausgang;
    if (ok) {
        ausgang = MSG(58) + CRLF;
        host_.MELDUNGERFOLG(ausgang, "SystemAsterisk");
    } else {
        ausgang = MSG(29) + CRLF;
        host_.TON("SystemHand");
    }
    SCHREIBEPROTO(ausgang);
    SCHREIBEPROTO("");

    // 18-19
    if (!ok) {
        for (const char* c : {"S_LAT", "N_LAT", "W_LON", "E_LON", "LAT_INC", "LON_INC",
                              "POINTCOUNT", "MASHLAT", "MASHLON"})
            host_.setText(c, "");
        S_LAT = N_LAT = W_LON = E_LON = LAT_INC = LON_INC = 0.0;
        GS_COUNT = MashLat = MashLon = 0;
    } else {
        lAnalyseGueltig = true;
        pKoordQuelle = std::move(quelle);
        pKoordZiel = std::move(ziel);
        aPunkteQuelle = std::move(zeilenQ);
        aPunkteZiel = std::move(zeilenZ);
        aEllAchsenQuelle = achsenQ;
        aEllAchsenZiel = achsenZ;
        aHelmert = helmert;
        nPunkte = n;
        nAnalyseModell = modell;
    }

    // 20-21
    lBreiteGueltig = lLaengeGueltig = ok;
    host_.CONTROLSEINSCHALTEN();
    host_.setCaption("BUTANALYSIEREN", MSG(79));
    lAnalyseLaeuft = false;
    lBeschaeftigt = false;
    return *this;
}

namespace {

// One axis of the grid definition and its form fields.
struct Achse {
    const char* untenFeld;  // S_LAT / W_LON
    const char* obenFeld;   // N_LAT / E_LON
    const char* incFeld;    // LAT_INC / LON_INC
    const char* zahlFeld;   // MASHLAT / MASHLON
    const char* andereZahl; // the other axis's count field
    double& unten;
    double& oben;
    double& inc;
    int32_t& maschen;
    int32_t& andere;
    bool& gueltig;
};

void achseRechnen(CalcEngine& eng, Achse a, std::string_view field)
{
    CalcHost& host = eng.host();
    const std::string tOben = host.text(a.obenFeld);
    const std::string tUnten = host.text(a.untenFeld);
    const std::string tInc = host.text(a.incFeld);
    if (leer(tOben) || leer(tUnten) || leer(tInc))
        return;
    double n = lsx::readNumber(tOben) * 3600.0;
    double s = lsx::readNumber(tUnten) * 3600.0;
    const double inc = lsx::readNumber(tInc);
    if (n <= s) {
        host.MELDUNGFEHLER(eng.MSG(66));
        a.gueltig = false;
        return;
    }
    if (inc <= 0.0 || 2.0 * inc > n - s + kToleranzSek) {
        host.MELDUNGFEHLER(eng.MSG(67));
        a.gueltig = false;
        return;
    }
    // An increment that rounds to zero in the NTv2 header (6 decimals of an
    // arc second), or a grid with more nodes than the header can count,
    // is refused before anything is changed.
    if (lsx::roundDecimals(inc, 6) <= 0.0) {
        host.MELDUNGFEHLER(eng.MSG(kMeldSchrittNull));
        a.gueltig = false;
        return;
    }
    const double q = (n - s) / inc;
    // The other axis's count as typed, held to the largest grid before it
    // becomes a whole number (a count beyond it is refused below).
    const double andereWert = std::trunc(lsx::readNumber(host.text(a.andereZahl)));
    const long long andere =
        andereWert < 1.0 ? 1 : static_cast<long long>(std::min(andereWert, double(kMaxKnoten)));
    if (!(q < static_cast<double>(kMaxKnoten)) ||
        (maschen(n - s, inc) + 1) * (andere + 1) > kMaxKnoten) {
        host.MELDUNGFEHLER(eng.MSG(kMeldGitterZuGross, {CalcEngine::NUM(kMaxKnoten)}));
        a.gueltig = false;
        return;
    }
    const long long m = maschen(n - s, inc);
    if (field == a.untenFeld) {
        n = s + m * inc;
    } else if (field == a.obenFeld) {
        s = n - m * inc;
    } else if (field == a.incFeld) {
        const double h = (s + m * inc - n) / 2.0;
        n = n + h;
        s = s - h;
    }
    a.maschen = static_cast<int32_t>(m);
    a.andere = static_cast<int32_t>(andere);
    eng.GS_COUNT = static_cast<int32_t>((m + 1) * (andere + 1));
    a.unten = s / 3600.0;
    a.oben = n / 3600.0;
    a.inc = inc / 3600.0;
    host.setText(a.untenFeld, zehnDezimalen(a.unten));
    host.setText(a.obenFeld, zehnDezimalen(a.oben));
    host.setText(a.incFeld, zehnDezimalen(inc));
    host.setText("POINTCOUNT", CalcEngine::NUM(eng.GS_COUNT));
    host.setText(a.zahlFeld, CalcEngine::NUM(a.maschen));
    a.gueltig = true;
}

} // namespace

CalcEngine& CalcEngine::NTV2LATCALC(std::string_view field)
{
    achseRechnen(*this,
                 Achse{"S_LAT", "N_LAT", "LAT_INC", "MASHLAT", "MASHLON", S_LAT, N_LAT, LAT_INC,
                       MashLat, MashLon, lBreiteGueltig},
                 field);
    return *this;
}

CalcEngine& CalcEngine::NTV2LONCALC(std::string_view field)
{
    achseRechnen(*this,
                 Achse{"W_LON", "E_LON", "LON_INC", "MASHLON", "MASHLAT", W_LON, E_LON, LON_INC,
                       MashLon, MashLat, lLaengeGueltig},
                 field);
    return *this;
}
