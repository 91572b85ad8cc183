// Reads a point file of 200 000 lines through FREADLINELARGE with chunk sizes
// of 256 bytes (the point reader's) and 4096 bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lib/linereader.h"

namespace {

const std::string& pointFile()
{
    // Written once per process, on the first call; the process id in the name keeps concurrent
    // runs from sharing one file.
    static const std::string path = [] {
        std::string p = "/tmp/lsx-bench-points-" + std::to_string(::getpid()) + ".txt";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 200000; ++i) {
            out << "P" << i << " 3456789.123 5678901.456 123.789\r\n";
        }
        return p;
    }();
    return path;
}

void readFile(benchmark::State& state)
{
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::size_t lines = 0;
    for (auto _ : state) {
        const int fd = ::open(pointFile().c_str(), O_RDONLY);
        for (;;) {
            std::string line = FREADLINELARGE(fd, chunk);
            // A line is counted only after lastFileError() stays zero, so the call that ends the
            // loop adds no line.
            if (lastFileError() != 0)
                break;
            benchmark::DoNotOptimize(line);
            ++lines;
        }
        ::close(fd);
    }
    // Lines are summed over every iteration, and kIsRate divides the sum by the total time, giving
    // lines per second.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(readFile)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If every benchmark was filtered out, this call writes the file first, so the remove still
    // finds it.
    std::remove(pointFile().c_str());
    return 0;
}
