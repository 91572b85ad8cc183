// The synthetic job of the grid-run benchmarks: 10 000 identical points
// scattered over a 5 x 5 degree area (source on Bessel 1841, target on
// GRS 80 through a seven-parameter Helmert transformation plus a smooth
// distortion of a few centimetres), put into an engine's analysis cache
// with a 500 x 500 node grid, as an analysis leaves them; the host that
// answers the run's form questions for it, and the benchmarks' output
// folder.
#pragma once

#include "engine/calcengine.h"
#include "engine/protocolblocks.h"
#include "platform/terrakit/terrakit.h"
#include "testing/quiethost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchjob {

constexpr EllipsoidAxes kBessel{6377397.155, 6356078.962818189};
constexpr EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};
constexpr int kMeshes = 499; // 500 x 500 nodes

// n: the number of identical points (10 000 in the grid-run benchmark).
inline void fill(CalcEngine& e, uint32_t n = 10000)
{
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> lon(8.0, 13.0), lat(48.0, 53.0);
    e.pKoordQuelle = KOORDBLOCK(n);
    e.pKoordZiel = KOORDBLOCK(n);
    const double p[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
    for (uint32_t i = 1; i <= n; ++i) {
        const double l = lon(rng), b = lat(rng);
        e.pKoordQuelle.first(i) = l;
        e.pKoordQuelle.second(i) = b;
        double lt = 0.0, bt = 0.0;
        terrakit::helmerttrans(l, b, kBessel.data(), p, kGrs80.data(), &lt, &bt);
        // A smooth distortion of a few centimetres.
        e.pKoordZiel.first(i) = lt + 5e-7 * std::sin(l * 3.0);
        e.pKoordZiel.second(i) = bt + 4e-7 * std::cos(b * 2.0);
        e.aPunkteQuelle.push_back({"P" + std::to_string(i), i});
        e.aPunkteZiel.push_back({"P" + std::to_string(i), i});
    }
    e.nPunkte = n;
    e.aEllAchsenQuelle = kBessel;
    e.aEllAchsenZiel = kGrs80;
    std::string error;
    e.NTV2CREATEHELM(e.pKoordQuelle.data(), e.pKoordZiel.data(), n, kBessel, kGrs80, e.aHelmert,
                     error);
    e.analysisModel = 1;
    e.analysisInputs = e.runInputs();
    e.analysisDigests = e.pointFileDigests();
    e.lAnalyseGueltig = true;
    e.grid.S_LAT = 48.0;
    e.grid.W_LON = 8.0;
    e.grid.LAT_INC = 5.0 / kMeshes;
    e.grid.LON_INC = 5.0 / kMeshes;
    e.grid.N_LAT = e.grid.S_LAT + kMeshes * e.grid.LAT_INC;
    e.grid.E_LON = e.grid.W_LON + kMeshes * e.grid.LON_INC;
    e.grid.MashLat = e.grid.MashLon = kMeshes;
    e.grid.GS_COUNT = (kMeshes + 1) * (kMeshes + 1);
    e.lBreiteGueltig = e.lLaengeGueltig = true;
}

// The grid fields of the form as an analysis leaves them for the grid g:
// limits in degrees, mesh widths in arc seconds.
inline std::vector<std::pair<std::string, std::string>> gridFields(const GridDefinition& g)
{
    return {{"S_LAT", gridFieldText(g.S_LAT)},
            {"N_LAT", gridFieldText(g.N_LAT)},
            {"W_LON", gridFieldText(g.W_LON)},
            {"E_LON", gridFieldText(g.E_LON)},
            {"LAT_INC", gridFieldText(g.latIncSeconds())},
            {"LON_INC", gridFieldText(g.lonIncSeconds())}};
}

// The form of the synthetic job: the NTv2 file, the grid fields, the mesh
// counts, the model and, when asked for, the quality check; a fixed date
// for the protocol.
class JobHost : public QuietHost {
public:
    std::string model = "RADIOHELM";
    bool qualityCheck = false;
    std::string fileText;
    std::vector<std::pair<std::string, std::string>> grid; // gridFields()

    std::string text(std::string_view c) const override
    {
        if (c == "DATEINAMEN")
            return fileText;
        if (c == "MASHLAT" || c == "MASHLON")
            return "499";
        for (const auto& [name, text] : grid)
            if (c == name)
                return text;
        return {};
    }
    bool checked(std::string_view c) const override
    {
        return c == model || (qualityCheck && c == "CHECKQUALITAET");
    }
    CalcTime now() const override { return {2026, 1, 1, 0, 0, 0}; }
};

// Messages left empty, the job of n points in the engine, and the run's
// files in the host: the protocol in protocolFolder (a folder or a name
// prefix), the NTv2 file ntv2File.
inline void prepare(CalcEngine& e, JobHost& h, const std::string& protocolFolder,
                    const std::string& ntv2File, uint32_t n = 10000)
{
    e.aTexte.assign(201, "");
    h.files.protocolFolder = protocolFolder;
    fill(e, n);
    h.grid = gridFields(e.grid);
    h.fileText = ntv2File;
    h.files.ntv2 = ntv2File;
}

// The output folder named by the first argument, else the system's temp
// folder; empty, after a message, when it is not a folder.
inline std::filesystem::path outputFolder(int argc, char** argv, const char* program)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return folder;
    std::fprintf(stderr, "%s: the output folder %s does not exist\n", program, folder.c_str());
    return {};
}

// The wall time and the processor time of the process (all its threads)
// that a piece of work took [s]. On a machine that others load, the
// processor time of a run on one thread is the steadier figure.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;

    // Keeps the better time of each kind.
    void keepBest(const Timing& t)
    {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

inline double processSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class Work>
Timing timed(Work&& work)
{
    const double cpu0 = processSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu = processSeconds() - cpu0;
    return t;
}

} // namespace benchjob
