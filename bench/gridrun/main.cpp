// Grid-run benchmark on a synthetic job: 10 000 identical points scattered
// over a 5 x 5 degree area (source on Bessel 1841, target on GRS 80 through
// a seven-parameter Helmert transformation plus a smooth distortion of a
// few centimetres), a 500 x 500 node grid, each of the three models.
//
// For every model it prints the wall time and the nodes per second of the
// whole run (NTV2BERECHNEN from the input checks to the closed file) on one
// thread and on all cores, checks that both runs wrote the same file, and
// gives the rate of the plain scan.
//
// The plain scan is the node computation exactly as it reads, on one thread:
// no spatial index (every identical point is compared with every window of
// every node: the 4-mesh prefilter, each zone of the forced-values model),
// the search steps one after the other over the candidates, and no
// geocentric table (each node converts its own selection). It does not call
// the event pump per point examined (that would only measure the host).
// Rather than a whole plain run (seconds per model), it is timed on the
// first rows only, twice (runs cancelled after kPlainA and after kPlainB nodes):
// the difference gives the time per node, the rest the run's fixed cost,
// and the rate printed is that of a whole plain run,
// GS_COUNT / (fixed cost + GS_COUNT x time per node).
//
// Every run writes a new file. The four kinds of run (one thread, all cores,
// the two plain runs) take turns three times and each keeps its best time,
// so that a moment in which others load the machine does not decide alone.
//
// Usage: bench_gridrun [output folder [model [cores]]]
//   output folder: default the system's temp folder; one that does not
//     exist or cannot be written is refused (exit code 2)
//   model: RADIOHELM, RADIOPOLY or RADIOZWANG (default all three)
//   cores: only the all-cores run (for profiling); its file is kept as
//     lsx_bench_gridrun_<model>.gsa in the output folder
#include "bench/common/syntheticjob.h"
#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The job's form, stopping the run after a number of nodes (one event-pump
// call per node when the engine pumps after every node).
class BenchHost : public benchjob::JobHost {
public:
    long stopAfter = -1;
    long pumps = 0;
    CalcEngine* engine = nullptr;

    void VOEVENTLOOP() override
    {
        ++pumps;
        if (stopAfter >= 0 && pumps > stopAfter)
            engine->lAbbruch = true;
    }
};

using benchjob::kMeshes;
constexpr long kPlainA = 1000; // nodes of the two timed plain runs
constexpr long kPlainB = 5000;
constexpr int kRepetitions = 3; // every time is the best of so many runs

std::string readWhole(const std::string& name)
{
    std::string s;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            s.append(buffer, n);
        std::fclose(f);
    }
    return s;
}

// Runs the grid and returns {seconds, nodes written}.
std::pair<double, long> onlyOnce(CalcEngine& e, BenchHost& h, unsigned threads, bool index,
                                 long stopAfter)
{
    e.computeThreads = threads;
    e.usePointIndex = index;
    h.stopAfter = stopAfter;
    h.pumps = 0;
    // A run stopped after a number of nodes pumps after every node; the
    // others as the program does, by time.
    e.nodePumpInterval = stopAfter >= 0 ? std::chrono::nanoseconds::zero()
                                        : std::chrono::nanoseconds(CalcEngine::kNodePumpInterval);
    // Every run writes a new file (emptying the previous run's would be
    // timed too).
    std::filesystem::remove(h.fileText);
    const auto t0 = std::chrono::steady_clock::now();
    e.NTV2BERECHNEN();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long nodes =
        stopAfter >= 0 ? std::min<long>(stopAfter, e.grid.GS_COUNT) : e.grid.GS_COUNT;
    return {s, nodes};
}

// Keeps the faster of two timings of one kind of run.
void better(std::pair<double, long>& best, const std::pair<double, long>& fresh)
{
    if (best.second == 0 || fresh.first < best.first)
        best = fresh;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = benchjob::outputFolder(argc, argv, "bench_gridrun");
    if (folder.empty())
        return 2;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "bench_gridrun: the output folder %s is not writable\n",
                     folder.c_str());
        return 2;
    }
    terrakit::setdllinit();
    BenchHost host;
    host.qualityCheck = true;
    CalcEngine engine(host);
    host.engine = &engine;
    // The protocol goes to a throw-away name.
    benchjob::prepare(engine, host, (folder / "lsx_bench_").string(),
                      (folder / "lsx_bench_gridrun.gsa").string());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    std::printf("grid run: 10000 points, 500 x 500 nodes, %u cores\n", cores);
    std::vector<std::string> models = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    if (argc > 2)
        models = {argv[2]};
    for (const std::string& m : models) {
        host.model = m;
        if (argc > 3 && std::string(argv[3]) == "cores") {
            const auto allOfThem = onlyOnce(engine, host, cores, true, -1);
            // The file stays, under the model's name, for a comparison.
            const std::filesystem::path kept = folder / ("lsx_bench_gridrun_" + m + ".gsa");
            std::error_code ec;
            std::filesystem::rename(host.fileText, kept, ec);
            std::printf("%-10s  %u threads %7.3f s %10.0f nodes/s, file %s\n", m.c_str(), cores,
                        allOfThem.first, allOfThem.second / allOfThem.first,
                        ec ? "not kept" : kept.c_str());
            continue;
        }
        // The kinds of run take turns, so that a busy moment of the machine
        // does not fall on one kind alone; each keeps its best time.
        std::pair<double, long> one{0.0, 0}, allOfThem{0.0, 0}, plainA{0.0, 0}, plainB{0.0, 0};
        bool same = true;
        for (int w = 0; w < kRepetitions; ++w) {
            better(one, onlyOnce(engine, host, 1, true, -1));
            const std::string firstFile = readWhole(host.fileText);
            if (firstFile.empty()) {
                std::fprintf(stderr, "bench_gridrun: the grid run wrote no file %s\n",
                             host.fileText.c_str());
                return 1;
            }
            better(allOfThem, onlyOnce(engine, host, cores, true, -1));
            same = same && !firstFile.empty() && readWhole(host.fileText) == firstFile;
            better(plainA, onlyOnce(engine, host, 1, false, kPlainA));
            better(plainB, onlyOnce(engine, host, 1, false, kPlainB));
        }
        const double perNode =
            (plainB.first - plainA.first) / static_cast<double>(kPlainB - kPlainA);
        const double fixedCost = std::max(0.0, plainA.first - kPlainA * perNode);
        const double rOne = one.second / one.first;
        const double rAll = allOfThem.second / allOfThem.first;
        const double rPlain = engine.grid.GS_COUNT / (fixedCost + engine.grid.GS_COUNT * perNode);
        std::printf("%-10s  1 thread %7.3f s %10.0f nodes/s | %u threads %7.3f s %10.0f nodes/s | "
                    "plain scan %10.0f nodes/s (%.1f s per run) | 1 thread / plain %6.1fx | "
                    "all cores / plain %6.1fx | %s\n",
                    m.c_str(), one.first, rOne, cores, allOfThem.first, rAll, rPlain,
                    engine.grid.GS_COUNT / rPlain, rOne / rPlain, rAll / rPlain,
                    same ? "same file" : "FILES DIFFER");
    }
    std::filesystem::remove(host.fileText);
    std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    return 0;
}
