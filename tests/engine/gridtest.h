// Set-up shared by the grid tests: an engine whose analysis cache is filled
// directly from point lists, a grid definition entered through the form
// fields, and a reader for the records of an NTv2 ASCII file.
#pragma once

#include "tests/engine/enginetest.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <array>
#include <string>
#include <vector>

namespace gridtest {

using TestPoint = std::array<double, 3>; // longitude, latitude [deg], height [m]

inline constexpr EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};
inline constexpr EllipsoidAxes kBessel{6377397.155, 6356078.962818189};

// The seven-parameter Helmert transformation (position vector) from Bessel
// 1841 to GRS 80 that the grid fixtures were made with, as a cct pipeline
// between geographic coordinates.
inline const std::vector<std::string> kBesselToGrs80 = {
    "+proj=pipeline", "+step",
    "+proj=cart",     "+ellps=bessel",
    "+step",          "+proj=helmert",
    "+x=598.1",       "+y=73.7",
    "+z=418.2",       "+rx=0.202",
    "+ry=0.045",      "+rz=-2.455",
    "+s=6.7",         "+convention=position_vector",
    "+step",          "+inv",
    "+proj=cart",     "+ellps=GRS80"};
// The same parameters in the order of the geodesy layer.
inline constexpr std::array<double, 7> kBesselToGrs80Parameters{598.1, 73.7,   418.2, 0.202,
                                                                0.045, -2.455, 6.7};

inline KOORDBLOCK block(const std::vector<TestPoint>& usePoints)
{
    KOORDBLOCK b(static_cast<uint32_t>(usePoints.size()));
    for (uint32_t i = 1; i <= usePoints.size(); ++i) {
        b.first(i) = usePoints[i - 1][0];
        b.second(i) = usePoints[i - 1][1];
        b.third(i) = usePoints[i - 1][2];
    }
    return b;
}

// The node records of an NTv2 ASCII file (the lines between the 22 header
// records and the closing record, or to the end when it is missing).
inline std::vector<std::string> nodeRecordTexts(const std::string& fileText)
{
    std::vector<std::string> rows;
    std::size_t a = 0;
    for (std::size_t e; (e = fileText.find("\r\n", a)) != std::string::npos; a = e + 2)
        rows.push_back(fileText.substr(a, e - a));
    std::vector<std::string> recordLines;
    for (std::size_t k = 22; k < rows.size() && rows[k].rfind("END", 0) != 0; ++k)
        recordLines.push_back(rows[k]);
    return recordLines;
}

// The run's summary hint: nodes visited and nodes that got the model's
// fallback ("" when the run gave none).
inline std::string summaryHint(const FakeHost& host)
{
    std::string sum;
    for (const std::string& h : host.hints())
        if (h.rfind("M144 ", 0) == 0)
            sum = h;
    return sum;
}

// The number of nodes that the summary says got the model's fallback
// (message 97, 98 or 99); 0 when the run gave no summary.
inline long summaryFallbacks(const FakeHost& host)
{
    const std::string sum = summaryHint(host);
    for (const std::string m : {" M97 ", " M98 ", " M99 "})
        if (const std::size_t p = sum.find(m); p != std::string::npos)
            return std::stol(sum.substr(p + m.size()));
    return 0;
}

class GridTest : public enginetest::EngineTest {
protected:
    GridTest()
    {
        terrakit::setdllinit();
        ntv2 = tmp.file("grid.gsa");
        host.files.ntv2 = ntv2;
        host.files.source.clear();
        host.files.target.clear();
        host.texts["DATEINAMEN"] = ntv2;
        model("RADIOHELM");
        // The node loop pumps after every node, so that a test can act at
        // a chosen node's pump (the product pumps by time).
        engine.nodePumpInterval = {};
    }

