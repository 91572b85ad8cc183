// Choosing the run's files: a name that the settings cannot give back as it
// is never becomes a file of the run, for it would be stored as another name
// (the settings file turns a line end into a blank and drops blanks at the
// ends; a configuration file leaves control characters out).
#include "tests/ui/calcwindow/windowtest.h"

#include "lib/ini.h"
#include "ui/calcwindow/settingspairs.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using calctest::WindowTest;

class FileChoiceTest : public WindowTest {
protected:
    // The window's text for a refused name.
    const std::string& notStorable() { return msg(188); }
};

TEST_F(FileChoiceTest, NamesTheSettingsCannotHoldAreRefusedWithTheNameAndWhy)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    const std::string folder = gcPfadDaten + "UserData/";
    services.files = {gcPfadProto + "grid.gsa"};
    window->invokeCommand("BUTDATEIOEFFNENN");
    const std::string keptGrid = gcDateiNtv2;
    ASSERT_EQ(keptGrid, gcPfadProto + "grid.gsa");
    ASSERT_FALSE(gcDateiQuelle.empty());
    // The file's name and how the message shows it.
    const std::pair<std::string, std::string> names[] = {
        {"a\nb.txt", "a\\nb.txt"},
        {"a\rb.txt", "a\\rb.txt"},
        {"a\tb.txt", "a\\tb.txt"},
        {"points.txt ", "points.txt "},
        {"a\x1b[1mb.txt", "a\\x1B[1mb.txt"},
        {"a\x7f.txt", "a\\x7F.txt"},
        {"a\xc2\x85z.txt", "a\xc2\x85z.txt"}, // NEXT LINE, a line end of Unicode
    };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(shown);
        const std::string path = folder + name;
        calctest::writeFile(path, "1 2 3\n");
        const std::string said = "\"" + folder + shown + "\": " + notStorable();

        services.calls.clear();
        services.files = {path};
        window->invokeCommand("BUTDATEIOEFFNENQ");
        EXPECT_EQ(services.errors(), std::vector<std::string>{said});
        EXPECT_EQ(gcDateiQuelle, "") << "a refused point file clears its side";
        EXPECT_EQ(window->text("DATEINAMEQ"), "");

        std::filesystem::remove(path);
    }

    // The NTv2 file keeps the one shown.
    for (const auto& [name, shown] :
         {std::pair<std::string, std::string>{"grid\n.gsa", "grid\\n.gsa"},
          {"grid.gsa ", "grid.gsa "},
          {"grid\xFF.gsa", "grid\\xFF.gsa"}}) {
        SCOPED_TRACE(shown);
        services.calls.clear();
        services.files = {gcPfadProto + name};
        window->invokeCommand("BUTDATEIOEFFNENN");
        EXPECT_EQ(services.errors(),
                  std::vector<std::string>{"\"" + gcPfadProto + shown + "\": " + notStorable()});
        EXPECT_EQ(gcDateiNtv2, keptGrid);
        EXPECT_EQ(window->text("DATEINAMEN"), keptGrid);
    }

    // Blanks inside a name and letters beyond ASCII are kept as they are,
    // through the settings written at the end.
    const std::string plain = folder + "Punkte Süd.txt";
    calctest::writeFile(plain, "1 2 3\n");
    services.calls.clear();
    services.files = {plain};
    window->invokeCommand("BUTDATEIOEFFNENQ");
    EXPECT_TRUE(services.errors().empty());
    EXPECT_EQ(gcDateiQuelle, plain);
    window.reset();
    EXPECT_EQ(GETINISTRING("ProgrammFen", "ParaLesNamQ", ini()), plain);
}

