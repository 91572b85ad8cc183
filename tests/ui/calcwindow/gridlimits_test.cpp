// Grid limits on the 180th meridian and close to a pole through the
// window: fields typed and left as a user does, and a configuration loaded.
#include "tests/ui/calcwindow/windowtest.h"

#include <algorithm>

namespace {

using calctest::WindowTest;

class GridLimitsWindowTest : public WindowTest {
protected:
    // A grid definition whose latitude axis is 50 .. 51 in two meshes.
    void latitudeAxis()
    {
        window->setText("S_LAT", "50");
        window->setText("N_LAT", "51");
        window->setText("LAT_INC", "1800");
        window->engine().NTV2LATCALC("S_LAT");
    }
};

// W 178.5, E 180, LON_INC 1200": five meshes, half a mesh more than the
// extent. Whichever field is typed last, E stays on 180 and W takes the
// whole growth; the mirror on -180 the other way round. N 89.96 with three
// meshes of 700" keeps N.
TEST_F(GridLimitsWindowTest, ALimitAtTheGlobesBoundStaysWhicheverFieldIsTypedLast)
{
    const struct {
        const char* low;
        const char* high;
        const char* inc;
        const char* fittedLow;
        const char* fittedHigh;
        const char* meshes;
        bool lon;
    } rows[] = {
        {"178.5", "180", "1200", "178.3333333333", "180.0000000000", "5", true},
        {"-180", "-178.5", "1200", "-180.0000000000", "-178.3333333333", "5", true},
        {"89.5", "89.96", "700", "89.3766666667", "89.9600000000", "3", false},
    };
    for (const auto& r : rows) {
        const char* fields[] = {r.lon ? "W_LON" : "S_LAT", r.lon ? "E_LON" : "N_LAT",
                                r.lon ? "LON_INC" : "LAT_INC"};
        const char* values[] = {r.low, r.high, r.inc};
        for (int last = 0; last < 3; ++last) {
            SCOPED_TRACE(std::string(r.low) + " " + r.high + " " + r.inc + ", " + fields[last] +
                         " typed last");
            window->GRUNDEINSTELLUNG();
            window->setText("W_LON", "8");
            window->setText("E_LON", "9");
            window->setText("LON_INC", "1800");
            window->engine().NTV2LONCALC("W_LON");
            latitudeAxis();
            for (int k = 0; k < 3; ++k)
                window->setText(fields[k], k == last ? "" : values[k]);
            services.calls.clear();
            typeInto(fields[last], values[last]);
            EXPECT_EQ(services.errors(), std::vector<std::string>{});
            EXPECT_EQ(window->text(fields[0]), r.fittedLow);
            EXPECT_EQ(window->text(fields[1]), r.fittedHigh);
            EXPECT_EQ(window->text(r.lon ? "MASHLON" : "MASHLAT"), r.meshes);
        }
    }
}

// A configuration holding W 179.2, E 180, LON_INC 600" is refitted from its
// western limit when loaded: E stays on 180, W moves west.
TEST_F(GridLimitsWindowTest, ALoadedGridOn180KeepsItsEasternLimit)
{
    window->GRUNDEINSTELLUNG();
    latitudeAxis();
    SettingsPairs pairs = window->PROFILPRG2ARRAY();
    const auto set = [&pairs](const std::string& key, const std::string& value) {
        const auto it =
            std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
        ASSERT_NE(it, pairs.end()) << key;
        it->second = value;
    };
    set("ParaW_LON", "179.2");
    set("ParaE_LON", "180");
    set("ParaLON_INC", "600");
    services.calls.clear();
    window->PROFILARRAY2PRG(pairs);
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->text("W_LON"), "179.1666666667");
    EXPECT_EQ(window->text("E_LON"), "180.0000000000");
    EXPECT_EQ(window->text("MASHLON"), "5");
    EXPECT_TRUE(window->engine().lLaengeGueltig);
}

// Meshes wider than the globe allows whichever limit stays: the message
// names the limit that would leave it and where to, and the fields keep
// what was typed.
TEST_F(GridLimitsWindowTest, MeshesBeyondTheGlobeNameTheLimitThatWouldMove)
{
    window->GRUNDEINSTELLUNG();
    latitudeAxis();
    window->setText("W_LON", "-179.9");
    window->setText("E_LON", "180");
    window->setText("LON_INC", "");
    services.calls.clear();
    typeInto("LON_INC", "7000");
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{
                  msg(66) + "\r\nWestern limit in degrees (W_LON): " + "-181.6666666667"});
    EXPECT_EQ(window->text("W_LON"), "-179.9");
    EXPECT_FALSE(window->engine().lLaengeGueltig);
}

} // namespace
