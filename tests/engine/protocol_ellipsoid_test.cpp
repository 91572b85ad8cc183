// The protocol log and the ellipsoid axis/flattening checks.
#include <algorithm>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/messages.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/engine/enginetest.h"

using namespace enginetest;

namespace {

class ProtocolTest : public EngineTest {};
class EllipsoidTest : public EngineTest {};

} // namespace

TEST_F(ProtocolTest, FirstEntryCreatesTheFileWithItsNameOnTop)
{
    const std::string name = tmp.file("protocol_lsx.log");
    writeBytes(name, "left over from an earlier run\r\n"); // replaced by the first entry
    engine.SCHREIBEPROTO("A");
    EXPECT_EQ(readBytes(name), name + "\r\n\r\n\r\nA\r\n");
    EXPECT_TRUE(host.protocolWritten);
    engine.SCHREIBEPROTO("B\r\nC");
    engine.SCHREIBEPROTO("");
    EXPECT_EQ(readBytes(name), name + "\r\n\r\n\r\nA\r\nB\r\nC\r\n\r\n");
}

TEST_F(ProtocolTest, MissingFolderWritesNothingAndTriesAgainLater)
{
    host.files.protocolFolder = tmp.str() + "missing/";
    engine.SCHREIBEPROTO("lost");
    EXPECT_FALSE(host.protocolWritten);
    EXPECT_EQ(engine.pProtoDatei, 0);

    // Once the folder exists, the next entry creates the file.
    std::filesystem::create_directory(tmp.str() + "missing");
    engine.SCHREIBEPROTO("found");
    const std::string name = host.files.protocolFolder + "protocol_lsx.log";
    EXPECT_EQ(readBytes(name), name + "\r\n\r\n\r\nfound\r\n");
    EXPECT_TRUE(host.protocolWritten);
}

// A log missing after the first entry (deleted, or the user chose another
// protocol folder meanwhile) starts again with its name on top; the log in
// the earlier folder keeps what it had.
TEST_F(ProtocolTest, AMissingLogIsCreatedAgainWithItsName)
{
    const std::string first = tmp.file("protocol_lsx.log");
    engine.SCHREIBEPROTO("A");
    std::remove(first.c_str());
    engine.SCHREIBEPROTO("B");
    EXPECT_EQ(readBytes(first), first + "\r\n\r\n\r\nB\r\n");

    std::filesystem::create_directory(tmp.str() + "other");
    host.files.protocolFolder = tmp.str() + "other/";
    engine.SCHREIBEPROTO("C");
    engine.SCHREIBEPROTO("D");
    const std::string second = host.files.protocolFolder + "protocol_lsx.log";
    EXPECT_EQ(readBytes(second), second + "\r\n\r\n\r\nC\r\nD\r\n");
    EXPECT_EQ(readBytes(first), first + "\r\n\r\n\r\nB\r\n");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(engine.pProtoDatei, 1);
}

// A log that cannot be created again says why: a folder the user may not
// write into is "Permission denied", not "No such file or directory".
TEST_F(ProtocolTest, ALogThatCannotBeCreatedAgainTellsTheTrueReason)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (!account.available)
        GTEST_SKIP() << account.why;
    engine.aTexte[static_cast<std::size_t>(CalcMessage::kMsgCannotWrite)] = "Cannot write #: #";
    const std::string closed = tmp.str() + "closed/";
    std::filesystem::create_directory(closed);
    ASSERT_EQ(::chown(tmp.str().c_str(), account.uid, account.gid), 0);
    ASSERT_EQ(::chown(closed.c_str(), account.uid, account.gid), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    const std::string said = lsxtest::runUnprivileged(account, [&] {
        engine.SCHREIBEPROTO("A");
        host.files.protocolFolder = closed;
        engine.SCHREIBEPROTO("B");
        const std::vector<std::string> hints = host.hints();
        return hints.size() == 1 ? hints[0] : "hints: " + std::to_string(hints.size());
    });
    EXPECT_EQ(said, "Cannot write " + closed + "protocol_lsx.log: Permission denied");
    EXPECT_FALSE(std::filesystem::exists(closed + "protocol_lsx.log"));
}

// On a full disk an entry is written whole or not at all; the next entry
// that fits follows the last whole one. A first entry that does not fit
// leaves no log, so the next one puts the name on top.
// A pipe in the log's place, at the first entry of the run (which creates
// the log) or at a later one (which appends): each entry is refused at once
// instead of waiting for a reader, said once with the log's name and the
// reason; the pipe stays.
TEST_F(ProtocolTest, APipeInTheLogsPlaceIsRefusedAtOnce)
{
    engine.aTexte[197] = "M197 #: #";
    const std::string name = tmp.file("protocol_lsx.log");
    const std::string said = "M197 " + name + ": Invalid argument";
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "a later entry" : "the first entry");
        std::filesystem::remove(name);
        engine.protocolFailureSaid = false;
        host.messages.clear();
        if (later)
            engine.SCHREIBEPROTO("A");
        std::filesystem::remove(name);
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        {
            lsxtest::PipeWatchdog watchdog(name);
            engine.SCHREIBEPROTO("B");
            engine.SCHREIBEPROTO("C");
            EXPECT_FALSE(watchdog.fired()) << "an entry waited on the pipe";
        }
        const auto hints = host.hints();
        EXPECT_EQ(std::count(hints.begin(), hints.end(), said), 1);
        EXPECT_TRUE(std::filesystem::is_fifo(name));
    }
}

