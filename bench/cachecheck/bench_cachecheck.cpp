// Whether the analysis's points still serve a grid run is told by the
// stamps of the two point files and then by their digests, for which both
// files are read once more (analysisServes). A run without the analysis's
// points reads and normalises both files itself (NTV2NORMALKOORD). Both on
// the same two files of 1 000 000 identical points each (longitude,
// latitude and height on GRS 80, about 35 MB each); the check should cost
// a few per cent of the read it saves. Also the point reader of one file
// with and without the digest it takes as it reads (what the analysis
// adds to its read). The files are in the page cache after the first
// round, as they are for a run after an analysis. Built with everything
// else, never run by the tests.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/common/pointfiles.h"

namespace {

constexpr int kPoints = 1000000;

std::string folder()
{
    return benchfiles::folder("bench_cachecheck");
}

// An engine on the form, with the files written, the ellipsoids set and
// the analysis's record of the files filled as an analysis fills it.
struct Job : benchfiles::PointFileJob {
    Job() : PointFileJob(folder(), kPoints, 20261216)
    {
        engine.analysisInputs = engine.runInputs();
        engine.analysisDigests = engine.pointFileDigests();
        engine.lAnalyseGueltig = true;
    }
};

double fileBytes(const Job& job)
{
    return static_cast<double>(std::filesystem::file_size(job.host.files.source) +
                               std::filesystem::file_size(job.host.files.target));
}

// The check before a run takes the analysis's points.
void check(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        if (!job.engine.analysisServes()) {
            state.SkipWithError("the analysis's points do not serve");
            break;
        }
    }
    state.counters["bytes/s"] = benchmark::Counter(
        fileBytes(job) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The read of a run that takes nothing from the analysis.
void uncachedRead(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        if (const std::string failed = job.normalise(kPoints); !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
    }
    state.counters["bytes/s"] = benchmark::Counter(
        fileBytes(job) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The point reader on the source file, with (1) or without (0) its digest.
void pointReader(benchmark::State& state)
{
    Job job;
    const bool withDigest = state.range(0) != 0;
    for (auto _ : state) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(job.host.files.source.c_str(), "rb"), &std::fclose);
        KOORDBLOCK block;
        PointFileRows rows;
        uint32_t count = 0;
        std::string error;
        std::optional<lsx::Digest> digest;
        if (!file ||
            !job.engine.NTV2LESEKOORD(file.get(), 1, 3, block, rows, count, error,
                                      withDigest ? &digest : nullptr) ||
            count != kPoints) {
            state.SkipWithError(("read failed: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
}

} // namespace

BENCHMARK(check)->Unit(benchmark::kMillisecond);
BENCHMARK(uncachedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(pointReader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
