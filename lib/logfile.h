// GCSLOGFILE: a line-oriented text file that is appended to and read back.
//
// The file is opened (or created) by the constructor. WRITE composes an
// entry (optional date "YYYYMMDD " and time "hh:mm:ss " prefixes, the text,
// optional CR LF) and always appends it at the end of the file; what could
// not be written stays pending and goes out in front of the next entry or at
// CLOSE. The other methods read lines, move within the file and report its
// size and line count.
//
// Failures show nothing: they are reported by the results and by
// LASTERROR(), the errno value recorded by the constructor, READLINE, WRITE,
// WRITELINE and CLOSE. Apart from CLOSE the methods do not test whether the
// file is open; on a file that failed to open they return their failure
// values.
//
// Lines end at CR LF, LF or CR. READLINE returns at most the line length
// (bytes) of a line; the rest of an overlong line is the next line. At the
// end of the file READLINE returns an empty text.
#pragma once

#include <cstdint>
#include <string>

class GCSLOGFILE {
public:
    // Origins of SEEK, as the C runtime's file functions number them.
    static constexpr int kFromStart = 0;
    static constexpr int kFromCurrent = 1;
    static constexpr int kFromEnd = 2;

    // Opens the file, creating it when it does not exist; with append false
    // an existing file is emptied. Only a plain file is opened
    // (lsx::openPlainFile): a folder (EISDIR), a pipe or a device (EINVAL)
    // or a link or a plain file planted by another user (EACCES) leaves it
    // closed, with the reason in LASTERROR().
    explicit GCSLOGFILE(std::string fileName = "Test.log", bool addLineEnd = true,
                        bool addDate = false, bool addTime = false, bool append = true,
                        std::uint32_t lineLength = 256);
    // Closes the file as CLOSE does, if that has not happened.
    ~GCSLOGFILE();

    GCSLOGFILE(const GCSLOGFILE&) = delete;
    GCSLOGFILE& operator=(const GCSLOGFILE&) = delete;

    // What WRITE composed and could not write yet; empty after a success.
    const std::string& BUFFER() const { return pending_; }
    // Writes what is pending, flushes to disk and closes. True when the file
    // is closed afterwards (also when it was not open). When closing fails,
    // ISOPEN stays true but the descriptor is gone: later calls fail.
    bool CLOSE();
    bool ISOPEN() const { return open_; }
    std::uint32_t LASTERROR() const { return lastError_; }
    // Number of lines from the current position to the end; leaves the
    // position at the end.
    std::uint32_t LINECOUNT();
    // The next line without its line end, at most the line length.
    std::string READLINE();
    void GOTOP();
    void GOBOTTOM();
    // True when the position is at the end of the file. (Not named EOF: the
    // C library reserves that name for a macro.)
    bool atEnd() const;
    const std::string& FILENAME() const { return fileName_; }
    // Size in bytes; leaves the position at the end.
    std::uint64_t SIZE();
    // Moves by offset from origin; true when not at the end afterwards.
    bool SEEK(std::int64_t offset, int origin = kFromCurrent);
    // Appends the entry (see above) at the end of the file.
    bool WRITE(const std::string& text = {});
    // Appends text + CR LF at the end, without prefixes and pending text.
    bool WRITELINE(const std::string& text = {});

private:
    void recordError();
    // Writes all bytes or stops at the first failure; returns the count.
    std::size_t writeAll(const std::string& bytes);

    int fd_ = -1;
    std::string pending_;
    bool addLineEnd_ = true;
    bool addDate_ = false;
    bool addTime_ = false;
    bool open_ = false;
    std::uint32_t lastError_ = 0;
    std::string fileName_;
    std::uint32_t lineLength_ = 256;
};
