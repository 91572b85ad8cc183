// Grid-run benchmark on a synthetic job: 10 000 identical points scattered
// over a 5 x 5 degree area (source on Bessel 1841, target on GRS 80 through
// a seven-parameter Helmert transformation plus a smooth distortion of a
// few centimetres), a 500 x 500 node grid, each of the three models.
//
// For every model and each kind of run (on one thread, on all cores, the
// whole plain run below) it prints the run's own throughput: wall time and
// nodes per second, processor time and nodes per processor second of the
// whole run (NTV2BERECHNEN from the input checks to the closed file). Then
// the ratios against the plain run (by wall and by processor time), and
// whether every run wrote the same file. The plain run's time varies between
// processes of one binary (code and heap placement), so the ratios alone
// could hide or fake a change of the run: its own figures stand beside them.
//
// The plain scan is the node computation exactly as it reads, on one thread:
// no spatial index (every identical point is compared with every window of
// every node: the 4-mesh prefilter, each zone of the forced-values model),
// the search steps one after the other over the candidates, and no
// geocentric table (each node converts its own selection). It does not call
// the event pump per point examined (that would only measure the host).
// It is timed as one whole run of every node (seconds per model): the cost
// of a node differs over the grid (the edge rows cost more than the middle),
// so no part of the grid stands for the whole. Its file must be the same as
// the other runs' too.
//
// Every run writes a new file. The three kinds of run (one thread, all cores,
// the plain run) take turns three times and each keeps its best time,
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

// Runs the whole grid and returns its times.
benchjob::Timing onlyOnce(CalcEngine& e, benchjob::JobHost& h, unsigned threads, bool index)
{
    e.computeThreads = threads;
    e.usePointIndex = index;
    // Every run writes a new file (emptying the previous run's would be
    // timed too).
    std::filesystem::remove(h.fileText);
    return benchjob::timed([&] { e.NTV2BERECHNEN(); });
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
    benchjob::JobHost host;
    host.qualityCheck = true;
    CalcEngine engine(host);
    // The protocol goes to a throw-away name.
    benchjob::prepare(engine, host, (folder / "lsx_bench_").string(),
                      (folder / "lsx_bench_gridrun.gsa").string());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double nodes = static_cast<double>(engine.grid.GS_COUNT);

    std::printf("grid run: 10000 points, 500 x 500 nodes, %u cores\n", cores);
    std::vector<std::string> models = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    if (argc > 2)
        models = {argv[2]};
    for (const std::string& m : models) {
        host.model = m;
        if (argc > 3 && std::string(argv[3]) == "cores") {
            const benchjob::Timing allOfThem = onlyOnce(engine, host, cores, true);
            // The file stays, under the model's name, for a comparison.
            const std::filesystem::path kept = folder / ("lsx_bench_gridrun_" + m + ".gsa");
            std::error_code ec;
            std::filesystem::rename(host.fileText, kept, ec);
            std::printf("%-10s  %u threads %7.3f s %10.0f nodes/s | %7.3f s processor %10.0f "
                        "nodes per processor second, file %s\n",
                        m.c_str(), cores, allOfThem.wall, nodes / allOfThem.wall, allOfThem.cpu,
                        nodes / allOfThem.cpu, ec ? "not kept" : kept.c_str());
            continue;
        }
        // The kinds of run take turns, so that a busy moment of the machine
        // does not fall on one kind alone; each keeps its best time.
        benchjob::Timing one, allOfThem, plain;
        bool same = true;
        for (int w = 0; w < kRepetitions; ++w) {
            one.keepBest(onlyOnce(engine, host, 1, true));
            const std::string firstFile = readWhole(host.fileText);
            if (firstFile.empty()) {
                std::fprintf(stderr, "bench_gridrun: the grid run wrote no file %s\n",
                             host.fileText.c_str());
                return 1;
            }
            allOfThem.keepBest(onlyOnce(engine, host, cores, true));
            same = same && readWhole(host.fileText) == firstFile;
            plain.keepBest(onlyOnce(engine, host, 1, false));
            same = same && readWhole(host.fileText) == firstFile;
        }
        // Each kind of run with its own throughput, then the ratios: the
        // plain run's time varies between processes of one binary, so a
        // ratio alone cannot tell a change of the run from one of the
        // reference. Processor time is the steadier figure when others load
        // the machine.
        const auto line = [&](const char* model, const std::string& kind,
                              const benchjob::Timing& t) {
            std::printf("%-10s  %-10s %8.3f s wall %10.0f nodes/s | %8.3f s processor %10.0f "
                        "nodes per processor second\n",
                        model, kind.c_str(), t.wall, nodes / t.wall, t.cpu, nodes / t.cpu);
        };
        line(m.c_str(), "1 thread", one);
        line("", std::to_string(cores) + " threads", allOfThem);
        line("", "plain run", plain);
        std::printf("%-10s  1 thread / plain %5.1fx (processor %5.1fx) | all cores / plain %5.1fx "
                    "| %s\n",
                    "", plain.wall / one.wall, plain.cpu / one.cpu, plain.wall / allOfThem.wall,
                    same ? "same file" : "FILES DIFFER");
    }
    std::filesystem::remove(host.fileText);
    std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    return 0;
}
