// The program under a file-size limit (ulimit -f, a service's limit): a
// write past it is an error that names the file, never the end of the
// program. The tests leave the signal alone: the test main sets the process
// up as the program's main does (lsx::setUpProcess), and the built program
// is started as a shell starts it.
#include "settings/globals.h"
#include "tests/common/file_size_limit.h"
#include "tests/ui/calcwindow/windowtest.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How a child ended: its words through a pipe, and how it ended.
struct ChildEnd {
    std::string said;
    std::string how; // "exit 0", "exit 1", "signal 25", "no child"
};

ChildEnd waitFor(pid_t child, int readEnd)
{
    ChildEnd end;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n > 0)
            end.said.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(readEnd);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        end.how = "no child";
    else if (WIFEXITED(status))
        end.how = "exit " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        end.how = "signal " + std::to_string(WTERMSIG(status));
    return end;
}

void setFileSizeLimit(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The built program started as from a login shell after "ulimit -f 8", in
// a fresh home: before the fix the system ended it at its first copy
// (exit code 153 in the shell, an empty data folder). Now the copy fails,
// the start says so in its box, and the program ends at the box's first
// picture (the start-up timing switch), normally.
TEST(ProgramUnderFileSizeLimit, StartsAndSaysWhatItCouldNotCopy)
{
    const fs::path root = fs::temp_directory_path() / ("lsx_process_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    const std::string program = std::string(LSX_BIN_DIR) + "/lattisculpt";
    ASSERT_TRUE(fs::exists(program));
    const std::vector<std::string> environment = {
        "HOME=" + (root / "home").string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "QT_QPA_PLATFORM=offscreen", "LSX_EXIT_AT_FIRST_PAINT=1", "LC_ALL=C.UTF-8"};

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], 1);
        ::close(channel[0]);
        ::close(channel[1]);
        // A login shell starts programs with the signal's default action;
        // this test's own process ignores it (its main set it up as the
        // program's does), and an ignored signal stays ignored across exec.
        std::signal(SIGXFSZ, SIG_DFL);
        setFileSizeLimit(8 * 1024);
        std::vector<char*> env;
        for (const std::string& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, env.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    ASSERT_GT(child, 0);
    const ChildEnd end = waitFor(child, channel[0]);
    EXPECT_EQ(end.how, "exit 0") << end.said;
    EXPECT_EQ(end.said.rfind("first paint after ", 0), 0u) << end.said;
    // No help file, cut at the limit, stays behind.
    const fs::path data = root / "data/lattisculpt";
    ASSERT_TRUE(fs::is_directory(data));
    for (const auto& entry : fs::recursive_directory_iterator(data))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    fs::remove_all(root);
}

// A grid run through the window whose files and protocol reach the limit:
// the run says which file and "File too large", the program goes on, and
// the protocol holds whole lines only. (It runs in this process: a child
// forked from a Qt program may hang in Qt's threads. Without the program's
// set-up the limit ends this test program.)
class GridRunUnderFileSizeLimit : public calctest::WindowTest {};

TEST_F(GridRunUnderFileSizeLimit, NamesTheFileAndLeavesNoHalfProtocolLine)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    window->setChecked("CHECKPRUEFEGSB", false);
    const std::string gsa = gcPfadProto + "limited.gsa";
    gcDateiNtv2 = gsa;
    window->setText("DATEINAMEN", gsa);
    window->invokeCommand("BUTANALYSIEREN");
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    const std::string protocol = gcPfadProto + "protocol_lsx.log";
    ASSERT_TRUE(fs::is_regular_file(protocol));
    // Room for a line or two more in the protocol, not for the grid.
    const rlim_t limit = static_cast<rlim_t>(fs::file_size(protocol)) + 40;
    services.calls.clear();
    {
        lsxtest::FileSizeLimit full(limit);
        ASSERT_TRUE(full.active());
        window->invokeCommand("BUTBERECHNEN");
    }
    const auto errors = services.errors();
    const auto hints = services.of("hint");
    const std::string tooLarge = std::strerror(EFBIG);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Cannot write " + gsa + ": " + tooLarge),
              errors.end());
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Cannot write " + protocol + ": " + tooLarge),
              hints.end());
    EXPECT_FALSE(fs::exists(gsa));
    const std::string text = calctest::readFile(protocol);
    EXPECT_LE(text.size(), limit);
    EXPECT_TRUE(text.ends_with("\r\n")) << "a half line at the end";
    for (const auto& entry : fs::directory_iterator(gcPfadProto))
        EXPECT_EQ(entry.path().filename(), "protocol_lsx.log") << "a temporary stayed";
    // The window goes on: the next run, without the limit, writes the grid.
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(gsa));
}

} // namespace
