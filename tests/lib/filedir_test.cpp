// Files, folders, path splitting and computer facts.
#include "lib/filedir.h"
#include "lib/replacement.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/file_size_limit.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/common/unprivileged.h"
#include "tests/lib/tempfolder.h"

namespace fs = std::filesystem;

namespace {

TEST(FolderFunctions, IsdirIsTrueOnlyForFolders)
{
    TempFolder t;
    fs::create_directory(t / "d");
    t.write("file", "x");
    EXPECT_TRUE(ISDIR(t / "d"));
    EXPECT_TRUE(ISDIR(t / "d/"));
    EXPECT_FALSE(ISDIR(t / "file")); // an ordinary file is no folder
    EXPECT_FALSE(ISDIR(t / "file/"));
    EXPECT_FALSE(ISDIR(t / "missing"));
    EXPECT_FALSE(ISDIR(""));
    EXPECT_TRUE(ISDIR("/"));
}

TEST(FolderFunctions, DirmakepathCreatesEveryLevelOutermostFirst)
{
    TempFolder t;
    EXPECT_TRUE(DIRMAKEPATH(t / "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
    EXPECT_TRUE(DIRMAKEPATH(t / "a/b/c")); // already there
    EXPECT_TRUE(DIRMAKEEX(t / "a/b/c/"));
    EXPECT_TRUE(DIRMAKEEX(t / "a/x"));
    EXPECT_TRUE(fs::is_directory(t / "a/x"));
    EXPECT_FALSE(DIRMAKEEX(t / "p/q")); // one level only
    EXPECT_FALSE(fs::exists(t / "p"));
}

TEST(FolderFunctions, AFileInThePathIsAFailure)
{
    TempFolder t;
    t.write("f", "x");
    EXPECT_FALSE(DIRMAKEEX(t / "f"));
    EXPECT_FALSE(DIRMAKEEX(t / "f/"));
    EXPECT_FALSE(DIRMAKEPATH(t / "f"));
    EXPECT_FALSE(DIRMAKEPATH(t / "f/g/h"));
    EXPECT_TRUE(fs::is_regular_file(t / "f"));
    EXPECT_FALSE(DIRMAKEPATH(""));
}

TEST(FolderFunctions, RelativePathsAreCreatedFromTheWorkingFolder)
{
    TempFolder t;
    const fs::path old = fs::current_path();
    fs::current_path(t.path());
    EXPECT_TRUE(DIRMAKEPATH("rel/sub/"));
    EXPECT_TRUE(DIRMAKEPATH("bare"));
    fs::current_path(old);
    EXPECT_TRUE(fs::is_directory(t / "rel/sub"));
    EXPECT_TRUE(fs::is_directory(t / "bare"));
}

TEST(FileFunctions, FfileTestsNamesAndMasksOfOrdinaryFiles)
{
    TempFolder t;
    fs::create_directory(t / "x.gsa");
    EXPECT_FALSE(FFILE(t / "*.gsa")); // a matching folder does not count
    EXPECT_FALSE(FFILE(t / "x.gsa"));
    t.write("y.GSA", "");
    fs::create_directory(t / "what?");
    t.write("what?/p*.txt", "");
    struct Row {
        std::string name;
        bool found;
    };
    const Row rows[] = {
        {t / "*.gsa", true}, // masks ignore case
        {t / "y.GSA", true},
        {t / "y.gsa", false}, // plain names do not: Linux names are case-sensitive
        {t / "?.gsa", true},
        {t / "??.gsa", false},
        {t / "y*", true},
        {t / "*.*", true},
        {t / "*.txt", false},
        {t / "missing/*.gsa", false},
        {"", false},
        // Linux names may hold wildcard characters: the exact file counts, and
        // a folder part is taken as it stands.
        {t / "what?/p*.txt", true},
        {t / "what?/*.TXT", true},
        {t / "what?/q*.txt", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FFILE(r.name), r.found);
    }
}

TEST(FileFunctions, WildcardRules)
{
    struct Row {
        const char* mask;
        const char* name;
        bool match;
    };
    const Row rows[] = {
        {"*.*", "README", true},
        {"test*.*", "test1", true},
        {"test*.*", "Test2.vlx", true},
        {"lsx_???.lng", "LSX_ENG.LNG", true},
        {"lsx_???.lng", "lsx_en.lng", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b", "ab", true},
        {"a*b", "abc", false},
        {"?", "\xC3\xA4", true}, // one character, two bytes
        {"*.gsa", "x.gsa.bak", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mask) + " ~ " + r.name);
        EXPECT_EQ(lsx::wildcardMatch(r.mask, r.name), r.match);
    }
}

TEST(FileFunctions, DirectoryaListsEveryMaskWithItsFolder)
{
    TempFolder t;
    fs::create_directory(t / "x");
    t.write("x/a2.txt", "22");
    t.write("x/A1.txt", "1");
    t.write("x/b.txt", "");
    t.write("x/.a3.txt", "hidden");
    fs::create_directory(t / "x/a4.txt"); // folders are not listed
    t.write("b1.txt", "");
    const fs::path old = fs::current_path();
    fs::current_path(t.path());
    const auto rows = DIRECTORYA({t / "x/a*.txt", "b*.txt", t / "missing/*.*"});
    fs::current_path(old);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "A1.txt");
    EXPECT_EQ(rows[0].size, 1u);
    EXPECT_EQ(rows[0].folder, t / "x/");
    EXPECT_EQ(rows[1].name, "a2.txt");
    EXPECT_EQ(rows[1].size, 2u);
    EXPECT_EQ(rows[2].name, "b1.txt");
    EXPECT_EQ(rows[2].folder, "");
    EXPECT_TRUE(DIRECTORYA({}).empty());
    // A folder whose name holds a wildcard character is taken as it stands.
    fs::create_directory(t / "y?");
    t.write("y?/c.txt", "");
    const auto inOddFolder = DIRECTORYA({t / "y?/*.txt"});
    ASSERT_EQ(inOddFolder.size(), 1u);
    EXPECT_EQ(inOddFolder[0].name, "c.txt");
    EXPECT_EQ(inOddFolder[0].folder, t / "y?/");
}

TEST(FileFunctions, DirectoryaReportsTheModificationDay)
{
    TempFolder t;
    t.write("old.txt", "x");
    // 2001-09-09 01:46:40 UTC; the local day depends on the zone, so set UTC.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (t / "old.txt").c_str(), times, 0), 0);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const auto rows = DIRECTORYA({t / "old.txt"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date,
              std::chrono::year_month_day(std::chrono::year(2001), std::chrono::month(9),
                                          std::chrono::day(9)));
    EXPECT_EQ(rows[0].time, "01:46:40");
    EXPECT_EQ(rows[0].modified, 1000000000);
}

TEST(PathSplitting, GetpathcomponentsSplitsAtEitherSeparator)
{
    struct Row {
        const char* path;
        const char* driveFolder;
        const char* drive;
        const char* folder;
        const char* name;
        const char* ext;
        const char* result;
    };
    const Row rows[] = {
        {"C:\\a\\b.c\\file.tar.gz", "C:\\a\\b.c\\", "C:", "\\a\\b.c\\", "file.tar", ".gz",
         "file.tar.gz"},
        {"/a/b.c/file.tar.gz", "/a/b.c/", "", "/a/b.c/", "file.tar", ".gz", "file.tar.gz"},
        {"\\\\srv\\share\\f.txt", "\\\\srv\\share\\", "", "\\\\srv\\share\\", "f", ".txt", "f.txt"},
        {"/home/u/.bashrc", "/home/u/", "", "/home/u/", "", ".bashrc", ".bashrc"},
        {"/home/u/data/", "/home/u/data/", "", "/home/u/data/", "", "", ""},
        {"name", "", "", "", "name", "", "name"},
        {"", "", "", "", "", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        std::string df = "?", d = "?", f = "?", n = "?", e = "?";
        EXPECT_EQ(GETPATHCOMPONENTS(r.path, &df, &d, &f, &n, &e), r.result);
        EXPECT_EQ(df, r.driveFolder);
        EXPECT_EQ(d, r.drive);
        EXPECT_EQ(f, r.folder);
        EXPECT_EQ(n, r.name);
        EXPECT_EQ(e, r.ext);
        EXPECT_EQ(GETPATHALONE(r.path), r.driveFolder);
    }
    EXPECT_EQ(GETPATHCOMPONENTS("/x/y.z"), "y.z"); // no parts wanted
}

TEST(ComputerInfo, DriveTypes)
{
    TempFolder t;
    EXPECT_EQ(GETDRIVETYPDATEI(""), kDriveNoRoot);
    // A missing file answers for the file system that would hold it.
    EXPECT_EQ(GETDRIVETYPDATEI(t / "missing/x.txt"), GETDRIVETYPDATEI(t.path()));
    if (fs::is_directory("/dev/shm")) {
        EXPECT_EQ(GETDRIVETYPDATEI("/dev/shm/x"), kDriveRamDisk);
    }
    EXPECT_EQ(GETDRIVETYPDATEI("/proc/self"), kDriveFixed);
}

TEST(ComputerInfo, UserNameAndMemory)
{
    const passwd* pw = ::getpwuid(::geteuid());
    EXPECT_EQ(GETNETUSERNAME(), pw != nullptr ? pw->pw_name : "");
    EXPECT_EQ(lsx::currentAccount().home, pw != nullptr ? pw->pw_dir : "");
    const double total = MEMORYEX(0);
    const double available = MEMORYEX(1);
    const double load = MEMORYEX(100);
    EXPECT_GT(total, 0.0);
    EXPECT_GT(available, 0.0);
    EXPECT_LE(available, total);
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 100.0);
    EXPECT_EQ(load, static_cast<double>(static_cast<long long>(load)));
    EXPECT_EQ(MEMORYEX(7), 0.0);
    EXPECT_EQ(SETREGCHMHELP(), 0);
}

TEST(ComputerInfo, GetapppathTriesTheNamedFolderThenScansTwoLevels)
{
    TempFolder t;
    fs::create_directories(t / "pf1/Viewer");
    fs::create_directories(t / "pf2/Viewer");
    fs::create_directories(t / "pf2/vendor/viewer");
    fs::create_directories(t / "pf2/_skip");
    t.write("pf1/Viewer/viewer-bin", "");
    t.write("pf2/Viewer/viewer-bin", "");
    t.write("pf2/vendor/viewer/deep-bin", "");
    t.write("pf2/_skip/other-bin", "");
    lsx::setProgramFolders({t / "pf1", t / "pf2/", t / "missing/"});
    EXPECT_EQ(GETINSTPATH(), (std::vector<std::string>{t / "pf1/", t / "pf2/"}));
    EXPECT_EQ(GETAPPPATH("viewer-bin", "Viewer"),
              t / "pf2/Viewer/");                                 // the last program folder wins
    EXPECT_EQ(GETAPPPATH(" viewer-bin ", ""), t / "pf1/Viewer/"); // scan: the first hit wins
    EXPECT_EQ(GETAPPPATH("deep-bin", "Viewer"), t / "pf2/vendor/viewer/");
    EXPECT_EQ(GETAPPPATH("other-bin", ""), ""); // "_skip" does not start with a letter or digit
    EXPECT_EQ(GETAPPPATH("VIEWER-BIN", "Viewer"), ""); // names keep their case
    EXPECT_EQ(GETAPPPATH("", "Viewer"), "");
    lsx::setProgramFolders({"/opt/", "/usr/local/", "/usr/lib/"});
}

TEST(FileFunctions, ReplaceFileContentsKeepsModeAndLeavesNoTemporaryFile)
{
    TempFolder t;
    t.write("grid.gsb", "old");
    ASSERT_EQ(::chmod((t / "grid.gsb").c_str(), 0640), 0);
    ASSERT_TRUE(lsx::replaceFileContents(t / "grid.gsb", "new contents"));
    EXPECT_EQ(t.read("grid.gsb"), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat((t / "grid.gsb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(lsx::replaceFileContents(t / "missing/x", "y"));
    EXPECT_FALSE(lsx::replaceFileContents(t.path(), "y"));
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1);
}

TEST(FileFunctions, ReadWholeFileNamesTheReason)
{
    // A plain file whole, an empty one; a folder, a pipe (never waited on)
    // and a missing file each with their reason, the buffer left as it was.
    TempFolder t;
    const std::string big(100000, 'x');
    t.write("big.txt", big);
    t.write("empty.txt", "");
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
    std::string bytes;
    EXPECT_EQ(lsx::readWholeFileError(t / "big.txt", bytes), 0);
    EXPECT_EQ(bytes, big);
    EXPECT_LT(bytes.capacity(), big.size() + 4096)
        << "the buffer is taken once, of the file's size";
    EXPECT_EQ(lsx::readWholeFileError(t / "empty.txt", bytes), 0);
    EXPECT_EQ(bytes, "");
    bytes = "kept";
    const struct {
        std::string path;
        int error;
    } refused[] = {{t.path(), EISDIR}, {t / "pipe", EINVAL}, {t / "missing.txt", ENOENT}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(lsx::readWholeFileError(r.path, bytes), r.error);
        EXPECT_FALSE(lsx::readWholeFile(r.path, bytes));
        EXPECT_EQ(bytes, "kept");
    }
}

// Whatever is to be read or appended to is opened without waiting: a pipe
// with no partner, opened for reading, for writing or for both, is refused
// at once (a blocking open would wait for a writer or a reader), as are a
// folder and a device; a plain file opens for each and reads and writes as
// usual afterwards.
TEST(FileFunctions, OpenPlainFileRefusesAtOnceWhatIsNoPlainFile)
{
    TempFolder t;
    t.write("plain.txt", "old\n");
    const std::string pipe = t / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
        int flags;
        int error; // 0: opened
    } rows[] = {
        {"pipe to read", pipe, O_RDONLY, EINVAL},
        {"pipe to append", pipe, O_WRONLY | O_APPEND, EINVAL},
        {"pipe to create or empty", pipe, O_WRONLY | O_CREAT | O_TRUNC, EINVAL},
        {"pipe to read and append", pipe, O_RDWR | O_CREAT, EINVAL},
        {"folder to read", t.path(), O_RDONLY, EISDIR},
        {"folder to append", t.path(), O_WRONLY | O_APPEND, EISDIR},
        {"device to append", "/dev/null", O_WRONLY | O_APPEND, EINVAL},
        {"missing file to read", t / "missing.txt", O_RDONLY, ENOENT},
        {"plain file to read", t / "plain.txt", O_RDONLY, 0},
        {"plain file to append", t / "plain.txt", O_WRONLY | O_APPEND, 0},
        {"new file", t / "new.txt", O_WRONLY | O_CREAT | O_APPEND, 0},
    };
    lsxtest::PipeWatchdog watchdog(pipe);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        errno = 0;
        const int fd = lsx::openPlainFile(r.path, r.flags);
        EXPECT_EQ(fd < 0 ? errno : 0, r.error);
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads and writes as usual";
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        }
    }
    std::string bytes;
    EXPECT_EQ(lsx::readWholeFileError(pipe, bytes), EINVAL);
    EXPECT_EQ(lsx::openPlainStream(pipe), nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::FILE* plain = lsx::openPlainStream(t / "plain.txt");
    ASSERT_NE(plain, nullptr);
    char line[8] = {};
    EXPECT_NE(std::fgets(line, sizeof line, plain), nullptr);
    EXPECT_STREQ(line, "old\n");
    std::fclose(plain);
    EXPECT_FALSE(watchdog.fired()) << "an open waited on the pipe";
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_regular_file(t / "new.txt"));
}

