// The end of the program: the exit question, a busy data window, the
// protocol copy.
#include "tests/common/file_size_limit.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/ui/shell/shellhelpers.h"

#include "ui/dlgmsg.h"
#include "ui/shell/exitsequence.h"
#include "ui/shell/shelltexts.h"
#include "ui/uimessages.h"

#include <QDateTime>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using calctest::readFile;
using calctest::writeFile;

namespace {

using shelltest::configKeys;
using shelltest::ShellTest;

TEST_F(ShellTest, CloseEndsTheDataWindowAndFreesIt)
{
    makeShell();
    QPointer<DTACALCPAR> window(data);
    EXPECT_TRUE(shell->close());
    EXPECT_EQ(goCalcPar, nullptr);
    EXPECT_EQ(goMsg, nullptr);
    // The data window goes with the next turn of the event loop (it may be
    // the caller: its end button closes the shell).
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShellTest, ExitQuestionNoKeepsTheProgramRunning)
{
    makeShell();
    services.yesNo = {false};
    EXPECT_FALSE(shell->close());
    EXPECT_FALSE(shell->closed());
    EXPECT_EQ(services.quits, 0);
    EXPECT_FALSE(fs::exists(ini()) && !configKeys(ini()).empty());
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0], shell->msg(ShellMessage::ExitQuestion));
}

TEST_F(ShellTest, CloseIsRefusedWhileTheDataWindowIsBusy)
{
    makeShell();
    data->engine().lBeschaeftigt = true;
    EXPECT_FALSE(shell->close());
    EXPECT_TRUE(services.questions.empty());
    // The refusal says why; the run goes on (a hint, not a modal box).
    EXPECT_TRUE(services.has("hint:" + shell->msg(ShellMessage::RunInProgress)));
    EXPECT_FALSE(shell->msg(ShellMessage::RunInProgress).empty());
    data->engine().lBeschaeftigt = false;
}

TEST_F(ShellTest, ProtocolCopyKeepsTheNameAndAFailedCopyIsOfferedAgain)
{
    makeShell();
    fs::create_directories(root / "Proto");
    gcPfadProto = (root / "Proto").string() + "/";
    writeFile(gcPfadProto + "protocol_lsx.log", "run 1\r\n");
    glProtoGeschrieben = true;
    const std::string bad = (root / "Missing" / "Copy.log").string();
    const std::string good = (root / "Proto" / "Copy_A.LOG").string();
    services.files = {bad, good};
    services.yesNo = {true, true, true}; // exit, copy, try again
    // The file, the text without its full stop and the system's reason.
    const std::string text = shell->msg(ShellMessage::ProtocolCopyFailed);
    ASSERT_TRUE(text.ends_with('.'));
    const std::string failed =
        "error:" + bad + ": " + text.substr(0, text.size() - 1) + ": " + std::strerror(ENOENT);
    EXPECT_TRUE(shell->close());
    EXPECT_TRUE(services.has(failed));
    EXPECT_EQ(readFile(good), "run 1\r\n");
    EXPECT_EQ(services.questions.size(), 3u);
}

TEST_F(ShellTest, ProtocolQuestionOnlyWhenSomethingWasWritten)
{
    makeShell();
    writeFile(gcPfadProto + "protocol_lsx.log", "x");
    glProtoGeschrieben = false;
    EXPECT_TRUE(shell->close());
    EXPECT_EQ(services.questions.size(), 1u);
}

// The exit's questions on their own, over the shell's texts.
class ProtocolCopyTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeShell(false);
        texts = GETSPRACHFILETEXT("WINSHELL");
        glProtoGeschrieben = true;
    }

    // The protocol in `folder`, modified at a fixed time.
    void writeProtocol(const fs::path& folder, const std::string& bytes)
    {
        fs::create_directories(folder);
        gcPfadProto = folder.string() + "/";
        writeFile(ShellExit::protocolFile(), bytes);
        const timespec times[2] = {kModified, kModified};
        ASSERT_EQ(::utimensat(AT_FDCWD, ShellExit::protocolFile().c_str(), times, 0), 0);
    }

    // A failed copy of `file` as the shell says it; `words` stand before
    // the system's reason, which is then in brackets.
    std::string failed(const std::string& file, int error, const std::string& words = "") const
    {
        std::string text = shellMessage(texts, ShellMessage::ProtocolCopyFailed);
        text.pop_back(); // the full stop
        const std::string reason = std::strerror(error);
        return file + ": " + text + ": " + (words.empty() ? reason : words + " (" + reason + ")");
    }

    static constexpr timespec kModified{1700000000, 123456789};
    std::vector<std::string> texts;
};

