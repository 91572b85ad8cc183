// Coordinate lists, byte for byte against hand-made golden files.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/engine/enginetest.h"

using namespace enginetest;

namespace {

class CoordListTest : public EngineTest {
protected:
    CoordListTest()
    {
        engine.aTexte[118] = "Ellipsoid";
        engine.aTexte[119] = "Semi-major axis";
        engine.aTexte[120] = "Semi-minor axis";
        engine.aTexte[121] = "Flattening";
    }

    static PointFileRows rows(std::initializer_list<const char*> names)
    {
        PointFileRows out;
        uint32_t line = 0;
        for (const char* n : names)
            out.push_back({n, ++line});
        return out;
    }

    // The list file written at the fake host's clock (2026-12-09 00:47).
    std::string written(const std::string& part) const
    {
        return readBytes(tmp.file("LSX_" + part + "202612090047.txt"));
    }
};

} // namespace

TEST_F(CoordListTest, GeographicListAlignsNamesAndColumns)
{
    const std::vector<double> block = {7.5,  50.0, 100.0,       10.25,        48.125,
                                       5.5,  -0.5, -1.25,       -12.345678,   179.999999999,
                                       89.9, 0.0,  0.000000004, -0.000000006, 1234.000006};
    engine.NTV2SCHREIBKOORD(3, 2, block.data(), rows({"P1", "Station12", "A", "B3", "XYZ"}), 5);
    EXPECT_EQ(written("GeoSource_"), readBytes(dataPath("lists/geosource.txt")));
    const std::string path = tmp.file("LSX_GeoSource_202612090047.txt");
    EXPECT_EQ(protocol(),
              tmp.file("protocol_lsx.log") + "\r\n\r\n\r\nM124 #M116 #\r\n" + path + "\r\n\r\n");
    EXPECT_EQ(host.pumpCalls, 10); // two passes over 5 points
}

TEST_F(CoordListTest, CartesianListHasDescriptionButNoEllipsoidBlock)
{
    host.texts["EDITBEZQ"] = "Survey 2026 – Bessel";
    host.checks["CHECKELLPAR"] = true;
    host.selectedTexts["COMELLQ"] = "Bessel 1841";
    const std::vector<double> block = {4072880.0666, 536204.8331, 4862980.5487,
                                       -4072000.5,   536000.25,   4863000.75,
                                       6378137.0,    0.0,         0.0};
    engine.NTV2SCHREIBKOORD(1, 1, block.data(), rows({"1", "2", "3"}), 3);
    EXPECT_EQ(written("OrgSource_"), readBytes(dataPath("lists/orgsource_cartesian.txt")));
}

TEST_F(CoordListTest, EllipsoidBlockTakesTheSideOfTheList)
{
    host.checks["CHECKELLPAR"] = true;
    host.texts["EDITBEZQ"] = "source only";
    host.selectedTexts["COMELLQ"] = "Bessel 1841";
    host.selectedTexts["COMELLZ"] = "GRS 80";
    host.texts["HALBACHSGZ"] = "6378137.0000000";
    host.texts["HALBACHSKZ"] = "6356752.3141404";
    host.texts["FLATTENINGZ"] = "298.25722210088";
    const std::vector<double> geo = {7.5, 50.0, 100.0, -0.5, -1.25, -12.345678};
    engine.NTV2SCHREIBKOORD(4, 2, geo.data(), rows({"P1", "P10"}), 2);
    EXPECT_EQ(written("GeoTarget_"), readBytes(dataPath("lists/geotarget_ellipsoid.txt")));

    // An empty flattening field: three lines; packed DMS with 6 decimals.
    host.selectedTexts["COMELLZ"] = "Bessel 1841";
    host.texts["HALBACHSGZ"] = "6377397.1550000";
    host.texts["HALBACHSKZ"] = "6356078.9628182";
    host.texts["FLATTENINGZ"] = "";
    const std::vector<double> dms = {73015.25, 501530.5, 100.5, -80730.0, -494500.0, 0.0};
    engine.NTV2SCHREIBKOORD(2, 3, dms.data(), rows({"D1", "D22"}), 2);
    EXPECT_EQ(written("OrgTarget_"), readBytes(dataPath("lists/orgtarget_dms.txt")));
}

TEST_F(CoordListTest, UtmListUsesFiveDecimalsAndReplacesAnOlderList)
{
    const std::vector<double> first = {1.0, 2.0, 3.0};
    engine.NTV2SCHREIBKOORD(2, 4, first.data(), rows({"U"}), 1);
    const std::vector<double> second = {32500000.125, 5540000.5, 7.0};
    engine.NTV2SCHREIBKOORD(2, 4, second.data(), rows({"U1"}), 1);
    EXPECT_EQ(written("OrgTarget_"),
              "M123 #\r\nM129 #\r\n\r\nU1 32500000.12500 5540000.50000 7.00000\r\n");
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.str()))
        ++files;
    EXPECT_EQ(files, 2); // the list and the protocol
}

