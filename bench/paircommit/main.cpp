// How long a replaced pair is half new: commitPair() over an earlier pair of
// plain files on the disk. Between the first rename (the second file takes
// its name) and the second (the first file takes its name) a killed process
// would leave the new second file beside the old first one; that time must
// not grow with the size of the earlier files.
//
// Each round writes an earlier pair of the given sizes (synced, so that
// their blocks are allocated on the disk, as those of files of an earlier
// day are), then replaces it with a small new pair through commitPair().
// The program is linked with --wrap=rename, so every rename() the library
// makes is timed where it is called. Printed: the median and the largest
// time of the first rename call; from the start of the first rename to the
// start of the second (about how long the pair is half new: each call
// changes the name before it lets the replaced file go) and to the end of
// the second (at most that long); and the whole commitPair() call.
//
// Usage: bench_paircommit [folder [first MB [second MB [rounds]]]]
//   folder: default the system's temp folder (a disk file system shows the
//     freeing of blocks; a memory one hardly any)
//   first MB, second MB: sizes of the earlier files (default 20 and 20)
//   rounds: default 15
#include "lib/replacement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

struct RenameCall {
    Clock::time_point start, end;
};
std::vector<RenameCall> gRenames;

} // namespace

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to)
{
    const Clock::time_point start = Clock::now();
    const int result = __real_rename(from, to);
    gRenames.push_back({start, Clock::now()});
    return result;
}

namespace {

bool writeSynced(const std::string& path, std::size_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::string block(1 << 20, '\0');
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<char>('A' + (k * 7 + bytes) % 26);
    bool ok = true;
    for (std::size_t left = bytes; ok && left > 0;) {
        const std::size_t n = std::min(left, block.size());
        ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::size_t firstMb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20;
    const std::size_t secondMb = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 15;
    std::error_code ec;
    const fs::path folder = base / ("lsx-bench-pair-" + std::to_string(::getpid()));
    if (!fs::create_directory(folder, ec)) {
        std::fprintf(stderr, "cannot make a folder in %s\n", base.c_str());
        return 2;
    }
    const std::string first = (folder / "grid.gsa").string();
    const std::string second = (folder / "grid.gsb").string();

    std::vector<double> firstRename, between, window, whole;
    for (int round = 0; round < rounds; ++round) {
        if (!writeSynced(first, firstMb << 20) || !writeSynced(second, secondMb << 20)) {
            std::fprintf(stderr, "cannot write the earlier pair in %s\n", folder.c_str());
            fs::remove_all(folder, ec);
            return 2;
        }
        lsx::ReplacementFile a(first), b(second);
        if (!a.write("new first file\n") || !b.write("new second file\n")) {
            std::fprintf(stderr, "cannot write the new pair\n");
            fs::remove_all(folder, ec);
            return 2;
        }
        gRenames.clear();
        const Clock::time_point start = Clock::now();
        const int error = lsx::commitPair(a, b);
        const Clock::time_point end = Clock::now();
        if (error != 0 || gRenames.size() != 2) {
            std::fprintf(stderr, "commitPair failed (%d, %zu renames)\n", error, gRenames.size());
            fs::remove_all(folder, ec);
            return 1;
        }
        firstRename.push_back(ms(gRenames[0].end - gRenames[0].start));
        between.push_back(ms(gRenames[1].start - gRenames[0].start));
        window.push_back(ms(gRenames[1].end - gRenames[0].start));
        whole.push_back(ms(end - start));
    }
    fs::remove_all(folder, ec);
    std::printf("earlier pair %zu MB + %zu MB, %d rounds, in %s\n", firstMb, secondMb, rounds,
                base.c_str());
    std::printf("  first rename:           median %8.3f ms, largest %8.3f ms\n",
                median(firstRename), *std::max_element(firstRename.begin(), firstRename.end()));
    std::printf("  start to start:         median %8.3f ms, largest %8.3f ms\n", median(between),
                *std::max_element(between.begin(), between.end()));
    std::printf("  start to end:           median %8.3f ms, largest %8.3f ms\n", median(window),
                *std::max_element(window.begin(), window.end()));
    std::printf("  whole commitPair:       median %8.3f ms, largest %8.3f ms\n", median(whole),
                *std::max_element(whole.begin(), whole.end()));
    return 0;
}
