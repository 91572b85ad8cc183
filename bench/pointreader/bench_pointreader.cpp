// Throughput of the identical-point reader (NTV2LESEKOORD): 1 000 000
// synthetic points per file, in several formats, reported as points per
// second, next to a minimal from_chars parser of the same file (formats 1
// and 4). Built with everything else, never run by the tests.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/calcengine.h"
#include "engine/koordblock.h"
#include "testing/quiethost.h"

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

// The floor the reader is measured against: a minimal parser of the same
// file (formats 1 and 4 only) that reads it in blocks, keeps each line's
// name and parses its three numbers with from_chars into one reserved
// block. No checks, no messages, no event pump. Its big blocks get the
// reader's memory treatment (advised to large pages), so that the two
// differ in their work only.
void minimalParser(benchmark::State& state, const Sample& s)
{
    const std::string name = sampleFile(s);
    const bool named = s.format == 4;
    for (auto _ : state) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        std::vector<double> block;
        std::vector<std::string> names;
        block.reserve(3 * std::size_t{kPoints});
        adviseLargePages(block.data(), sizeof(double) * block.capacity());
        if (named) {
            names.reserve(kPoints);
            adviseLargePages(names.data(), sizeof(std::string) * names.capacity());
        }
        std::string carry;
        std::vector<char> buffer(1 << 16);
        auto parseLine = [&](const char* p, const char* end) {
            if (named) {
                const char* semi = std::find(p, end, ';');
                names.emplace_back(p, semi);
                p = semi < end ? semi + 1 : end;
            }
            for (int k = 0; k < 3; ++k) {
                while (p < end && (*p == ' ' || *p == ';' || *p == '\t' || *p == '\r'))
                    ++p;
                double v = 0.0;
                p = std::from_chars(p, end, v).ptr;
                block.push_back(v);
            }
        };
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
            const char* p = buffer.data();
            const char* end = p + got;
            while (p < end) {
                const char* nl = std::find(p, end, '\n');
                if (nl == end) {
                    carry.append(p, end);
                    break;
                }
                if (!carry.empty()) {
                    carry.append(p, nl);
                    parseLine(carry.data(), carry.data() + carry.size());
                    carry.clear();
                } else {
                    parseLine(p, nl);
                }
                p = nl + 1;
            }
        }
        if (!carry.empty())
            parseLine(carry.data(), carry.data() + carry.size());
        std::fclose(f);
        if (block.size() != 3 * std::size_t{kPoints}) {
            state.SkipWithError("minimal parser: wrong count");
            break;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetLabel(std::string(s.what) + ", minimal from_chars parser");
}

int registerAll()
{
    for (const Sample& s : kSamples)
        if (s.format == 1 || s.format == 4)
            benchmark::RegisterBenchmark(
                ("MinimalParser/format" + std::to_string(s.format)).c_str(), minimalParser, s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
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
    // Every large block from fresh memory, as in the program's read of a
    // file: otherwise the allocator keeps a freed block below its moving
    // threshold (the minimal parser's) for the next run to reuse without
    // page faults, and one above it (the reader's row list) not.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
