// Shape-file reading by the order the index file lists the records in.
//
// Two main files, written here: 100 000 point records (28 bytes each, 2.8 MB)
// and 8 000 polyline records of 1 to 200 vertices (some 14 MB). Each is
// read through three index files that list the same records in file order,
// in reverse, and shuffled (a fixed seed). For every order it prints, with
// nothing drawn (a canvas that paints nothing):
//  - walk: open, header and the record walk that builds the index;
//  - walk + read: the same, then the coordinates of every record by
//    position (GETSHAPEFIGCOORDREC), in the index's order;
//  - replay: a paint from the index, which reads every record's content
//    again in the index's order;
//  - the reads from the main file per record of each of the three (a block
//    read ahead is one read);
//  - OGR: where GDAL's C library can be loaded, OGR opening the same file
//    and fetching the geometry of every feature (features come in the order
//    the index file lists them); and our walk + read as a share of it;
//  - the bytes the record index keeps a record (its entries, the records'
//    boxes and colours, as allocated);
//  - the processor time (user + system) and the page faults (minor
//    faults), from getrusage, of our walk + read and of OGR's read, cold:
//    the work and the memory each side touches anew for an open, less
//    swayed by a loaded machine than the times.
// Both sides are measured alike, in the same rounds, taking turns at going
// first: cold, each run in a process of its own forked for it (fresh memory:
// every buffer and index is faulted in anew), and warm, in this process
// after earlier runs; each column the best of kRounds runs.
// The files stay in the page cache: the figures are the reader's own cost
// (system calls, copies and memory), not the disk's.
//
// GDAL is optional: its C library is loaded at run time (libgdal.so, else
// the newest libgdal.so.N in the usual library folders or LD_LIBRARY_PATH),
// so the benchmark needs neither its headers nor its development package;
// without it the OGR columns read "-".
//
// Usage: bench_shapefile_walk [work folder]   (default: the system's temp folder)
#include "graphics/shapefile/shapefile.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The minor page faults and the processor time (user + system, seconds)
// of this process so far.
struct Usage {
    long faults = 0;
    double cpu = 0;
};
Usage usage()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {u.ru_minflt, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

constexpr int kRounds = 5;

struct Times {
    double walk = 1e9, read = 1e9, replay = 1e9;
    // Reads from the main file per record: walk, then read, then replay.
    double walkReads = 0, readReads = 0, replayReads = 0;
    std::uint32_t records = 0;
    // The bytes the index keeps a record (entries, boxes, colours).
    double keptBytes = 0;
    // Minor page faults and processor time of the walk + read (the fewest
    // of the runs).
    long faults = -1;
    double cpu = 1e9;
};

// One run of ours: open, walk, read every record, replay.
Times timeFile(const std::string& shp)
{
    Times one;
    NoCanvas canvas;
    const Usage before = usage();
    auto t = Clock::now();
    SHAPEFILE file("W", nullptr, &canvas, shp);
    file.READFILEHEADER();
    const std::uint64_t atStart = file.PSHPHANDLE_.fileReads();
    std::optional<ShapeBox> box;
    file.GETSHAPEFILEBOX(one.records, box);
    one.walk = since(t);
    const std::uint64_t walked = file.PSHPHANDLE_.fileReads();
    for (std::uint32_t p = 1; p <= one.records; ++p) {
        std::int32_t number = 0, type = 0;
        std::optional<ShapeCoordinates> coords;
        file.GETSHAPEFIGCOORDREC(p, number, type, coords);
    }
    one.read = since(t);
    one.keptBytes = double(file.indexBytes()) / std::max<std::uint32_t>(one.records, 1);
    const Usage after = usage();
    one.faults = after.faults - before.faults;
    one.cpu = after.cpu - before.cpu;
    const std::uint64_t read = file.PSHPHANDLE_.fileReads();
    t = Clock::now();
    file.PAINTSHAPEFIGURES();
    one.replay = since(t);
    const double n = std::max<std::uint32_t>(one.records, 1);
    one.walkReads = (walked - atStart) / n;
    one.readReads = (read - walked) / n;
    one.replayReads = (file.PSHPHANDLE_.fileReads() - read) / n;
    return one;
}

void keepBest(Times& best, const Times& one)
{
    if (one.walk >= 1e9)
        return; // a run that failed
    best.walk = std::min(best.walk, one.walk);
    best.read = std::min(best.read, one.read);
    best.replay = std::min(best.replay, one.replay);
    best.walkReads = one.walkReads;
    best.readReads = one.readReads;
    best.replayReads = one.replayReads;
    best.records = one.records;
    best.keptBytes = one.keptBytes;
    best.faults = best.faults < 0 ? one.faults : std::min(best.faults, one.faults);
    best.cpu = std::min(best.cpu, one.cpu);
}

// Runs f in a child process of its own (fork, no new program) and hands back
// the value it computed; a negative value when the child fails.
template <class T, class F>
T inFreshProcess(F f, T failed)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return failed;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return failed;
    }
    if (child == 0) {
        ::close(fds[0]);
        const T value = f();
        const bool whole =
            ::write(fds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
        ::close(fds[1]);
        ::_exit(whole ? 0 : 1);
    }
    ::close(fds[1]);
    T value = failed;
    const bool got = ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? value : failed;
}

