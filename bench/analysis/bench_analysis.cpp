// The grid analysis (NTV2ANALYSIEREN) against its floor, the normalisation
// it begins with (NTV2NORMALKOORD: both point files read and converted, the
// overall Helmert transformation estimated), on the same two files of
// 10 000 identical points scattered over a 5 x 5 degree area (longitude,
// latitude and height on GRS 80; the targets a second north with a smooth
// distortion of a few centimetres). What the analysis adds to its floor is
// its own work over the points: their extent, the pole check, the proposed
// grid and its protocol, all of which should stay small beside reading the
// files. Built with everything else, never run by the tests.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/common/pointfiles.h"

namespace {

constexpr int kPoints = 10000;

std::string folder()
{
    return benchfiles::folder("bench_analysis");
}

// An engine on the form, with the files written and the ellipsoids set.
struct Job : benchfiles::PointFileJob {
    Job() : PointFileJob(folder(), kPoints, 20261215) {}
};

void normalisation(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        if (const std::string failed = job.normalise(kPoints); !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void analysis(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        job.engine.BUTANALYSIEREN();
        if (!job.engine.lAnalyseGueltig || job.engine.nPunkte != kPoints) {
            state.SkipWithError("the analysis proposed no grid");
            break;
        }
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(normalisation)->Unit(benchmark::kMillisecond);
BENCHMARK(analysis)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
