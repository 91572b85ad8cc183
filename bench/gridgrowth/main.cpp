// How the grid run grows with the number of identical points: the
// synthetic job of the grid-run benchmark with 10 000, 100 000 and
// 1 000 000 points over the same 5 x 5 degree area and the same 500 x 500
// node grid (250 000 nodes), on one thread, for each of the three models.
// The models take turns and each keeps the best of a few runs, so that a
// busy moment of the machine does not decide alone.
//
// It prints each time, the growth of each model from the smallest point
// count, and the grid-wide and validity-area times against the
// forced-values one.
//
// Usage: bench_gridgrowth [output folder [largest point count [runs]]]
#include "bench/common/syntheticjob.h"
#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double runOnce(CalcEngine& e, benchjob::JobHost& h, const std::string& model)
{
    h.model = model;
    e.computeThreads = 1;
    e.usePointIndex = true;
    std::filesystem::remove(h.fileText);
    const auto t0 = std::chrono::steady_clock::now();
    e.NTV2BERECHNEN();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = benchjob::outputFolder(argc, argv, "bench_gridgrowth");
    if (folder.empty())
        return 2;
    const long largest = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    terrakit::setdllinit();

    std::printf("grid run growth: 500 x 500 nodes, one thread, best of %d\n", runs);
    const char* const models[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    std::printf("%10s %12s %8s %12s %8s %12s %8s %10s %10s\n", "points", "grid-wide s", "growth",
                "validity s", "growth", "forced s", "growth", "gw/forced", "va/forced");
    double first[3] = {0.0, 0.0, 0.0};
    for (long n = 10000; n <= largest; n *= 10) {
        benchjob::JobHost host;
        CalcEngine engine(host);
        benchjob::prepare(engine, host, (folder / "lsx_growth_").string(),
                          (folder / "lsx_bench_gridgrowth.gsa").string(), static_cast<uint32_t>(n));
        double best[3] = {1e300, 1e300, 1e300};
        for (int r = 0; r < runs; ++r)
            for (int m = 0; m < 3; ++m)
                best[m] = std::min(best[m], runOnce(engine, host, models[m]));
        if (first[0] == 0.0)
            std::copy(best, best + 3, first);
        std::printf("%10ld %12.3f %7.2fx %12.3f %7.2fx %12.3f %7.2fx %9.2fx %9.2fx\n", n, best[0],
                    best[0] / first[0], best[1], best[1] / first[1], best[2], best[2] / first[2],
                    best[0] / best[2], best[1] / best[2]);
        std::fflush(stdout);
        std::filesystem::remove(host.fileText);
        std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    }
    return 0;
}
