// The program's own sample, end to end: the settings of the sample
// configuration data/UserData/test1.vlx put on the form as the main data
// window applies them, the analysis, the grid run with its binary grid and
// the quality check. PROJ's cct is the judge of the binary grid.
//
// The sample (scripts/make_samples.py): 60 points on Bessel 1841, their
// targets on GRS 80 from a seven-parameter Helmert transformation computed
// by cct, plus a smooth extra shift of at most 3 cm north and 2.5 cm east
// that varies over one to two degrees.
#include "tests/engine/enginetest.h"
#include "tests/engine/proj_tools.h"
#include "platform/terrakit/terrakit.h"
#include "ui/calcwindow/settingspairs.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using enginetest::readBytes;

const std::string kExamples = std::string(LSX_SOURCE_DIR) + "/data/UserData/";

// ---- the configuration file ---------------------------------------------

using PointPairs = std::vector<std::pair<std::string, std::string>>;

// The settings pairs of a configuration file: header line, then one pair a
// line, the key in the first 20 characters (trailing blanks dropped), the
// value from character 21 on, nothing trimmed from it. Nothing when the
// header is not there.
std::optional<PointPairs> readConfiguration(const std::string& path)
{
    const std::string text = readBytes(path);
    std::vector<std::string> rows;
    std::size_t a = 0;
    for (std::size_t e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2)
        rows.push_back(text.substr(a, e - a));
    if (a < text.size())
        rows.push_back(text.substr(a));
    if (rows.empty() || rows[0] != "Lattisculpt VLX")
        return std::nullopt;
    PointPairs pairs;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        std::string key = rows[k].substr(0, 20);
        key.erase(key.find_last_not_of(' ') + 1);
        pairs.emplace_back(key, rows[k].size() > 20 ? rows[k].substr(20) : std::string());
    }
    return pairs;
}

// The value of the first pair with this key ("" when there is none).
std::string value(const PointPairs& pairs, std::string_view key)
{
    for (const auto& [k, v] : pairs)
        if (k == key)
            return v;
    return {};
}

bool flag(const std::string& v)
{
    return !v.empty() && v[0] == 'T';
}

// ---- the form's lists ---------------------------------------------------

// The ellipsoid list behind COMELLQ / COMELLZ: the geodesy layer's
// catalogue sorted by name, the user-defined ellipsoid 1000 last.
std::vector<std::pair<std::string, int16_t>> ellipsoidList()
{
    std::vector<std::pair<std::string, int16_t>> list;
    std::string name;
    for (int16_t nr = 1; terrakit::getellname(nr, name); ++nr) {
        std::string small = name;
        std::transform(small.begin(), small.end(), small.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool twice =
            std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == name; });
        if (!twice && small.find("ntv2") == std::string::npos)
            list.emplace_back(name, nr);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    terrakit::getellname(1000, name);
    list.emplace_back(name, int16_t{1000});
    return list;
}

// ---- points and metres --------------------------------------------------

struct TestPoint {
    std::string name;
    double lon, lat, h;
};

// A sample point file as the script writes it: one header line, then
// name, longitude, latitude, height.
std::vector<TestPoint> readPointFiles(const std::string& path)
{
    std::istringstream in(readBytes(path));
    in.imbue(std::locale::classic());
    std::string row;
    std::getline(in, row);
    std::vector<TestPoint> p;
    TestPoint x;
    while (in >> x.name >> x.lon >> x.lat >> x.h)
        p.push_back(x);
    return p;
}

// Horizontal distance [m] between two nearby positions [deg] on GRS 80,
// through the radii of curvature at the first one's latitude.
double distanceMetres(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double a = 6378137.0, f = 1.0 / 298.257222101, e2 = f * (2.0 - f);
    const double phi = lat1 * M_PI / 180.0;
    const double w = std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    const double m = a * (1.0 - e2) / (w * w * w);
    const double n = a / w;
    const double north = (lat2 - lat1) * M_PI / 180.0 * m;
    const double east = (lon2 - lon1) * M_PI / 180.0 * n * std::cos(phi);
    return std::hypot(north, east);
}

// ---- the test -----------------------------------------------------------