timespec modified(const std::string& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtim;
}

// The copy replaces a file of the chosen name whole or not at all: a copy
// that cannot be completed (a full disk) leaves the old file byte for byte
// and no temporary beside it, and is said once with the reason; the next
// try replaces it whole. The copy keeps the protocol's modification time.
TEST_F(ProtocolCopyTest, ACopyReplacesAFileWholeOrNotAtAllAndKeepsTheProtocolsTime)
{
    std::string protocol;
    for (int line = 0; protocol.size() < 300000; ++line)
        protocol += "entry " + std::to_string(line) + "\r\n";
    writeProtocol(root / "Proto", protocol);
    fs::create_directories(root / "Copies");
    const std::string copy = (root / "Copies" / "Copy.log").string();
    writeFile(copy, "the user's earlier copy");
    ShellExit exit(services, texts);

    services.files = {copy};
    services.yesNo = {true, true, false}; // exit, copy; after the failure: no other try
    {
        lsxtest::FileSizeLimit full(protocol.size() / 2);
        ASSERT_TRUE(full.active());
        EXPECT_TRUE(exit.queryClose(nullptr));
    }
    EXPECT_EQ(readFile(copy), "the user's earlier copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Copies"), {}), 1) << "no temporary";
    EXPECT_EQ(services.errors(), std::vector<std::string>{failed(copy, EFBIG)});

    services.calls.clear();
    services.files = {copy};
    services.yesNo = {true, true};
    EXPECT_TRUE(exit.queryClose(nullptr));
    EXPECT_TRUE(services.errors().empty());
    EXPECT_TRUE(readFile(copy) == protocol);
    EXPECT_EQ(modified(copy).tv_sec, kModified.tv_sec);
    EXPECT_EQ(modified(copy).tv_nsec, kModified.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Copies"), {}), 1) << "no temporary";
    // The protocol chosen as its own copy stays as it was.
    services.files = {ShellExit::protocolFile()};
    services.yesNo = {true, true};
    EXPECT_TRUE(exit.queryClose(nullptr));
    EXPECT_TRUE(services.errors().empty());
    EXPECT_TRUE(readFile(ShellExit::protocolFile()) == protocol);
}

// In a shared sticky protocol folder another user plants the name the copy
// is offered under (predictable to the minute): a link to a file of the
// user, a plain file everybody may write, or a pipe. The copy is not
// written through the link nor into the file or the pipe: each stays as it
// was, the refusal names the file once and says in words that another
// user's file or link holds the name, besides the system's reason, and
// another name takes the copy.
TEST_F(ProtocolCopyTest, ACopyIsNotWrittenThroughWhatAnotherUserPlantedUnderItsName)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    const std::string shared = (root / "shared").string();
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    writeProtocol(shared, "the user's protocol\r\n");
    const std::string victim = (root / "victim.txt").string();
    enum class Planted { Link, File, Pipe };
    const struct {
        const char* what;
        Planted kind;
        int error;
    } rows[] = {
        {"a link", Planted::Link, EACCES},
        {"a plain file", Planted::File, EACCES},
        {"a pipe", Planted::Pipe, EINVAL},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        writeFile(victim, "the user's own file");
        const std::string planted = ShellExit::protocolCopyName(QDateTime::currentDateTime());
        fs::remove(planted);
        ASSERT_EQ(r.kind == Planted::Link   ? lsxtest::plantLink(account, victim, planted)
                  : r.kind == Planted::File ? lsxtest::plantFile(account, planted, "planted\r\n")
                                            : lsxtest::plantPipe(account, planted),
                  "");
        const std::string elsewhere = (root / (std::string(r.what) + ".log")).string();
        ShellExit exit(services, texts);
        services.calls.clear();
        services.files = {planted, elsewhere};
        services.yesNo = {true, true, true}; // exit, copy, try again
        {
            lsxtest::PipeWatchdog watchdog(planted); // a pipe is never waited on
            EXPECT_TRUE(exit.queryClose(nullptr));
            EXPECT_FALSE(watchdog.fired());
        }

        EXPECT_EQ(readFile(victim), "the user's own file");
        if (r.kind == Planted::Link)
            EXPECT_EQ(fs::read_symlink(planted), victim);
        else if (r.kind == Planted::File)
            EXPECT_EQ(readFile(planted), "planted\r\n");
        else
            EXPECT_TRUE(fs::is_fifo(planted));
        EXPECT_EQ(services.errors(),
                  std::vector<std::string>{
                      failed(planted, r.error, shellMessage(texts, ShellMessage::PlantedName))});
        EXPECT_EQ(readFile(elsewhere), "the user's protocol\r\n");
        fs::remove(planted);
    }
}