// A list that cannot be written gives a hint and a protocol entry, each
// naming the list and the system's reason.
TEST_F(CoordListTest, AFailedListGivesAHintAndAProtocolEntryWithTheReason)
{
    const struct {
        const char* what;
        std::string folder;
        bool folderOfTheName;
        int error;
    } cases[] = {
        {"missing folder", tmp.str() + "missing/", false, ENOENT},
        {"a folder of the list's name", tmp.str(), true, EISDIR},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(tmp.file("protocol_lsx.log"));
        engine.pProtoDatei = 0;
        host.messages.clear();
        host.files.listFolder = r.folder;
        const std::string path = host.files.listFolder + "LSX_GeoSource_202612090047.txt";
        if (r.folderOfTheName)
            std::filesystem::create_directory(path);
        const std::vector<double> block = {7.5, 50.0, 100.0};
        engine.NTV2SCHREIBKOORD(3, 2, block.data(), rows({"P1"}), 1);
        const std::string said = "M117 " + path + ": " + std::strerror(r.error);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].kind, "hint");
        EXPECT_EQ(host.messages[0].text, said);
        EXPECT_EQ(host.messages[0].sound, "SystemExclamation");
        EXPECT_EQ(protocol(), tmp.file("protocol_lsx.log") + "\r\n\r\n\r\n" + said + "\r\n\r\n");
    }
}

// In a shared sticky folder (such as /tmp) another user plants each list's
// name (predictable to the minute): a link to a file of the user, a plain
// file everybody may write, a pipe. None is written through or into, and
// the refusal says that another user's file or link holds the name, with
// the system's reason in brackets; a pipe of the user's own is said by
// the system's reason alone.
TEST_F(CoordListTest, AListNameAnotherUserPlantedIsSaidToBeOne)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    engine.aTexte[95] = "M95";
    const std::string shared = tmp.file("shared");
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    host.files.listFolder = shared + "/";
    const std::string victim = tmp.file("victim.txt");
    writeBytes(victim, "the user's own file");
    enum class Planted { Link, File, Pipe, OwnPipe };
    const struct {
        uint16_t list;
        const char* part;
        Planted planted;
        std::string reason;
    } cases[] = {
        {1, "OrgSource_", Planted::Link, "M95 (Permission denied)"},
        {2, "OrgTarget_", Planted::File, "M95 (Permission denied)"},
        {3, "GeoSource_", Planted::Pipe, "M95 (Invalid argument)"},
        {4, "GeoTarget_", Planted::OwnPipe, "Invalid argument"},
    };
    const std::vector<double> block = {7.5, 50.0, 100.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const std::string path = shared + "/LSX_" + c.part + "202612090047.txt";
        const std::string made =
            c.planted == Planted::Link   ? lsxtest::plantLink(account, victim, path)
            : c.planted == Planted::File ? lsxtest::plantFile(account, path, "planted")
            : c.planted == Planted::Pipe
                ? lsxtest::plantPipe(account, path)
                : (::mkfifo(path.c_str(), 0600) == 0 ? "" : std::strerror(errno));
        ASSERT_EQ(made, "");
        host.messages.clear();
        {
            lsxtest::PipeWatchdog watchdog(path); // a pipe is never waited on
            engine.NTV2SCHREIBKOORD(c.list, 2, block.data(), rows({"P1"}), 1);
            EXPECT_FALSE(watchdog.fired());
        }
        EXPECT_EQ(host.hints(), std::vector<std::string>{"M117 " + path + ": " + c.reason});
        EXPECT_NE(protocol().find("M117 " + path + ": " + c.reason + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(readBytes(victim), "the user's own file");
    EXPECT_EQ(readBytes(shared + "/LSX_OrgTarget_202612090047.txt"), "planted");
}

// The file name carries the date and minute of writing as YYYYMMDDhhmm:
// every field with zeros in front, the year with four digits at least.
TEST_F(CoordListTest, FileNameCarriesFourDigitYearAndTwoDigitFields)
{
    const struct {
        CalcTime clock;
        const char* name;
    } cases[] = {
        {{2026, 1, 2, 3, 4, 5}, "LSX_GeoSource_202601020304.txt"},
        {{987, 11, 30, 23, 59, 59}, "LSX_GeoSource_098711302359.txt"},
        {{12026, 12, 9, 0, 47, 5}, "LSX_GeoSource_1202612090047.txt"},
    };
    const std::vector<double> block = {7.5, 50.0, 100.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clock = c.clock;
        engine.NTV2SCHREIBKOORD(3, 2, block.data(), rows({"P1"}), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp.file(c.name)));
    }
}
