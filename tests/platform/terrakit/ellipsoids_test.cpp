// Ellipsoid catalogue, user-defined ellipsoids, languages and texts.
#include "platform/terrakit/terrakit.h"
#include "tests/platform/terrakit/tool_runner.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

using tktest::lastError;

// nr is the number terrakit takes, projId the row of PROJ's list its axes are checked against, and
// english and german the names expected before any setlanguage call and after setlanguage(1).
struct CatalogueRow {
    int16_t nr;
    const char* projId; // the entry in PROJ's ellipsoid list
    const char* english;
    const char* german;
};

// The numbers are stored in settings files and never change.
const CatalogueRow kCatalogue[] = {
    {1, "airy", "Airy 1830", "Airy 1830"},
    {2, "mod_airy", "Modified Airy", "Airy 1830 (modifiziert)"},
    {3, "aust_SA", "Australian National Spheroid", "Australisches Nationalellipsoid"},
    {4, "bessel", "Bessel 1841", "Bessel 1841"},
    {5, "bess_nam", "Bessel 1841 (Namibia)", "Bessel 1841 (Namibia)"},
    {6, "clrk66", "Clarke 1866", "Clarke 1866"},
    {7, "clrk80", "Clarke 1880 (mod.)", "Clarke 1880 (mod.)"},
    {8, "evrst30", "Everest 1830", "Everest 1830"},
    {9, "GRS67", "GRS 67", "GRS 67"},
    {10, "GRS80", "GRS 80", "GRS 80"},
    {11, "intl", "International 1924 (Hayford)", "Internationales Ellipsoid 1924 (Hayford)"},
    {12, "helmert", "Helmert 1906", "Helmert 1906"},
    {13, "krass", "Krassowsky 1940", "Krassowski 1940"},
    {14, "WGS72", "WGS 72", "WGS 72"},
    {15, "WGS84", "WGS 84", "WGS 84"},
    {16, "sphere", "Sphere (6370997 m)", "Kugel (6370997 m)"},
};

// a and b [m] of a PROJ ellipsoid, from its "a=" and "rf=" or "b=" texts.
bool projAxes(const char* id, double& a, double& b)
{
    // proj_list_ellps() returns an array whose last entry has a null id, so the walk stops there.
    for (const PJ_ELLPS* e = proj_list_ellps(); e->id; ++e) {
        if (std::strcmp(e->id, id) != 0)
            continue;
        // The major text reads "a=" then the number, so skipping two characters leaves the
        // semi-major axis for strtod.
        a = std::strtod(e->major + 2, nullptr);
        // With an inverse flattening rf, b = a(1 - 1/rf); a = 6378137 and rf ≈ 298.257 give b ≈
        // 6356752.314, the value entry 10 is checked for further down.
        if (std::strncmp(e->ell, "rf=", 3) == 0)
            b = a * (1.0 - 1.0 / std::strtod(e->ell + 3, nullptr));
        else if (std::strncmp(e->ell, "b=", 2) == 0)
            b = std::strtod(e->ell + 2, nullptr);
        else
            return false;
        return true;
    }
    // An id missing from PROJ's list, or an ell text of neither form, fails the assertion in the
    // first test.
    return false;
}

class Terrakit : public ::testing::Test {
protected:
    // Every test starts only once setdllinit() succeeds; if it fails, the test stops before its
    // body runs.
    void SetUp() override { ASSERT_TRUE(terrakit::setdllinit()); }
};

TEST_F(Terrakit, CatalogueMatchesProjEllipsoidList)
{
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(row.projId);
        double pa = 0, pb = 0;
        ASSERT_TRUE(projAxes(row.projId, pa, pb));
        double a = 0, b = 0, ta = 0, tb = 0;
        ASSERT_TRUE(terrakit::getellsource(row.nr, a, b));
        ASSERT_TRUE(terrakit::getelltarget(row.nr, ta, tb));
        // a is copied from the same decimal text and so must match exactly; b derived from rf may
        // differ from terrakit's in its last digits, hence the tolerance.
        EXPECT_EQ(a, pa);
        EXPECT_NEAR(b, pb, 1e-6);
        // For catalogue entries the target side reports the same axes as the source side.
        EXPECT_EQ(ta, a);
        EXPECT_EQ(tb, b);
        // Every entry passes the window's plausibility ranges.
        EXPECT_GE(b, 6.0e6);
        EXPECT_LE(a, 6.7e6);
    }
}

