#include "settings/globals.h"
#include "app/startup.h"
#include "tests/common/file_size_limit.h"

#include "lib/ini.h"
#include "tests/common/test_application.h"
#include "tests/common/unprivileged.h"
#include "ui/shell/shellprofile.h"
#include "tests/ui/fakeui.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The start-up's services: the recorder of every GUI test (boxes recorded,
// not shown), with the windows counted instead of opened.
class RecordingServices : public AppServices, public RecordingUi {
public:
    bool openWindows() override
    {
        ++windowOpenings;
        if (onOpen)
            onOpen();
        return false;
    }
    void closeWindows() override { ++windowClosings; }

    int windowOpenings = 0;
    int windowClosings = 0;
    std::function<void()> onOpen; // what the windows do when they open
};

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Sets a file's modification time to a local date and time.
void setTime(const fs::path& file, int year, int month, int day, int hour)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The INI file's first lines, as the start-up writes them.
const std::string kCopyrightSection = "[Copyright]\r\nCopyright=Copyright (c) Varnholtsoft\r\n";
const std::string kFreshIni = kCopyrightSection + "Version=Lattisculpt 5.14\r\n";

// An installation tree (program folder with ProgData/ and UserData/) and an
// empty home in a temporary folder. The program folder's name has capitals
// and a blank: the start-up must keep them.
class StartupFolders : public ::testing::Test {
public:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("lsx_startup_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        program_ = root_ / "Lattisculpt Prog";
        put(program_ / "ProgData/lattisculpt_d.html", "<html>d</html>");
        put(program_ / "ProgData/lattisculpt_e.html", "<html>e</html>");
        put(program_ / "ProgData/lsx_eng.lng", "[LANGUAGE]\r\n");
        put(program_ / "UserData/test1.txt", "1 2 3\n");
        put(program_ / "UserData/Test2.vlx", "[ProgrammFen]\n");
        put(program_ / "UserData/other.txt", "not a sample\n");

        environment_.programFolder = program_.string() + "/";
        environment_.xdgDataHome = (root_ / "xdg").string();
        environment_.home = (root_ / "home").string();
        environment_.accountHome = (root_ / "account").string();
        environment_.developmentFolder = (root_ / "dev/lattisculpt").string() + "/";
        environment_.initGeodesy = [this](std::string& error) {
            ++geodesyInits_;
            error = geodesyError_;
            return geodesyError_.empty();
        };
        savedVersion_ = gcVersion;
    }
    void TearDown() override
    {
        gcVersion = savedVersion_;
        fs::remove_all(root_);
    }

    fs::path dataFolder() const { return root_ / "xdg/lattisculpt"; }
    fs::path iniFile() const { return dataFolder() / "lattisculpt.ini"; }

    bool run() { return GETPFADE(services_, environment_); }

    fs::path root_;
    fs::path program_;
    StartEnvironment environment_;
    RecordingServices services_;
    int geodesyInits_ = 0;
    std::string geodesyError_;
    std::string savedVersion_;
};

TEST_F(StartupFolders, FirstStartMakesFoldersCopiesFilesAndCreatesIni)
{
    ASSERT_TRUE(run());
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(gcPfadProgData, program_.string() + "/ProgData/");
    EXPECT_EQ(gcPfadDaten, dataFolder().string() + "/");
    EXPECT_EQ(gcPfadIni, gcPfadDaten);
    EXPECT_FALSE(glNetzwerk);
    EXPECT_TRUE(glIniNeu);

    for (const char* help : {"lattisculpt_d.html", "lattisculpt_e.html"}) {
        EXPECT_EQ(contents(dataFolder() / help), contents(program_ / "ProgData" / help));
        EXPECT_EQ(fs::last_write_time(dataFolder() / help),
                  fs::last_write_time(program_ / "ProgData" / help));
    }
    EXPECT_FALSE(fs::exists(dataFolder() / "lsx_eng.lng"));
    EXPECT_EQ(contents(dataFolder() / "UserData/test1.txt"), "1 2 3\n");
    EXPECT_TRUE(fs::exists(dataFolder() / "UserData/Test2.vlx")); // the mask ignores case
    EXPECT_FALSE(fs::exists(dataFolder() / "UserData/other.txt"));
    EXPECT_EQ(contents(iniFile()), kFreshIni);

    // A second start finds everything in place and creates nothing.
    ASSERT_TRUE(run());
    EXPECT_FALSE(glIniNeu);
    EXPECT_EQ(contents(iniFile()), kFreshIni);
}

