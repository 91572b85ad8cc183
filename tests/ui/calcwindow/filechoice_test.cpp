// Choosing the run's files: a name that the settings cannot give back as it
// is never becomes a file of the run, for it would be stored as another name
// (the settings file turns a line end into a blank and drops blanks at the
// ends; a configuration file leaves control characters out).
#include "tests/ui/calcwindow/windowtest.h"

#include "lib/ini.h"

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
          {"grid.gsa ", "grid.gsa "}}) {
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

} // namespace
