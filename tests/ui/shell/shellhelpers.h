// The shell under test: recording services that answer questions and
// dialogs from a script, a private data folder, the installed language
// files; the fixture that starts the shell (with or without its data
// window) and ends it.
#pragma once

#include "graphics/windows/graphicwindow.h"
#include "lib/ini.h"
#include "settings/globals.h"
#include "tests/ui/calcwindow/windowtest.h"
#include "tests/ui/fakeui.h"
#include "ui/dlgmsg.h"
#include "ui/menuextra.h"
#include "ui/shell/aboutbox.h"
#include "ui/shell/coloursdialog.h"
#include "ui/shell/editordialog.h"
#include "ui/shell/languagedialog.h"
#include "ui/shell/shellservices.h"
#include "ui/shell/winshell.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace shelltest {

// The shell's services: the recorder of every GUI test, with the printer
// answered from the script; its pump also runs Qt's pending events.
struct RecordingShellServices : ShellServices, RecordingUi {
    RecordingShellServices() { processQtEvents = true; }

    // Whether the system has printer queues (a chosen one then exists,
    // and the default device prints on the default queue).
    bool printerExists = false;
    bool setupConfirms = false;
    // Set: the print dialog is Qt's own (answered by the test).
    bool realPrintDialog = false;

    bool printerUsable(const PrintingDevice& device) override
    {
        return device.printerName.isEmpty() || printerExists;
    }
    bool printsToPdf(const PrintingDevice& device) override
    {
        return !device.pdfFile.isEmpty() || (device.printerName.isEmpty() && !printerExists);
    }
    bool printerSetup(QWidget* owner, PrintingDevice& device) override
    {
        calls.push_back({"printersetup", "", {}});
        if (realPrintDialog)
            return QtShellServices().printerSetup(owner, device);
        return setupConfirms;
    }
};

// The data window's recorder, with the menu switching and the groups' help
// routed to the shell as in the program.
struct DataServices : calctest::RecordingServices {
    void setMenuEnabled(bool on) override
    {
        RecordingServices::setMenuEnabled(on);
        ShellCalcServices().setMenuEnabled(on);
    }
    void groupHelp(HelpGroup group) override
    {
        RecordingServices::groupHelp(group);
        ShellCalcServices().groupHelp(group);
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("lsx_shell_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "UserData");
        for (const char* f : {"test1.vlx", "test1_source.txt", "test1_target.txt"})
            std::filesystem::copy_file(std::string(LSX_SOURCE_DIR) + "/data/UserData/" + f,
                                       root / "UserData" / f);
        gcPfadDaten = root.string() + "/";
        gcPfadProgData = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
        resetGlobals();
        GraphicWindow::setResizeSettleMs(0);
    }

    void TearDown() override
    {
        closeAll();
        std::filesystem::remove_all(root);
    }

    static void resetGlobals()
    {
        glTooltip = glBegruessung = glEndeNachfrage = glProtoSichern = true;
        gcSprache = "eng";
        gaFarben = gaFarbenStd = gaFarbPinsel = {};
        gaSprachen.clear();
        gcFarben.clear();
        gcTextEditor.clear();
        glProtoGeschrieben = false;
        glIniNeu = false;
    }

    void makeShell(bool withData = true)
    {
        shell = std::make_unique<WINSHELL>(nullptr, services);
        shell->SHOW();
        if (withData) {
            terrakit::setdllinit();
            data = new DTACALCPAR(shell->canvasWidget(), calc);
            shell->hostForm(data);
            data->setPumpInterval(0);
            data->show();
            shell->RESIZE();
        }
        QApplication::processEvents();
    }

    // Ends the shell as its close box does, answering the questions Yes.
    void closeAll()
    {
        if (shell && !shell->closed()) {
            services.yesNo.clear(); // Yes to every question
            services.files.clear(); // no protocol copy
            shell->close();
        }
        shell.reset();
        data = nullptr;
        QApplication::processEvents();
        if (goMsg)
            goMsg->DESTROY();
    }

    std::string ini() const { return gcPfadDaten + "lattisculpt.ini"; }

    // The maker's addresses in the settings file (test domains).
    void configureMaker(const std::string& web = "https://maker.invalid/lattisculpt",
                        const std::string& mail = "info@maker.invalid",
                        const std::string& paper = "https://papers.invalid/local-grids.pdf")
    {
        WRITEINISTRING("Copyright", "Web", web, ini());
        WRITEINISTRING("Copyright", "Mail", mail, ini());
        WRITEINISTRING("Copyright", "Paper", paper, ini());
    }

    QAction* actionOf(const std::string& method) const
    {
        const MenuTable& table = shell->menu()->table();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].size() > 1 && table[i][1].text == method)
                return shell->menu()->action(shell->menu()->ids()[i]);
        return nullptr;
    }

    std::filesystem::path root;
    RecordingShellServices services;
    DataServices calc;
    std::unique_ptr<WINSHELL> shell;
    DTACALCPAR* data = nullptr;
};

// The keys of the [Config] section of a settings file, in file order.
inline std::vector<std::string> configKeys(const std::string& file)
{
    std::vector<std::string> keys;
    std::istringstream in(calctest::readFile(file));
    std::string line;
    bool inConfig = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inConfig = line == "[Config]";
        else if (inConfig && line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

} // namespace shelltest
