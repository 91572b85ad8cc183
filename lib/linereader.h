// Line reading: the one rule for where a line ends (CR LF, CR alone and LF
// alone each end one line; a file ending with a line end gives no extra
// empty line), in a buffered reader for whole files (lsx::LineReader, used
// by the point reader) and in the stateless descriptor calls below, which
// read through the same reader.
//
// The descriptor calls work at the descriptor's current offset (64-bit, so
// any offset of a file larger than 2 GB) and move it only relative to that
// offset. They keep no state between calls. The descriptor is opened and
// closed by the caller.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace lsx {

class DigestState;

// Whole lines of a stdio stream or a descriptor, however long, through a
// buffer of its own (it reads ahead: what it has not handed out yet is
// unread()).
class LineReader {
public:
    explicit LineReader(std::FILE* file, std::size_t bufferSize = std::size_t{1} << 16)
        : file_(file), buffer_(bufferSize)
    {}
    LineReader(int fd, std::size_t bufferSize) : fd_(fd), buffer_(bufferSize) {}

    // The next line into line; false at the end of the file, after a read
    // error (error() then holds the system's error number) or at a line
    // longer than the limit (tooLong()).
    bool next(std::string& line)
    {
        std::string_view view;
        const bool got = next(view);
        line.assign(view);
        return got;
    }

    // The same, with line a view of the reader's own memory: valid until the
    // next call, and no copy for a line that lies within one buffer load.
    bool next(std::string_view& line)
    {
        line = {};
        if (tooLong_)
            return false;
        spill_.clear();
        bool spilled = false; // the line so far is in spill_
        for (;;) {
            if (pos_ == end_ && !fill()) {
                line = spill_;
                return spilled;
            }
            const char* begin = buffer_.data() + pos_;
            const char* stop = buffer_.data() + end_;
            const char* p = findLineEnd(begin, stop);
            const auto length = static_cast<std::size_t>(p - begin);
            if (length > maxLine_ - spill_.size()) {
                // Never held in memory: the reader stops here.
                tooLong_ = true;
                spill_.clear();
                return false;
            }
            if (p == stop) {
                // The line goes on in the next load of the buffer.
                spill_.append(begin, p);
                spilled = true;
                pos_ = end_;
                continue;
            }
            pos_ = static_cast<std::size_t>(p - buffer_.data()) + 1;
            if (spilled || (*p == '\r' && pos_ == end_)) {
                // Kept apart: the buffer is loaded again below or was so.
                spill_.append(begin, p);
                line = spill_;
            } else {
                line = std::string_view(begin, length);
            }
            if (*p == '\r') {
                if (pos_ == end_)
                    fill();
                if (pos_ < end_ && buffer_[pos_] == '\n')
                    ++pos_;
            }
            return true;
        }
    }

    int error() const { return error_; }

    // Lines longer than `bytes` (line end not counted) are not read: next()
    // stops at the first of them and tooLong() tells it. No limit at first.
    void setMaxLine(std::size_t bytes) { maxLine_ = bytes; }
    bool tooLong() const { return tooLong_; }
    // Bytes read from the file but not handed out in a line.
    std::size_t unread() const { return end_ - pos_; }

    // Every byte read from the file from now on is added to the digest as
    // it is read (null: to none). Read from the file's start to its end,
    // it is the digest of the bytes the lines were taken from.
    void digestInto(DigestState* digest) { digest_ = digest; }
    // Reads the file to its end past the lines handed out, for the digest
    // (no line is handed out any more); false after a read error (error()).
    bool readRest();

private:
    bool fill();
    // The first CR or LF in [p, stop), or stop.
    static const char* findLineEnd(const char* p, const char* stop);

    std::FILE* file_ = nullptr;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    int error_ = 0;
    std::size_t maxLine_ = std::string().max_size();
    bool tooLong_ = false;
    std::string spill_; // a line that runs over loads of the buffer
    DigestState* digest_ = nullptr;
};

} // namespace lsx

// File-error codes left by FREADLINELARGE (see lastFileError).
inline constexpr int kFileErrorNone = 0;  // a line was read
inline constexpr int kFileErrorEof = 257; // the end of the file: nothing was read

// The file-error code of the last FREADLINELARGE on this thread: 0 after a
// line, 257 at the end of the file, the system's error number (errno) after a
// failed read. Callers that read to the end check it after every line, so a
// failing file cannot make them loop forever.
int lastFileError();

// True at the end of the file (a one-byte read reads nothing); the offset is
// unchanged. A failed read gives false.
bool FEOFLARGE(int fd);

// The next line, without its line end. CR LF, CR alone and LF alone each end
// one line (LF followed by CR is two line ends). The line is read in chunks of
// `chunkSize` bytes (default 256) and is returned whole however long it is;
// the offset then stands just after the line end. A last line without a line
// end is returned as it is. At the end of the file the result is "" with
// lastFileError() 257; an empty line is "" with lastFileError() 0. After a
// failed read the result is "" and lastFileError() the error number.
std::string FREADLINELARGE(int fd, std::size_t chunkSize = 256);
