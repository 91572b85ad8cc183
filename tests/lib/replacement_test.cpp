// Replacing files: long names, full disks, killed writers and the clearing
// of what they left.
#include "lib/filedir.h"
#include "lib/replacement.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/file_size_limit.h"
#include "tests/common/planted_link.h"
#include "tests/common/unprivileged.h"
#include "tests/lib/tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Both kinds of temporary: anonymous (where the file system has them) and
// named.
class Replacement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { lsx::setAnonymousTemporaries(GetParam()); }
    void TearDown() override { lsx::setAnonymousTemporaries(true); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, Replacement, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Anonymous" : "Named"; });

// The longest name a folder takes (255 bytes) is replaced like any other:
// the temporary's name does not grow with it.
TEST_P(Replacement, TheLongestValidNameCanBeReplaced)
{
    TempFolder t;
    const std::string name = std::string(251, 'g') + ".gsb";
    ASSERT_EQ(name.size(), 255u);
    t.write(name, "old");
    EXPECT_EQ(lsx::replaceFileContentsError(t / name, "new"), 0);
    EXPECT_EQ(t.read(name), "new");
    EXPECT_EQ(names(t.path()), std::vector<std::string>{name});
}

// A full disk: the old file stays byte for byte, and nothing is left.
TEST_P(Replacement, AFullDiskLeavesTheOldFileAndNoTemporary)
{
    TempFolder t;
    t.write("grid.gsb", "old contents");
    int error = 0;
    {
        lsxtest::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        error = lsx::replaceFileContentsError(t / "grid.gsb", std::string(1000, 'x'));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(t.read("grid.gsb"), "old contents");
    EXPECT_EQ(names(t.path()), std::vector<std::string>{"grid.gsb"});
}

// While it is written, the temporary admits nobody the file will not: a
// private file's temporary is private whatever the umask lets a new file
// have. At the end the file has its bits: an old file its own exactly, a
// new one those asked for less the umask.
TEST_P(Replacement, TheTemporaryHasNoMoreBitsThanTheFile)
{
    TempFolder t;
    t.write("private.log", "old");
    ASSERT_EQ(::chmod((t / "private.log").c_str(), 04600), 0);
    const struct {
        const char* what;
        const char* name;
        unsigned newFileBits;
        unsigned fileBits;
    } rows[] = {
        {"a private old file", "private.log", 0666, 04600},
        {"a new file asked private", "new.log", 0600, 0600},
        {"a new file for all", "all.log", 0666, 0644},
    };
    const mode_t oldMask = ::umask(022);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lsx::ReplacementFile file(t / r.name, r.newFileBits);
        ASSERT_TRUE(file.write("new"));
        struct stat st {};
        ASSERT_EQ(::stat(file.contentsPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777 & ~r.fileBits, 0u) << std::oct << (st.st_mode & 0777);
        ASSERT_EQ(file.commit(), 0);
        ASSERT_EQ(::stat((t / r.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.fileBits);
    }
    ::umask(oldMask);
}

// A file its owner may write but not read (0200), or read only through
// its group, is replaced as any other: its temporary can be read back by
// its owner while it is written (the binary grid is made from the ASCII
// grid's temporary), and the new file ends with the old one's bits
// exactly. A new file asked for with such bits gets them, the umask
// applied.
TEST_P(Replacement, AFileItsOwnerCannotReadIsReplacedWithItsBits)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (!account.available)
        GTEST_SKIP() << account.why;
    TempFolder t;
    ASSERT_EQ(::chown(t.path().c_str(), account.uid, account.gid), 0);
    const struct {
        const char* name;
        unsigned oldBits;     // 0: no old file
        unsigned newFileBits; // asked for a new file
        unsigned fileBits;    // the file's bits at the end
    } rows[] = {
        {"write-only.gsa", 0200, 0666, 0200},
        {"group-read.gsa", 0240, 0666, 0240},
        {"new-write-only.gsa", 0, 0200, 0200},
        {"new.gsa", 0, 0666, 0644},
    };
    for (const auto& r : rows) {
        if (r.oldBits == 0)
            continue;
        t.write(r.name, "earlier grid");
        ASSERT_EQ(::chown((t / r.name).c_str(), account.uid, account.gid), 0);
        ASSERT_EQ(::chmod((t / r.name).c_str(), r.oldBits), 0);
    }
    const bool anonymous = GetParam();
    const std::string results = lsxtest::runUnprivileged(account, [&] {
        lsx::setAnonymousTemporaries(anonymous);
        ::umask(022);
        std::string said;
        for (const auto& r : rows) {
            lsx::ReplacementFile file(t / r.name, r.newFileBits);
            file.write("new grid");
            std::ifstream back(file.contentsPath(), std::ios::binary);
            said += std::string(r.name) +
                    " read back: " + std::string(std::istreambuf_iterator<char>(back), {}) +
                    ", commit: " + std::strerror(file.commit()) + "\n";
        }
        return said;
    });
    std::string expected;
    for (const auto& r : rows)
        expected += std::string(r.name) + " read back: new grid, commit: Success\n";
    EXPECT_EQ(results, expected);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(t.read(r.name), "new grid");
        struct stat st {};
        ASSERT_EQ(::stat((t / r.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.fileBits) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, account.uid);
    }
    std::vector<std::string> all;
    for (const auto& r : rows)
        all.push_back(r.name);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(names(t.path()), all);
}

// A pair: the temporaries can be read back before they are committed, and
// both files take their names together.
TEST_P(Replacement, APairTakesBothNames)
{
    TempFolder t;
    t.write("grid.gsa", "old ascii");
    t.write("grid.gsb", "old binary");
    lsx::ReplacementFile ascii(t / "grid.gsa"), binary(t / "grid.gsb");
    ASSERT_TRUE(ascii.write("new ascii"));
    std::ifstream back(ascii.contentsPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "new ascii");
    ASSERT_TRUE(binary.write("new binary"));
    EXPECT_EQ(lsx::commitPair(ascii, binary), 0);
    EXPECT_EQ(t.read("grid.gsa"), "new ascii");
    EXPECT_EQ(t.read("grid.gsb"), "new binary");
    EXPECT_EQ(names(t.path()), (std::vector<std::string>{"grid.gsa", "grid.gsb"}));
    EXPECT_TRUE(ascii.contentsPath().empty());
}

// Either file of a pair failing (here: the disk fills while it is written)
// leaves both old files and no temporary, and tells which file failed.
TEST_P(Replacement, AFailedFileOfAPairLeavesBothOldFiles)
{
    for (const bool firstFails : {true, false}) {
        SCOPED_TRACE(firstFails ? "first fails" : "second fails");
        TempFolder t;
        t.write("grid.gsa", "old ascii");
        t.write("grid.gsb", "old binary");
        lsx::ReplacementFile ascii(t / "grid.gsa"), binary(t / "grid.gsb");
        {
            lsxtest::FileSizeLimit limit(100);
            ASSERT_TRUE(limit.active());
            EXPECT_EQ(ascii.write(std::string(firstFails ? 1000 : 10, 'a')), !firstFails);
            EXPECT_EQ(binary.write(std::string(firstFails ? 10 : 1000, 'b')), firstFails);
        }
        EXPECT_EQ(lsx::commitPair(ascii, binary), EFBIG);
        EXPECT_EQ(ascii.ok(), !firstFails);
        EXPECT_EQ(binary.ok(), firstFails);
        EXPECT_EQ(t.read("grid.gsa"), "old ascii");
        EXPECT_EQ(t.read("grid.gsb"), "old binary");
        EXPECT_EQ(names(t.path()), (std::vector<std::string>{"grid.gsa", "grid.gsb"}));
    }
}

// The files this process holds open, each as "<descriptor> -> <file>"
// (the listing's own folder left out).
std::vector<std::string> openFiles()
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string file = fs::read_symlink(e.path(), ec).string();
        if (file.rfind("/proc/", 0) != 0)
            found.push_back(e.path().filename().string() + " -> " + file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A pair over earlier files of either kind, or none, takes both names and
// lets every replaced file go: nothing stays open, so no replaced file
// keeps its blocks after the call.
TEST_P(Replacement, APairLetsTheReplacedFilesGo)
{
    const struct {
        const char* name;
        bool ascii, binary; // earlier files present
    } cases[] = {
        {"both earlier files", true, true},
        {"only the earlier ASCII file", true, false},
        {"only the earlier binary file", false, true},
        {"no earlier file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        if (c.ascii)
            t.write("grid.gsa", std::string(1 << 20, 'a'));
        if (c.binary)
            t.write("grid.gsb", std::string(1 << 20, 'b'));
        lsx::ReplacementFile ascii(t / "grid.gsa"), binary(t / "grid.gsb");
        ASSERT_TRUE(ascii.write("new ascii"));
        ASSERT_TRUE(binary.write("new binary"));
        const std::vector<std::string> before = openFiles();
        EXPECT_EQ(lsx::commitPair(ascii, binary), 0);
        const std::vector<std::string> after = openFiles();
        // The temporaries' own descriptors are closed by the commit.
        for (const std::string& f : after)
            EXPECT_NE(std::find(before.begin(), before.end(), f), before.end()) << f;
        EXPECT_EQ(t.read("grid.gsa"), "new ascii");
        EXPECT_EQ(t.read("grid.gsb"), "new binary");
        EXPECT_EQ(names(t.path()), (std::vector<std::string>{"grid.gsa", "grid.gsb"}));
    }
}

// While a named temporary is written it carries the pattern and this
// process's id; a temporary that is abandoned goes.
TEST(ReplacementFile, NamedTemporariesHaveOnePattern)
{
    TempFolder t;
    lsx::setAnonymousTemporaries(false);
    {
        lsx::ReplacementFile file(t / (std::string(250, 'n') + ".vlx"));
        ASSERT_TRUE(file.ok());
        const std::vector<std::string> present = names(t.path());
        ASSERT_EQ(present.size(), 1u);
        EXPECT_EQ(present[0].rfind(".lsx-", 0), 0u) << present[0];
        EXPECT_LE(present[0].size(), 40u);
        EXPECT_EQ(lsx::temporaryOwner(present[0]), ::getpid());
    }
    EXPECT_TRUE(names(t.path()).empty());
    lsx::setAnonymousTemporaries(true);
}

TEST(ReplacementFile, TemporaryOwnerReadsOnlyThePatterns)
{
    const struct {
        const char* name;
        long owner;
    } cases[] = {
        {".lsx-1234-0.tmp", 1234},
        {".lsx-77-12.tmp", 77},
        // Names of other patterns are never taken for temporaries.
        {".grid.gsa.tmp-4321-3", 0},
        {".notes.tmp-1234567-0", 0},
        {".report.pdf.tmp-4000000-12", 0},
        {".lsx-1234.tmp", 0},
        {".lsx-12a-0.tmp", 0},
        {"lsx-1234-0.tmp", 0},
        {".lsx-1234-0.tmpx", 0},
        {"grid.gsa.tmp-4321-3", 0},
        {".tmp-4321-3", 0},
        {"grid.gsa", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lsx::temporaryOwner(c.name), c.owner) << c.name;
}

// A writer killed in the middle of its file: an anonymous temporary leaves
// nothing; a named one is left, and the clearing at the next start removes
// it, but not the temporary of a writer that still runs, nor a newer one.
TEST_P(Replacement, AKilledWriterLeavesNothingThatStays)
{
    TempFolder t;
    t.write("grid.gsa", "earlier grid");
    auto startWriter = [&](bool wait) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            lsx::ReplacementFile file(t / "grid.gsa");
            file.write(std::string(100000, 'r'));
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (!wait)
            return child;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return child;
    };
    const pid_t killed = startWriter(true);
    const pid_t running = startWriter(false);

    std::vector<std::string> left = names(t.path());
    std::erase(left, "grid.gsa");
    EXPECT_EQ(t.read("grid.gsa"), "earlier grid");
    if (GetParam()) {
        EXPECT_TRUE(left.empty());
    } else {
        ASSERT_EQ(left.size(), 2u);
        // Both temporaries date from before this "start"; a third, of a dead
        // writer, is newer than it.
        const timespec past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
        for (const std::string& name : left)
            ASSERT_EQ(::utimensat(AT_FDCWD, (t / name).c_str(), past, 0), 0);
        const std::string newer = ".lsx-" + std::to_string(killed) + "-999.tmp";
        t.write(newer, "n");
        t.write(".lsx-" + std::to_string(killed) + "-998.tmp-not", "not ours");
        EXPECT_EQ(lsx::removeStaleTemporaries(t.path(), std::time(nullptr) - 10), 1);
        std::vector<std::string> after = names(t.path());
        EXPECT_EQ(after.size(), 4u);
        EXPECT_EQ(
            std::count_if(after.begin(), after.end(),
                          [&](const std::string& n) { return lsx::temporaryOwner(n) == running; }),
            1);
        EXPECT_EQ(std::count(after.begin(), after.end(), newer), 1);
    }
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

// What is no ordinary file is refused with the true reason and left as it
// is: a folder, a device, symbolic links that loop.
TEST(ReplacementFile, TargetsThatAreNoFilesAreRefusedWithTheirReason)
{
    TempFolder t;
    fs::create_directory(t / "folder");
    fs::create_symlink("self", t / "self");
    fs::create_symlink("ping", t / "pong");
    fs::create_symlink("pong", t / "ping");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {t / "folder", EISDIR},
        {"/dev/null", EINVAL},
        {t / "self", ELOOP},
        {t / "ping", ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lsx::ReplacementFile(c.path).error(), c.error);
        EXPECT_EQ(lsx::replaceFileContentsError(c.path, "new"), c.error);
    }
    EXPECT_TRUE(fs::is_symlink(t / "self"));
    EXPECT_EQ(fs::read_symlink(t / "self"), "self");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(names(t.path()), (std::vector<std::string>{"folder", "ping", "pong", "self"}));
}

// A chain of 40 links is followed to its file, as the kernel follows it; a
// 41st link is one too many: refused, every link and the file kept (not the
// last link replaced by a plain file).
TEST(ReplacementFile, AChainOfLinksIsFollowedAsFarAsTheKernelFollowsIt)
{
    TempFolder t;
    t.write("file", "old");
    const auto chain = [&](const std::string& prefix, int links) {
        std::string next = t / "file";
        for (int i = links; i >= 1; --i) {
            const std::string link = t / (prefix + std::to_string(i));
            fs::create_symlink(next, link);
            next = link;
        }
        return next;
    };
    const std::string forty = chain("a", 40), fortyOne = chain("b", 41);
    std::string target;
    EXPECT_EQ(lsx::followLinksForWriting(fortyOne, target), ELOOP);
    EXPECT_EQ(target, t / "b41");
    EXPECT_EQ(lsx::replaceFileContentsError(fortyOne, "new"), ELOOP);
    errno = 0;
    EXPECT_EQ(lsx::openPlainFile(fortyOne, O_WRONLY | O_APPEND), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(t / "b41"));
    EXPECT_EQ(t.read("file"), "old");

    EXPECT_EQ(lsx::followLinksForWriting(forty, target), 0);
    EXPECT_EQ(target, t / "file");
    EXPECT_EQ(lsx::replaceFileContentsError(forty, "new"), 0);
    EXPECT_EQ(t.read("file"), "new");
    EXPECT_TRUE(fs::is_symlink(t / "a40"));
}

// A file the user made read-only is not replaced behind their back, though
// the folder would let a new file take its name; a writable one beside it
// is.
TEST(ReplacementFile, AFileTheUserMayNotWriteIsRefused)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (!account.available)
        GTEST_SKIP() << account.why;
    TempFolder t;
    t.write("locked.gsa", "earlier grid");
    t.write("open.gsa", "earlier grid");
    for (const std::string name : {"", "locked.gsa", "open.gsa"})
        ASSERT_EQ(::chown((t / name).c_str(), account.uid, account.gid), 0) << name;
    ASSERT_EQ(::chmod((t / "locked.gsa").c_str(), 0444), 0);
    const std::string results = lsxtest::runUnprivileged(account, [&] {
        return std::string(std::strerror(lsx::replaceFileContentsError(t / "locked.gsa", "new"))) +
               "|" + std::strerror(lsx::replaceFileContentsError(t / "open.gsa", "new"));
    });
    EXPECT_EQ(results, "Permission denied|Success");
    EXPECT_EQ(t.read("locked.gsa"), "earlier grid");
    EXPECT_EQ(t.read("open.gsa"), "new");
    EXPECT_EQ(names(t.path()), (std::vector<std::string>{"locked.gsa", "open.gsa"}));
}

// In a shared sticky folder (such as /tmp) another user plants a link
// under the name about to be written, pointing at a file of the user: the
// link is not followed, so the file stays as it was and the link too. The
// user's own link beside it is still replaced through.
TEST(ReplacementFile, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    TempFolder t;
    t.write("victim", "the user's own file");
    t.write("mine", "earlier");
    const std::string shared = t / "shared";
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
    const std::string planted = shared + "/x.gsb";
    ASSERT_EQ(lsxtest::plantLink(account, t / "victim", planted), "");
    fs::create_symlink(t / "mine", shared + "/mine.gsb");

    EXPECT_EQ(lsx::ReplacementFile(planted).error(), EACCES);
    EXPECT_EQ(lsx::replaceFileContentsError(planted, "new grid"), EACCES);
    EXPECT_EQ(t.read("victim"), "the user's own file");
    EXPECT_EQ(fs::read_symlink(planted), t / "victim");

    EXPECT_EQ(lsx::replaceFileContentsError(shared + "/mine.gsb", "new grid"), 0);
    EXPECT_EQ(t.read("mine"), "new grid");
    EXPECT_TRUE(fs::is_symlink(shared + "/mine.gsb"));

    // A plain file that user planted (everybody may read and write it) is
    // not replaced either: the new file would keep its permission bits.
    const std::string plain = shared + "/y.gsb";
    ASSERT_EQ(lsxtest::plantFile(account, plain, "planted"), "");
    EXPECT_EQ(lsx::replaceFileContentsError(plain, "new grid"), EACCES);
    EXPECT_EQ(t.read("shared/y.gsb"), "planted");
    EXPECT_EQ(names(shared), (std::vector<std::string>{"mine.gsb", "x.gsb", "y.gsb"}));
}

TEST(ReplacementFile, CommitTwiceAndFailuresTellWhy)
{
    TempFolder t;
    fs::create_directory(t / "folder");
    EXPECT_EQ(lsx::ReplacementFile(t / "folder").error(), EISDIR);
    EXPECT_EQ(lsx::ReplacementFile("").error(), ENOENT);
    EXPECT_EQ(lsx::ReplacementFile(t / "missing/x").error(), ENOENT);
    t.write("plain", "");
    EXPECT_EQ(lsx::ReplacementFile(t / "plain/x").error(), ENOTDIR);
    lsx::ReplacementFile file(t / "new.ini");
    ASSERT_TRUE(file.write("[a]\r\n"));
    EXPECT_EQ(file.commit(), 0);
    EXPECT_EQ(file.commit(), EBADF);
    EXPECT_EQ(t.read("new.ini"), "[a]\r\n");
}

} // namespace