// The few functions of OGR's C API the comparison calls, loaded from GDAL's
// C library at run time. Handles are opaque pointers.
class Ogr {
public:
    Ogr()
    {
        library_ = open();
        if (!library_)
            return;
        const bool all =
            bind(registerAll_, "OGRRegisterAll") && bind(open_, "OGROpen") &&
            bind(layer_, "OGR_DS_GetLayer") && bind(nextFeature_, "OGR_L_GetNextFeature") &&
            bind(geometry_, "OGR_F_GetGeometryRef") && bind(pointCount_, "OGR_G_GetPointCount") &&
            bind(destroyFeature_, "OGR_F_Destroy") && bind(destroySource_, "OGR_DS_Destroy");
        if (!all) {
            ::dlclose(library_);
            library_ = nullptr;
            return;
        }
        registerAll_();
    }
    ~Ogr()
    {
        if (library_)
            ::dlclose(library_);
    }
    Ogr(const Ogr&) = delete;
    Ogr& operator=(const Ogr&) = delete;

    bool available() const { return library_ != nullptr; }

    // Opens the file and fetches every feature's geometry (OGR reads and
    // decodes each record whole); the seconds it took, negative when the
    // file cannot be opened. The point count keeps the geometry in use.
    double readAll(const std::string& shp, std::size_t& points, Usage& used) const
    {
        const Usage before = usage();
        const auto t = Clock::now();
        void* source = open_(shp.c_str(), 0, nullptr);
        if (!source)
            return -1.0;
        void* layer = layer_(source, 0);
        points = 0;
        while (void* feature = layer ? nextFeature_(layer) : nullptr) {
            if (void* g = geometry_(feature))
                points += static_cast<std::size_t>(pointCount_(g));
            destroyFeature_(feature);
        }
        destroySource_(source);
        const double seconds = since(t);
        const Usage after = usage();
        used = {after.faults - before.faults, after.cpu - before.cpu};
        return seconds;
    }

private:
    template <class F>
    bool bind(F*& f, const char* name)
    {
        f = reinterpret_cast<F*>(::dlsym(library_, name));
        return f != nullptr;
    }

