// Shape-file benchmark on a polyline file of 1 000 000 vertices in 10 000
// records (100 vertices each, a random walk over a 1000 x 1000 box), written
// once by GDAL's ogr2ogr from a CSV of WKT lines.
//
// It prints, each the best of three rounds:
//  - read: open, index (the record walk) and read the coordinates of every
//    record through GETSHAPEFIGCOORDREC;
//  - OGR in process: GDAL's Python binding opening the same file and
//    reading the geometry of every record, timed inside one Python process
//    (its start and import left out), best of as many rounds;
//  - ogrinfo: `ogrinfo -al -q` over the same file (its output discarded),
//    started as a program, in the same rounds;
//  - first paint: PAINTSHAPECANVAS onto a 2000 x 2000 memory bitmap of a
//    fresh context (indexing while painting);
//  - repaint: PAINTSHAPEFIGURES again (from the index).
// And on a polygon file of 10 000 filled polygons of 100 vertices each
// (star-shaped rings of radius 5 to 40 over the same box), written the same
// way:
//  - read and OGR in process as for the polyline file;
//  - filled polygons, first paint and repaint, one fill colour
//    (SETSHAPECOLORNORMAL), onto a 2000 x 2000 memory bitmap;
//  - gdal_rasterize: GDAL burning the same file into a 2000 x 2000 byte
//    raster in memory, started as a program in the same rounds, and the
//    same command with a filter that selects no record (the program's own
//    start and the file's opening): the difference is GDAL's burn time.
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
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRecords = 10000;
constexpr int kVertices = 100;

// Starts a program with an argument list and the file actions given (which
// it destroys); the process number, or nothing when it cannot be started.
std::optional<pid_t> spawn(const std::vector<std::string>& args,
                           posix_spawn_file_actions_t& actions)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    return pid;
}

// Waits for a started program; true when it ended with exit code 0.
bool exitedWell(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program with an argument list, its output to /dev/null; true on exit 0.
bool runQuiet(const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::optional<pid_t> pid = spawn(args, actions);
    return pid && exitedWell(*pid);
}

// The shape file <stem>.shp in the folder, made once through ogr2ogr from
// a CSV whose "wkt" column writeRows fills (one row per record).
template <class WriteRows>
std::string shapeFileFromWkt(const std::filesystem::path& folder, const std::string& stem,
                             WriteRows writeRows)
{
    const std::string shp = (folder / (stem + ".shp")).string();
    if (std::filesystem::exists(shp))
        return shp;
    const std::string csv = (folder / (stem + ".csv")).string();
    {
        std::ofstream out(csv);
        out << "id,wkt\n";
        writeRows(out);
    }
    if (!runQuiet({"ogr2ogr", "-f", "ESRI Shapefile", shp, csv, "-oo", "GEOM_POSSIBLE_NAMES=wkt",
                   "-oo", "KEEP_GEOM_COLUMNS=NO"})) {
        std::fprintf(stderr, "ogr2ogr failed\n");
        return {};
    }
    std::filesystem::remove(csv);
    return shp;
}

std::string makeFile(const std::filesystem::path& folder)
{
    return shapeFileFromWkt(folder, "bench_lines", [](std::ofstream& out) {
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
    });
}

std::string makePolygonFile(const std::filesystem::path& folder)
{
    return shapeFileFromWkt(folder, "bench_polygons", [](std::ofstream& out) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> centre(40.0, 960.0), size(5.0, 40.0),
            wobble(0.5, 1.0);
        char number[64];
        for (int r = 0; r < kRecords; ++r) {
            const double cx = centre(random), cy = centre(random), radius = size(random);
            out << r + 1 << ",\"POLYGON ((";
            double x0 = 0.0, y0 = 0.0;
            for (int v = 0; v < kVertices - 1; ++v) {
                // Clockwise, as shape-file outer rings run.
                const double angle = -2.0 * 3.14159265358979 * v / (kVertices - 1);
                const double rho = radius * wobble(random);
                const double x = cx + rho * std::cos(angle), y = cy + rho * std::sin(angle);
                if (v == 0)
                    x0 = x, y0 = y;
                std::snprintf(number, sizeof number, "%s%.6f %.6f", v ? "," : "", x, y);
                out << number;
            }
            std::snprintf(number, sizeof number, ",%.6f %.6f", x0, y0);
            out << number << "))\"\n";
        }
    });
}

// Runs a program with an argument list; its standard output, or nothing
// when it cannot be started or fails.
std::optional<std::string> runCapture(const std::vector<std::string>& args)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::optional<pid_t> pid = spawn(args, actions);
    ::close(pipeEnds[1]);
    std::string out;
    if (pid) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeEnds[0]);
    if (!pid || !exitedWell(*pid))
        return std::nullopt;
    return out;
}

// OGR through GDAL's Python binding: open the file and fetch the geometry of
// every record (which OGR reads and decodes whole), timed inside one
// process; the best of the rounds in seconds, or a negative number when the
// binding cannot be run.
double ogrInProcess(const std::string& shp, int rounds)
{
    static const char* const script = R"(import sys, time
from osgeo import ogr
ogr.UseExceptions()
best = 1e9
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    ds = ogr.Open(sys.argv[1])
    layer = ds.GetLayer(0)
    n = 0
    for feature in layer:
        g = feature.GetGeometryRef()
        if g is not None:
            n += g.GetGeometryCount()
    ds = None
    best = min(best, time.perf_counter() - t)
print(best)
)";
    // The system's interpreter, where the binding is installed.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const auto out = runCapture({python, "-c", script, shp, std::to_string(rounds)});
        if (out)
            return std::atof(out->c_str());
    }
    return -1.0;
}

