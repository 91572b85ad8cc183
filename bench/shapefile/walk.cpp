// Shape-file reading by the order the index file lists the records in.
//
// Two main files, written here: 100 000 point records (28 bytes each, 2.8 MB)
// and 8 000 polyline records of 1 to 200 vertices (some 14 MB). Each is
// read through three index files that list the same records in file order,
// in reverse, and shuffled (a fixed seed). For every order it prints, each
// the best of five rounds, with nothing drawn (a canvas that paints nothing):
//  - walk: open, header and the record walk that builds the index;
//  - walk + read: the same, then the coordinates of every record by
//    position (GETSHAPEFIGCOORDREC), in the index's order;
//  - replay: a paint from the index, which reads every record's content
//    again in the index's order.
// The files stay in the page cache: the figures are the reader's own cost
// (system calls and copies), not the disk's.
//
// Usage: bench_shapefile_walk [work folder]   (default: the system's temp folder)
#include "graphics/shapefile/shapefile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

void be32(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void le32(std::string& s, std::uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8)
        s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void f64(std::string& s, double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (int shift = 0; shift <= 56; shift += 8)
        s.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// A 100-byte file header of the given length in bytes and shape type.
std::string header(std::uint64_t bytes, std::uint32_t type)
{
    std::string h;
    be32(h, 9994);
    h.append(20, '\0');
    be32(h, static_cast<std::uint32_t>(bytes / 2));
    le32(h, 1000);
    le32(h, type);
    f64(h, 0), f64(h, 0), f64(h, 1000), f64(h, 1000);
    h.append(32, '\0');
    return h;
}

struct Written {
    std::string body;                                        // the records
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at; // offset, content words
};

void addRecord(Written& w, const std::string& content)
{
    const auto number = static_cast<std::uint32_t>(w.at.size() + 1);
    w.at.emplace_back(static_cast<std::uint32_t>((100 + w.body.size()) / 2),
                      static_cast<std::uint32_t>(content.size() / 2));
    be32(w.body, number);
    be32(w.body, static_cast<std::uint32_t>(content.size() / 2));
    w.body += content;
}

Written points()
{
    Written w;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    for (int r = 0; r < 100000; ++r) {
        std::string c;
        le32(c, 1);
        f64(c, place(random));
        f64(c, place(random));
        addRecord(w, c);
    }
    return w;
}

Written polylines()
{
    Written w;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    std::uniform_int_distribution<int> vertices(1, 200);
    for (int r = 0; r < 8000; ++r) {
        const int n = vertices(random);
        std::string c;
        le32(c, 3);
        f64(c, 0), f64(c, 0), f64(c, 1000), f64(c, 1000);
        le32(c, 1);
        le32(c, static_cast<std::uint32_t>(n));
        le32(c, 0);
        for (int v = 0; v < n; ++v)
            f64(c, place(random)), f64(c, place(random));
        addRecord(w, c);
    }
    return w;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// stem-<order>.shp and .shx for the three orders; the main files' paths.
std::vector<std::string> writeOrders(const std::filesystem::path& folder, const std::string& stem,
                                     const Written& w, std::uint32_t type)
{
    const std::string main = header(100 + w.body.size(), type) + w.body;
    std::vector<std::size_t> order(w.at.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::string> paths;
    for (const char* name : {"inorder", "reversed", "shuffled"}) {
        std::vector<std::size_t> listed = order;
        if (std::strcmp(name, "reversed") == 0)
            std::reverse(listed.begin(), listed.end());
        if (std::strcmp(name, "shuffled") == 0)
            std::shuffle(listed.begin(), listed.end(), std::mt19937(11));
        std::string shx = header(100 + 8 * listed.size(), type);
        for (std::size_t k : listed)
            be32(shx, w.at[k].first), be32(shx, w.at[k].second);
        const std::filesystem::path shp = folder / (stem + "-" + name + ".shp");
        writeFile(shp, main);
        writeFile(folder / (stem + "-" + name + ".shx"), shx);
        paths.push_back(shp.string());
    }
    return paths;
}

// A canvas that paints nothing.
struct NoCanvas : ShapeCanvas {
    int deviceWidth() const override { return 1000; }
    int deviceHeight() const override { return 1000; }
    std::size_t colourTableLength() const override { return 1; }
    std::uint32_t colourOfNumber(double) const override { return 0; }
    void setRecordColour(int, std::uint32_t) override {}
    bool paintFrame(const ShapePaintFrame&, const std::function<bool()>& walk) override
    {
        return walk();
    }
    int markerSurface() const override { return 1; }
    void paintPoint(double, double) override {}
    void paintCross(double, double) override {}
    void paintPointGroup(std::span<const ShapeXY>) override {}
    void paintParts(const ShapeGeometry&, bool, int) override {}
    void paintPolygon(std::span<const ShapeXY>, int) override {}
};

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Times {
    double walk = 1e9, read = 1e9, replay = 1e9;
    std::uint32_t records = 0;
};

Times timeFile(const std::string& shp)
{
    Times best;
    for (int round = 0; round < 5; ++round) {
        NoCanvas canvas;
        auto t = Clock::now();
        {
            SHAPEFILE file("W", nullptr, &canvas, shp);
            file.READFILEHEADER();
            std::optional<ShapeBox> box;
            file.GETSHAPEFILEBOX(best.records, box);
            best.walk = std::min(best.walk, since(t));
            for (std::uint32_t p = 1; p <= best.records; ++p) {
                std::int32_t number = 0, type = 0;
                std::optional<ShapeCoordinates> coords;
                file.GETSHAPEFIGCOORDREC(p, number, type, coords);
            }
            best.read = std::min(best.read, since(t));
            t = Clock::now();
            file.PAINTSHAPEFIGURES();
            best.replay = std::min(best.replay, since(t));
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        (argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path()) /
        "lsx_bench_shapefile_walk";
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
        {"points", writeOrders(folder, "points", points(), 1)},
        {"polylines", writeOrders(folder, "polylines", polylines(), 3)},
    };
    std::printf("%-10s %-9s %9s %10s %8s %12s %8s\n", "file", "order", "records", "size MB",
                "walk s", "walk+read s", "replay s");
    for (const auto& [what, paths] : files) {
        const char* orders[] = {"in order", "reversed", "shuffled"};
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const Times t = timeFile(paths[k]);
            std::printf("%-10s %-9s %9u %10.1f %8.3f %12.3f %8.3f\n", what.c_str(), orders[k],
                        t.records, std::filesystem::file_size(paths[k]) / 1e6, t.walk, t.read,
                        t.replay);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
