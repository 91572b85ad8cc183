// Pictures of the window and its dialogs. Window pictures that cannot be
// written: the message names the file and the system's reason, and no file
// or temporary is left.
#include "lib/text.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/ui/shell/shellhelpers.h"
#include "ui/shell/pictures.h"
#include "ui/shell/shelltexts.h"
#include "ui/uimessages.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, WindowPictureIsWrittenAndReadsBack)
{
    makeShell();
    fs::create_directories(root / "Pictures");
    services.folders = {(root / "Pictures").string()};
    shell->PROSPEICHERNBMP();
    // The name is built from the program and its version and does not change between saves. It is
    // the same for both extensions.
    const std::string file = (root / "Pictures" / "Lattisculpt_514.bmp").string();
    EXPECT_EQ(ShellPictures::pictureName((root / "Pictures").string() + "/", ".bmp"), file);
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
    // The BMP reads back at the window's own size, so the whole window was drawn into it.
    EXPECT_EQ(picture.size(), shell->size());
    services.folders = {(root / "Pictures").string()};
    shell->PROSPEICHERNGIF();
    EXPECT_TRUE(fs::exists(root / "Pictures" / "Lattisculpt_514.gif"));
    // The folder dialog starts in the protocol folder.
    EXPECT_TRUE(services.has("folder:" + gcProgramm + " -- " +
                             shell->msg(ShellMessage::PictureFolder) + "|" +
                             fs::path(gcPfadProto).parent_path().string()));
}

TEST_F(ShellTest, PictureThatCannotBeWrittenIsReported)
{
    makeShell();
    // Nothing is created under this folder, so the write fails with ENOENT. The expected message
    // pairs the full file name with the shell's text and that code.
    services.folders = {(root / "No" / "Such").string()};
    shell->PROSPEICHERNBMP();
    // The file, the text without its full stop, the system's reason.
    EXPECT_TRUE(services.has(
        "error:" + lsx::fileFailure((root / "No" / "Such" / "Lattisculpt_514.bmp").string(),
                                    shell->msg(ShellMessage::PictureNotWritten), ENOENT)));
}

// Pictures of the shell and its dialogs in build/bin/ to look at; each must
// show more than a plain background.
TEST_F(ShellTest, PicturesOfTheDialogsAreDrawn)
{
    makeShell();
    // Shows the widget, lets it paint, saves a PNG for inspection and samples every third pixel
    // both ways. More than 8 distinct colours means more than a plain background was drawn.
    const auto save = [](QWidget& w, const std::string& name) {
        w.show();
        QApplication::processEvents();
        const QImage picture = w.grab().toImage();
        picture.save(QString::fromStdString(std::string(LSX_BIN_DIR) + "/shell_" + name + ".png"));
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << name;
    };
    save(*shell, "window");
    DLGSPRACHE language(shell.get(), services);
    save(language, "language");
    DLGEDITOR editor(shell.get(), services);
    save(editor, "editor");
    DLGFARBEN colours(shell.get(), services);
    save(colours, "colours");
    DLGURHEBER about(shell.get(), services);
    save(about, "about");
}

} // namespace

namespace fs = std::filesystem;

namespace {

TEST(ShellPicturesTest, APictureThatCannotBeWrittenNamesTheFileAndTheReason)
{
    const fs::path root =
        fs::temp_directory_path() / ("lsx_pictures_" + std::to_string(::getpid()));
    // A fresh folder per process keeps leftovers of an earlier run from changing the outcome.
    fs::remove_all(root);
    fs::create_directories(root);
    gaSprachen = calctest::languageTable();
    gcSprache = "eng";
    const std::vector<std::string> texts = GETSPRACHFILETEXT("WINSHELL");
    QWidget window;
    window.resize(120, 80);
    window.show();
    QApplication::processEvents();

    struct Case {
        const char* name;
        std::string folder;                              // chosen in the folder dialog
        std::function<void(const std::string&)> arrange; // given the extension
        std::optional<rlim_t> sizeLimit;                 // a full disk while it is written
        int error;
    };
    const std::string file = "Lattisculpt_514";
    const Case cases[] = {
        {"folder gone", (root / "gone").string(), [](const std::string&) {}, std::nullopt, ENOENT},
        {"full disk", root.string(), [](const std::string&) {}, rlim_t{100}, EFBIG},
        {"a folder of the picture's name", root.string(),
         [&](const std::string& extension) { fs::create_directories(root / (file + extension)); },
         std::nullopt, EISDIR},
    };
    // Every failure case runs for both formats. The EISDIR case makes a separate folder per
    // extension, so the BMP folder does not block the GIF pass.
    for (const std::string extension : {".bmp", ".gif"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + extension);
            shelltest::RecordingShellServices services;
            services.folders = {c.folder};
            c.arrange(extension);
            ShellPictures pictures(services, texts);
            bool written = true;
            {
                // The size limit lives only for the save, so the checks and the cleanup that
                // follow are not limited. Aborting when it cannot be set keeps a full-disk case
                // from passing by accident.
                std::optional<lsxtest::FileSizeLimit> full;
                if (c.sizeLimit) {
                    full.emplace(*c.sizeLimit);
                    ASSERT_TRUE(full->active());
                }
                written = pictures.save(window, window, extension);
            }
            EXPECT_FALSE(written);
            // The expected name is the chosen folder, a slash, then the fixed base name with the
            // extension: for example root/gone/Lattisculpt_514.gif for the first case.
            const std::string name = c.folder + "/" + file + extension;
            EXPECT_EQ(services.errors(),
                      std::vector<std::string>{lsx::fileFailure(
                          name, shellMessage(texts, ShellMessage::PictureNotWritten), c.error)});
            // In the EISDIR case the name is the folder the case created, so it must still exist.
            if (c.error != EISDIR) {
                EXPECT_FALSE(fs::exists(name));
            }
            // Only the folders the cases made may remain in root. Any other entry is a temporary
            // left by a failed save.
            for (const auto& entry : fs::directory_iterator(root))
                EXPECT_TRUE(entry.is_directory()) << entry.path() << ": a temporary stayed";
        }
    }
    fs::remove_all(root);
}