TEST_F(StartupFolders, CopiesAgainOnlyWhenTheSourceIsFromALaterDay)
{
    const fs::path source = program_ / "ProgData/lattisculpt_e.html";
    const fs::path copy = dataFolder() / "lattisculpt_e.html";
    struct Case {
        int sourceDay;
        int sourceHour;
        bool copied;
    };
    const Case cases[] = {
        {1, 18, false}, // same day as the copy (10 o'clock), later hour
        {1, 9, false},  // same day, earlier hour
        {2, 8, true},   // the next day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceDay * 100 + c.sourceHour);
        put(copy, "old copy");
        setTime(copy, 2024, 5, 1, 10);
        put(source, "new help");
        setTime(source, 2024, 5, c.sourceDay, c.sourceHour);
        ASSERT_TRUE(run());
        EXPECT_EQ(contents(copy), c.copied ? "new help" : "old copy");
    }
}

TEST_F(StartupFolders, VersionUpgradeRules)
{
    struct Case {
        const char* program; // gcVersion of the running program
        const char* stored;  // Version entry of the INI file; nullptr: none
        const char* result;  // "fresh", "rewritten" or "unchanged"
    };
    const Case cases[] = {
        {"5.14", "Lattisculpt 4.90", "fresh"},
        {"5.14", nullptr, "fresh"},
        {"5.14", "Lattisculpt", "fresh"},
        {"5.14", "Lattisculpt 5.12", "rewritten"},
        {"5.14", "Lattisculpt 5.14", "unchanged"},
        {"5.14", "Lattisculpt 5.20", "unchanged"},
        // Version texts of other lengths are read after the last blank.
        {"6.0", "Lattisculpt 6.0", "unchanged"},
        {"6.0", "Lattisculpt 5.14", "fresh"},
        {"10.2", "Lattisculpt 10.1", "rewritten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " over " + (c.stored ? c.stored : "(none)"));
        gcVersion = c.program;
        std::string old = "[Copyright]\r\nCopyright=Copyright (c) The Lattisculpt developers\r\n";
        if (c.stored)
            old += std::string("Version=") + c.stored + "\r\n";
        old += "\r\n[Config]\r\nSprache=ger\r\n";
        put(iniFile(), old);
        ASSERT_TRUE(run());
        const std::string now = contents(iniFile());
        const std::string running = std::string("Version=Lattisculpt ") + c.program + "\r\n";
        if (std::string(c.result) == "fresh") {
            EXPECT_TRUE(glIniNeu);
            EXPECT_EQ(now, kCopyrightSection + running);
        } else if (std::string(c.result) == "rewritten") {
            EXPECT_FALSE(glIniNeu);
            EXPECT_EQ(now, "[Copyright]\r\nCopyright=Copyright (c) The Lattisculpt developers\r\n" +
                               running + "\r\n[Config]\r\nSprache=ger\r\n");
        } else {
            EXPECT_FALSE(glIniNeu);
            EXPECT_EQ(now, old);
        }
    }
}

// A settings file that is there but cannot be read holds settings nobody can
// see: it is no file without a version. The start leaves it byte for byte,
// says once which file and why, and goes on with the defaults; the settings
// written at the end leave it alone too.
class UnreadableIni : public StartupFolders {
protected:
    // The start, then the shell's settings written as at the end of the
    // program: the box texts and the reason kept for the run.
    std::string startAndEnd()
    {
        if (!run())
            return "start failed";
        const std::optional<std::string> placement = std::string("00050000500110700574");
        ShellProfile(services_).save(placement);
        const int editor = ShellProfile::saveTextEditor(services_, "gedit");
        std::string said;
        for (const std::string& box : services_.boxes)
            said += box + "|";
        return said + std::to_string(settingsReadError()) + "|" + std::to_string(editor) + "|" +
               (glIniNeu ? "new" : "old");
    }

    std::string expected(const fs::path& file, int error) const
    {
        return "info|Lattisculpt|" + std::string(kErrReadIni) + "\n" + file.string() + ": " +
               std::strerror(error) + (error == EFBIG ? " (max. 4 MB)" : "") + "|" +
               std::to_string(error) + "|" + std::to_string(error) + "|old";
    }
};

TEST_F(UnreadableIni, TooLargeOrNoPlainFileIsLeftAsItIs)
{
    // Of the running version, and still read as "no version" before.
    std::string large = kFreshIni + "\r\n[Config]\r\nSprache=ger\r\nFarben=";
    large.resize(kIniFileLimit + 1, '7');
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        int error;
    };
    const Case cases[] = {
        {"4 MiB + 1", [&](const fs::path& f) { put(f, large); }, EFBIG},
        {"named pipe",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        services_.boxes.clear();
        c.make(iniFile());
        const std::string before = fs::is_regular_file(iniFile()) ? contents(iniFile()) : "";
        EXPECT_EQ(startAndEnd(), expected(iniFile(), c.error));
        if (c.error == EINVAL) {
            EXPECT_TRUE(fs::is_fifo(iniFile()));
        } else {
            EXPECT_EQ(fs::file_size(iniFile()), large.size());
            EXPECT_TRUE(contents(iniFile()) == before) << "the file was changed";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dataFolder()), {}), 4)
            << "help files, UserData/ and the INI file, no temporary";
    }
}

