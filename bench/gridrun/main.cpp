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
//   cores: only the all-cores run (for profiling)
#include "testing/quiethost.h"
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

// A host that answers from fixed form values and can stop the run after a
// number of nodes (one event-pump call per node).
class BenchHost : public QuietHost {
public:
    std::string model = "RADIOHELM";
    std::string datei;
    long stopNach = -1;
    long pumpen = 0;
    CalcEngine* engine = nullptr;

    std::string text(std::string_view c) const override
    {
        if (c == "DATEINAMEN")
            return datei;
        if (c == "MASHLAT" || c == "MASHLON")
            return "499";
        return {};
    }
    bool checked(std::string_view c) const override { return c == model || c == "CHECKQUALITAET"; }
    void VOEVENTLOOP() override
    {
        ++pumpen;
        if (stopNach >= 0 && pumpen > stopNach)
            engine->lAbbruch = true;
    }
    CalcTime now() const override { return {2026, 1, 1, 0, 0, 0}; }
};

using benchjob::kMaschen;
constexpr long kPlainA = 1000; // nodes of the two timed plain runs
constexpr long kPlainB = 5000;
constexpr int kWiederholungen = 3; // every time is the best of so many runs

std::string lies(const std::string& name)
{
    std::string s;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        char puffer[1 << 16];
        for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, f)) > 0;)
            s.append(puffer, n);
        std::fclose(f);
    }
    return s;
}

// Runs the grid and returns {seconds, nodes written}.
std::pair<double, long> einmal(CalcEngine& e, BenchHost& h, unsigned threads, bool index,
                               long stopNach)
{
    e.computeThreads = threads;
    e.usePointIndex = index;
    h.stopNach = stopNach;
    h.pumpen = 0;
    // Every run writes a new file (emptying the previous run's would be
    // timed too).
    std::filesystem::remove(h.datei);
    const auto t0 = std::chrono::steady_clock::now();
    e.NTV2BERECHNEN();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long nodes = stopNach >= 0 ? std::min<long>(stopNach, e.GS_COUNT) : e.GS_COUNT;
    return {s, nodes};
}

// Keeps the faster of two timings of one kind of run.
void besser(std::pair<double, long>& best, const std::pair<double, long>& neu)
{
    if (best.second == 0 || neu.first < best.first)
        best = neu;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path ordner =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(ordner, ec)) {
        std::fprintf(stderr, "bench_gridrun: the output folder %s does not exist\n",
                     ordner.c_str());
        return 2;
    }
    if (::access(ordner.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "bench_gridrun: the output folder %s is not writable\n",
                     ordner.c_str());
        return 2;
    }
    terrakit::setdllinit();
    BenchHost host;
    CalcEngine engine(host);
    host.engine = &engine;
    engine.aTexte.assign(201, "");
    host.files.protocolFolder =
        (ordner / "lsx_bench_").string(); // protocol goes to a throw-away name
    benchjob::fill(engine);
    host.datei = (ordner / "lsx_bench_gridrun.gsa").string();
    host.files.ntv2 = host.datei;
    const unsigned kerne = std::max(1u, std::thread::hardware_concurrency());

    std::printf("grid run: 10000 points, 500 x 500 nodes, %u cores\n", kerne);
    std::vector<std::string> modelle = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    if (argc > 2)
        modelle = {argv[2]};
    for (const std::string& m : modelle) {
        host.model = m;
        if (argc > 3 && std::string(argv[3]) == "cores") {
            const auto alle = einmal(engine, host, kerne, true, -1);
            std::printf("%-10s  %u threads %7.3f s %10.0f nodes/s\n", m.c_str(), kerne, alle.first,
                        alle.second / alle.first);
            continue;
        }
        // The kinds of run take turns, so that a busy moment of the machine
        // does not fall on one kind alone; each keeps its best time.
        std::pair<double, long> eins{0.0, 0}, alle{0.0, 0}, plainA{0.0, 0}, plainB{0.0, 0};
        bool gleich = true;
        for (int w = 0; w < kWiederholungen; ++w) {
            besser(eins, einmal(engine, host, 1, true, -1));
            const std::string dateiEins = lies(host.datei);
            if (dateiEins.empty()) {
                std::fprintf(stderr, "bench_gridrun: the grid run wrote no file %s\n",
                             host.datei.c_str());
                return 1;
            }
            besser(alle, einmal(engine, host, kerne, true, -1));
            gleich = gleich && !dateiEins.empty() && lies(host.datei) == dateiEins;
            besser(plainA, einmal(engine, host, 1, false, kPlainA));
            besser(plainB, einmal(engine, host, 1, false, kPlainB));
        }
        const double proKnoten =
            (plainB.first - plainA.first) / static_cast<double>(kPlainB - kPlainA);
        const double fest = std::max(0.0, plainA.first - kPlainA * proKnoten);
        const double rEins = eins.second / eins.first;
        const double rAlle = alle.second / alle.first;
        const double rPlain = engine.GS_COUNT / (fest + engine.GS_COUNT * proKnoten);
        std::printf("%-10s  1 thread %7.3f s %10.0f nodes/s | %u threads %7.3f s %10.0f nodes/s | "
                    "plain scan %10.0f nodes/s (%.1f s per run) | all cores / plain %6.1fx | %s\n",
                    m.c_str(), eins.first, rEins, kerne, alle.first, rAlle, rPlain,
                    engine.GS_COUNT / rPlain, rAlle / rPlain,
                    gleich ? "same file" : "FILES DIFFER");
    }
    std::filesystem::remove(host.datei);
    std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    return 0;
}