// Open, index and read the coordinates of every record; the vertices read.
std::size_t readEveryRecord(const std::string& shp)
{
    SHAPEFILE file("B", nullptr, nullptr, shp);
    std::uint32_t count = 0;
    std::optional<ShapeBox> box;
    file.READFILEHEADER();
    file.GETSHAPEFILEBOX(count, box);
    std::size_t vertices = 0;
    for (std::uint32_t p = 1; p <= count; ++p) {
        std::int32_t number = 0, type = 0;
        std::optional<ShapeCoordinates> coords;
        file.GETSHAPEFIGCOORDREC(p, number, type, coords);
        if (coords)
            for (const ShapePointRows& part : std::get<std::vector<ShapePointRows>>(*coords))
                vertices += part.size();
    }
    return vertices;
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
    const std::string polygons = makePolygonFile(folder);
    if (shp.empty() || polygons.empty())
        return 1;
    std::vector<std::string> rasterize;
    {
        SHAPEFILE file("P", nullptr, nullptr, polygons);
        std::uint32_t count = 0;
        std::optional<ShapeBox> box;
        file.READFILEHEADER();
        file.GETSHAPEFILEBOX(count, box);
        if (!box)
            return 1;
        // The same world box onto the same pixels: GDAL's extent reaches
        // half a pixel beyond the outer pixel centres.
        const double hx = (box->max.x - box->min.x) / 1999 / 2,
                     hy = (box->max.y - box->min.y) / 1999 / 2;
        rasterize = {"gdal_rasterize",
                     "-q",
                     "-burn",
                     "255",
                     "-ts",
                     "2000",
                     "2000",
                     "-te",
                     std::to_string(box->min.x - hx),
                     std::to_string(box->min.y - hy),
                     std::to_string(box->max.x + hx),
                     std::to_string(box->max.y + hy),
                     "-ot",
                     "Byte",
                     "-of",
                     "MEM",
                     polygons,
                     "in_memory"};
    }
    std::vector<std::string> rasterizeNothing = rasterize;
    rasterizeNothing.insert(rasterizeNothing.end() - 2, {"-where", "FID < 0"});
    double fillFirst = 1e9, fillAgain = 1e9, gdal = 1e9, gdalStart = 1e9;

    double read = 1e9, ogr = 1e9, first = 1e9, again = 1e9;
    double readPolygons = 1e9, ogrLines = 1e9, ogrPolygons = 1e9;
    std::size_t vertices = 0, polygonVertices = 0;
    for (int round = 0; round < 3; ++round) {
        auto t = Clock::now();
        vertices = readEveryRecord(shp);
        read = std::min(read, since(t));
        t = Clock::now();
        polygonVertices = readEveryRecord(polygons);
        readPolygons = std::min(readPolygons, since(t));
        // OGR's rounds right beside ours, under the same load.
        ogrLines = std::min(ogrLines, ogrInProcess(shp, 3));
        ogrPolygons = std::min(ogrPolygons, ogrInProcess(polygons, 3));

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

        FakeDevice filled(DEVICE_MEMORY, QSize(2000, 2000));
        GRAPHICS f(&filled);
        f.SETSHAPEFILEOBJECT(polygons, polygons);
        f.SETSHAPECOLORNORMAL(polygons);
        t = Clock::now();
        f.PAINTSHAPEFIGURES(polygons);
        fillFirst = std::min(fillFirst, since(t));
        t = Clock::now();
        f.PAINTSHAPEFIGURES(polygons);
        fillAgain = std::min(fillAgain, since(t));

        t = Clock::now();
        if (!runQuiet(rasterize))
            std::fprintf(stderr, "gdal_rasterize failed\n");
        gdal = std::min(gdal, since(t));
        t = Clock::now();
        if (!runQuiet(rasterizeNothing))
            std::fprintf(stderr, "gdal_rasterize (no record) failed\n");
        gdalStart = std::min(gdalStart, since(t));
    }
    std::printf("file: %s (%d records, %zu vertices read)\n", shp.c_str(), kRecords, vertices);
    std::printf("index + read every record: %8.3f s\n", read);
    std::printf("OGR (Python), in process:  %8.3f s\n", ogrLines);
    std::printf("ogrinfo -al -q:            %8.3f s\n", ogr);
    std::printf("first paint 2000 x 2000:   %8.3f s\n", first);
    std::printf("repaint from the index:    %8.3f s\n", again);
    std::printf("file: %s (%d filled polygons of %d vertices, %zu read)\n", polygons.c_str(),
                kRecords, kVertices, polygonVertices);
    std::printf("index + read every record: %8.3f s\n", readPolygons);
    std::printf("OGR (Python), in process:  %8.3f s\n", ogrPolygons);
    std::printf("first paint 2000 x 2000:   %8.3f s\n", fillFirst);
    std::printf("repaint from the index:    %8.3f s\n", fillAgain);
    std::printf("gdal_rasterize 2000 x 2000:%8.3f s (start and open, no record burnt: %.3f s; "
                "burn: %.3f s)\n",
                gdal, gdalStart, gdal - gdalStart);
    return 0;
}
