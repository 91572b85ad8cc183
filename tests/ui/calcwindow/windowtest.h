// The main data window under test: recording services (questions answered
// from a script, nothing started, no dialogs), a private data folder with
// the sample files, the language files of the installation and the real
// geodesy layer.
#pragma once

#include "settings/globals.h"
#include "platform/terrakit/terrakit.h"
#include "tests/ui/fakeui.h"
#include "ui/calcwindow/dtacalcpar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace calctest {

// The data window's services: the recorder of every GUI test, with the
// calls into the shell recorded too. The window's event pump goes through
// them, and lets Qt's pending events run (a click during a run).
struct RecordingServices : CalcServices, RecordingUi {
    RecordingServices() { processQtEvents = true; }
    void aboutBox() override { calls.push_back({"about", "", {}}); }
    // The group's number.
    void groupHelp(HelpGroup group) override
    {
        calls.push_back({"grouphelp", std::to_string(static_cast<int>(group)), {}});
    }
    void endProgram() override { calls.push_back({"end", "", {}}); }
    void setMenuEnabled(bool on) override { calls.push_back({"menu", on ? "on" : "off", {}}); }
    void statusText(const std::string& t) override { calls.push_back({"status", t, {}}); }
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The installed language files.
inline LanguageTable languageTable()
{
    const std::string d = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
    return {{"eng", 2, d + "lsx_eng.lng", "English", 0, false},
            {"ger", 1, d + "lsx_ger.lng", "Deutsch", 0, false}};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("lsx_calcwindow_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "UserData");
        std::filesystem::create_directories(root / "proto");
        for (const char* f : {"test1.vlx", "test1_source.txt", "test1_target.txt"})
            std::filesystem::copy_file(std::string(LSX_SOURCE_DIR) + "/data/UserData/" + f,
                                       root / "UserData" / f);
        gcPfadDaten = root.string() + "/";
        gcPfadProgData = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
        gcPfadProto = (root / "proto").string() + "/";
        gcPfadExtern = gcPfadProto;
        gcPfadKonfig = gcPfadDaten;
        gaSprachen = languageTable();
        gcSprache = language();
        glIniNeu = false;
        glTooltip = true;
        glProtoGeschrieben = false;
        gcTextEditor.clear();
        terrakit::setdllinit();
        terrakit::setuserellsource(1000, 6378137.0, 6356752.314140356);
        terrakit::setuserelltarget(1000, 6378137.0, 6356752.314140356);
        makeWindow();
    }

    void TearDown() override
    {
        window.reset();
        std::filesystem::remove_all(root);
    }

    virtual std::string language() const { return "eng"; }

    void makeWindow()
    {
        window = std::make_unique<DTACALCPAR>(nullptr, services);
        window->setPumpInterval(0);
        window->show();
        QApplication::processEvents();
    }

    std::string ini() const { return gcPfadDaten + "lattisculpt.ini"; }
    std::string userData(const std::string& f) const { return gcPfadDaten + "UserData/" + f; }
    // Message n of the window, by its number in the language files.
    const std::string& msg(int n) { return window->engine().message(static_cast<CalcMessage>(n)); }

    // Types a text into an edit and leaves it, as a user does.
    void typeInto(const std::string& field, const std::string& value)
    {
        window->EDITFOCUSCHANGE(field, true);
        window->setText(field, value);
        window->EDITFOCUSCHANGE(field, false);
    }

    std::filesystem::path root;
    RecordingServices services;
    std::unique_ptr<DTACALCPAR> window;
};

} // namespace calctest
