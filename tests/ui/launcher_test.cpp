// The desktop's default application for a file and the text-editor setting.
#include "ui/launcher.h"

#include "tests/lib/tempfolder.h"
#include "tests/ui/fakedesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LauncherTest, ExecLineBecomesAnArgumentListWithTheFileAsOneArgument)
{
    const std::string file = "/data/my grid;$(x).kml";
    struct Row {
        std::string exec;
        std::vector<std::string> arguments;
    } rows[] = {
        {"viewer --open %f", {"viewer", "--open", file}},
        {"viewer %F", {"viewer", file}},
        {"viewer %U", {"viewer", "file:///data/my grid;$(x).kml"}},
        {"viewer", {"viewer", file}}, // without a field code the file comes last
        {"viewer --file=%f -x", {"viewer", "--file=" + file, "-x"}}, // inside an argument
        {"viewer --url=%u", {"viewer", "--url=file:///data/my grid;$(x).kml"}},
        // Never inside a quoted argument: it may be a shell's command text.
        {"sh -c \"view %f\"", {"sh", "-c", "view ", file}},
        {"\"/opt/My Viewer/view\" -x %f", {"/opt/My Viewer/view", "-x", file}},
        {"view \"say \\\"hi\\\" \\\\ now\" %f", {"view", "say \"hi\" \\ now", file}},
        {"view %i %c %k %f", {"view", file}}, // icon, name and entry codes dropped
        {"view 100%% %f", {"view", "100%", file}},
        {"  view\t %f  ", {"view", file}},
        {"", {}}, // no program: nothing, not the file alone
    };
    // The streamed Exec text names the failing row in the test output.
    for (const Row& r : rows)
        EXPECT_EQ(desktopExecArguments(r.exec, file), r.arguments) << r.exec;
}

// Each test gets a fresh temporary folder and a FakeDesktop in it. The FakeDesktop points the XDG
// variables there and restores them when the fixture is destroyed.
class DefaultApplicationTest : public ::testing::Test {
protected:
    // Writes an extra desktop entry. Its body follows the Name line, so a test can leave out Exec
    // or add Hidden=true.
    void entry(const std::string& id, const std::string& body)
    {
        FakeDesktop::writeFile((desktop.data / "applications" / id).string(),
                               "[Desktop Entry]\nType=Application\nName=" + id + "\n" + body);
    }
    // Overwrites the mimeapps.list that FakeDesktop wrote. The viewer.desktop default is then gone
    // unless the list names it again.
    void defaults(const std::string& list)
    {
        FakeDesktop::writeFile((desktop.config / "mimeapps.list").string(),
                               "[Default Applications]\n" + list + "\n");
    }

    TempFolder folder;
    // Members are built in declaration order, so folder must come before desktop, which uses its
    // path.
    FakeDesktop desktop{fs::path(folder.path()), "viewer.desktop"};
    const std::string file = "/data/grid.kml";
    const std::string kml = "application/vnd.google-earth.kml+xml";
};

TEST_F(DefaultApplicationTest, TheUsersChoiceGivesTheCommand)
{
    // An upper-case extension still maps to the KML type.
    EXPECT_EQ(mimeTypeOfFile("GRID.KML"), kml);
    const auto command = defaultCommandFor(file);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->desktopId, "viewer.desktop");
    // These are the arguments from the Exec line FakeDesktop wrote, "<root>/viewer.sh --open %f",
    // with %f replaced by the file.
    EXPECT_EQ(command->arguments,
              (std::vector<std::string>{(fs::path(folder.path()) / "viewer.sh").string(), "--open",
                                        file}));
}

// The ids are tried in list order. missing.desktop has no file, hidden.desktop has Hidden=true and
// noexec.desktop has no Exec line. That makes other.desktop the first usable entry, and its "%f"
// gives {"other", file}.
TEST_F(DefaultApplicationTest, UnusableEntriesArePassedOver)
{
    entry("hidden.desktop", "Exec=hidden %f\nHidden=true\n");
    entry("noexec.desktop", "");
    entry("other.desktop", "Exec=other %f\n");
    defaults(kml + "=missing.desktop;hidden.desktop;noexec.desktop;other.desktop");
    const auto command = defaultCommandFor(file);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->desktopId, "other.desktop");
    EXPECT_EQ(command->arguments, (std::vector<std::string>{"other", file}));
}

TEST_F(DefaultApplicationTest, TheCacheOfTheApplicationFoldersComesLast)
{
    entry("cached.desktop", "Exec=cached %u\n");
    defaults("text/plain=viewer.desktop");
    EXPECT_FALSE(defaultCommandFor(file));
    FakeDesktop::writeFile((desktop.data / "applications" / "mimeinfo.cache").string(),
                           "[MIME Cache]\n" + kml + "=cached.desktop;\n");
    const auto command = defaultCommandFor(file);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->arguments, (std::vector<std::string>{"cached", "file://" + file}));
}

// A setting whose program part can be found is split into the program and its arguments. If it
// can't be found, the whole trimmed setting is kept as one element and editorExists answers false.
// An empty setting gives an empty list.
TEST(LauncherTest, EditorSettingNamesAProgramOrACommandLine)
{
    TempFolder folder;
    // A program whose path holds a blank.
    const std::string program = folder / "my editor";
    folder.write("my editor", "#!/bin/sh\n");
    // Adds the owner's execute bit, so the path names a runnable program for the rows that expect
    // it to exist.
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    struct Row {
        std::string setting;
        std::vector<std::string> command;
        bool exists;
    } rows[] = {
        {"true --new-window", {"true", "--new-window"}, true}, // found on PATH
        {"\"" + program + "\" -n", {program, "-n"}, true},
        {program, {program}, true}, // the path as it stands, blanks and all
        {"  " + program + " ", {program}, true},
        {"/no/such/editor -x", {"/no/such/editor -x"}, false}, // not found: whole
        {"no-such-program-lsx --flag", {"no-such-program-lsx --flag"}, false},
        {"", {}, false},
    };
    for (const Row& r : rows) {
        // Labels both expectations of a row with its setting.
        SCOPED_TRACE(r.setting);
        EXPECT_EQ(editorCommand(r.setting), r.command);
        EXPECT_EQ(editorExists(r.setting), r.exists);
    }
}

} // namespace
