// Checks the sample data in UserData/: the program loads test1.vlx at its
// first start, so a malformed line or a missing point file would greet a new
// user with an error, and a grid whose limits are not whole meshes would be
// moved by the window's recomputation.

#include "ui/calcwindow/settingspairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file of the sample data is looked up under this folder, which the build passes in as
// LSX_USERDATA_DIR.
const fs::path kUserData = LSX_USERDATA_DIR;

std::string readFile(const fs::path& path)
{
    // Binary mode keeps each '\r', which the line-end check in readConfiguration needs. A file
    // that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// pairs keeps every line in file order, duplicates included, for the key-order check. value keeps
// only the first value of each key, since emplace never overwrites. crlfEverywhere is cleared by
// any line not ended by CR LF.
struct Configuration {
    std::string header;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool crlfEverywhere = true;
    std::map<std::string, std::string> value;
};

Configuration readConfiguration(const fs::path& path)
{
    Configuration c;
    const std::string bytes = readFile(path);
    std::size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        // lf == start catches a bare line feed, and at the start of the file it keeps bytes[lf -
        // 1] from reading before the string. For "a\r\nb\n" the first line passes, and the second,
        // with 'b' before its line feed, clears the flag.
        if (lf == std::string::npos || lf == start || bytes[lf - 1] != '\r')
            c.crlfEverywhere = false;
        const std::size_t end = lf == std::string::npos ? bytes.size() : lf;
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // After the last line feed, start equals the size, so a trailing CR LF adds no empty pair.
        start = end + 1;
        if (first) {
            c.header = line;
            first = false;
            continue;
        }
        // Key: the first 20 characters without trailing blanks; value: the rest.
        std::string key = line.substr(0, std::min<std::size_t>(20, line.size()));
        // For an all-blank key, find_last_not_of gives npos, and npos + 1 wraps to 0, so the key
        // becomes empty.
        key.erase(key.find_last_not_of(' ') + 1);
        // Lines of 20 characters or fewer get an empty value; a 25-character line gives its last 5
        // characters.
        const std::string value = line.size() > 20 ? line.substr(20) : std::string();
        c.pairs.emplace_back(key, value);
        c.value.emplace(key, value);
    }
    return c;
}

struct Point {
    std::string name;
    double lon = 0, lat = 0, h = 0;
};

// Format 4 after one header line: name, longitude, latitude, height.
std::vector<Point> readPoints(const fs::path& path, int skip)
{
    std::istringstream in(readFile(path));
    std::string line;
    std::vector<Point> points;
    for (int n = 1; std::getline(in, line); ++n) {
        if (n <= skip)
            continue;
        std::istringstream fields(line);
        Point p;
        fields >> p.name >> p.lon >> p.lat >> p.h;
        // A line without a name and three numbers fails the test with file and line number, but
        // its point is still kept, so both lists stay the same length.
        EXPECT_FALSE(fields.fail()) << path << " line " << n << ": " << line;
        points.push_back(p);
    }
    return points;
}

double number(const std::string& text)
{
    // With no end pointer, text that does not start with a number reads as 0 instead of failing.
    // The leading blanks of the fixed columns are skipped.
    return std::strtod(text.c_str(), nullptr);
}

