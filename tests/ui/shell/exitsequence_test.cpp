// The end of the program: the exit question, a busy data window, the
// protocol copy.
#include "tests/ui/shell/shellhelpers.h"

#include "ui/dlgmsg.h"
#include "ui/uimessages.h"

#include <QPointer>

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

} // namespace