// The rules for following a link to write through it and for writing into
// a plain file, on links, files and folders of the user and of another
// account: only a link or a plain file in a sticky folder that every user
// may write, belonging neither to the user nor to the folder's owner, is
// refused; a refused file keeps its bytes, also when it was to be emptied.
TEST(FileFacts, PlantedLinkAndFileRulesJudgeOwnerAndFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving links and files to another account needs root";
    const lsxtest::UnprivilegedAccount other = lsxtest::unprivilegedAccount();
    if (!other.available)
        GTEST_SKIP() << other.why;
    TempFolder t;
    t.write("victim", "victim's bytes");
    const uid_t me = ::geteuid();
    const struct {
        const char* what;
        unsigned folderMode;
        uid_t folderOwner, entryOwner;
        bool plainFile; // a plain file of that owner instead of a link
        int error;
    } rows[] = {
        {"own link in a shared sticky folder", 01777, me, me, false, 0},
        {"the folder owner's link", 01777, other.uid, other.uid, false, 0},
        {"another user's link in a shared sticky folder", 01777, me, other.uid, false, EACCES},
        {"another user's link in a folder without the sticky bit", 0777, me, other.uid, false, 0},
        {"another user's link in a sticky folder not all may write", 01775, me, other.uid, false,
         0},
        {"own plain file in a shared sticky folder", 01777, other.uid, me, true, 0},
        {"the folder owner's plain file", 01777, other.uid, other.uid, true, 0},
        {"another user's plain file in a shared sticky folder", 01777, me, other.uid, true, EACCES},
        {"another user's plain file in a folder without the sticky bit", 0777, me, other.uid, true,
         0},
        {"another user's plain file in a sticky folder not all may write", 01775, me, other.uid,
         true, 0},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string folder = t / ("f" + std::to_string(n++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string entry = folder + "/x.gsb";
        if (r.plainFile)
            std::ofstream(entry) << "planted";
        else
            fs::create_symlink(t / "victim", entry);
        ASSERT_EQ(::lchown(entry.c_str(), r.entryOwner, other.gid), 0);
        ASSERT_EQ(::chown(folder.c_str(), r.folderOwner, other.gid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), r.folderMode), 0);
        EXPECT_EQ(lsx::plantedLinkError(entry), r.plainFile ? 0 : r.error);
        EXPECT_EQ(lsx::plantedFileError(entry), r.plainFile ? r.error : 0);
        std::string target;
        EXPECT_EQ(lsx::followLinksForWriting(entry, target), r.plainFile ? 0 : r.error);
        EXPECT_EQ(target, r.error != 0 || r.plainFile ? entry : t / "victim");
        // Writing through it or into it: refused with the same reason, or done.
        errno = 0;
        int fd = lsx::openPlainFile(entry, O_WRONLY | O_APPEND);
        EXPECT_EQ(fd < 0 ? errno : 0, r.error);
        if (fd >= 0)
            ::close(fd);
        if (r.plainFile) {
            errno = 0;
            fd = lsx::openPlainFile(entry, O_WRONLY | O_CREAT | O_TRUNC);
            EXPECT_EQ(fd < 0 ? errno : 0, r.error);
            if (fd >= 0)
                ::close(fd);
            EXPECT_EQ(t.read(entry.substr(t.path().size())), r.error != 0 ? "planted" : "");
        }
    }
    EXPECT_EQ(t.read("victim"), "victim's bytes");

    // A chain of links is judged link by link: the user's own link in a
    // private folder leads to the planted one, which is refused.
    std::string target;
    fs::create_symlink(t / "f2/x.gsb", t / "mine.gsb");
    EXPECT_EQ(lsx::followLinksForWriting(t / "mine.gsb", target), EACCES);
    EXPECT_EQ(target, t / "f2/x.gsb");
    EXPECT_EQ(lsx::plantedLinkError(t / "missing"), 0);
}

TEST(FileFunctions, ReadWholeFileRefusesAFileAboveTheLimitUnread)
{
    TempFolder t;
    t.write("limit.txt", std::string(1000, 'x'));
    // A sparse file far larger than the memory a read could take.
    t.write("huge.txt", "");
    fs::resize_file(t / "huge.txt", std::uintmax_t{1} << 36);
    std::string bytes = "kept";
    EXPECT_EQ(lsx::readWholeFileError(t / "limit.txt", bytes, 999), EFBIG);
    EXPECT_EQ(lsx::readWholeFileError(t / "huge.txt", bytes, std::uint64_t{1} << 20), EFBIG);
    EXPECT_FALSE(lsx::readWholeFile(t / "huge.txt", bytes, 1000));
    EXPECT_EQ(bytes, "kept");
    EXPECT_EQ(lsx::readWholeFileError(t / "limit.txt", bytes, 1000), 0);
    EXPECT_EQ(bytes, std::string(1000, 'x'));
}

TEST(FileFunctions, CopyKeepsTheSourceTime)
{
    TempFolder t;
    t.write("help.html", "manual");
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (t / "help.html").c_str(), times, 0), 0);
    ASSERT_EQ(lsx::copyFileKeepTimeError(t / "help.html", t / "copy.html"), 0);
    EXPECT_EQ(t.read("copy.html"), "manual");
    struct stat st {};
    ASSERT_EQ(::stat((t / "copy.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "missing", t / "copy2.html"), ENOENT);
    EXPECT_FALSE(fs::exists(t / "copy2.html"));
}

// A copy that makes its file new gets the source's permission bits where
// asked (a private file's copy stays private), else 0666, less the umask
// either way: a file everybody may write gives a private copy under a
// private umask. A file the copy replaces keeps its own bits.
TEST(FileFunctions, ANewCopyGetsTheSourcesBitsWhereAsked)
{
    TempFolder t;
    t.write("source.log", "protocol");
    const struct {
        const char* what;
        unsigned sourceBits;
        lsx::CopyBits bits;
        int existingBits; // -1: a new file
        mode_t umask;
        unsigned copyBits;
    } rows[] = {
        {"private source, its bits", 0600, lsx::CopyBits::Source, -1, 022, 0600},
        {"group-readable source, its bits", 0640, lsx::CopyBits::Source, -1, 022, 0640},
        {"writable for all, less the umask", 0666, lsx::CopyBits::Source, -1, 022, 0644},
        {"writable for all, a private umask", 0666, lsx::CopyBits::Source, -1, 077, 0600},
        {"a program, its bits", 0755, lsx::CopyBits::Source, -1, 022, 0755},
        {"special bits are not copied", 04755, lsx::CopyBits::Source, -1, 022, 0755},
        {"private source, the umask's bits", 0600, lsx::CopyBits::Umask, -1, 022, 0644},
        {"a replaced file keeps its bits", 0600, lsx::CopyBits::Source, 0664, 077, 0664},
    };
    const mode_t oldMask = ::umask(022);
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ::umask(r.umask);
        const std::string copy = t / ("copy" + std::to_string(n++) + ".log");
        if (r.existingBits >= 0) {
            t.write("copy" + std::to_string(n - 1) + ".log", "old");
            ASSERT_EQ(::chmod(copy.c_str(), static_cast<mode_t>(r.existingBits)), 0);
        }
        ASSERT_EQ(::chmod((t / "source.log").c_str(), r.sourceBits), 0);
        for (const bool anonymous : {true, false}) {
            SCOPED_TRACE(anonymous ? "anonymous temporary" : "named temporary");
            lsx::setAnonymousTemporaries(anonymous);
            EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", copy, r.bits), 0);
            struct stat st {};
            ASSERT_EQ(::stat(copy.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, r.copyBits);
            EXPECT_EQ(t.read(copy.substr(t.path().size())), "protocol");
            if (r.existingBits < 0)
                fs::remove(copy);
        }
    }
    lsx::setAnonymousTemporaries(true);
    ::umask(oldMask);
}

// A copy is written as every replaced file: whole, in blocks, or not at
// all. A copy that cannot be completed (a full disk) leaves the old file
// byte for byte and nothing beside it; what is no plain file is refused on
// either side without waiting; a file copied onto itself stays as it was.
TEST(FileFunctions, ACopyReplacesWholeOrNotAtAll)
{
    TempFolder t;
    std::string source;
    for (int n = 0; source.size() < 200000; ++n)
        source += std::to_string(n * 7919) + (n % 13 == 0 ? "\r\n" : " ");
    t.write("source.log", source);
    t.write("old.log", "the old copy");
    fs::create_directory(t / "folder");
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
    const auto names = [&t] {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(t.path()))
            all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> before = names();
    {
        lsxtest::FileSizeLimit full(source.size() / 3);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "old.log"), EFBIG);
        EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "new.log"), EFBIG);
    }
    EXPECT_EQ(t.read("old.log"), "the old copy");
    EXPECT_EQ(names(), before) << "no temporary and no part of a copy stays";
    {
        lsxtest::PipeWatchdog watchdog(t / "pipe");
        EXPECT_EQ(lsx::copyFileKeepTimeError(t / "pipe", t / "old.log"), EINVAL);
        EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "pipe"), EINVAL);
        EXPECT_FALSE(watchdog.fired());
    }
    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "folder"), EISDIR);
    EXPECT_EQ(t.read("old.log"), "the old copy");
    EXPECT_EQ(names(), before);

    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "old.log"), 0);
    EXPECT_TRUE(t.read("old.log") == source);
    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", t / "source.log"), 0);
    EXPECT_TRUE(t.read("source.log") == source);
}

