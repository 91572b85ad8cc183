#include "lib/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"

namespace fs = std::filesystem;

namespace {

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("lsx_logfile_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void put(const std::string& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // log.WRITE(text) with the process's file-size limit lowered to limit
    // bytes, so that a write beyond it fails with EFBIG (the test main set
    // the process up as the program does: SIGXFSZ is ignored); the limit is
    // restored afterwards. A limit that cannot be set fails the
    // test (and counts as a successful write).
    static bool writeUnderSizeLimit(GCSLOGFILE& log, const std::string& text, rlim_t limit)
    {
        rlimit saved{};
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) {
            ADD_FAILURE() << "getrlimit failed";
            return true;
        }
        rlimit lowered = saved;
        lowered.rlim_cur = limit;
        bool written = true;
        if (::setrlimit(RLIMIT_FSIZE, &lowered) == 0) {
            written = log.WRITE(text);
            ::setrlimit(RLIMIT_FSIZE, &saved);
        } else {
            ADD_FAILURE() << "setrlimit failed";
        }
        return written;
    }

    fs::path folder_;
};

TEST_F(LogFileTest, DefaultsCreateEmptyTestLogInWorkingFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    {
        GCSLOGFILE log;
        EXPECT_TRUE(log.ISOPEN());
        EXPECT_EQ(log.FILENAME(), "Test.log");
    }
    fs::current_path(before);
    ASSERT_TRUE(fs::exists(folder_ / "Test.log"));
    EXPECT_EQ(fs::file_size(folder_ / "Test.log"), 0u);
}

TEST_F(LogFileTest, AppendKeepsAndNoAppendEmptiesAnExistingFile)
{
    const std::string file = path("a.log");
    put(file, "old\r\n");
    {
        GCSLOGFILE log(file);
        EXPECT_TRUE(log.WRITE("new"));
    }
    EXPECT_EQ(contents(file), "old\r\nnew\r\n");
    {
        GCSLOGFILE log(file, true, false, false, false);
        EXPECT_TRUE(log.ISOPEN());
    }
    EXPECT_EQ(contents(file), "");
}

TEST_F(LogFileTest, WriteComposesDateTimeTextAndLineEnd)
{
    const std::string file = path("b.log");
    {
        GCSLOGFILE log(file, true, true, true);
        EXPECT_TRUE(log.WRITE("abc"));
    }
    EXPECT_TRUE(
        std::regex_match(contents(file), std::regex(R"(20\d{6} [0-2]\d:[0-5]\d:[0-5]\d abc\r\n)")))
        << contents(file);

    const std::string joined = path("c.log");
    {
        GCSLOGFILE log(joined, false);
        log.WRITE("a");
        log.WRITE("b");
        log.WRITELINE("line");
        log.WRITE("c");
    }
    EXPECT_EQ(contents(joined), "abline\r\nc");
}

TEST_F(LogFileTest, WritesAlwaysAppendWhereverThePositionIs)
{
    const std::string file = path("d.log");
    GCSLOGFILE log(file);
    log.WRITE("one");
    log.GOTOP();
    log.WRITE("two");
    log.SEEK(2, GCSLOGFILE::kFromStart);
    log.WRITELINE("three");
    EXPECT_EQ(contents(file), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(LogFileTest, ReadsLinesAndReportsSizeCountAndEnd)
{
    const std::string file = path("e.log");
    put(file, "first\r\nsecond\nthird\rfourth");
    GCSLOGFILE log(file, true, false, false, true, 4);
    EXPECT_EQ(log.SIZE(), 26u);
    // SIZE leaves the position at the end.
    EXPECT_TRUE(log.atEnd());
    EXPECT_EQ(log.READLINE(), "");

    log.GOTOP();
    EXPECT_FALSE(log.atEnd());
    // Lines longer than the line length (4) come in pieces.
    const char* expected[] = {"firs", "t", "seco", "nd", "thir", "d", "four", "th"};
    for (const char* line : expected)
        EXPECT_EQ(log.READLINE(), line);
    EXPECT_TRUE(log.atEnd());

    log.GOTOP();
    EXPECT_TRUE(log.SEEK(7)); // to the start of "second"
    EXPECT_EQ(log.LINECOUNT(), 6u);
    EXPECT_TRUE(log.atEnd());
    EXPECT_FALSE(log.SEEK(0, GCSLOGFILE::kFromEnd));
    EXPECT_TRUE(log.SEEK(-2, GCSLOGFILE::kFromEnd));
    EXPECT_EQ(log.READLINE(), "th");
}

TEST_F(LogFileTest, LineOfExactlyTheLineLengthKeepsItsLineEnd)
{
    const std::string file = path("f.log");
    put(file, "abcd\r\nx\r\n");
    GCSLOGFILE log(file, true, false, false, true, 4);
    EXPECT_EQ(log.READLINE(), "abcd");
    EXPECT_EQ(log.READLINE(), "x");
    EXPECT_TRUE(log.atEnd());
}

TEST_F(LogFileTest, OpenFailureIsReportedAndCloseStillSucceeds)
{
    GCSLOGFILE log(path("missing/folder/g.log"));
    EXPECT_FALSE(log.ISOPEN());
    EXPECT_EQ(log.LASTERROR(), static_cast<std::uint32_t>(ENOENT));
    EXPECT_FALSE(log.WRITE("x"));
    EXPECT_EQ(log.BUFFER(), "x\r\n");
    EXPECT_TRUE(log.CLOSE());
}

// A log that is no plain file is refused at once with the reason: a pipe
// (whether it is to be appended to or emptied) is not waited on, a folder
// says so; nothing is written, and the pipe stays a pipe.
TEST_F(LogFileTest, APipeOrAFolderIsRefusedAtOnce)
{
    const std::string pipe = path("pipe.log");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string file;
        bool append;
        int error;
    } rows[] = {{pipe, true, EINVAL}, {pipe, false, EINVAL}, {folder_.string(), true, EISDIR}};
    lsxtest::PipeWatchdog watchdog(pipe);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file + (r.append ? " to append" : " to empty"));
        GCSLOGFILE log(r.file, true, false, false, r.append);
        EXPECT_FALSE(log.ISOPEN());
        EXPECT_EQ(log.LASTERROR(), static_cast<std::uint32_t>(r.error));
        EXPECT_FALSE(log.WRITE("x"));
        EXPECT_TRUE(log.CLOSE());
    }
    EXPECT_FALSE(watchdog.fired()) << "the log waited on the pipe";
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// In a shared sticky folder another user planted a plain file under the
// log's name, everybody may write it: the log does not open it, to append
// or to empty, and the file keeps its bytes.
TEST_F(LogFileTest, AFileAnotherUserPlantedIsNotOpened)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const std::string shared = path("shared");
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    const std::string planted = shared + "/Test.log";
    ASSERT_EQ(lsxtest::plantFile(account, planted, "planted\r\n"), "");
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "to append" : "to empty");
        GCSLOGFILE log(planted, true, false, false, append);
        EXPECT_FALSE(log.ISOPEN());
        EXPECT_EQ(log.LASTERROR(), static_cast<std::uint32_t>(EACCES));
        EXPECT_FALSE(log.WRITE("the user's entry"));
        EXPECT_TRUE(log.CLOSE());
    }
    EXPECT_EQ(contents(planted), "planted\r\n");
}