// What the binary grid may miss a point by.
//
// Every node holds the transformation at the node plus a share that no
// Helmert transformation takes up: a node that takes a nearest point holds
// that point's own shift carried from the point to the node (so the share is
// the point's), any other node the share of its local or all-points estimate.
// The shares come from the sample script's smooth extra shift (at most 3 cm
// north and 2.5 cm east, changing by at most about 5 cm per degree, so by
// about a centimetre over the proposed mesh) and from the grid holding one
// horizontal shift for every height: cct moves the highest sample point
// (950 m) up to 1.9 cm further than the same position at zero height. At a point
// the grid mixes four nodes bilinearly, so it misses the point by how far
// their shares differ from the point's own, plus the bilinear interpolation
// of the transformation's own change over one mesh (the shift changes by up
// to 4.6 mm per arc second here, but nearly linearly: under a millimetre).
// That stays within 3 cm (the runs miss by 13 to 14 mm at most) for the
// proposed mesh of about 850", the configuration's 450" and a mesh of 30"
// alike. A nearest point's shift left uncarried misses by decimetres (0.57 m
// on the 450" mesh, 1.04 m on the proposed one, 3.3 cm on the 30" mesh), and
// one carried the wrong way by about twice that.
constexpr double kTolerance = 0.03; // m

struct Fall {
    const char* name;
    // The grid of the run: the one the analysis proposes (false), or the
    // configuration's own, typed again after the analysis has replaced it.
    bool gridOfTheConfiguration;
    // The configuration's mesh replaced by this one [arc seconds]; 0: kept.
    int mesh;
};

void PrintTo(const Fall& fall, std::ostream* out)
{
    *out << fall.name;
}

// The sample's points lie about 900" apart: with the configuration's mesh
// of 450" (or the 851" x 862" the analysis proposes) nearly every point lies
// within half a mesh of a node that has fewer than six points that close
// and takes that point's shift; with a mesh of 30" only the node nearest to
// a point does, and no node has six points within four meshes: the other
// nodes take the all-points transformation.
const Fall kCases[] = {
    {"GridProposedByTheAnalysis", false, 0},
    {"GridOfTheConfiguration", true, 0},
    {"GridOfTheConfigurationInMeshesOf30Seconds", true, 30},
};

class SampleRunTest : public enginetest::EngineTest, public ::testing::WithParamInterface<Fall> {
protected:
    void SetUp() override
    {
        terrakit::setdllinit();
        terrakit::setlanguage(2);
        const auto readBack = readConfiguration(kExamples + "test1.vlx");
        ASSERT_TRUE(readBack) << "test1.vlx lacks its header line";
        pairs = *readBack;
    }