// Mode 000 is "Permission denied" for its user (root reads anything, so the
// start runs under an ordinary account).
TEST_F(UnreadableIni, FileItsUserMayNotReadIsLeftAsItIs)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (!account.available)
        GTEST_SKIP() << account.why;
    ASSERT_TRUE(run()); // the folders and copies, so that the second start only reads
    const std::string old =
        "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Config]\r\nSprache=ger\r\n";
    put(iniFile(), old);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        ASSERT_EQ(::lchown(entry.path().c_str(), account.uid, account.gid), 0);
    ASSERT_EQ(::chown(root_.c_str(), account.uid, account.gid), 0);
    fs::permissions(iniFile(), fs::perms::none);
    services_.boxes.clear();
    const std::string said = lsxtest::runUnprivileged(account, [this] { return startAndEnd(); });
    EXPECT_EQ(said, expected(iniFile(), EACCES));
    fs::permissions(iniFile(), fs::perms::owner_read);
    EXPECT_EQ(contents(iniFile()), old);
}

// A network installation: the user's copy cannot be read, the installation's
// copy is of an older major version. The installation's copy starts afresh;
// the user's stays, and the run keeps its defaults.
TEST_F(UnreadableIni, UserCopyOfANetworkInstallationIsNotErased)
{
    environment_.driveType = [](const std::string&) { return 4; };
    const fs::path shared = program_ / "ProgData/lattisculpt.ini";
    put(shared, "[Copyright]\r\nVersion=Lattisculpt 4.90\r\n");
    std::string large = "[Copyright]\r\nVersion=Lattisculpt 4.90\r\n[Config]\r\nFarben=";
    large.resize(kIniFileLimit + 1, '7');
    put(iniFile(), large);
    ASSERT_TRUE(run());
    EXPECT_EQ(contents(shared), kFreshIni);
    EXPECT_TRUE(contents(iniFile()) == large);
    EXPECT_EQ(settingsReadError(), EFBIG);
    EXPECT_EQ(services_.boxes,
              std::vector<std::string>{"info|Lattisculpt|" + std::string(kErrReadIni) + "\n" +
                                       iniFile().string() + ": File too large (max. 4 MB)"});

    // Readable again at the next start: the version rule applies.
    services_.boxes.clear();
    put(iniFile(), "[Copyright]\r\nVersion=Lattisculpt 5.12\r\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(settingsReadError(), 0);
    EXPECT_TRUE(services_.boxes.empty());
}

TEST_F(StartupFolders, DataFolderFallbacks)
{
    // Without XDG_DATA_HOME: the default below HOME.
    environment_.xdgDataHome.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(gcPfadDaten, (root_ / "home/.local/share/lattisculpt").string() + "/");

    // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
    environment_.xdgDataHome = "relative/share";
    ASSERT_TRUE(run());
    EXPECT_EQ(gcPfadDaten, (root_ / "home/.local/share/lattisculpt").string() + "/");

    // Neither variable: one folder in the account's home folder.
    environment_.xdgDataHome.clear();
    environment_.home.clear();
    fs::create_directories(root_ / "account");
    ASSERT_TRUE(run());
    EXPECT_EQ(gcPfadDaten, (root_ / "account/lattisculpt").string() + "/");
    EXPECT_TRUE(fs::exists(root_ / "account/lattisculpt/lattisculpt.ini"));
}

// The program folder on a network file system: the installation keeps an
// INI copy beside the language files, the user's data folder holds the other.
TEST_F(StartupFolders, NetworkInstallationKeepsTwoIniFiles)
{
    environment_.driveType = [](const std::string&) { return 4; };
    const fs::path shared = program_ / "ProgData/lattisculpt.ini";
    ASSERT_TRUE(run());
    EXPECT_TRUE(glNetzwerk);
    EXPECT_TRUE(glIniNeu);
    EXPECT_EQ(gcPfadIni, program_.string() + "/ProgData/");
    EXPECT_EQ(gcPfadDaten, dataFolder().string() + "/");
    EXPECT_EQ(contents(shared), kFreshIni);
    EXPECT_EQ(contents(iniFile()), kFreshIni);

    // A minor upgrade rewrites the version in both files ...
    const std::string older =
        "[Copyright]\r\nVersion=Lattisculpt 5.12\r\n\r\n[Config]\r\nSprache=ger\r\n";
    put(shared, older);
    put(iniFile(), older);
    ASSERT_TRUE(run());
    EXPECT_FALSE(glIniNeu);
    const std::string rewritten =
        "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Config]\r\nSprache=ger\r\n";
    EXPECT_EQ(contents(shared), rewritten);
    EXPECT_EQ(contents(iniFile()), rewritten);

    // ... a major one starts both afresh.
    const std::string old =
        "[Copyright]\r\nVersion=Lattisculpt 4.90\r\n\r\n[Config]\r\nSprache=ger\r\n";
    put(shared, old);
    put(iniFile(), old);
    ASSERT_TRUE(run());
    EXPECT_TRUE(glIniNeu);
    EXPECT_EQ(contents(shared), kFreshIni);
    EXPECT_EQ(contents(iniFile()), kFreshIni);

    // A user copy that went missing is created again.
    fs::remove(iniFile());
    ASSERT_TRUE(run());
    EXPECT_TRUE(glIniNeu);
    EXPECT_EQ(contents(iniFile()), kFreshIni);
}

TEST_F(StartupFolders, NetworkInstallationWithoutHomeUsesAPerUserFolder)
{
    environment_.driveType = [](const std::string&) { return 4; };
    environment_.xdgDataHome.clear();
    environment_.home.clear();
    environment_.userName = "Anna";
    ASSERT_TRUE(run());
    EXPECT_EQ(gcPfadDaten, program_.string() + "/user/Anna/");
    EXPECT_TRUE(fs::exists(program_ / "user/Anna/UserData/test1.txt"));
}

TEST_F(StartupFolders, DevelopmentModeUsesTheFixedFolderAndNeverErasesTheIni)
{
    put(program_ / "lattisculpt.aef", "");
    const fs::path dev = root_ / "dev/lattisculpt";
    put(dev / "lattisculpt.ini",
        "[Copyright]\r\nVersion=Lattisculpt 4.90\r\n\r\n[Config]\r\nSprache=ger\r\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(gcPfadProgData, dev.string() + "/");
    EXPECT_EQ(gcPfadDaten, dev.string() + "/");
    EXPECT_EQ(gcPfadIni, dev.string() + "/");
    EXPECT_FALSE(glIniNeu);
    EXPECT_FALSE(fs::exists(dataFolder()));
    EXPECT_FALSE(fs::exists(dev / "lattisculpt_d.html"));
    EXPECT_EQ(contents(dev / "lattisculpt.ini"),
              "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Config]\r\nSprache=ger\r\n");
}

TEST_F(StartupFolders, EachFailureShowsItsTextOnce)
{
    struct Case {
        const char* name;
        std::function<void(StartupFolders&)> arrange;
        std::function<std::string(StartupFolders&)> text;
    };
    const Case cases[] = {
        {"no program folder", [](StartupFolders& t) { t.environment_.programFolder.clear(); },
         [](StartupFolders&) { return std::string("Error on access to directory\n"); }},
        {"no help files",
         [](StartupFolders& t) {
             fs::remove(t.program_ / "ProgData/lattisculpt_d.html");
             fs::remove(t.program_ / "ProgData/lattisculpt_e.html");
         },
         [](StartupFolders& t) {
             return "Error on copy files to\n" + t.dataFolder().string() + "/";
         }},
        {"no samples", [](StartupFolders& t) { fs::remove_all(t.program_ / "UserData"); },
         [](StartupFolders& t) {
             return "Error on copy files to\n" + t.dataFolder().string() + "/UserData/";
         }},
        {"no data folder",
         [](StartupFolders& t) {
             // Ordinary files stand where the folders would have to be made.
             put(t.root_ / "blocker", "");
             t.environment_.xdgDataHome = (t.root_ / "blocker/share").string();
             t.environment_.home.clear();
             t.environment_.accountHome = (t.root_ / "blocker").string();
         },
         [](StartupFolders&) {
             return std::string("Error on create the programs data directory");
         }},
        {"no INI file", [](StartupFolders& t) { fs::create_directories(t.iniFile()); },
         [](StartupFolders& t) { return "Error on create INI-file\n" + t.iniFile().string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange(*this);
        EXPECT_FALSE(run());
        EXPECT_EQ(services_.boxes, std::vector<std::string>({"info|Lattisculpt|" + c.text(*this)}));
        services_.boxes.clear();
    }
}

// A copy the disk refuses (here a file-size limit, as a full disk would)
// names the file and the system's reason beside the folder.
TEST_F(StartupFolders, AFailedCopySaysWhichFileAndWhy)
{
    lsxtest::FileSizeLimit limit(1);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(run());
    ASSERT_EQ(services_.boxes.size(), 1u);
    const std::string& box = services_.boxes.front();
    const std::string folder = dataFolder().string() + "/";
    EXPECT_EQ(box.rfind("info|Lattisculpt|Error on copy files to\n" + folder + "\n" + folder +
                            "lattisculpt_",
                        0),
              0u)
        << box;
    EXPECT_TRUE(box.ends_with(".html: " + std::string(std::strerror(EFBIG)))) << box;
}

TEST_F(StartupFolders, VersionNumberIsTheNumberAfterTheLastBlank)
{
    EXPECT_DOUBLE_EQ(versionNumber("Lattisculpt 5.14"), 5.14);
    EXPECT_DOUBLE_EQ(versionNumber("Lattisculpt 6.0"), 6.0);
    EXPECT_DOUBLE_EQ(versionNumber("5.14"), 5.14);
    EXPECT_DOUBLE_EQ(versionNumber(""), 0.0);
    EXPECT_DOUBLE_EQ(versionNumber("Lattisculpt beta"), 0.0);
}

// START needs the application object.
class StartSequence : public StartupFolders {
protected:
    static void SetUpTestSuite() { ensureTestApplication("app_startup_tests"); }
};

TEST_F(StartSequence, FailedFoldersEndBeforeTheGeodesyLayer)
{
    fs::remove_all(program_ / "UserData");
    EXPECT_EQ(START(services_, environment_), 1);
    EXPECT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.pumps, 1);
    EXPECT_EQ(geodesyInits_, 0);
}

TEST_F(StartSequence, FailedGeodesyLayerShowsItsTextAndEnds)
{
    geodesyError_ = "The geodesy database was not found";
    EXPECT_EQ(START(services_, environment_), 1);
    EXPECT_EQ(services_.boxes,
              std::vector<std::string>({"error|Error|The geodesy database was not found"}));
    // Nothing is rolled back.
    EXPECT_TRUE(fs::exists(iniFile()));
}

TEST_F(StartSequence, RunsUpToTheWindows)
{
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(START(services_, environment_), 0);
    EXPECT_EQ(geodesyInits_, 1);
    EXPECT_EQ(services_.windowOpenings, 1);
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// What a killed earlier run left in a folder the program writes into goes
// at the next start, once the windows have read the folders; temporaries of
// a process still going (this program or another that has the number now)
// and files that only look alike stay: the folders are the user's.
TEST_F(StartSequence, StaleTemporariesOfAKilledRunAreRemoved)
{
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const fs::path proto = root_ / "Proto", grids = root_ / "Grids";
    const std::string old = ".lsx-" + std::to_string(dead) + "-0.tmp";
    const std::string older = ".grid.gsa.tmp-" + std::to_string(dead) + "-4";
    const std::string ours = ".lsx-" + std::to_string(::getpid()) + "-0.tmp";
    const std::string another = ".lsx-1-0.tmp"; // process 1 always runs
    for (const fs::path& f :
         {proto / old, grids / older, grids / ours, grids / another, grids / "grid.gsa",
          proto / ".notes.tmp-1234567-0", proto / ".report.pdf.tmp-4000000-12"}) {
        put(f, "partial");
        setTime(f, 2020, 1, 1, 12);
    }
    services_.onOpen = [&] {
        gcPfadProto = proto.string() + "/";
        gcDateiNtv2 = (grids / "grid.gsa").string();
    };
    EXPECT_EQ(START(services_, environment_), 0);
    EXPECT_FALSE(fs::exists(proto / old));
    for (const fs::path& f : {grids / older, grids / ours, grids / another, grids / "grid.gsa",
                              proto / ".notes.tmp-1234567-0", proto / ".report.pdf.tmp-4000000-12"})
        EXPECT_TRUE(fs::exists(f)) << f;
    gcPfadProto.clear();
    gcDateiNtv2.clear();
}

} // namespace
