// The fuzz targets as quick regressions in the normal build: runs the
// target once on every file named on the command line (folders are read
// recursively) and fails when a property fails (the target aborts) or no
// input was found. It names the slowest input with its time, so a corpus
// can be checked for inputs that take too long.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

struct Slowest {
    std::filesystem::path file;
    double seconds = -1.0;
};

int runOne(const std::filesystem::path& file, Slowest& slowest)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() > slowest.seconds)
        slowest = {file, took.count()};
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int inputs = 0;
    Slowest slowest;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    inputs += runOne(entry.path(), slowest);
        } else if (fs::is_regular_file(arg)) {
            inputs += runOne(arg, slowest);
        } else {
            std::fprintf(stderr, "no such seed: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("%d seed inputs passed\n", inputs);
    if (inputs > 0)
        std::printf("slowest: %s (%.3f s)\n", slowest.file.c_str(), slowest.seconds);
    return inputs > 0 ? 0 : 1;
}