// In a shared sticky folder another user plants the copy's name: a link to
// a file of the user, a plain file everybody may write, or a pipe. None is
// written: the file and the link stay as they were, and the pipe is never
// waited on. Each is told as planted, whatever the system's reason.
TEST(FileFunctions, ACopyIsNotWrittenThroughWhatAnotherUserPlanted)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    TempFolder t;
    t.write("source.log", "the protocol");
    t.write("victim", "the user's own file");
    const std::string shared = t / "shared";
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
    ASSERT_EQ(lsxtest::plantLink(account, t / "victim", shared + "/link.log"), "");
    ASSERT_EQ(lsxtest::plantFile(account, shared + "/plain.log", "planted"), "");
    ASSERT_EQ(lsxtest::plantPipe(account, shared + "/pipe.log"), "");
    ASSERT_EQ(::mkfifo((shared + "/my-pipe.log").c_str(), 0600), 0);

    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", shared + "/link.log"), EACCES);
    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", shared + "/plain.log"), EACCES);
    {
        lsxtest::PipeWatchdog watchdog(shared + "/pipe.log");
        EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", shared + "/pipe.log"), EINVAL);
        EXPECT_FALSE(watchdog.fired());
    }
    // What tells such a refusal from a plain lack of permission, or from a
    // pipe of the user's own.
    EXPECT_TRUE(lsx::plantedName(shared + "/link.log"));
    EXPECT_TRUE(lsx::plantedName(shared + "/plain.log"));
    EXPECT_TRUE(lsx::plantedName(shared + "/pipe.log"));
    EXPECT_FALSE(lsx::plantedName(shared + "/my-pipe.log"));
    EXPECT_FALSE(lsx::plantedName(shared + "/mine.log"));
    EXPECT_FALSE(lsx::plantedName(t / "victim"));
    // The words the refusal is given: the program's own for a planted name,
    // the system's in brackets; the system's alone for the user's own pipe.
    EXPECT_EQ(lsx::writeRefusal(shared + "/pipe.log", EINVAL, "planted"),
              "planted (Invalid argument)");
    EXPECT_EQ(lsx::writeRefusal(shared + "/my-pipe.log", EINVAL, "planted"), "Invalid argument");
    EXPECT_EQ(t.read("victim"), "the user's own file");
    EXPECT_EQ(fs::read_symlink(shared + "/link.log"), t / "victim");
    EXPECT_EQ(t.read("shared/plain.log"), "planted");
    // The user's own name beside them takes the copy.
    EXPECT_EQ(lsx::copyFileKeepTimeError(t / "source.log", shared + "/mine.log"), 0);
    EXPECT_EQ(t.read("shared/mine.log"), "the protocol");
}

} // namespace

