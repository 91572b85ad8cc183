// A file given other bytes of the same size while it keeps its old
// modification time, the two ways tools do it: rewritten and its time put
// back (touch -d), or a copy carrying the old time renamed into its name
// (touch -r, cp -p, rsync -a, an unpacked archive). Header-only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace lsxtest {

// What a step says when the system refuses it: the test fails.
inline void expectDone(bool done, const std::string& path)
{
    if (!done)
        ADD_FAILURE() << path << ": " << std::strerror(errno);
}

inline struct stat statusOf(const std::string& path)
{
    struct stat st {};
    expectDone(::stat(path.c_str(), &st) == 0, path);
    return st;
}

inline void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives `path` the modification time `modified` (its access time is left).
inline void setModified(const std::string& path, const timespec& modified)
{
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    expectDone(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, path);
}

// The file system's clock stamps a change with its current tick: a write
// within the tick of the file's last change (on a kernel that keeps no
// finer change times) leaves the change time as it was, which is as much
// as a stamp can tell. The tick is let pass first, as it passes between
// an analysis and a copy a user makes.
inline void letTheChangeTickPass(const struct stat& st)
{
    timespec now{};
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < st.st_ctim.tv_sec ||
           (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
}

// Rewrites the file in place with `bytes` and puts its old modification
// time back.
inline void rewriteKeepingTime(const std::string& path, const std::string& bytes)
{
    const struct stat old = statusOf(path);
    letTheChangeTickPass(old);
    writeFileBytes(path, bytes);
    setModified(path, old.st_mtim);
}

// Writes `bytes` to a copy beside the file, gives the copy the file's
// modification time and renames it into the file's name.
inline void renameInKeepingTime(const std::string& path, const std::string& bytes)
{
    const struct stat old = statusOf(path);
    const std::string copy = path + ".copy";
    writeFileBytes(copy, bytes);
    setModified(copy, old.st_mtim);
    expectDone(std::rename(copy.c_str(), path.c_str()) == 0, copy);
}

} // namespace lsxtest
