#include "lib/linereader.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

thread_local int tFError = kFErrorNone;

constexpr std::size_t kMaxChunk = 65536;

ssize_t readSome(int fd, char* buf, std::size_t n)
{
    ssize_t got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Moves the offset back by n bytes (64-bit, relative to the current offset).
void stepBack(int fd, std::size_t n)
{
    if (n > 0)
        ::lseek(fd, -static_cast<off_t>(n), SEEK_CUR);
}

} // namespace

int FERROR()
{
    return tFError;
}

bool FEOFLARGE(int fd)
{
    char c;
    const ssize_t got = readSome(fd, &c, 1);
    if (got == 0)
        return true;
    if (got == 1)
        stepBack(fd, 1);
    return false;
}

std::string FREADLINELARGE(int fd, std::size_t chunkSize)
{
    // The chunk size only sets how much is read at a time (a line is returned
    // whole whatever its length); very large chunks would read far past short
    // lines and move back again.
    chunkSize = chunkSize == 0 ? 256 : std::min<std::size_t>(chunkSize, kMaxChunk);
    thread_local std::vector<char> scratch; // reused storage only: no state between calls
    scratch.resize(chunkSize);
    std::vector<char>& buf = scratch;
    std::string line;
    bool readAny = false;
    for (;;) {
        const ssize_t got = readSome(fd, buf.data(), buf.size());
        if (got < 0) {
            tFError = errno;
            return {};
        }
        if (got == 0) {
            // The end of the file: a last line without a line end, or nothing.
            tFError = readAny ? kFErrorNone : kFErrorEof;
            return line;
        }
        readAny = true;
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] != '\r' && buf[i] != '\n')
                continue;
            line.append(buf.data(), i);
            std::size_t used = i + 1;
            if (buf[i] == '\r') {
                if (i + 1 < n) {
                    if (buf[i + 1] == '\n')
                        ++used;
                } else {
                    // A CR at the end of the chunk: an LF right after it belongs to
                    // this line end, not to an empty line of its own.
                    char next;
                    if (readSome(fd, &next, 1) == 1 && next != '\n')
                        stepBack(fd, 1);
                }
            }
            stepBack(fd, n - used);
            tFError = kFErrorNone;
            return line;
        }
        line.append(buf.data(), n); // no line end yet: the line goes on
    }
}
