// Line reading: line ends, chunk borders, whole long lines, end of file,
// read errors and offsets beyond 4 GiB.
#include "lib/linereader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/lib/tempfolder.h"

namespace {

// Reads a whole file as the point reader does: lines until lastFileError() is 257.
std::vector<std::string> readAll(const std::string& path, std::size_t chunk)
{
    std::vector<std::string> lines;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    // The guard caps the loop at 10000 reads, so a reader that never reports an error cannot hang
    // the test; every case here has far fewer lines.
    for (int guard = 0; guard < 10000; ++guard) {
        std::string line = FREADLINELARGE(fd, chunk);
        // The empty line that comes with end of file is dropped here, which is why a file ending
        // in CR LF yields no extra empty line.
        if (lastFileError() != kFileErrorNone)
            break;
        lines.push_back(line);
    }
    // The loop must have ended at end of file, not at a read error or at the guard.
    EXPECT_EQ(lastFileError(), kFileErrorEof);
    EXPECT_TRUE(FEOFLARGE(fd));
    ::close(fd);
    return lines;
}

TEST(LineReader, LineEndsAndChunkBorders)
{
    using Lines = std::vector<std::string>;
    // With a 256-byte chunk, 255 bytes put the following CR at the last byte of the first chunk,
    // so whether an LF follows is only known from the next read; 600 bytes span three chunks.
    const std::string x255(255, 'x'), x600(600, 'y');
    struct Row {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Row rows[] = {
        {"CR LF, LF, no final end", "ab\r\ncd\nef", {"ab", "cd", "ef"}},
        {"final CR LF adds no line", "a\r\n", {"a"}},
        {"CR alone, LF alone", "a\rb\nc", {"a", "b", "c"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\nz\r\n", {"", "", "z"}},
        {"empty file", "", {}},
        {"CR as the last byte of a chunk", x255 + "\r\nz", {x255, "z"}},
        {"CR as the last byte of a chunk, CR LF later", x255 + "\r\r\nz", {x255, "", "z"}},
        {"CR as the last byte of the file", x255 + "\r", {x255}},
        {"line longer than a chunk stays whole", x600 + "\r\n" + "tail", {x600, "tail"}},
        {"last line longer than a chunk", x600, {x600}},
        {"a line of exactly one chunk",
         std::string(256, 'w') + "\nq",
         {std::string(256, 'w'), "q"}},
    };
    TempFolder t;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        t.write("f.txt", r.bytes);
        EXPECT_EQ(readAll(t / "f.txt", 256), r.lines);
        // A 7-byte chunk splits nearly every line and puts line ends at varying places within a
        // read.
        EXPECT_EQ(readAll(t / "f.txt", 7), r.lines); // small chunks: every line spans several reads
    }
}

// The lines as views of the reader's memory are the lines of the rule,
// for line ends at every place within a buffer load and across loads.
TEST(LineReader, ViewsGiveTheLinesOfTheRule)
{
    // The rule spelt out byte by byte.
    const auto split = [](const std::string& bytes) {
        std::vector<std::string> lines;
        std::string line;
        // open records that bytes of an unfinished line are held; a line end pushes even an empty
        // line, so "a\n\rb" gives "a", "" and "b".
        bool open = false;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n') {
                line += c;
                open = true;
                continue;
            }
            lines.push_back(line);
            line.clear();
            open = false;
            // CR LF counts as one line end, but LF CR counts as two, since only an LF after a CR
            // is skipped.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        }
        // Bytes after the last line end make one more line; a trailing line end adds none.
        if (open)
            lines.push_back(line);
        return lines;
    };
    // A fixed seed makes every run test the same 300 files.
    std::mt19937 random(5);
    const char alphabet[] = {'a', 'b', '\r', '\n', ';', '\t'};
    std::uniform_int_distribution<int> pick(0, 5), size(0, 90);
    TempFolder t;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        for (int n = size(random); n > 0; --n)
            bytes += alphabet[pick(random)];
        // Every third file gets a run of up to 90 'z' bytes, so some lines are longer than every
        // buffer tried.
        if (round % 3 == 0)
            bytes += std::string(static_cast<std::size_t>(size(random)), 'z');
        t.write("f.txt", bytes);
        // Buffers from 1 to 64 bytes put line ends at every position within a load and across
        // loads.
        for (const std::size_t buffer : {1, 7, 8, 9, 16, 64}) {
            SCOPED_TRACE(std::to_string(round) + " " + std::to_string(buffer));
            std::FILE* file = std::fopen((t / "f.txt").c_str(), "rb");
            ASSERT_NE(file, nullptr);
            lsx::LineReader reader(file, buffer);
            std::vector<std::string> lines;
            for (std::string_view line; reader.next(line);)
                lines.emplace_back(line);
            std::fclose(file);
            EXPECT_EQ(lines, split(bytes));
        }
    }
}

// With a limit, lines up to it are read and the first longer one stops the
// reader (whatever the buffer size: the long line is never gathered).
TEST(LineReader, ALineLongerThanTheLimitStopsTheReader)
{
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
        bool tooLong;
    } rows[] = {
        {"abcd\r\nefgh\nij", {"abcd", "efgh", "ij"}, false},
        {"abcd\r\nefghi\nij", {"abcd"}, true},
        {"abcdefghijklmnopqrstuvwxyz", {}, true},
        {"\r\n\r\nabcd", {"", "", "abcd"}, false},
    };
    TempFolder t;
    for (const auto& r : rows) {
        for (const std::size_t buffer : {3, 4, 5, 64}) {
            SCOPED_TRACE(r.bytes + " " + std::to_string(buffer));
            t.write("f.txt", r.bytes);
            std::FILE* file = std::fopen((t / "f.txt").c_str(), "rb");
            ASSERT_NE(file, nullptr);
            lsx::LineReader reader(file, buffer);
            // With a limit of 4, "abcd" of exactly 4 bytes is read, while "efghi" of 5 stops the
            // reader before any line after it.
            reader.setMaxLine(4);
            std::vector<std::string> lines;
            for (std::string line; reader.next(line);)
                lines.push_back(line);
            std::fclose(file);
            EXPECT_EQ(lines, r.lines);
            EXPECT_EQ(reader.tooLong(), r.tooLong);
            // A line over the limit sets tooLong but is not a read error.
            EXPECT_EQ(reader.error(), 0);
        }
    }
}

