// The grid run (NTV2BERECHNEN) end to end on a fake host: file layout,
// protocol, messages, refusals, cancel, and the binary grid read back by
// PROJ.
#include "gridtest.h"
#include "proj_tools.h"

#include <thread>

using namespace gridtest;
using enginetest::readBytes;
using enginetest::writeBytes;

namespace {

// Nine points on the nodes of a 3 x 3 grid of half a degree, the same in
// both systems: every node takes its own point's (zero) shift.
std::vector<Punkt> gitterPunkte()
{
    std::vector<Punkt> p;
    for (double lat : {50.0, 50.5, 51.0})
        for (double lon : {8.0, 8.5, 9.0})
            p.push_back({lon, lat, 0.0});
    return p;
}

std::string zeilen(std::initializer_list<std::string> z)
{
    std::string s;
    for (const std::string& t : z)
        s += t + "\r\n";
    return s;
}

class GridRunTest : public GridTest {
protected:
    void SetUp() override
    {
        punkte(gitterPunkte(), gitterPunkte());
        gitter(50.0, 51.0, 8.0, 9.0, 1800.0, 1800.0);
        host.checks["CHECKQUALITAET"] = true;
    }
};

// Every byte of this file follows from the layout rules by hand: the axes
// of GRS 80, the limits 180000"/183600" and -32400"/-28800" (east first,
// west-positive), 9 nodes that each lie on a point of zero shift.
TEST_F(GridRunTest, WritesTheWholeFileOfAGridOnItsPoints)
{
    engine.NTV2BERECHNEN();

    std::string knoten;
    for (int k = 0; k < 9; ++k)
        knoten += "  0.000000  0.000000  1.000000  1.000000\r\n";
    const std::string erwartet =
        zeilen({"NUM_OREC 11", "NUM_SREC 11", "NUM_FILE  1", "GS_TYPE SECONDS ", "VERSION NTv2.0  ",
                "SYSTEM_FSOURCE  ", "SYSTEM_TTARGET  ", "MAJOR_F  6378137.000", "MINOR_F  6356752.314",
                "MAJOR_T  6378137.000", "MINOR_T  6356752.314", "SUB_NAMEGRID_1  ", "PARENT  NONE    ",
                "CREATED 20261209", "UPDATED 20261209", "S_LAT     180000.000000",
                "N_LAT     183600.000000", "E_LONG    -32400.000000", "W_LONG    -28800.000000",
                "LAT_INC     1800.000000", "LONG_INC    1800.000000", "GS_COUNT     9"}) +
        knoten + zeilen({"END             "});
    EXPECT_EQ(datei(), erwartet);

    EXPECT_EQ(host.texts["SYSTEMQ"], "SOURCE");
    EXPECT_EQ(host.texts["SYSTEMZ"], "TARGET");
    EXPECT_EQ(host.texts["GITTERNAME"], "GRID_1");
    ASSERT_EQ(host.successes().size(), 1u);
    EXPECT_EQ(host.successes()[0], "M28 " + ntv2);  // second "#" has no place left
    // One point per node: no local estimate anywhere, all 9 counted.
    const auto hints = host.hints();
    EXPECT_NE(std::find(hints.begin(), hints.end(), "M144 9 M97 9 M100 #"), hints.end());
    EXPECT_FALSE(engine.lBeschaeftigt);
    EXPECT_EQ(host.controlsOff, 1);
    EXPECT_EQ(host.controlsOn, 1);
    EXPECT_EQ(host.captions["BUTBERECHNEN"], "M80 #");

    // Fewer than 20 nodes: only the first and the last node are sampled.
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M75 # 1: 0.000000  0.000000  1.000000  1.000000\r\n"), std::string::npos)
        << proto;
    EXPECT_EQ(proto.find("M75 # 2:"), std::string::npos);
    EXPECT_NE(proto.find("M75 # 9: "), std::string::npos);
    EXPECT_NE(proto.find("SUB_NAME GRID_1\r\nPARENT   NONE\r\nCREATED  20261209\r\n"), std::string::npos);
    EXPECT_NE(proto.find("S_LAT    180000.000000\r\n"), std::string::npos);
}

} // namespace