    void model(const std::string& radio)
    {
        for (const char* r : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"})
            host.checks[r] = radio == r;
    }

    // Names the point files for the run and in the form, both in format 3
    // on user-defined ellipsoids with the given axes.
    void pointFiles(const std::string& source, const std::string& target,
                    EllipsoidAxes sourceAxesOfRun, EllipsoidAxes targetAxesOfRun)
    {
        host.files.source = source;
        host.files.target = target;
        host.texts["DATEINAMEQ"] = source;
        host.texts["DATEINAMEZ"] = target;
        host.selections["COMFORMQ"] = 3;
        host.selections["COMFORMZ"] = 3;
        host.selections["COMELLQ"] = 1;
        host.selections["COMELLZ"] = 1;
        engine.aEllQuelle = {sourceAxesOfRun};
        engine.aEllZiel = {targetAxesOfRun};
        engine.lEllUserQuelle = engine.lEllUserZiel = true;
    }

    // Fills the analysis cache as a successful analysis under the current
    // model would; parameters estimated from all points unless given.
    void usePoints(const std::vector<TestPoint>& source, const std::vector<TestPoint>& target,
                   EllipsoidAxes sourceAxesOfRun = kGrs80, EllipsoidAxes targetAxesOfRun = kGrs80)
    {
        engine.pKoordQuelle = block(source);
        engine.pKoordZiel = block(target);
        engine.aPunkteQuelle.clear();
        engine.aPunkteZiel.clear();
        for (uint32_t i = 1; i <= source.size(); ++i) {
            engine.aPunkteQuelle.push_back({"P" + std::to_string(i), i + 1});
            engine.aPunkteZiel.push_back({"P" + std::to_string(i), i + 1});
        }
        engine.aEllAchsenQuelle = sourceAxesOfRun;
        engine.aEllAchsenZiel = targetAxesOfRun;
        engine.nPunkte = static_cast<uint32_t>(source.size());
        engine.aHelmert = {};
        std::string error;
        if (source.size() >= 3)
            engine.NTV2CREATEHELM(engine.pKoordQuelle.data(), engine.pKoordZiel.data(),
                                  engine.nPunkte, sourceAxesOfRun, targetAxesOfRun, engine.aHelmert,
                                  error);
        engine.analysisModel = host.checks["RADIOPOLY"] ? 2 : (host.checks["RADIOZWANG"] ? 3 : 1);
        engine.analysisInputs = engine.runInputs();
        engine.analysisDigests = engine.pointFileDigests();
        engine.lAnalyseGueltig = true;
    }

    // Enters a grid through the form fields and refits both axes.
    void subgrid(double s, double n, double w, double e, double latIncSeconds, double lonIncSeconds)
    {
        auto txt = [](double v) { return lsx::fixedText(v, 10); };
        host.texts["S_LAT"] = txt(s);
        host.texts["N_LAT"] = txt(n);
        host.texts["W_LON"] = txt(w);
        host.texts["E_LON"] = txt(e);
        host.texts["LAT_INC"] = txt(latIncSeconds);
        host.texts["LON_INC"] = txt(lonIncSeconds);
        host.texts["MASHLAT"] = "1";
        host.texts["MASHLON"] = "1";
        engine.NTV2LATCALC("S_LAT");
        engine.NTV2LONCALC("W_LON");
        engine.NTV2LATCALC("S_LAT");
    }

    // Raises the cancel request once the next run has written node k, on
    // any number of threads and whatever the point reading or the Helmert
    // estimates pumped before the node loop: every pump raises the status
    // tick, so the run names each finished node in progress hint 72, and
    // the first pump after the hint of node k (node k + 1's, before it is
    // computed) cancels. Pumps while the loop waits for its workers come
    // before that hint.
    void cancelAfterNode(long k)
    {
        const std::string hint = "M72 " + std::to_string(k); // the fake text has one "#"
        host.onPump = [this, hint](long) {
            engine.lStatusTakt = true;
            if (!host.messages.empty() && host.messages.back().text == hint)
                engine.lAbbruch = true;
        };
    }

    std::string fileText() const { return enginetest::readBytes(ntv2); }

    std::string ntv2;
};

} // namespace gridtest