// A name the settings cannot hold comes in by no door: chosen, in a
// configuration file or in the settings file at the start, it is refused
// with the name and why, the field left empty. Saving, loading again,
// ending and starting again never take the file beside it that bears the
// name the settings would have made of it (its twin).
TEST_F(FileChoiceTest, ANameTheSettingsCannotHoldComesInByNoDoor)
{
    struct Case {
        const char* what;
        std::string name;               // in the folder x/
        std::vector<std::string> twins; // the names it would become
        bool inConfiguration;           // a configuration line can hold it
        bool inSettingsFile;            // a settings file line can hold it
    };
    const Case cases[] = {
        {"a blank at the end", "pts.txt ", {"pts.txt"}, true, false},
        {"a tab", "a\tb.txt", {"ab.txt"}, true, true},
        {"an escape",
         "a\x1B"
         "b.txt",
         {"ab.txt"},
         true,
         true},
        {"a line end in the folder", "d\n/pts.txt", {"d /pts.txt", "d/pts.txt"}, false, false},
        // Read as Windows-1252 it is "a\u00FF.txt", decoded as UTF-8
        // "a\uFFFD.txt".
        {"not UTF-8", "a\xFF.txt", {"a\xC3\xBF.txt", "a\xEF\xBF\xBD.txt"}, true, true},
    };
    const std::string x = gcPfadDaten + "x/";
    const std::string points = calctest::readFile(userData("test1_source.txt"));
    const auto put = [&](const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(x + name).parent_path());
        calctest::writeFile(x + name, points);
    };
    // The settings file as the window wrote it at its end, with the source
    // file's line holding these bytes.
    const auto storeInSettingsFile = [&](const std::string& bytes) {
        std::string text = calctest::readFile(ini());
        const std::size_t at = text.find("\nParaLesNamQ=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + std::string("\nParaLesNamQ=").size();
        text.replace(from, text.find("\r\n", from) - from, bytes);
        calctest::writeFile(ini(), text);
    };
    const std::string saved = gcPfadDaten + "saved.vlx";
    for (const Case& c : cases) {
        const std::string path = x + c.name;
        put(c.name);
        for (const std::string& twin : c.twins)
            put(twin);
        const std::string said = shownName(path) + ": " + notStorable();
        enum Door { kChosen, kConfiguration, kSettingsFile };
        for (const Door door : {kChosen, kConfiguration, kSettingsFile}) {
            if ((door == kConfiguration && !c.inConfiguration) ||
                (door == kSettingsFile && !c.inSettingsFile))
                continue;
            SCOPED_TRACE(std::string(c.what) + ", door " + std::to_string(door));
            window->BUTKONFLADEN(userData("test1.vlx"));
            ASSERT_EQ(gcDateiQuelle, userData("test1_source.txt"));
            services.calls.clear();
            if (door == kChosen) {
                services.files = {path};
                window->invokeCommand("BUTDATEIOEFFNENQ");
            } else if (door == kConfiguration) {
                const std::string job = gcPfadDaten + "job.vlx";
                calctest::writeFile(job, std::string(kVlxHeader) + "\r\nParaLesNamQ         " +
                                             path + "\r\n");
                window->BUTKONFLADEN(job);
            } else {
                window.reset();
                storeInSettingsFile(path);
                makeWindow();
            }
            EXPECT_EQ(services.errors(), std::vector<std::string>{said});
            EXPECT_EQ(gcDateiQuelle, "");
            EXPECT_EQ(window->text("DATEINAMEQ"), "");

            // Saved, loaded again, the window ended and started again: the
            // field stays empty, and no twin ever comes in.
            services.files = {saved};
            window->BUTKONFSICHERN();
            window->BUTKONFLADEN(saved);
            EXPECT_EQ(gcDateiQuelle, "") << "after loading the saved configuration";
            window.reset();
            makeWindow();
            EXPECT_EQ(gcDateiQuelle, "") << "after a restart";
            EXPECT_EQ(window->text("DATEINAMEQ"), "");
        }
    }
}

TEST_F(FileChoiceTest, AWindowsProgramsConfigurationStillNamesItsFilesInItsCodePage)
{
    // Made by the Windows program: names in Windows-1252, a Windows path.
    // No file of those very bytes exists, so the name is the decoded one,
    // looked for among the user's data as every Windows path is.
    const std::string points = calctest::readFile(userData("test1_source.txt"));
    calctest::writeFile(userData("M\xC3\xBCnchen.txt"), points);
    const std::string job = gcPfadDaten + "windows.vlx";
    calctest::writeFile(job, std::string(kVlxHeader) +
                                 "\r\nParaLesNamQ         C:\\Daten\\M\xFCnchen.txt\r\n");
    services.calls.clear();
    window->BUTKONFLADEN(job);
    EXPECT_TRUE(services.errors().empty());
    EXPECT_EQ(gcDateiQuelle, userData("M\xC3\xBCnchen.txt"));

    // With a file of exactly those bytes beside the configuration, that
    // file is meant: it is refused, and its decoded twin is not taken.
    const std::string bytes = gcPfadDaten + "M\xFCnchen.txt";
    calctest::writeFile(bytes, points);
    calctest::writeFile(job,
                        std::string(kVlxHeader) + "\r\nParaLesNamQ         M\xFCnchen.txt\r\n");
    services.calls.clear();
    window->BUTKONFLADEN(job);
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{shownName("M\xFCnchen.txt") + ": " + notStorable()});
    EXPECT_EQ(gcDateiQuelle, "");
}

} // namespace