// A new copy gets the protocol's permission bits less the umask: a private
// protocol gets a private copy, and so does one everybody may write under
// a private umask. A file the copy replaces keeps its own bits, as every
// replaced file does. A name the user may not write
// (no other user's doing) is refused with the system's reason alone.
TEST_F(ProtocolCopyTest, ANewCopyGetsTheProtocolsPermissionBitsLessTheUmask)
{
    writeProtocol(root / "Proto", "the user's protocol\r\n");
    fs::create_directories(root / "Copies");
    const struct {
        const char* what;
        unsigned protocolBits;
        int existingBits; // -1: no file of the name yet
        mode_t umask;
        unsigned copyBits;
    } rows[] = {
        {"a private protocol", 0600, -1, 022, 0600},
        {"a protocol the group may read", 0640, -1, 022, 0640},
        {"a protocol everybody may read and write", 0666, -1, 022, 0644},
        {"the same under a private umask", 0666, -1, 077, 0600},
        {"a replaced copy keeps its own bits", 0600, 0644, 077, 0644},
    };
    const mode_t oldMask = ::umask(022);
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ::umask(r.umask);
        const std::string copy =
            (root / "Copies" / ("copy" + std::to_string(n++) + ".log")).string();
        if (r.existingBits >= 0) {
            writeFile(copy, "an earlier copy");
            ASSERT_EQ(::chmod(copy.c_str(), static_cast<mode_t>(r.existingBits)), 0);
        }
        ASSERT_EQ(::chmod(ShellExit::protocolFile().c_str(), r.protocolBits), 0);
        ShellExit exit(services, texts);
        services.calls.clear();
        services.files = {copy};
        services.yesNo = {true, true};
        EXPECT_TRUE(exit.queryClose(nullptr));
        EXPECT_TRUE(services.errors().empty());
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.copyBits);
        EXPECT_EQ(readFile(copy), "the user's protocol\r\n");
    }
    ::umask(oldMask);
}

// The save dialog's filters are named in the program's language.
TEST_F(ProtocolCopyTest, TheSaveDialogNamesItsFiltersInTheProgramsLanguage)
{
    writeProtocol(root / "Proto", "x");
    for (const char* language : {"eng", "ger"}) {
        SCOPED_TRACE(language);
        gcSprache = language;
        texts = GETSPRACHFILETEXT("WINSHELL");
        ShellExit exit(services, texts);
        services.calls.clear();
        services.fileDialogs.clear();
        services.files = {""}; // cancelled
        services.yesNo = {true, true};
        EXPECT_TRUE(exit.queryClose(nullptr));
        ASSERT_EQ(services.fileDialogs.size(), 1u);
        const std::vector<std::pair<std::string, std::string>> filters = {
            {"*.log", shellMessage(texts, ShellMessage::LogFilesFilter)},
            {"*.txt", shellMessage(texts, ShellMessage::TextFilesFilter)},
            {"*", shellMessage(texts, ShellMessage::AllFilesFilter)},
        };
        EXPECT_EQ(services.fileDialogs[0].filters, filters);
    }
    EXPECT_EQ(shellMessage(texts, ShellMessage::AllFilesFilter), "Alle Dateien");
}

} // namespace