TEST(LineReader, OffsetStandsJustAfterEachLine)
{
    TempFolder t;
    t.write("f.txt", "ab\r\ncd\nef");
    const int fd = ::open((t / "f.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(FEOFLARGE(fd));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(FREADLINELARGE(fd), "ab");
    // After "ab\r\n" the descriptor stands at 4, just past the line end, even though the chunk
    // read may have taken in more bytes.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
    EXPECT_EQ(FREADLINELARGE(fd, SIZE_MAX), "cd"); // a huge chunk size is no huge buffer
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
    EXPECT_EQ(FREADLINELARGE(fd), "ef");
    // The last line without a line end comes with no error; only the next call returns "" with end
    // of file.
    EXPECT_EQ(lastFileError(), kFileErrorNone);
    EXPECT_TRUE(FEOFLARGE(fd));
    EXPECT_EQ(FREADLINELARGE(fd), "");
    EXPECT_EQ(lastFileError(), kFileErrorEof);
    ::close(fd);
}

TEST(LineReader, ReadErrorsAreReportedNotMistakenForTheEnd)
{
    TempFolder t;
    t.write("f.txt", "x\n");
    const int fd = ::open((t / "f.txt").c_str(), O_WRONLY); // not open for reading
    ASSERT_GE(fd, 0);
    // A write-only descriptor makes the read fail with EBADF, which must not be mistaken for end
    // of file, so FEOFLARGE stays false.
    EXPECT_EQ(FREADLINELARGE(fd), "");
    EXPECT_EQ(lastFileError(), EBADF);
    EXPECT_FALSE(FEOFLARGE(fd));
    ::close(fd);
    EXPECT_EQ(FREADLINELARGE(-1), "");
    EXPECT_EQ(lastFileError(), EBADF);
}

TEST(LineReader, ReadsBeyondFourGibibytes)
{
    TempFolder t;
    const int fd = ::open((t / "big.txt").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // An offset of 5 GiB lies beyond 32-bit range, so offsets must be read and kept at full width.
    const off_t far = 5LL * 1024 * 1024 * 1024; // a sparse file: no disk space used
    ASSERT_EQ(::pwrite(fd, "1 2 3\r\n4 5 6", 12, far), 12);
    ASSERT_EQ(::lseek(fd, far, SEEK_SET), far);
    EXPECT_EQ(FREADLINELARGE(fd), "1 2 3");
    // 7 bytes past the offset is just after "1 2 3\r\n", which shows the offset did not wrap at 4
    // GiB.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), far + 7);
    EXPECT_FALSE(FEOFLARGE(fd));
    EXPECT_EQ(FREADLINELARGE(fd), "4 5 6");
    EXPECT_TRUE(FEOFLARGE(fd));
    ::close(fd);
}

} // namespace