    // Puts the settings on the form as the main data window applies a
    // configuration: formats and ellipsoids, files (a name that is not found
    // as it stands is looked for in the user data folder), descriptions,
    // grid limits with both axes refitted, options and names.
    void applyShift()
    {
        const std::string combo = value(pairs, "ParaCombo");
        ASSERT_EQ(combo.size(), 16u) << combo;
        const int formQ = std::stoi(combo.substr(0, 4)), ellQ = std::stoi(combo.substr(4, 4));
        const int formZ = std::stoi(combo.substr(8, 4)), ellZ = std::stoi(combo.substr(12, 4));
        host.selections["COMFORMQ"] = formQ; // the format list holds format i at item i
        host.selections["COMFORMZ"] = formZ;

        const auto list = ellipsoidList();
        engine.aEllQuelle.clear();
        engine.aEllZiel.clear();
        for (const auto& [name, nr] : list) {
            EllipsoidAxes q{}, z{};
            terrakit::getellsource(nr, q[0], q[1]);
            terrakit::getelltarget(nr, z[0], z[1]);
            engine.aEllQuelle.push_back(q);
            engine.aEllZiel.push_back(z);
        }
        const auto choose = [&](const char* box, int nr) {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&](const auto& e) { return e.second == nr; });
            ASSERT_NE(it, list.end()) << "ellipsoid " << nr << " is not in the catalogue";
            host.selections[box] = static_cast<int>(it - list.begin()) + 1;
            host.selectedTexts[box] = it->first;
        };
        choose("COMELLQ", ellQ);
        choose("COMELLZ", ellZ);
        engine.lEllUserQuelle = engine.lEllUserZiel = true;
        // The user-defined axes the configuration keeps are those of the
        // chosen ellipsoids (15 characters each, 7 decimals).
        for (const auto& [key, nr] : {std::pair{"ParaEllQ", ellQ}, std::pair{"ParaEllZ", ellZ}}) {
            const std::string axesPair = value(pairs, key);
            ASSERT_EQ(axesPair.size(), 30u) << key;
            double a = 0.0, b = 0.0;
            terrakit::getellsource(static_cast<int16_t>(nr), a, b);
            EXPECT_NEAR(std::stod(axesPair.substr(0, 15)), a, 1e-7) << key;
            EXPECT_NEAR(std::stod(axesPair.substr(15)), b, 1e-7) << key;
        }

        const auto fileText = [&](const char* key) {
            const std::string v = value(pairs, key);
            if (!v.empty() && std::filesystem::is_regular_file(v))
                return v;
            const std::string name = v.substr(v.find_last_of("/\\") + 1);
            const std::string there = kExamples + name;
            return !name.empty() && std::filesystem::is_regular_file(there) ? there : std::string();
        };
        host.files.source = fileText("ParaLesNamQ");
        host.files.target = fileText("ParaLesNamZ");
        host.texts["DATEINAMEQ"] = host.files.source;
        host.texts["DATEINAMEZ"] = host.files.target;
        // The keys one control shows, as the window shows them; the grid's
        // limits are entered below.
        for (const SettingControl& c : kSettingsControls) {
            if (c.shown == SettingShown::Flag)
                host.checks[c.control] = flag(value(pairs, c.key));
            else if (!isLimit(c.control))
                host.texts[c.control] = value(pairs, c.key);
        }

        enterGrid();

        const std::string model = value(pairs, "ParaModel");
        const char* radios[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
        for (std::size_t k = 0; k < 3; ++k)
            host.checks[radios[k]] = k < model.size() && model[k] == 'T';
    }

    static constexpr const char* kLimitFields[] = {"S_LAT", "N_LAT", "LAT_INC",
                                                   "W_LON", "E_LON", "LON_INC"};
    static bool isLimit(std::string_view field)
    {
        return std::find(std::begin(kLimitFields), std::end(kLimitFields), field) !=
               std::end(kLimitFields);
    }

    // The six limit fields from the settings (the two increments replaced
    // by mesh when it is not 0), then both axes refitted from their
    // southern and western limits.
    void enterGrid(int mesh = 0)
    {
        for (const char* f : kLimitFields) {
            std::string v = value(pairs, std::string("Para") + f);
            if (mesh != 0 && std::string_view(f).ends_with("_INC"))
                v = std::to_string(mesh);
            if (!v.empty())
                host.texts[f] = v;
        }
        engine.NTV2LATCALC("S_LAT");
        engine.NTV2LONCALC("W_LON");
    }

    PointPairs pairs;
};