// In a shared sticky folder another user plants a link under the log's
// fixed name, pointing at a file of the user: the entry does not follow it.
// The file and the link stay as they were, and the refusal names the log
// and says what holds its name.
TEST_F(ProtocolTest, ALogLinkAnotherUserPlantedIsNotFollowed)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    engine.aTexte[197] = "M197 #: #";
    engine.aTexte[95] = "M95";
    const std::string shared = tmp.file("shared");
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    const std::string victim = tmp.file("victim.txt");
    writeBytes(victim, "the user's own file");
    const std::string planted = shared + "/protocol_lsx.log";
    ASSERT_EQ(lsxtest::plantLink(account, victim, planted), "");
    host.files.protocolFolder = shared + "/";
    engine.SCHREIBEPROTO("A");
    engine.SCHREIBEPROTO("B");
    EXPECT_EQ(readBytes(victim), "the user's own file");
    EXPECT_EQ(std::filesystem::read_symlink(planted), victim);
    EXPECT_FALSE(host.protocolWritten);
    const auto hints = host.hints();
    // Said as planted: the system's reason alone would be a plain lack of
    // permission.
    const std::string said = "M197 " + planted + ": M95 (Permission denied)";
    EXPECT_EQ(std::count(hints.begin(), hints.end(), said), 1);
}

// In a shared sticky folder another user plants a plain protocol file that
// everybody may write: the entries are not written into it (nor is it
// emptied), so that user never reads them. It stays byte for byte, and
// the refusal names it once, as planted.
TEST_F(ProtocolTest, ALogFileAnotherUserPlantedIsNotWritten)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    engine.aTexte[197] = "M197 #: #";
    engine.aTexte[95] = "M95";
    const std::string shared = tmp.file("shared");
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    const std::string planted = shared + "/protocol_lsx.log";
    ASSERT_EQ(lsxtest::plantFile(account, planted, "planted\r\n"), "");
    host.files.protocolFolder = shared + "/";
    engine.SCHREIBEPROTO("A");
    engine.SCHREIBEPROTO("B");
    EXPECT_EQ(readBytes(planted), "planted\r\n");
    EXPECT_FALSE(host.protocolWritten);
    const auto hints = host.hints();
    // Said as planted: the system's reason alone would be a plain lack of
    // permission.
    const std::string said = "M197 " + planted + ": M95 (Permission denied)";
    EXPECT_EQ(std::count(hints.begin(), hints.end(), said), 1);
}

TEST_F(ProtocolTest, AnEntryIsWrittenWholeOrNotAtAll)
{
    const std::string name = tmp.file("protocol_lsx.log");
    const std::string header = name + "\r\n\r\n\r\n";
    {
        lsxtest::FileSizeLimit full(header.size() + 4);
        ASSERT_TRUE(full.active());
        engine.SCHREIBEPROTO("first entry, too long");
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(host.protocolWritten);
    engine.SCHREIBEPROTO("A");
    {
        lsxtest::FileSizeLimit full(header.size() + 10);
        ASSERT_TRUE(full.active());
        engine.SCHREIBEPROTO("an entry that the disk cuts");
    }
    EXPECT_EQ(readBytes(name), header + "A\r\n");
    engine.SCHREIBEPROTO("B");
    EXPECT_EQ(readBytes(name), header + "A\r\nB\r\n");
    // Said once for the task, naming the file.
    EXPECT_EQ(host.hints(), std::vector<std::string>{"M197 " + name});
}

TEST_F(EllipsoidTest, InverseFlatteningFromTheAxes)
{
    struct Case {
        double a, b;
        bool ok;
        double f;
    };
    const Case cases[] = {
        {6378137.0, 6356752.314, true, 6378137.0 / (6378137.0 - 6356752.314)}, // about 298.257
        {6371000.0, 6371000.0, true, 0.0},                                     // sphere
        {6400000.0, 6399500.0, false, 12800.0},                                // f too large, kept
        {6356752.314, 6378137.0, false, 0.0},                                  // axes swapped
        {5999999.9, 5999999.9, false, 0.0},
        {6700000.0, 6000000.0, true, 6700000.0 / 700000.0}, // both bounds
        {6700000.1, 6000000.0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        double f = -1.0;
        EXPECT_EQ(engine.CALCFLATT(c.a, c.b, f, false), c.ok);
        EXPECT_DOUBLE_EQ(f, c.f);
    }
    EXPECT_TRUE(host.messages.empty());
    double f = 0.0;
    EXPECT_NEAR(6378137.0 / (6378137.0 - 6356752.314), 298.257, 0.001);
    EXPECT_FALSE(engine.CALCFLATT(6400000.0, 6399500.0, f, true));
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M51 #"});
}

TEST_F(EllipsoidTest, SemiMinorAxisFromInverseFlattening)
{
    struct Case {
        double a, f;
        bool ok;
        double b;
    };
    const Case cases[] = {
        {6378137.0, 298.257223563, true, 6378137.0 - 6378137.0 / 298.257223563}, // 6356752.314245
        {6378137.0, 0.0, true, 6378137.0},
        {6378137.0, -1.0, false, 0.0},
        {6378137.0, 0.5, false, 6378137.0 - 6378137.0 / 0.5}, // negative, rejected, kept
        {6378137.0, 10000.5, false, 0.0},
        {5999999.0, 300.0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.f);
        double b = -7.0;
        EXPECT_EQ(engine.CALCELLAXIS(c.a, b, c.f, false), c.ok);
        EXPECT_DOUBLE_EQ(b, c.b);
    }
    double b = 0.0;
    EXPECT_NEAR(6378137.0 - 6378137.0 / 298.257223563, 6356752.314245, 1e-6);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(engine.CALCELLAXIS(6378137.0, b, -1.0, true));
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M51 #"});
}