// The picture's name is predictable (the program and its version): in a
// shared sticky folder another user may plant it. Neither a link nor a file
// nor a pipe of that user is written through or into, and the refusal says
// that another user's file or link holds the name, the system's reason in
// brackets.
TEST(ShellPicturesTest, APictureNameAnotherUserPlantedIsSaidToBeOne)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    // Planting needs a second account. Without one the test is skipped with the reason given.
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    const fs::path root =
        fs::temp_directory_path() / ("lsx_pictures_planted_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // The other account must be able to pass through root to reach the shared folder inside it.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    const std::string shared = (root / "shared").string();
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    // The victim is the link's target. Its content is checked at the end to show nothing was
    // written through the link.
    const std::string victim = (root / "victim.bmp").string();
    calctest::writeFile(victim, "the user's own file");
    gaSprachen = calctest::languageTable();
    gcSprache = "eng";
    const std::vector<std::string> texts = GETSPRACHFILETEXT("WINSHELL");
    const std::string words = shellMessage(texts, ShellMessage::PlantedName);
    // A non-empty text ensures the expected message really names the planted case and is not just
    // the bare reason.
    ASSERT_FALSE(words.empty());
    QWidget window;
    window.resize(120, 80);
    window.show();
    QApplication::processEvents();
    enum class Planted { Link, File, Pipe };
    const struct {
        const char* extension;
        Planted planted;
        const char* reason;
    } cases[] = {
        {".bmp", Planted::Link, "Permission denied"},
        {".gif", Planted::File, "Permission denied"},
        {".bmp", Planted::Pipe, "Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason + std::string(c.extension));
        const std::string name = shared + "/Lattisculpt_514" + c.extension;
        // The first and third cases both use ".bmp". Removing the link left by the first lets the
        // pipe be planted under the same name.
        fs::remove(name);
        const std::string made =
            c.planted == Planted::Link   ? lsxtest::plantLink(account, victim, name)
            : c.planted == Planted::File ? lsxtest::plantFile(account, name, "planted")
                                         : lsxtest::plantPipe(account, name);
        // An empty string means the planting succeeded. Anything else is the reason it failed.
        ASSERT_EQ(made, "");
        shelltest::RecordingShellServices services;
        services.folders = {shared};
        ShellPictures pictures(services, texts);
        {
            // If opening the pipe blocked the save, the watchdog would fire. It must stay quiet,
            // so the save never waits on a reader.
            lsxtest::PipeWatchdog watchdog(name); // a pipe is never waited on
            EXPECT_FALSE(pictures.save(window, window, c.extension));
            EXPECT_FALSE(watchdog.fired());
        }
        // The error names the file and the shell's text, then the planted-name words with the
        // system's reason in brackets: "Permission denied" for the link and the file, "Invalid
        // argument" for the pipe.
        EXPECT_EQ(services.errors(), std::vector<std::string>{lsx::fileFailure(
                                         name, shellMessage(texts, ShellMessage::PictureNotWritten),
                                         words + " (" + c.reason + ")")});
    }
    // The file outside the shared folder keeps its content after all three cases.
    EXPECT_EQ(calctest::readFile(victim), "the user's own file");
    fs::remove_all(root);
}

} // namespace