    // libgdal.so, else the newest libgdal.so.N found in the library folders.
    static void* open()
    {
        if (void* h = ::dlopen("libgdal.so", RTLD_NOW | RTLD_LOCAL))
            return h;
        std::vector<std::filesystem::path> folders;
        if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
            std::string list = env;
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t colon = std::min(list.find(':', at), list.size());
                if (colon > at)
                    folders.emplace_back(list.substr(at, colon - at));
                at = colon + 1;
            }
        }
        for (const char* f : {"/usr/local/lib", "/usr/lib64", "/usr/lib", "/lib64", "/lib"})
            folders.emplace_back(f);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec))
            if (entry.is_directory(ec) && entry.path().filename().string().ends_with("-linux-gnu"))
                folders.push_back(entry.path());
        std::filesystem::path best;
        long bestVersion = -1;
        for (const auto& folder : folders)
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                const std::string name = entry.path().filename().string();
                if (!name.starts_with("libgdal.so."))
                    continue;
                char* end = nullptr;
                const long version = std::strtol(name.c_str() + 11, &end, 10);
                if (end != name.c_str() + 11 && *end == '\0' && version > bestVersion) {
                    bestVersion = version;
                    best = entry.path();
                }
            }
        return best.empty() ? nullptr : ::dlopen(best.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    void* library_ = nullptr;
    void (*registerAll_)() = nullptr;
    void* (*open_)(const char*, int, void*) = nullptr;
    void* (*layer_)(void*, int) = nullptr;
    void* (*nextFeature_)(void*) = nullptr;
    void* (*geometry_)(void*) = nullptr;
    int (*pointCount_)(void*) = nullptr;
    void (*destroyFeature_)(void*) = nullptr;
    void (*destroySource_)(void*) = nullptr;
};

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
    const Ogr ogr;
    std::printf("%-10s %-9s %8s %7s %7s %17s %8s %17s %17s %17s %15s %15s %9s\n", "file", "order",
                "records", "size MB", "walk s", "walk+read s c/w", "replay s", "reads/rec w r p",
                "OGR s c/w", "ours/OGR c/w", "faults ours/OGR", "cpu s ours/OGR", "B/rec");
    for (const auto& [what, paths] : files) {
        const char* orders[] = {"in order", "reversed", "shuffled"};
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const std::string& path = paths[k];
            Times warm, cold;
            double ogrWarm = 1e9, ogrCold = 1e9;
            long ogrFaults = -1;
            double ogrCpu = 1e9;
            auto ours = [&](bool fresh) {
                if (fresh)
                    keepBest(cold, inFreshProcess<Times>([&] { return timeFile(path); }, Times{}));
                else
                    keepBest(warm, timeFile(path));
            };
            // A run of OGR's: its seconds (negative when it failed) and the
            // page faults it took.
            struct OgrRun {
                double seconds = -1.0;
                Usage used{-1, 1e9};
            };
            auto theirs = [&](bool fresh) {
                if (!ogr.available())
                    return;
                auto run = [&] {
                    std::size_t points = 0;
                    OgrRun r;
                    r.seconds = ogr.readAll(path, points, r.used);
                    return r;
                };
                const OgrRun r = fresh ? inFreshProcess<OgrRun>(run, OgrRun{}) : run();
                if (r.seconds < 0)
                    return;
                (fresh ? ogrCold : ogrWarm) = std::min(fresh ? ogrCold : ogrWarm, r.seconds);
                if (fresh) {
                    ogrFaults = ogrFaults < 0 ? r.used.faults : std::min(ogrFaults, r.used.faults);
                    ogrCpu = std::min(ogrCpu, r.used.cpu);
                }
            };
            // The same rounds for both sides, taking turns at going first.
            for (int round = 0; round < kRounds; ++round)
                for (bool fresh : {true, false}) {
                    if (round % 2 == 0) {
                        ours(fresh);
                        theirs(fresh);
                    } else {
                        theirs(fresh);
                        ours(fresh);
                    }
                }
            char ogrText[32] = "-", ratio[32] = "-", readText[32];
            std::snprintf(readText, sizeof readText, "%.3f/%.3f", cold.read, warm.read);
            if (ogrWarm < 1e9 && ogrCold < 1e9) {
                std::snprintf(ogrText, sizeof ogrText, "%.3f/%.3f", ogrCold, ogrWarm);
                std::snprintf(ratio, sizeof ratio, "%.2f/%.2f", cold.read / ogrCold,
                              warm.read / ogrWarm);
            }
            char faultText[32];
            std::snprintf(faultText, sizeof faultText, "%ld/%ld", cold.faults, ogrFaults);
            char cpuText[32];
            std::snprintf(cpuText, sizeof cpuText, "%.3f/%.3f", cold.cpu, ogrCpu);
            std::printf("%-10s %-9s %8u %7.1f %7.3f %17s %8.3f %5.2f %5.2f %5.2f %17s %17s %15s "
                        "%15s %9.1f\n",
                        what.c_str(), orders[k], warm.records,
                        std::filesystem::file_size(path) / 1e6, warm.walk, readText, warm.replay,
                        warm.walkReads, warm.readReads, warm.replayReads, ogrText, ratio, faultText,
                        cpuText, warm.keptBytes);
        }
    }
    if (!ogr.available())
        std::printf("(GDAL's C library not found: no OGR times)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
