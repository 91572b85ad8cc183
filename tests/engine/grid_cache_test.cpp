// The analysis's points serve a later grid run only while that run would
// read the same: after any change of the point files (named or on disk) or
// of the options they are read with, the run reads the files anew, and its
// grid, protocol and quality check are those of the files the form names.
#include "engine/ntv2ascii.h"
#include "tests/common/coarse_volume.h"
#include "tests/common/copy_keeping_time.h"
#include "tests/common/exfat_volume.h"
#include "tests/engine/gridtest.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace gridtest;

namespace {

namespace fs = std::filesystem;

// 30 source points over 8..9 E, 47..48 N.
std::vector<TestPoint> sources()
{
    std::vector<TestPoint> p;
    for (int k = 0; k < 30; ++k)
        p.push_back({8.0 + 0.2 * (k % 6) + 0.013 * k, 47.0 + 0.25 * (k / 6) + 0.007 * k, 0.0});
    return p;
}

// A point file in format 3 (longitude, latitude, height) of the points moved
// north by the given angle [arc seconds]. Every line has the same width, so
// files of the same points moved differently have the same size.
std::string pointText(const std::vector<TestPoint>& points, double northSeconds)
{
    std::string text;
    char line[96];
    for (const TestPoint& p : points) {
        std::snprintf(line, sizeof line, "%.10f %.10f %.3f\n", p[0], p[1] + northSeconds / 3600.0,
                      p[2]);
        text += line;
    }
    return text;
}

// The mean latitude shift of an NTv2 ASCII file's node records [arc seconds].
double meanLatitudeShift(const std::string& fileText)
{
    const std::vector<std::string> records = nodeRecordTexts(fileText);
    double sum = 0.0;
    for (const std::string& r : records)
        sum += std::stod(r.substr(0, 10));
    return records.empty() ? std::nan("") : sum / static_cast<double>(records.size());
}

// What a change after the analysis may touch: the form, the engine and the
// point files (the analysed ones and others).
struct Scene {
    FakeHost& host;
    CalcEngine& engine;
    const std::string &source, &target, &otherSource, &otherTarget;
};

// One change after the analysis of the source file and the target file
// whose points lie 1" north of the sources.
struct Change {
    const char* name;
    std::function<void(Scene&)> apply;
    bool reads;         // the run reads the point files
    double latShift;    // the written grid's mean latitude shift ["]; NaN: not checked here
    bool fails = false; // the run fails (a file is gone)
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.name;
}

class GridCacheTest : public GridTest, public ::testing::WithParamInterface<Change> {
public:
    GridCacheTest()
    {
        source = tmp.file("A_s.txt");
        target = tmp.file("A_t.txt");
        enginetest::writeBytes(source, pointText(sources(), 0.0));
        enginetest::writeBytes(target, pointText(sources(), 1.0));
        // Other files: the sources 19" south (1" files then lie 20" north
        // of them), the targets 20" north.
        otherSource = tmp.file("B_s.txt");
        otherTarget = tmp.file("B_t.txt");
        enginetest::writeBytes(otherSource, pointText(sources(), -19.0));
        enginetest::writeBytes(otherTarget, pointText(sources(), 20.0));
        pointFiles(source, target, kGrs80, kGrs80);
        engine.aEllQuelle = {kGrs80, kBessel};
        engine.aEllZiel = {kGrs80, kBessel};
        host.checks["CHECKERZEUGEGSB"] = true;
        host.checks["CHECKPRUEFEGSB"] = true;
    }

    // The protocol's entries written since `from` bytes.
    std::string protocolSince(std::size_t from) const { return protocol().substr(from); }

    bool readFiles() const
    {
        for (const std::string& h : host.hints())
            if (h.rfind("M137 ", 0) == 0)
                return true;
        return false;
    }

    std::string source, target, otherSource, otherTarget;