TEST_F(Terrakit, NamesInBothLanguagesAndFirstGap)
{
    std::string name;
    for (const CatalogueRow& row : kCatalogue) {
        ASSERT_TRUE(terrakit::getellname(row.nr, name));
        EXPECT_EQ(name, row.english);
    }
    // 1000 is the one user-defined number, and it has a name in each language.
    ASSERT_TRUE(terrakit::getellname(1000, name));
    EXPECT_EQ(name, "User-defined ellipsoid");
    name = "unchanged";
    // 17 is the first number past the catalogue; the failed call leaves the output string as it
    // was and sets an error text.
    EXPECT_FALSE(terrakit::getellname(17, name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(lastError().empty());
    // Numbers just outside the catalogue and just around 1000 are all refused.
    for (int16_t nr : {0, -1, 999, 1001})
        EXPECT_FALSE(terrakit::getellname(nr, name)) << nr;

    ASSERT_TRUE(terrakit::setlanguage(1));
    for (const CatalogueRow& row : kCatalogue) {
        ASSERT_TRUE(terrakit::getellname(row.nr, name));
        EXPECT_EQ(name, row.german);
    }
    ASSERT_TRUE(terrakit::getellname(1000, name));
    EXPECT_EQ(name, "Benutzerdefiniertes Ellipsoid");

    ASSERT_TRUE(terrakit::setlanguage(2));
    // Language 2 gives the English names, "Krassowsky" rather than the German "Krassowski".
    ASSERT_TRUE(terrakit::getellname(13, name));
    EXPECT_EQ(name, "Krassowsky 1940");
}

TEST_F(Terrakit, UserEllipsoidPerSide)
{
    double a = 0, b = 0;
    // Both sides start as entry 10.
    ASSERT_TRUE(terrakit::getellsource(1000, a, b));
    EXPECT_EQ(a, 6378137.0);
    EXPECT_NEAR(b, 6356752.314140, 1e-6);
    ASSERT_TRUE(terrakit::getelltarget(1000, a, b));
    EXPECT_EQ(a, 6378137.0);

    // Setting the target's user ellipsoid changes only the target side, as the source read after
    // it shows.
    ASSERT_TRUE(terrakit::setuserelltarget(1000, 6377397.155, 6356078.963));
    ASSERT_TRUE(terrakit::getelltarget(1000, a, b));
    EXPECT_EQ(a, 6377397.155);
    EXPECT_EQ(b, 6356078.963);
    ASSERT_TRUE(terrakit::getellsource(1000, a, b));
    EXPECT_EQ(a, 6378137.0) << "the source side keeps its own ellipsoid";

    // A sphere is a valid user ellipsoid.
    ASSERT_TRUE(terrakit::setuserellsource(1000, 6370997.0, 6370997.0));
    ASSERT_TRUE(terrakit::getellsource(1000, a, b));
    EXPECT_EQ(b, 6370997.0);
}

TEST_F(Terrakit, RejectedUserEllipsoidsLeaveTheSideUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int16_t nr;
        double a, b;
    } cases[] = {
        {10, 6378137.0, 6356752.0},                               // only 1000 can be set
        {1, 6378137.0, 6356752.0},  {1000, 6356752.0, 6378137.0}, // b > a
        {1000, nan, 6356752.0},     {1000, 6378137.0, inf},
        {1000, 6378137.0, 0.0},     {1000, 6378137.0, -6356752.0},
    };
    // Each rejected set must leave both sides at the starting a of 6378137, and it must leave an
    // error text behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nr << " " << c.a << " " << c.b);
        EXPECT_FALSE(terrakit::setuserellsource(c.nr, c.a, c.b));
        EXPECT_FALSE(lastError().empty());
        EXPECT_FALSE(terrakit::setuserelltarget(c.nr, c.a, c.b));
        double a = 0, b = 0;
        ASSERT_TRUE(terrakit::getellsource(1000, a, b));
        EXPECT_EQ(a, 6378137.0);
        ASSERT_TRUE(terrakit::getelltarget(1000, a, b));
        EXPECT_EQ(a, 6378137.0);
        // The error text is read after the successful gets, which must have cleared it.
        EXPECT_TRUE(lastError().empty()) << "a successful call clears the error";
    }
}

TEST_F(Terrakit, ErrorTextsFollowTheLanguage)
{
    double a, b;
    EXPECT_FALSE(terrakit::getellsource(42, a, b));
    // The message names the number that was asked for.
    EXPECT_EQ(lastError(), "Unknown ellipsoid number 42.");
    terrakit::setlanguage(1);
    EXPECT_FALSE(terrakit::getellsource(42, a, b));
    EXPECT_EQ(lastError(), "Unbekannte Ellipsoidnummer 42.");
}

TEST_F(Terrakit, VersionAndDisclaimerTexts)
{
    for (int16_t language : {2, 1}) {
        terrakit::setlanguage(language);
        std::string version, disclaimer;
        ASSERT_TRUE(terrakit::getdllversion(version));
        // rfind with a start of 0 only matches at the front, so this checks the text begins with
        // "Terrakit ".
        EXPECT_EQ(version.rfind("Terrakit ", 0), 0u) << version;
        EXPECT_NE(version.find("PROJ"), std::string::npos);
        ASSERT_TRUE(terrakit::getdisclaimer(disclaimer));
        ASSERT_NE(disclaimer.find("\r\n"), std::string::npos);
        // Lines are separated by CR LF only: no bare LF, no bare CR.
        for (std::size_t i = 0; i < disclaimer.size(); ++i) {
            // An LF must follow a CR, and a CR must precede an LF; between them the two checks
            // allow only CR LF pairs.
            if (disclaimer[i] == '\n') {
                EXPECT_TRUE(i > 0 && disclaimer[i - 1] == '\r');
            }
            if (disclaimer[i] == '\r') {
                EXPECT_TRUE(i + 1 < disclaimer.size() && disclaimer[i + 1] == '\n');
            }
        }
    }
}

TEST_F(Terrakit, OptionCallsSucceed)
{
    // Each option call returns true for these arguments; seteventloop is switched on and then off
    // again.
    EXPECT_TRUE(terrakit::setmultithreading(0));
    EXPECT_TRUE(terrakit::setstaticuse(1));
    EXPECT_TRUE(terrakit::setstringallocate(1));
    EXPECT_TRUE(terrakit::seteventloop(1));
    EXPECT_TRUE(terrakit::seteventloop(0));
}

} // namespace
