// Pictures of the window and its dialogs.
#include "tests/ui/shell/shellhelpers.h"

#include "ui/uimessages.h"

#include <QImage>
#include <QSet>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, WindowPictureIsWrittenAndReadsBack)
{
    makeShell();
    fs::create_directories(root / "Pictures");
    services.folders = {(root / "Pictures").string()};
    shell->PROSPEICHERNBMP();
    const std::string file = (root / "Pictures" / "Lattisculpt_514.bmp").string();
    EXPECT_EQ(ShellPictures::pictureName((root / "Pictures").string() + "/", ".bmp"), file);
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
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
    services.folders = {(root / "No" / "Such").string()};
    shell->PROSPEICHERNBMP();
    EXPECT_TRUE(services.has("error:" + (root / "No" / "Such" / "Lattisculpt_514.bmp").string() +
                             ": " + shell->msg(ShellMessage::PictureNotWritten)));
}

// Pictures of the shell and its dialogs in build/bin/ to look at; each must
// show more than a plain background.
TEST_F(ShellTest, PicturesOfTheDialogsAreDrawn)
{
    makeShell();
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