    // Analyse, make the change, run: the grid and protocol of the files
    // and options the form names, and the same as a run that never
    // analysed.
    void runAfter(const Change& change);
};

void GridCacheTest::runAfter(const Change& change)
{
    engine.BUTANALYSIEREN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    ASSERT_TRUE(engine.lAnalyseGueltig);

    Scene scene{host, engine, source, target, otherSource, otherTarget};
    change.apply(scene);
    host.messages.clear();
    const std::size_t before = protocol().size();
    engine.NTV2BERECHNEN();
    EXPECT_EQ(readFiles(), change.reads);

    const std::string gsb = ntv2BinaryName(ntv2);
    if (change.fails) {
        // The read error, never a success, and no grid.
        ASSERT_EQ(host.errors().size(), 1u);
        EXPECT_EQ(host.errors()[0], "M198 " + target); // the fake text shows the name only
        EXPECT_EQ(host.successes(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(ntv2));
        EXPECT_FALSE(fs::exists(gsb));
        return;
    }
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    // The run's success and the quality check's.
    ASSERT_EQ(host.successes().size(), 2u);
    EXPECT_EQ(host.successes()[0], "M28 " + ntv2);
    if (!std::isnan(change.latShift)) {
        EXPECT_NEAR(meanLatitudeShift(fileText()), change.latShift, 0.01);
    }
    const std::string grid = fileText();
    const std::string binary = enginetest::readBytes(gsb);
    const std::string entry = protocolSince(before);

    // The same run on points read from the files, as in a window that
    // never analysed: the same grid, binary grid and, after a read, the
    // same protocol entry with the quality check's residuals.
    engine.lAnalyseGueltig = false;
    host.messages.clear();
    const std::size_t fresh = protocol().size();
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(fileText(), grid);
    EXPECT_EQ(enginetest::readBytes(gsb), binary);
    if (change.reads) {
        EXPECT_EQ(protocolSince(fresh), entry);
    }
}

TEST_P(GridCacheTest, RunReadsTheFilesUnlessNothingChangedSinceTheAnalysis)
{
    runAfter(GetParam());
}

// The same changes with the files on a volume that keeps no change time,
// keeps modification times in steps of two seconds and gives a file the
// number of its name (FAT, exFAT): a rewrite in place within one step, or
// one with the old time put back, and a copy renamed in with the old time
// all keep the files' stamps, and the bytes tell the change.
class GridCacheOnCoarseVolumeTest : public GridCacheTest {
protected:
    const lsxtest::CoarseVolume volume;
};

TEST_P(GridCacheOnCoarseVolumeTest, RunReadsTheFilesUnlessNothingChangedSinceTheAnalysis)
{
    runAfter(GetParam());
}

// The same changes with the point files on an exFAT volume itself, where
// the system allows one to be mounted.
class GridCacheOnExfatTest : public GridCacheTest {
protected:
    void SetUp() override
    {
        if (!volume.mounted())
            GTEST_SKIP() << volume.why();
        for (std::string* file : {&source, &target, &otherSource, &otherTarget}) {
            const std::string onVolume = volume.folder() + fs::path(*file).filename().string();
            enginetest::writeBytes(onVolume, enginetest::readBytes(*file));
            *file = onVolume;
        }
        pointFiles(source, target, kGrs80, kGrs80);
        engine.aEllQuelle = {kGrs80, kBessel};
        engine.aEllZiel = {kGrs80, kBessel};
    }

    lsxtest::ExfatVolume volume{tmp.str()};
};

TEST_P(GridCacheOnExfatTest, RunReadsTheFilesUnlessNothingChangedSinceTheAnalysis)
{
    runAfter(GetParam());
}

// Rewrites a file in place with other text of the same size, its
// modification time a nanosecond after the old one.
void rewriteInPlace(const std::string& path, const std::string& text)
{
    const fs::file_time_type old = fs::last_write_time(path);
    ASSERT_EQ(enginetest::readBytes(path).size(), text.size());
    enginetest::writeBytes(path, text);
    fs::last_write_time(path, old + std::chrono::nanoseconds(1));
}

const double kNone = std::nan("");

const std::vector<Change> kChanges = {
    Change{"nothing", [](Scene&) {}, false, 1.0},
    Change{"the source file chosen",
           [](Scene& t) {
               t.host.files.source = t.otherSource;
               t.host.texts["DATEINAMEQ"] = t.otherSource;
           },
           true, 20.0},
    Change{"the target file chosen",
           [](Scene& t) {
               t.host.files.target = t.otherTarget;
               t.host.texts["DATEINAMEZ"] = t.otherTarget;
           },
           true, 20.0},
    Change{"the target file rewritten in place",
           [](Scene& t) { rewriteInPlace(t.target, pointText(sources(), 20.0)); }, true, 20.0},
    // The same size and modification time: the file it is and its
    // change time tell the difference.
    Change{"the target file rewritten, time restored",
           [](Scene& t) { lsxtest::rewriteKeepingTime(t.target, pointText(sources(), 20.0)); },
           true, 20.0},
    Change{"the target file renamed in with the old time",
           [](Scene& t) { lsxtest::renameInKeepingTime(t.target, pointText(sources(), 20.0)); },
           true, 20.0},
    Change{"the target file removed", [](Scene& t) { fs::remove(t.target); }, true, kNone, true},
    // Point lines of two numbers: the heights are passed over.
    Change{"a format", [](Scene& t) { t.host.selections["COMFORMZ"] = 7; }, true, 1.0},
    Change{"the target ellipsoid", [](Scene& t) { t.host.selections["COMELLZ"] = 2; }, true, kNone},
    Change{"the user-defined axes of the source ellipsoid",
           [](Scene& t) { t.engine.aEllQuelle[0] = kBessel; }, true, kNone},
    Change{"the outlier test", [](Scene& t) { t.host.checks["CHECKAUSREISTEST"] = true; }, true,
           1.0},
    Change{"the outlier removal",
           [](Scene& t) {
               t.host.checks["CHECKAUSREISTEST"] = true;
               t.host.checks["CHECKAUSREISOHNE"] = true;
           },
           true, 1.0},
    Change{"the lines to pass over", [](Scene& t) { t.host.texts["UEBERLESEN"] = "1"; }, true, 1.0},
    Change{"the decimal comma", [](Scene& t) { t.host.checks["CHECKKOMMA"] = true; }, true, kNone}};

std::string changeName(const ::testing::TestParamInfo<Change>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AfterTheAnalysis, GridCacheTest, ::testing::ValuesIn(kChanges),
                         changeName);
INSTANTIATE_TEST_SUITE_P(AfterTheAnalysis, GridCacheOnCoarseVolumeTest,
                         ::testing::ValuesIn(kChanges), changeName);
INSTANTIATE_TEST_SUITE_P(AfterTheAnalysis, GridCacheOnExfatTest, ::testing::ValuesIn(kChanges),
                         changeName);

// Analyse, then several runs in a row on unchanged inputs: each takes the
// analysis's points, none reads the files; a run after a change reads
// them, and the cache no longer serves once it is stale.
TEST_F(GridCacheTest, UnchangedInputsKeepServingAndAChangeEndsIt)
{
    engine.BUTANALYSIEREN();
    ASSERT_TRUE(engine.lAnalyseGueltig);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        host.messages.clear();
        engine.NTV2BERECHNEN();
        EXPECT_FALSE(readFiles());
        EXPECT_EQ(host.errors(), std::vector<std::string>{});
        EXPECT_TRUE(engine.lAnalyseGueltig);
    }
    host.files.target = otherTarget;
    host.texts["DATEINAMEZ"] = otherTarget;
    host.messages.clear();
    engine.NTV2BERECHNEN();
    EXPECT_TRUE(readFiles());
    EXPECT_FALSE(engine.lAnalyseGueltig);
    EXPECT_NEAR(meanLatitudeShift(fileText()), 20.0, 0.01);
    // The analysed file named again: the stale cache stays unused.
    host.files.target = target;
    host.texts["DATEINAMEZ"] = target;
    host.messages.clear();
    engine.NTV2BERECHNEN();
    EXPECT_TRUE(readFiles());
    EXPECT_NEAR(meanLatitudeShift(fileText()), 1.0, 0.01);
}

// Coordinate lists ticked after the analysis are written by the run (the
// files are read for them) with what a run that never analysed writes:
// the lists as read and the geographic ones, of both files. The cache
// stays, and serves the next run that writes none.
TEST_F(GridCacheTest, ListsTickedAfterTheAnalysisAreWrittenAsByARunThatReads)
{
    engine.BUTANALYSIEREN();
    ASSERT_TRUE(engine.lAnalyseGueltig);
    host.checks["CHECKORGOUT"] = true;
    host.checks["CHECKGEOOUT"] = true;
    const std::string stamp = "_202612090047.txt";
    const auto takeLists = [&] {
        std::vector<std::string> lists;
        for (const char* list : {"OrgSource", "OrgTarget", "GeoSource", "GeoTarget"}) {
            const std::string name = tmp.file("LSX_" + std::string(list) + stamp);
            EXPECT_TRUE(fs::exists(name)) << name;
            lists.push_back(enginetest::readBytes(name));
            fs::remove(name);
        }
        return lists;
    };
    host.messages.clear();
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_TRUE(readFiles());
    const std::vector<std::string> afterAnalysis = takeLists();
    EXPECT_NE(afterAnalysis[0].find("\n1  8.00000000 47.00000000 "), std::string::npos)
        << afterAnalysis[0];

    host.checks["CHECKORGOUT"] = false;
    host.checks["CHECKGEOOUT"] = false;
    host.messages.clear();
    engine.NTV2BERECHNEN();
    EXPECT_FALSE(readFiles());

    engine.lAnalyseGueltig = false;
    host.checks["CHECKORGOUT"] = true;
    host.checks["CHECKGEOOUT"] = true;
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(takeLists(), afterAnalysis);
}

} // namespace