namespace {

TEST(FileFacts, IsFileIsTrueOnlyForExistingOrdinaryFiles)
{
    TempFolder t;
    t.write("a*b", "x");
    fs::create_directory(t / "d");
    fs::create_symlink(t / "a*b", t / "link");
    EXPECT_TRUE(lsx::isFile(t / "a*b"));  // "*" is part of the name, no mask
    EXPECT_TRUE(lsx::isFile(t / "link")); // a link to a file is followed
    EXPECT_FALSE(lsx::isFile(t / "a*"));  // no file of that name; masks are not expanded
    EXPECT_FALSE(lsx::isFile(t / "d"));
    EXPECT_FALSE(lsx::isFile(t / "missing"));
    EXPECT_FALSE(lsx::isFile(""));
    EXPECT_FALSE(lsx::isFile("/dev/null")); // a device is no file
}

TEST(FileFacts, SameFileTellsWhetherTwoNamesAreOneFile)
{
    TempFolder t;
    t.write("a.txt", "x");
    t.write("b.txt", "x");
    fs::create_directory(t / "d");
    fs::create_directory_symlink(t / "d", t / "dl");
    fs::create_symlink(t / "a.txt", t / "la.txt");
    fs::create_hard_link(t / "a.txt", t / "d/ha.txt");
    struct Row {
        std::string a, b;
        bool same;
    };
    const Row rows[] = {{t / "a.txt", t / "a.txt", true},
                        {t / "a.txt", t / "d/../a.txt", true}, // ".." resolved
                        {t / "a.txt", t / "./a.txt", true},    // "." resolved
                        {t / "a.txt", t / "la.txt", true},     // a link to the file
                        {t / "a.txt", t / "d/ha.txt", true},   // a hard link: one file, two names
                        {t / "la.txt", t / "d/ha.txt", true},
                        {t / "a.txt", t / "b.txt", false},       // equal contents are not one file
                        {t / "a.txt", t / "A.txt", false},       // letter case counts
                        {t / "a.txt", t / "missing.txt", false}, // one of them missing
                        {t / "d/new.txt", t / "dl/new.txt", true}, // missing file, linked folder
                        {t / "d/new.txt", t / "d/other.txt", false},
                        {t / "new.gsa", t / "new.gsa", true},      // neither on disk yet
                        {t / "x/../new.gsa", t / "new.gsa", true}, // nor is the folder x
                        {t / "x/../new.gsa", t / "x/new.gsa", false},
                        {t / "a.txt", "", false},
                        {"", "", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a + " / " + r.b);
        EXPECT_EQ(lsx::sameFile(r.a, r.b), r.same);
        EXPECT_EQ(lsx::sameFile(r.b, r.a), r.same);
    }
    // A relative name is taken from the working folder, whether or not the
    // file exists.
    const fs::path before = fs::current_path();
    fs::current_path(t.path());
    EXPECT_TRUE(lsx::sameFile("a.txt", t / "a.txt"));
    EXPECT_TRUE(lsx::sameFile("d/ha.txt", t / "a.txt"));
    EXPECT_TRUE(lsx::sameFile("x/../new.gsa", t / "new.gsa"));
    EXPECT_FALSE(lsx::sameFile("new.gsa", t / "d/new.gsa"));
    fs::current_path(before);
}

TEST(FileFacts, AbsoluteFolderOfAFile)
{
    TempFolder t;
    const fs::path before = fs::current_path();
    fs::current_path(t.path());
    const std::string here = fs::current_path().string(); // the working folder
    const std::string up = fs::current_path().parent_path().string();
    struct Row {
        std::string file, folder;
    };
    const Row rows[] = {
        {"/data/d/a.vlx", "/data/d/"},
        {"/data/d/../a.vlx", "/data/"},   // ".." resolved
        {"/data/./d//a.vlx", "/data/d/"}, // "." and a doubled "/"
        {"/a.vlx", "/"},                  // the root folder has one "/"
        {"d/a.vlx", here + "/d/"},        // relative: from the working folder
        {"a.vlx", here + "/"},
        {"../a.vlx", up + "/"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lsx::absoluteFolderOf(r.file), r.folder) << r.file;
    fs::current_path(before);
}

} // namespace
