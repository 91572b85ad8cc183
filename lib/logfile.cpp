#include "lib/logfile.h"

#include "lib/filedir.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

GCSLOGFILE::GCSLOGFILE(std::string fileName, bool addLineEnd, bool addDate, bool addTime,
                       bool append, std::uint32_t lineLength)
    : addLineEnd_(addLineEnd), addDate_(addDate), addTime_(addTime), fileName_(std::move(fileName)),
      lineLength_(lineLength)
{
    int flags = O_RDWR | O_CREAT;
    if (!append)
        flags |= O_TRUNC;
    // A pipe or a device is refused at once instead of waited on; a link
    // another user planted in a shared folder is not followed, nor is a
    // plain file such a user planted written.
    fd_ = lsx::openPlainFile(fileName_, flags, 0666);
    if (fd_ < 0) {
        recordError();
        open_ = false;
    } else {
        open_ = true;
    }
}

GCSLOGFILE::~GCSLOGFILE()
{
    CLOSE();
}

void GCSLOGFILE::recordError()
{
    lastError_ = static_cast<std::uint32_t>(errno);
}

std::size_t GCSLOGFILE::writeAll(const std::string& bytes)
{
    return lsx::writeFully(fd_, bytes);
}

bool GCSLOGFILE::WRITE(const std::string& text)
{
    if (addDate_ || addTime_) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[48];
        if (addDate_) {
            std::snprintf(stamp, sizeof stamp, "%04d%02d%02d ", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday);
            pending_ += stamp;
        }
        if (addTime_) {
            std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", local.tm_hour, local.tm_min,
                          local.tm_sec);
            pending_ += stamp;
        }
    }
    pending_ += text;
    if (addLineEnd_)
        pending_ += "\r\n";

    if (::lseek(fd_, 0, SEEK_END) < 0) {
        recordError();
        return false;
    }
    const std::size_t written = writeAll(pending_);
    if (written == pending_.size()) {
        pending_.clear();
        return true;
    }
    recordError();
    // Keep only what did not reach the file: the next write sends exactly
    // the missing rest, so no fragment appears twice.
    pending_.erase(0, written);
    return false;
}

bool GCSLOGFILE::WRITELINE(const std::string& text)
{
    if (::lseek(fd_, 0, SEEK_END) < 0) {
        recordError();
        return false;
    }
    const std::string line = text + "\r\n";
    if (writeAll(line) == line.size())
        return true;
    recordError();
    return false;
}

bool GCSLOGFILE::CLOSE()
{
    if (!open_)
        return true;
    if (!pending_.empty() && ::lseek(fd_, 0, SEEK_END) >= 0) {
        const std::size_t written = writeAll(pending_);
        pending_.erase(0, written);
    }
    ::fsync(fd_);
    const int closed = ::close(fd_);
    // Linux releases the descriptor even when close reports an error, and
    // its number may then be handed to another file: never use it again.
    fd_ = -1;
    if (closed != 0) {
        recordError();
        return false;
    }
    open_ = false;
    return true;
}

std::string GCSLOGFILE::READLINE()
{
    // One read of the longest line plus a two-byte line end; the position
    // is then set back to just after what the line consumed.
    std::vector<char> buffer(static_cast<std::size_t>(lineLength_) + 2);
    ssize_t got;
    do {
        got = ::read(fd_, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        lastError_ = got < 0 ? static_cast<std::uint32_t>(errno) : 0;
        return {};
    }
    lastError_ = 0;
    const std::size_t n = static_cast<std::size_t>(got);
    std::size_t end = 0;
    while (end < n && end < lineLength_ && buffer[end] != '\r' && buffer[end] != '\n')
        ++end;
    std::size_t consumed = end;
    if (end < n && buffer[end] == '\r') {
        ++consumed;
        if (consumed < n && buffer[consumed] == '\n')
            ++consumed;
    } else if (end < n && buffer[end] == '\n') {
        ++consumed;
    }
    // The buffer holds two bytes more than the longest line, so a line end
    // that follows a line of full length is always seen whole.
    if (consumed < n) {
        ::lseek(fd_, -static_cast<off_t>(n - consumed), SEEK_CUR);
    }
    return std::string(buffer.data(), end);
}

std::uint32_t GCSLOGFILE::LINECOUNT()
{
    std::uint32_t lines = 0;
    while (!atEnd()) {
        const off_t before = ::lseek(fd_, 0, SEEK_CUR);
        READLINE();
        if (::lseek(fd_, 0, SEEK_CUR) == before)
            break; // a read error: nothing moves any more
        ++lines;
    }
    return lines;
}

void GCSLOGFILE::GOTOP()
{
    ::lseek(fd_, 0, SEEK_SET);
}

void GCSLOGFILE::GOBOTTOM()
{
    ::lseek(fd_, 0, SEEK_END);
}

bool GCSLOGFILE::atEnd() const
{
    struct stat st {};
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0 || ::fstat(fd_, &st) != 0)
        return true;
    return position >= st.st_size;
}

std::uint64_t GCSLOGFILE::SIZE()
{
    ::lseek(fd_, 0, SEEK_SET);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

bool GCSLOGFILE::SEEK(std::int64_t offset, int origin)
{
    const int whence = origin == kFromStart ? SEEK_SET : origin == kFromEnd ? SEEK_END : SEEK_CUR;
    ::lseek(fd_, static_cast<off_t>(offset), whence);
    return !atEnd();
}