TEST(SampleData, ConfigurationHasTheFormTheProgramWrites)
{
    const Configuration c = readConfiguration(kUserData / "test1.vlx");
    EXPECT_EQ(c.header, "Lattisculpt VLX");
    EXPECT_TRUE(c.crlfEverywhere);
    std::vector<std::string> keys;
    for (const auto& [k, v] : c.pairs)
        keys.push_back(k);
    // The keys are compared in file order, so a key that is moved, dropped or repeated fails as
    // well as one that is misspelt.
    EXPECT_EQ(keys, std::vector<std::string>(kSettingsKeys.begin(), kSettingsKeys.end()));

    const std::string combo = c.value.at("ParaCombo");
    ASSERT_EQ(combo.size(), 16u);
    EXPECT_TRUE(
        std::all_of(combo.begin(), combo.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    for (int side = 0; side < 2; ++side) {
        // Each 8-digit half starts with a four-digit format; side 1 reads it from characters 8 to
        // 11.
        const int format = std::stoi(combo.substr(side * 8, 4));
        EXPECT_TRUE(format >= 1 && format <= 26) << combo;
    }
    // Bessel 1841 and GRS 80 in the ellipsoid catalogue.
    EXPECT_EQ(combo.substr(4, 4), "0004");
    EXPECT_EQ(combo.substr(12, 4), "0010");

    // Axes: two numbers of 15 characters with 7 decimals each.
    for (const char* key : {"ParaEllQ", "ParaEllZ"}) {
        const std::string axes = c.value.at(key);
        ASSERT_EQ(axes.size(), 30u) << key;
        // With the point at index 7, a value such as 6377397.1550000 has seven digits on either
        // side.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(axes.substr(i * 15, 15).find('.'), 7u) << key << ": " << axes;
    }
    // Only the first axis of ParaEllQ and the second of ParaEllZ are pinned to values, and 1e-7
    // holds them to all seven decimals. The other halves are checked for form only.
    EXPECT_NEAR(number(c.value.at("ParaEllQ").substr(0, 15)), 6377397.155, 1e-7);
    EXPECT_NEAR(number(c.value.at("ParaEllZ").substr(15, 15)), 6356752.3141404, 1e-7);

    const std::string model = c.value.at("ParaModel");
    EXPECT_EQ(model.size(), 3u);
    EXPECT_EQ(std::count(model.begin(), model.end(), 'T'), 1) << model;
    for (const char* flag :
         {"ParaAusreis", "ParaAusOhne", "ParaQuality", "ParaKlaffungen", "ParaKomma", "ParaSchrOrg",
          "ParaSchrGeo", "ParaSchrEll", "ParaBinary", "ParaNtv2Qual"}) {
        const std::string v = c.value.at(flag);
        EXPECT_TRUE(v == "T" || v == "F") << flag << "=" << v;
    }
    for (const char* name : {"ParaSystemF", "ParaSystemT", "ParaSubName"})
        EXPECT_LE(c.value.at(name).size(), 8u) << name;
}

TEST(SampleData, PointFilesArePairedAndInsideTheGrid)
{
    const Configuration c = readConfiguration(kUserData / "test1.vlx");
    const std::string sourceName = c.value.at("ParaLesNamQ");
    const std::string targetName = c.value.at("ParaLesNamZ");
    ASSERT_TRUE(fs::exists(kUserData / sourceName)) << sourceName;
    ASSERT_TRUE(fs::exists(kUserData / targetName)) << targetName;

    // std::stoi throws on a value without a number, which fails the test instead of skipping a
    // wrong number of lines.
    const int skip = std::stoi(c.value.at("ParaUeberLes"));
    const auto source = readPoints(kUserData / sourceName, skip);
    const auto target = readPoints(kUserData / targetName, skip);
    // Points are paired by position. The assertion ends the test before the loop could index past
    // the shorter list.
    ASSERT_EQ(source.size(), target.size());
    EXPECT_GE(source.size(), 50u);
    for (std::size_t i = 0; i < source.size(); ++i) {
        EXPECT_EQ(source[i].name, target[i].name) << "pair " << i + 1;
        // Same point in two datums: shifts of the order of 100 m, not more.
        EXPECT_LT(std::abs(source[i].lat - target[i].lat), 0.01) << source[i].name;
        EXPECT_LT(std::abs(source[i].lon - target[i].lon), 0.01) << source[i].name;
    }

    const double s = number(c.value.at("ParaS_LAT")), n = number(c.value.at("ParaN_LAT"));
    const double w = number(c.value.at("ParaW_LON")), e = number(c.value.at("ParaE_LON"));
    for (const auto& p : source) {
        // The comparisons are strict, so a point lying on a grid limit fails.
        EXPECT_TRUE(p.lat > s && p.lat < n && p.lon > w && p.lon < e) << p.name;
    }
    // Whole meshes in both directions, so loading keeps the limits as given.
    const double latMeshes = (n - s) * 3600.0 / number(c.value.at("ParaLAT_INC"));
    const double lonMeshes = (e - w) * 3600.0 / number(c.value.at("ParaLON_INC"));
    EXPECT_EQ(latMeshes, std::round(latMeshes));
    EXPECT_EQ(lonMeshes, std::round(lonMeshes));
    EXPECT_GE(latMeshes, 2.0);
    EXPECT_GE(lonMeshes, 2.0);
}

} // namespace