TEST_P(SampleRunTest, SampleConfigurationGivesAGridThatProjApplies)
{
    // Every key of the configuration is one the window knows, and each of
    // the 33 is there once.
    for (const auto& [k, v] : pairs)
        EXPECT_EQ(std::count(kSettingsKeys.begin(), kSettingsKeys.end(), k), 1)
            << "unknown key " << k;
    for (const char* k : kSettingsKeys)
        EXPECT_EQ(
            std::count_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == k; }),
            1)
            << k;

    ASSERT_NO_FATAL_FAILURE(applyShift());
    ASSERT_FALSE(host.files.source.empty()) << "source point file of test1.vlx not found";
    ASSERT_FALSE(host.files.target.empty()) << "target point file of test1.vlx not found";
    ASSERT_TRUE(engine.lBreiteGueltig && engine.lLaengeGueltig)
        << "the configured grid limits are refused";
    ASSERT_EQ(host.errors(), std::vector<std::string>{});

    // The sample names no NTv2 file (the user chooses one before the first
    // run): the run writes into the test's own folder.
    host.files.ntv2 = tmp.file("sample.gsa");
    host.texts["DATEINAMEN"] = host.files.ntv2;
    const std::string gsb = tmp.file("sample.gsb");

    // The analysis asks before it replaces the grid the configuration gave
    // (the fake host answers Yes) and proposes its own.
    engine.NTV2ANALYSIEREN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(host.questions, std::vector<std::string>{"M85 #"});
    ASSERT_TRUE(engine.lAnalyseGueltig);
    ASSERT_EQ(engine.nPunkte, 60u);
    const Fall fall = GetParam();
    if (fall.gridOfTheConfiguration) {
        enterGrid(fall.mesh);
        ASSERT_EQ(host.errors(), std::vector<std::string>{});
        // 48.25 .. 50.75 N and 8.75 .. 11.25 E: 2.5 degrees each way.
        const int meshes = 9000 / (fall.mesh != 0 ? fall.mesh : 450);
        EXPECT_EQ(engine.grid.MashLat, meshes);
        EXPECT_EQ(engine.grid.MashLon, meshes);
        // New limits leave the analysed points in place.
        ASSERT_TRUE(engine.lAnalyseGueltig);
    }

    const auto source = readPointFiles(host.files.source);
    const auto target = readPointFiles(host.files.target);
    ASSERT_EQ(source.size(), 60u);
    ASSERT_EQ(target.size(), 60u);
    for (const TestPoint& p : source) {
        EXPECT_TRUE(p.lat > engine.grid.S_LAT && p.lat < engine.grid.N_LAT &&
                    p.lon > engine.grid.W_LON && p.lon < engine.grid.E_LON)
            << p.name << " lies outside the grid";
    }

    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    ASSERT_EQ(host.successes().size(), 3u); // analysis, grid run, quality check
    EXPECT_EQ(host.successes()[1], "M28 " + host.files.ntv2);

    // The ASCII grid carries the configuration's names and ends with its
    // closing record.
    const std::string gsa = readBytes(host.files.ntv2);
    EXPECT_NE(gsa.find("\r\nSYSTEM_FBESSEL  \r\nSYSTEM_TGRS80   \r\n"), std::string::npos);
    EXPECT_NE(gsa.find("\r\nSUB_NAMESAMPLE  \r\n"), std::string::npos);
    const std::string end = "\r\nEND             \r\n";
    ASSERT_GE(gsa.size(), end.size());
    EXPECT_EQ(gsa.substr(gsa.size() - end.size()), end);

    // The binary grid, applied by PROJ to the source positions, lands on
    // the targets within the case's tolerance.
    ASSERT_TRUE(std::filesystem::is_regular_file(gsb));
    std::vector<std::array<double, 3>> inputText;
    for (const TestPoint& p : source)
        inputText.push_back({p.lon, p.lat, 0.0});
    const auto proj = enginetest::cct({"+proj=hgridshift", "+grids=" + gsb}, inputText);
    ASSERT_EQ(proj.size(), source.size()) << "cct is needed";
    double largest = 0.0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        ASSERT_EQ(source[i].name, target[i].name);
        const double d = distanceMetres(target[i].lon, target[i].lat, proj[i][0], proj[i][1]);
        EXPECT_LE(d, kTolerance) << source[i].name << ": " << proj[i][0] << " " << proj[i][1];
        largest = std::max(largest, d);
    }

    // The quality check: all 60 points measured, none failed, its classes
    // count them all, and its largest deviation is PROJ's.
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M101 #\r\n"), std::string::npos);
    EXPECT_NE(proto.find("\r\nM102 60\r\nM103 60\r\nM104 0\r\n"), std::string::npos) << proto;
    const std::regex deviationClass(R"((\d+) M106 # >=? (\S+) <= (\S+) M107 # = (\S+)%)");
    std::istringstream rows(proto);
    std::string row;
    int counted = 0, classes = 0;
    double percent = 0.0, top = -1.0;
    while (std::getline(rows, row)) {
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        std::smatch m;
        if (!std::regex_match(row, m, deviationClass))
            continue;
        ++classes;
        counted += std::stoi(m[1]);
        percent += std::stod(m[4]);
        top = std::stod(m[3]); // of the last class: the largest deviation [mm]
    }
    EXPECT_GE(classes, 1) << proto;
    EXPECT_EQ(counted, 60);
    EXPECT_NEAR(percent, 100.0, 0.05);
    EXPECT_NEAR(top, largest * 1000.0, 0.1);
    EXPECT_NE(proto.find("M109 #\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Grids, SampleRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Fall>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
