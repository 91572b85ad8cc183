// How the grid run grows with the number of identical points: the
// synthetic job of the grid-run benchmark with 10 000, 100 000 and
// 1 000 000 points over the same 5 x 5 degree area and the same 500 x 500
// node grid (250 000 nodes), on one thread, for each of the three models.
// The models take turns and each keeps the best of a few runs, so that a
// busy moment of the machine does not decide alone.
//
// It prints each time (wall and processor time), the growth of each model
// from the smallest point count, and the grid-wide and validity-area times
// against the forced-values one; growth and ratios from the processor times,
// which others loading the machine change far less.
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

benchjob::Timing runOnce(CalcEngine& e, benchjob::JobHost& h, const std::string& model)
{
    h.model = model;
    e.computeThreads = 1;
    e.usePointIndex = true;
    std::filesystem::remove(h.fileText);
    return benchjob::timed([&] { e.NTV2BERECHNEN(); });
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

    std::printf("grid run growth: 500 x 500 nodes, one thread, best of %d; wall time [s] "
                "(processor time [s])\n",
                runs);
    const char* const models[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    std::printf("%8s %20s %7s %20s %7s %20s %7s %10s %10s\n", "points", "grid-wide", "growth",
                "validity areas", "growth", "forced values", "growth", "gw/forced", "va/forced");
    benchjob::Timing first[3];
    for (long n = 10000; n <= largest; n *= 10) {
        benchjob::JobHost host;
        CalcEngine engine(host);
        benchjob::prepare(engine, host, (folder / "lsx_growth_").string(),
                          (folder / "lsx_bench_gridgrowth.gsa").string(), static_cast<uint32_t>(n));
        benchjob::Timing best[3];
        for (int r = 0; r < runs; ++r)
            for (int m = 0; m < 3; ++m)
                best[m].keepBest(runOnce(engine, host, models[m]));
        if (n == 10000)
            std::copy(best, best + 3, first);
        // Growth and ratios from the processor times.
        std::printf("%8ld", n);
        for (int m = 0; m < 3; ++m)
            std::printf(" %9.3f (%8.3f) %6.2fx", best[m].wall, best[m].cpu,
                        best[m].cpu / first[m].cpu);
        std::printf(" %9.2fx %9.2fx\n", best[0].cpu / best[2].cpu, best[1].cpu / best[2].cpu);
        std::fflush(stdout);
        std::filesystem::remove(host.fileText);
        std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    }
    return 0;
}
