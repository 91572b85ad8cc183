// The shell's settings at the end of the program when the start could not
// read the settings file: nothing replaces that file, and nothing is said
// again (the start said which file and why).
#include "tests/ui/shell/shellhelpers.h"

#include "lib/ini.h"
#include "ui/dlgmsg.h"
#include "ui/shell/shellprofile.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using calctest::readFile;
using calctest::writeFile;

namespace {

class ShellProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("lsx_shellprofile_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "UserData");
        gcPfadDaten = root.string() + "/";
        gcPfadProgData = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
        glTooltip = glBegruessung = glEndeNachfrage = glProtoSichern = true;
        gcSprache = "eng";
        gaFarben = gaFarbenStd = gaFarbPinsel = {};
        gaSprachen.clear();
        gcFarben.clear();
        gcTextEditor.clear();
        glProtoGeschrieben = false;
        GraphicWindow::setResizeSettleMs(0);
    }

    void TearDown() override
    {
        gnIniLesefehler = 0;
        if (goMsg)
            goMsg->DESTROY();
        fs::remove_all(root);
    }

    // The shell with its data window, ended as its close box does (Yes to
    // every question, no protocol copy).
    void startAndEnd()
    {
        auto shell = std::make_unique<WINSHELL>(nullptr, services);
        shell->SHOW();
        terrakit::setdllinit();
        auto* data = new DTACALCPAR(shell->canvasWidget(), calc);
        data->setPumpInterval(0);
        data->show();
        shell->RESIZE();
        QApplication::processEvents();
        data->setText("KOM", "a description typed in this run");
        shell->close();
        ASSERT_TRUE(shell->closed());
        shell.reset();
        QApplication::processEvents();
    }

    std::string ini() const { return gcPfadDaten + "lattisculpt.ini"; }

    fs::path root;
    shelltest::RecordingShellServices services;
    calctest::RecordingServices calc;
};

TEST_F(ShellProfileTest, ASettingsFileTheStartCouldNotReadIsNotWrittenAtTheEnd)
{
    std::string large = "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Config]\r\nFarben=";
    large.resize(kIniFileLimit + 1, '7');
    struct Case {
        const char* name;
        std::string bytes;
        int error; // what the start found
    };
    const Case cases[] = {
        {"too large", large, EFBIG},
        // Not readable at the start, readable now (the user changed its mode
        // meanwhile; root reads it anyway): still not the run's to replace.
        {"readable since", "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(ini(), c.bytes);
        gnIniLesefehler = c.error;
        services.calls.clear();
        services.boxes.clear();
        calc.calls.clear();
        calc.boxes.clear();
        startAndEnd();
        EXPECT_TRUE(readFile(ini()) == c.bytes) << "the settings file was changed";
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_TRUE(calc.boxes.empty());
        EXPECT_TRUE(services.errors().empty());
        EXPECT_TRUE(calc.errors().empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file";
        // The text editor chosen in the run is not written either; the
        // dialog says why.
        EXPECT_EQ(ShellProfile::saveTextEditor("gedit"), c.error);
        EXPECT_TRUE(readFile(ini()) == c.bytes);
    }
}

} // namespace
