// Shape-file benchmark on a polyline file of 1 000 000 vertices in 10 000
// records (100 vertices each, a random walk over a 1000 x 1000 box), written
// once by GDAL's ogr2ogr from a CSV of WKT lines.
//
// It prints, each the best of three rounds:
//  - read: open, index (the record walk) and read the coordinates of every
//    record through GETSHAPEFIGCOORDREC;
//  - ogrinfo: `ogrinfo -al -q` over the same file (its output discarded),
//    started as a program, in the same rounds;
//  - first paint: PAINTSHAPECANVAS onto a 2000 x 2000 memory bitmap of a
//    fresh context (indexing while painting);
//  - repaint: PAINTSHAPEFIGURES again (from the index).
// The memory bitmap is the tests' fake memory device (a plain image).
//
// Usage: bench_shapefile [work folder]   (default: the system's temp folder)
#include "graphics/context/graphics.h"
#include "graphics/shapefile/shapehandle.h"
#include "testing/fake_device.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRecords = 10000;
constexpr int kVertices = 100;

// Runs a program with an argument list, its output to /dev/null; true on exit 0.
bool runQuiet(const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string makeFile(const std::filesystem::path& folder)
{
    const std::string shp = (folder / "bench_lines.shp").string();
    if (std::filesystem::exists(shp))
        return shp;
    const std::string csv = (folder / "bench_lines.csv").string();
    {
        std::ofstream out(csv);
        out << "id,wkt\n";
        std::mt19937 random(42);
        std::uniform_real_distribution<double> step(-5.0, 5.0), start(0.0, 1000.0);
        char number[64];
        for (int r = 0; r < kRecords; ++r) {
            double x = start(random), y = start(random);
            out << r + 1 << ",\"LINESTRING (";
            for (int v = 0; v < kVertices; ++v) {
                x = std::clamp(x + step(random), 0.0, 1000.0);
                y = std::clamp(y + step(random), 0.0, 1000.0);
                std::snprintf(number, sizeof number, "%s%.6f %.6f", v ? "," : "", x, y);
                out << number;
            }
            out << ")\"\n";
        }
    }
    if (!runQuiet({"ogr2ogr", "-f", "ESRI Shapefile", shp, csv, "-oo", "GEOM_POSSIBLE_NAMES=wkt",
                   "-oo", "KEEP_GEOM_COLUMNS=NO"})) {
        std::fprintf(stderr, "ogr2ogr failed\n");
        return {};
    }
    std::filesystem::remove(csv);
    return shp;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string shp = makeFile(folder);
    if (shp.empty())
        return 1;

    double read = 1e9, ogr = 1e9, first = 1e9, again = 1e9;
    std::size_t vertices = 0;
    for (int round = 0; round < 3; ++round) {
        auto t = Clock::now();
        {
            SHAPEFILE file("B", nullptr, nullptr, shp);
            std::uint32_t count = 0;
            std::optional<ShapeBox> box;
            file.READFILEHEADER();
            file.GETSHAPEFILEBOX(count, box);
            vertices = 0;
            for (std::uint32_t p = 1; p <= count; ++p) {
                std::int32_t number = 0, type = 0;
                std::optional<ShapeCoordinates> coords;
                file.GETSHAPEFIGCOORDREC(p, number, type, coords);
                if (coords)
                    for (const ShapePointRows& part :
                         std::get<std::vector<ShapePointRows>>(*coords))
                        vertices += part.size();
            }
        }
        read = std::min(read, since(t));

        t = Clock::now();
        if (!runQuiet({"ogrinfo", "-al", "-q", shp}))
            std::fprintf(stderr, "ogrinfo failed\n");
        ogr = std::min(ogr, since(t));

        FakeDevice device(DEVICE_MEMORY, QSize(2000, 2000));
        GRAPHICS g(&device);
        t = Clock::now();
        g.PAINTSHAPECANVAS(shp);
        first = std::min(first, since(t));
        t = Clock::now();
        g.PAINTSHAPEFIGURES(shp);
        again = std::min(again, since(t));
    }
    std::printf("file: %s (%d records, %zu vertices read)\n", shp.c_str(), kRecords, vertices);
    std::printf("index + read every record: %8.3f s\n", read);
    std::printf("ogrinfo -al -q:            %8.3f s\n", ogr);
    std::printf("first paint 2000 x 2000:   %8.3f s\n", first);
    std::printf("repaint from the index:    %8.3f s\n", again);
    return 0;
}
