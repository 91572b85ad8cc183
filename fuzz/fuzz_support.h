// Shared helpers of the fuzz targets: a private scratch folder (in memory
// where the system has one, so that file replacement stays fast), whole-file
// writes, and a check that stops the run on a failed property.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A folder of this process's own, created on first use and removed at exit
// (its name is kept outside any object that exit destroys).
inline const std::string& scratchFolder()
{
    static char path[64];
    static const std::string folder = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::snprintf(path, sizeof path, "%s/lsx-fuzz-%ld", base, static_cast<long>(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        });
        return std::string(path) + "/";
    }();
    return folder;
}

inline void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A failed property: say which and abort, so that the fuzzer keeps the input.
[[noreturn]] inline void propertyFailed(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline void require(bool holds, const char* what, const std::string& detail = {})
{
    if (!holds)
        propertyFailed(what, detail);
}

} // namespace fuzzsupport
