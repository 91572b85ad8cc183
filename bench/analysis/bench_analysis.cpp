// The grid analysis (NTV2ANALYSIEREN) against its floor, the normalisation
// it begins with (NTV2NORMALKOORD: both point files read and converted, the
// overall Helmert transformation estimated), on the same two files of
// 10 000 identical points scattered over a 5 x 5 degree area (longitude,
// latitude and height on GRS 80; the targets a second north with a smooth
// distortion of a few centimetres). What the analysis adds to its floor is
// its own work over the points: their extent, the pole check, the proposed
// grid and its protocol, all of which should stay small beside reading the
// files. Built with everything else, never run by the tests.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"
#include "testing/quiethost.h"

namespace {

constexpr int kPoints = 10000;
constexpr EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};

// The form of the analysis: the two point files in format 3 on the first
// (user-defined) ellipsoid of each side, the grid-wide Helmert model, no
// grid entered yet.
class AnalysisHost : public QuietHost {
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

// The folder of the point files and the protocol, made once.
std::string folder()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("lsx_bench_analysis_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }();
    return path;
}

void writePointFiles(const std::string& source, const std::string& target)
{
    std::mt19937_64 rng(20261215);
    std::uniform_real_distribution<double> lon(8.0, 13.0), lat(48.0, 53.0);
    std::FILE* q = std::fopen(source.c_str(), "wb");
    std::FILE* z = std::fopen(target.c_str(), "wb");
    for (int i = 0; i < kPoints; ++i) {
        const double l = lon(rng), b = lat(rng);
        std::fprintf(q, "%.10f %.10f 100.000\n", l, b);
        std::fprintf(z, "%.10f %.10f 100.000\n", l + 5e-7 * std::sin(l * 3.0),
                     b + 1.0 / 3600.0 + 4e-7 * std::cos(b * 2.0));
    }
    std::fclose(q);
    std::fclose(z);
}

// An engine on the host, with the files written and the ellipsoids set.
struct Job {
    AnalysisHost host;
    CalcEngine engine{host};

    Job()
    {
        terrakit::setdllinit();
        host.files.source = folder() + "source.txt";
        host.files.target = folder() + "target.txt";
        host.files.protocolFolder = folder();
        if (!std::filesystem::exists(host.files.target))
            writePointFiles(host.files.source, host.files.target);
        engine.aEllQuelle = engine.aEllZiel = {kGrs80};
        engine.lEllUserQuelle = engine.lEllUserZiel = true;
    }
};

void normalisation(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        KOORDBLOCK source, target;
        PointFileRows sourceRows, targetRows;
        EllipsoidAxes sourceAxes{}, targetAxes{};
        HelmertParameters helmert{};
        uint32_t count = 0;
        std::string error;
        if (!job.engine.NTV2NORMALKOORD(source, sourceAxes, sourceRows, target, targetAxes,
                                        targetRows, helmert, count, error) ||
            count != kPoints) {
            state.SkipWithError(("normalisation failed: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(source.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void analysis(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        job.engine.BUTANALYSIEREN();
        if (!job.engine.lAnalyseGueltig || job.engine.nPunkte != kPoints) {
            state.SkipWithError("the analysis proposed no grid");
            break;
        }
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(normalisation)->Unit(benchmark::kMillisecond);
BENCHMARK(analysis)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
