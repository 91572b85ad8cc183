// Analyse, change something in the window, Create: the grid run reads the
// point files the window names, with the options it shows, unless nothing
// that the reading depends on has changed since the analysis.
#include "tests/ui/calcwindow/windowtest.h"

#include <QAbstractButton>
#include <QComboBox>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using calctest::readFile;
using calctest::WindowTest;
using calctest::writeFile;

// A point file of the sample ("name lon lat height" after a heading line)
// with every latitude moved north by the given angle [arc seconds].
std::string movedNorth(const std::string& text, double seconds)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string out, line;
    std::getline(in, line);
    out = line + "\n";
    std::string name;
    double lon, lat, h;
    char buf[160];
    while (in >> name >> lon >> lat >> h) {
        std::snprintf(buf, sizeof buf, "%s %.9f %.9f %.4f\n", name.c_str(), lon,
                      lat + seconds / 3600.0, h);
        out += buf;
    }
    return out;
}

// The mean latitude shift of an NTv2 ASCII file's node records [arc
// seconds]: the first ten columns of each record after the 22 header
// records, up to the closing record.
double meanLatitudeShift(const std::string& gsa)
{
    std::istringstream in(gsa);
    std::string line;
    double sum = 0.0;
    int records = 0;
    for (int k = 0; std::getline(in, line); ++k) {
        if (k < 22)
            continue;
        if (line.rfind("END", 0) == 0)
            break;
        sum += std::stod(line.substr(0, 10));
        ++records;
    }
    return records ? sum / records : std::nan("");
}

class CacheTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gsa = gcPfadProto + "cache.gsa";
        // Other point files: the sources 20" south, the targets 20" north;
        // B.vlx names both.
        writeFile(userData("B_source.txt"),
                  movedNorth(readFile(userData("test1_source.txt")), -20.0));
        writeFile(userData("B_target.txt"),
                  movedNorth(readFile(userData("test1_target.txt")), 20.0));
        std::string vlx = readFile(userData("test1.vlx"));
        for (const auto& [from, to] : {std::pair{std::string("test1_source.txt"), "B_source.txt"},
                                       std::pair{std::string("test1_target.txt"), "B_target.txt"}})
            vlx.replace(vlx.find(from), from.size(), to);
        writeFile(userData("B.vlx"), vlx);
    }

    void nameGrid()
    {
        gcDateiNtv2 = gsa;
        window->setText("DATEINAMEN", gsa);
    }

    // Create with the window's compute button; whether it read the point
    // files (the window said so while reading).
    bool create()
    {
        std::filesystem::remove(gsa);
        services.calls.clear();
        window->invokeCommand("BUTBERECHNEN");
        for (const std::string& h : services.of("hint"))
            if (h.rfind(msg(137), 0) == 0)
                return true;
        return false;
    }

    void choose(const char* combo, int index)
    {
        QComboBox* c = window->combo(combo);
        ASSERT_NE(c, nullptr);
        ASSERT_LT(index, c->count());
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    std::string gsa;
};

TEST_F(CacheTest, CreateAfterAnalysisReadsTheFilesUnlessNothingChanged)
{
    // What changed after the analysis of the sample; whether Create reads
    // the files; how much further north the grid's shifts lie than those
    // of the sample's files ["] (NaN: not compared).
    const struct {
        const char* what;
        std::function<void()> change;
        bool reads;
        double moreNorth;
    } rows[] = {
        {"nothing", [] {}, false, 0.0},
        {"the same configuration loaded again",
         [&] {
             window->BUTKONFLADEN(userData("test1.vlx"));
             nameGrid();
         },
         true, 0.0},
        {"another configuration loaded",
         [&] {
             window->BUTKONFLADEN(userData("B.vlx"));
             nameGrid();
         },
         true, 40.0},
        {"the source file chosen",
         [&] {
             services.files = {userData("B_source.txt")};
             window->invokeCommand("BUTDATEIOEFFNENQ");
         },
         true, 20.0},
        {"the target file chosen",
         [&] {
             services.files = {userData("B_target.txt")};
             window->invokeCommand("BUTDATEIOEFFNENZ");
         },
         true, 20.0},
        {"the target file rewritten",
         [&] {
             const auto t = std::filesystem::last_write_time(gcDateiZiel);
             writeFile(gcDateiZiel, readFile(userData("B_target.txt")));
             std::filesystem::last_write_time(gcDateiZiel, t + std::chrono::seconds(1));
         },
         true, 20.0},
        {"the source format",
         [&] { choose("COMFORMQ", window->combo("COMFORMQ")->currentIndex() ^ 1); }, true,
         std::nan("")},
        {"the target ellipsoid", [&] { choose("COMELLZ", 0); }, true, std::nan("")},
        {"the outlier test", [&] { window->button("CHECKAUSREISTEST")->click(); }, true,
         std::nan("")},
        {"the lines to pass over", [&] { typeInto("UEBERLESEN", "2"); }, true, std::nan("")},
        {"the decimal comma", [&] { window->button("CHECKKOMMA")->click(); }, true, std::nan("")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        window->BUTKONFLADEN(userData("test1.vlx"));
        nameGrid();
        writeFile(userData("test1_target.txt"),
                  readFile(std::string(LSX_SOURCE_DIR) + "/data/UserData/test1_target.txt"));
        services.calls.clear();
        window->invokeCommand("BUTANALYSIEREN");
        ASSERT_EQ(services.errors(), std::vector<std::string>{});
        ASSERT_TRUE(window->engine().lAnalyseGueltig);
        ASSERT_FALSE(create());
        ASSERT_EQ(services.errors(), std::vector<std::string>{});
        const double sampleShift = meanLatitudeShift(readFile(gsa));

        row.change();
        EXPECT_EQ(create(), row.reads);
        const std::vector<std::string> errors = services.errors();
        const std::string grid = readFile(gsa);
        if (!std::isnan(row.moreNorth)) {
            ASSERT_EQ(errors, std::vector<std::string>{});
            EXPECT_NEAR(meanLatitudeShift(grid) - sampleShift, row.moreNorth, 0.01);
        }
        // The same Create on points read from the files: the same outcome.
        window->engine().lAnalyseGueltig = false;
        EXPECT_TRUE(create());
        EXPECT_EQ(services.errors(), errors);
        EXPECT_EQ(readFile(gsa), grid);
    }
}

} // namespace
