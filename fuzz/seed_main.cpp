// The fuzz targets as quick regressions in the normal build: runs the
// target once on every file named on the command line (folders are read
// recursively) and fails when a property fails (the target aborts) or no
// input was found. It names the slowest input with its time, so a corpus
// can be checked for inputs that take too long. A target that plays each
// input in more than one way (the metafile player, on surfaces of several
// sizes) names its ways (LsxFuzzerVariants()), and each input is run in
// every one of them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" int LsxFuzzerVariants() __attribute__((weak));
extern "C" const char* LsxFuzzerVariantName(int variant) __attribute__((weak));
extern "C" int LsxFuzzerTestVariant(const uint8_t* data, std::size_t size, int variant)
    __attribute__((weak));

namespace {

struct Slowest {
    std::filesystem::path file;
    std::string way; // the variant it was run in, if the target has several
    double seconds = -1.0;
};

int runOne(const std::filesystem::path& file, Slowest& slowest)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const auto timed = [&](const std::string& way, auto&& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() > slowest.seconds)
            slowest = {file, way, took.count()};
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (LsxFuzzerVariants && LsxFuzzerTestVariant) {
        for (int v = 0; v < LsxFuzzerVariants(); ++v)
            timed(LsxFuzzerVariantName ? LsxFuzzerVariantName(v) : std::to_string(v),
                  [&] { LsxFuzzerTestVariant(data, bytes.size(), v); });
    } else {
        timed({}, [&] { LLVMFuzzerTestOneInput(data, bytes.size()); });
    }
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
        std::printf("slowest: %s%s%s (%.3f s)\n", slowest.file.c_str(),
                    slowest.way.empty() ? "" : " on ", slowest.way.c_str(), slowest.seconds);
    return inputs > 0 ? 0 : 1;
}
