#include "lib/linereader.h"

#include "lib/digest.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

thread_local int tFileError = kFileErrorNone;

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

int lastFileError()
{
    return tFileError;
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
    lsx::LineReader reader(fd, chunkSize);
    std::string line;
    const bool got = reader.next(line);
    if (reader.error() != 0) {
        tFileError = reader.error();
        return {};
    }
    // What the reader read beyond the line goes back to the descriptor.
    stepBack(fd, reader.unread());
    tFileError = got ? kFileErrorNone : kFileErrorEof;
    return line;
}

namespace lsx {

const char* LineReader::findLineEnd(const char* p, const char* stop)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: a byte equal to CR or LF becomes zero after
        // the exclusive or, and (w - 0x01..) & ~w & 0x80.. marks the lowest
        // zero byte exactly (higher marks may be false, the lowest is not).
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        while (stop - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t lf = w ^ (ones * '\n');
            const std::uint64_t cr = w ^ (ones * '\r');
            const std::uint64_t hit = (((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs;
            if (hit != 0)
                return p + std::countr_zero(hit) / 8;
            p += 8;
        }
    }
    while (p != stop && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

bool LineReader::fill()
{
    if (error_ != 0)
        return false;
    std::size_t n = 0;
    if (file_) {
        n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (n == 0 && std::ferror(file_))
            error_ = errno != 0 ? errno : EIO;
    } else {
        const ssize_t got = readSome(fd_, buffer_.data(), buffer_.size());
        if (got < 0)
            error_ = errno;
        else
            n = static_cast<std::size_t>(got);
    }
    if (n == 0)
        return false;
    if (digest_)
        digest_->add(buffer_.data(), n);
    pos_ = 0;
    end_ = n;
    return true;
}

bool LineReader::readRest()
{
    spill_.clear();
    while (fill()) {
    }
    pos_ = end_;
    return error_ == 0;
}

} // namespace lsx
