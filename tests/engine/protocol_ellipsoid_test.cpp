// The protocol log and the ellipsoid axis/flattening checks.
#include <cstdio>
#include <string>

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

TEST_F(ProtocolTest, LogDeletedWhileRunningIsNotCreatedAgain)
{
    engine.SCHREIBEPROTO("A");
    std::remove(tmp.file("protocol_lsx.log").c_str());
    engine.SCHREIBEPROTO("B");
    EXPECT_FALSE(std::filesystem::exists(tmp.file("protocol_lsx.log")));
    EXPECT_EQ(engine.pProtoDatei, -1);
    // The loss of the user's record is said, once, naming the file.
    engine.SCHREIBEPROTO("C");
    EXPECT_EQ(host.hints(), std::vector<std::string>{"M197 " + tmp.file("protocol_lsx.log")});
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
