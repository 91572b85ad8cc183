// Throughput of the identical-point reader (NTV2LESEKOORD): 1 000 000
// synthetic points per file, in several formats, reported as points per
// second. In formats 1 and 4 the reader is measured against its floor, a
// minimal from_chars parser of the same file: the two take turns in one
// process, one read each per round (the parser first in every other round),
// and each round gives the ratio reader / parser of its two times. The
// median ratio and its spread over the rounds are reported, by processor
// time and by wall time, with the ratio of the two sides' best times: a
// busy moment of the machine falls on both sides of a round or on one round
// only, where separate runs of the two (all parser reads, then all reader
// reads) can show the reader faster than its own floor. Built with
// everything else, never run by the tests.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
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
// Rounds of the reader against its floor (odd: the median is one round's).
constexpr int kRounds = 11;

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

// Reads the file with the reader; false (with the reason) unless every
// point was read.
bool readerRead(CalcEngine& engine, const std::string& name, const Sample& s, std::string& error)
{
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        error = "cannot open " + name;
        return false;
    }
    KOORDBLOCK block;
    PointFileRows rows;
    uint32_t count = 0;
    const bool ok =
        engine.NTV2LESEKOORD(f, 1, static_cast<uint16_t>(s.format), block, rows, count, error);
    std::fclose(f);
    benchmark::DoNotOptimize(block.data());
    if (ok && count != kPoints)
        error = "read " + std::to_string(count) + " points";
    return ok && count == kPoints;
}

// The floor the reader is measured against: a minimal parser of the same
// file (formats 1 and 4 only) that reads it in blocks, keeps each line's
// name and parses its three numbers with from_chars into one reserved
// block. No checks, no messages, no event pump. Its big blocks get the
// reader's memory treatment (advised to large pages), so that the two
// differ in their work only. False unless it parsed every point.
bool minimalRead(const std::string& name, const Sample& s)
{
    const bool named = s.format == 4;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return false;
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
    benchmark::DoNotOptimize(block.data());
    benchmark::DoNotOptimize(names.data());
    return block.size() == 3 * std::size_t{kPoints};
}

// The reader alone, for the formats without a floor.
void readPoints(benchmark::State& state, const Sample& s)
{
    const std::string name = sampleFile(s);
    ReaderHost host;
    host.comma = s.comma;
    CalcEngine engine(host);
    for (auto _ : state) {
        std::string error;
        if (!readerRead(engine, name, s, error)) {
            state.SkipWithError(("read failed: " + error).c_str());
            break;
        }
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetLabel(s.what);
}

// Wall and processor seconds of one read.
struct Seconds {
    double wall = 0.0;
    double cpu = 0.0;
};

double processSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class Read>
Seconds timed(Read&& read, bool& ok)
{
    const double cpu0 = processSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    ok = read();
    Seconds t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    t.cpu = processSeconds() - cpu0;
    return t;
}

// The q-quantile (0..1) of sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double q)
{
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// "median 1.230x (quartiles 1.210 .. 1.260, range 1.190 .. 1.310), best
// times 1.220x" of the rounds' ratios (unsorted) and the ratio of the two
// sides' best times (the figure least moved by other work on the machine).
std::string spread(std::vector<double> ratios, double ofBest)
{
    std::sort(ratios.begin(), ratios.end());
    char text[160];
    std::snprintf(text, sizeof text,
                  "median %.3fx (quartiles %.3f .. %.3f, range %.3f .. %.3f), best times %.3fx",
                  quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75),
                  ratios.front(), ratios.back(), ofBest);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return quantile(values, 0.5);
}

// One iteration is one round: a read by the minimal parser and one by the
// reader, in turns (the parser first in even rounds), each timed on its
// own. The benchmark's time per iteration is the whole round's; the
// counters give each side's median throughput (by wall time) and the
// median ratio (by processor time), the label the ratio's spread over the
// rounds by both times.
void readerOverFloor(benchmark::State& state, const Sample& s)
{
    const std::string name = sampleFile(s);
    ReaderHost host;
    host.comma = s.comma;
    CalcEngine engine(host);
    // One untimed read of each first: the first read in the process pays
    // for its code and fresh memory.
    std::string warmUpError;
    if (!readerRead(engine, name, s, warmUpError) || !minimalRead(name, s)) {
        state.SkipWithError(("warm-up read failed: " + warmUpError).c_str());
        return;
    }
    std::vector<double> cpuRatios, wallRatios, readerRates, floorRates;
    Seconds readerBest{1e300, 1e300}, floorBest{1e300, 1e300};
    for (auto _ : state) {
        const bool floorFirst = cpuRatios.size() % 2 == 0;
        std::string error;
        bool readerOk = false, floorOk = false;
        Seconds reader, floor;
        const auto readerTurn = [&] {
            reader = timed([&] { return readerRead(engine, name, s, error); }, readerOk);
        };
        const auto floorTurn = [&] {
            floor = timed([&] { return minimalRead(name, s); }, floorOk);
        };
        if (floorFirst) {
            floorTurn();
            readerTurn();
        } else {
            readerTurn();
            floorTurn();
        }
        if (!readerOk || !floorOk) {
            state.SkipWithError(
                (readerOk ? std::string("minimal parser: wrong count") : "read failed: " + error)
                    .c_str());
            return;
        }
        cpuRatios.push_back(reader.cpu / floor.cpu);
        wallRatios.push_back(reader.wall / floor.wall);
        readerBest = {std::min(readerBest.wall, reader.wall), std::min(readerBest.cpu, reader.cpu)};
        floorBest = {std::min(floorBest.wall, floor.wall), std::min(floorBest.cpu, floor.cpu)};
        readerRates.push_back(kPoints / reader.wall);
        floorRates.push_back(kPoints / floor.wall);
    }
    if (cpuRatios.empty())
        return;
    state.counters["reader_points/s"] = median(readerRates);
    state.counters["floor_points/s"] = median(floorRates);
    state.counters["ratio"] = median(cpuRatios);
    state.SetLabel(std::string(s.what) + "; reader / minimal parser over " +
                   std::to_string(cpuRatios.size()) + " rounds: processor " +
                   spread(cpuRatios, readerBest.cpu / floorBest.cpu) + "; wall " +
                   spread(wallRatios, readerBest.wall / floorBest.wall));
}

int registerAll()
{
    for (const Sample& s : kSamples) {
        if (s.format == 1 || s.format == 4)
            benchmark::RegisterBenchmark(
                ("ReaderOverFloor/format" + std::to_string(s.format)).c_str(), readerOverFloor, s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kRounds);
        else
            benchmark::RegisterBenchmark(("ReadPoints/format" + std::to_string(s.format)).c_str(),
                                         readPoints, s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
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
