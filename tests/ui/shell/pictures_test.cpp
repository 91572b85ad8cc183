// Window pictures that cannot be written: the message names the file and
// the system's reason, and no file or temporary is left.
#include "tests/ui/shell/shellhelpers.h"

#include "lib/text.h"
#include "tests/common/file_size_limit.h"
#include "ui/shell/pictures.h"
#include "ui/shell/shelltexts.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(ShellPicturesTest, APictureThatCannotBeWrittenNamesTheFileAndTheReason)
{
    const fs::path root =
        fs::temp_directory_path() / ("lsx_pictures_" + std::to_string(::getpid()));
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
    for (const std::string extension : {".bmp", ".gif"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + extension);
            shelltest::RecordingShellServices services;
            services.folders = {c.folder};
            c.arrange(extension);
            ShellPictures pictures(services, texts);
            bool written = true;
            {
                std::optional<lsxtest::FileSizeLimit> full;
                if (c.sizeLimit) {
                    full.emplace(*c.sizeLimit);
                    ASSERT_TRUE(full->active());
                }
                written = pictures.save(window, window, extension);
            }
            EXPECT_FALSE(written);
            const std::string name = c.folder + "/" + file + extension;
            EXPECT_EQ(services.errors(),
                      std::vector<std::string>{lsx::fileFailure(
                          name, shellMessage(texts, ShellMessage::PictureNotWritten), c.error)});
            if (c.error != EISDIR) {
                EXPECT_FALSE(fs::exists(name));
            }
            for (const auto& entry : fs::directory_iterator(root))
                EXPECT_TRUE(entry.is_directory()) << entry.path() << ": a temporary stayed";
        }
    }
    fs::remove_all(root);
}

} // namespace
