// The test programs' mains give every run a home folder of its own: HOME and
// the XDG folders lie in one fresh folder that is not the user's home, and
// what Qt keeps for the user (the file dialogs' state) lands there.
#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool inside(const std::string& path, const std::string& folder)
{
    return path.rfind(folder + "/", 0) == 0;
}

TEST(PrivateHome, HomeAndXdgFoldersAreOneFreshFolderOutsideTheUsersHome)
{
    const std::string home = env("HOME");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(fs::is_directory(home));
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        EXPECT_NE(fs::weakly_canonical(home), fs::weakly_canonical(user->pw_dir));
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inside(env(name), home)) << env(name);
    }
    // Nothing from an earlier run or another program.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(home))
        EXPECT_TRUE(e.is_directory()) << e.path();
    EXPECT_TRUE(inside(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        home));
}

#ifdef LSX_TEST_WITH_APPLICATION
// The GUI main's program.
TEST(PrivateHome, FileDialogStateStaysInIt)
{
    ASSERT_NE(QApplication::instance(), nullptr);
    {
        // Qt keeps the dialog's state when the dialog ends.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        dialog.exec();
    }
    EXPECT_TRUE(fs::is_regular_file(env("XDG_CONFIG_HOME") + "/QtProject.conf"));
}
#endif

} // namespace
