// The point-file job of the analysis benchmarks: two files of identical
// points scattered over a 5 x 5 degree area (longitude, latitude and
// height on GRS 80; the targets a second north with a smooth distortion of
// a few centimetres), written once into a folder of the benchmark's own;
// the form that names them (format 3 on the first, user-defined, ellipsoid
// of each side, the grid-wide Helmert model); an engine on that form.
#pragma once

#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"
#include "testing/quiethost.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace benchfiles {

constexpr EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};

// The form of the two point files.
class PointFileHost : public QuietHost {
public:
    std::string text(std::string_view control) const override
    {
        if (control == "DATEINAMEQ")
            return files.source;
        if (control == "DATEINAMEZ")
            return files.target;
        return {};
    }
    int selected(std::string_view control) const override
    {
        if (control == "COMFORMQ" || control == "COMFORMZ")
            return 3;
        return control == "COMELLQ" || control == "COMELLZ" ? 1 : 0;
    }
    bool checked(std::string_view control) const override { return control == "RADIOHELM"; }
};

// The folder of the point files and the protocol ("lsx_<name>_<process>"
// in the temporary folder), made once.
inline std::string folder(const char* name)
{
    static const std::string path = [name] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("lsx_" + std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }();
    return path;
}

inline void writePointFiles(const std::string& source, const std::string& target, int points,
                            std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lon(8.0, 13.0), lat(48.0, 53.0);
    std::FILE* q = std::fopen(source.c_str(), "wb");
    std::FILE* z = std::fopen(target.c_str(), "wb");
    for (int i = 0; i < points; ++i) {
        const double l = lon(rng), b = lat(rng);
        std::fprintf(q, "%.10f %.10f 100.000\n", l, b);
        std::fprintf(z, "%.10f %.10f 100.000\n", l + 5e-7 * std::sin(l * 3.0),
                     b + 1.0 / 3600.0 + 4e-7 * std::cos(b * 2.0));
    }
    std::fclose(q);
    std::fclose(z);
}

// An engine on the form, with the files of `points` points written (once)
// in the folder and the ellipsoids set.
struct PointFileJob {
    PointFileHost host;
    CalcEngine engine{host};

    PointFileJob(const std::string& folder, int points, std::uint64_t seed)
    {
        terrakit::setdllinit();
        host.files.source = folder + "source.txt";
        host.files.target = folder + "target.txt";
        host.files.protocolFolder = folder;
        if (!std::filesystem::exists(host.files.target))
            writePointFiles(host.files.source, host.files.target, points, seed);
        engine.aEllQuelle = engine.aEllZiel = {kGrs80};
        engine.lEllUserQuelle = engine.lEllUserZiel = true;
    }

    // Reads and normalises both files as a run that takes nothing from an
    // analysis does: "" when all `points` pairs came through, else why not.
    std::string normalise(std::uint32_t points)
    {
        KOORDBLOCK source, target;
        PointFileRows sourceRows, targetRows;
        EllipsoidAxes sourceAxes{}, targetAxes{};
        HelmertParameters helmert{};
        std::uint32_t count = 0;
        std::string error;
        if (!engine.NTV2NORMALKOORD(source, sourceAxes, sourceRows, target, targetAxes, targetRows,
                                    helmert, count, error))
            return "normalisation failed: " + error;
        if (count != points)
            return "normalisation failed: " + std::to_string(count) + " points";
        return {};
    }
};

} // namespace benchfiles