// A write that stops part-way (here: the file-size limit) keeps only what
// did not reach the file, so nothing appears twice.
TEST_F(LogFileTest, PartialWriteKeepsOnlyTheUnwrittenRest)
{
    const std::string file = path("h.log");
    GCSLOGFILE log(file, true);
    ASSERT_TRUE(log.WRITE("0123")); // 6 bytes

    const bool written = writeUnderSizeLimit(log, "abcdefgh", 10); // 10 bytes, only 4 fit

    EXPECT_FALSE(written);
    EXPECT_EQ(log.LASTERROR(), static_cast<std::uint32_t>(EFBIG));
    EXPECT_EQ(log.BUFFER(), "efgh\r\n");
    EXPECT_EQ(contents(file), "0123\r\nabcd");

    EXPECT_TRUE(log.WRITE("next"));
    EXPECT_EQ(log.BUFFER(), "");
    EXPECT_EQ(contents(file), "0123\r\nabcdefgh\r\nnext\r\n");
}

TEST_F(LogFileTest, CloseWritesWhatIsPendingOnce)
{
    const std::string file = path("i.log");
    GCSLOGFILE log(file);
    EXPECT_FALSE(writeUnderSizeLimit(log, "kept", 0));

    EXPECT_TRUE(log.CLOSE());
    EXPECT_FALSE(log.ISOPEN());
    EXPECT_EQ(contents(file), "kept\r\n");
    EXPECT_TRUE(log.CLOSE());
}

// After a failed close the descriptor's number may already belong to another
// file: a later CLOSE (here the destructor's) must neither write the pending
// text into that file nor close it.
TEST_F(LogFileTest, FailedCloseNeverTouchesTheDescriptorAgain)
{
    const std::string file = path("j.log");
    const std::string other = path("other.txt");
    put(other, "");
    int otherFd = -1;
    {
        GCSLOGFILE log(file);
        EXPECT_FALSE(writeUnderSizeLimit(log, "pending", 0));

        // The log's descriptor, found among the process's open files, is
        // closed behind its back, so that its own close fails.
        int logFd = -1;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (fs::read_symlink(entry.path(), error) == fs::path(file))
                logFd = std::stoi(entry.path().filename().string());
        }
        ASSERT_GE(logFd, 0);
        ASSERT_EQ(::close(logFd), 0);
        EXPECT_FALSE(log.CLOSE());
        EXPECT_TRUE(log.ISOPEN());
        EXPECT_EQ(log.LASTERROR(), static_cast<std::uint32_t>(EBADF));

        otherFd = ::open(other.c_str(), O_RDWR);
        ASSERT_EQ(otherFd, logFd); // the number is handed out again
    }
    EXPECT_NE(::fcntl(otherFd, F_GETFD), -1) << "the other file was closed";
    ::close(otherFd);
    EXPECT_EQ(contents(other), "");
    EXPECT_EQ(contents(file), "");
}

} // namespace
