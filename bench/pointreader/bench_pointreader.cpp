// Throughput of the identical-point reader (NTV2LESEKOORD): 1 000 000
// synthetic points per file, in several formats, reported as points per
// second. Built with everything else, never run by the tests.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "testing/quiethost.h"
#include "engine/calcengine.h"

namespace {

constexpr uint32_t kPoints = 1000000;

// A host that answers the reader's few questions and does nothing else.
class ReaderHost : public QuietHost {
public:
    bool comma = false;
    std::string text(std::string_view) const override { return "0"; }
    bool checked(std::string_view control) const override
    {
        return control == "CHECKKOMMA" && comma;
    }
};

struct Sample {
    int format;
    bool comma;
    const char* what;
};

const Sample kSamples[] = {
    {1, false, "Cartesian X Y Z, blanks"},
    {4, false, "name;lon;lat;h"},
    {12, false, "name<TAB>DMS lon<TAB>DMS lat<TAB>h, CR LF"},
    {20, true, "name;E;N;h with decimal comma"},
};

std::string folder()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("lsx_bench_points_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }();
    return path;
}

// Writes the synthetic file of a format once and returns its name.
std::string sampleFile(const Sample& s)
{
    const std::string name = folder() + "points" + std::to_string(s.format) + ".txt";
    if (std::filesystem::exists(name))
        return name;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    char line[160];
    for (uint32_t i = 0; i < kPoints; ++i) {
        const double u = (i % 997) / 997.0;
        const double v = (i % 991) / 991.0;
        int n = 0;
        switch (s.format) {
        case 1:
            n = std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", 4000000.0 + u * 1e5,
                              500000.0 + v * 1e5, 4800000.0 + u * v * 1e5);
            break;
        case 4:
            n = std::snprintf(line, sizeof line, "P%u;%.10f;%.10f;%.3f\n", i + 1, 7.0 + u, 50.0 + v,
                              100.0 + u * 500);
            break;
        case 12:
            n = std::snprintf(line, sizeof line, "Pt %u\t7%02d%05.2f\t50%02d%05.2f\t%.3f\r\n",
                              i + 1, static_cast<int>(u * 59), v * 59.0, static_cast<int>(v * 59),
                              u * 59.0, 250.0);
            break;
        default:
            n = std::snprintf(line, sizeof line, "U%u;32%06d,%03d;55%05d,%03d;%d,5\n", i + 1,
                              static_cast<int>(400000 + u * 200000), static_cast<int>(v * 999),
                              static_cast<int>(v * 99999), static_cast<int>(u * 999),
                              static_cast<int>(u * 900));
            break;
        }
        std::fwrite(line, 1, static_cast<std::size_t>(n), f);
    }
    std::fclose(f);
    return name;
}

void readPoints(benchmark::State& state, const Sample& s)
{
    const std::string name = sampleFile(s);
    ReaderHost host;
    host.comma = s.comma;
    CalcEngine engine(host);
    for (auto _ : state) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        KOORDBLOCK block;
        PointFileRows rows;
        uint32_t count = 0;
        std::string error;
        const bool ok =
            engine.NTV2LESEKOORD(f, 1, static_cast<uint16_t>(s.format), block, rows, count, error);
        std::fclose(f);
        if (!ok || count != kPoints) {
            state.SkipWithError(("read failed: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetLabel(s.what);
}

int registerAll()
{
    for (const Sample& s : kSamples)
        benchmark::RegisterBenchmark(("ReadPoints/format" + std::to_string(s.format)).c_str(),
                                     readPoints, s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return 0;
}

const int registered = registerAll();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
