// How the grid run grows with the number of identical points: the
// synthetic job of the grid-run benchmark with 10 000, 100 000 and
// 1 000 000 points over the same 5 x 5 degree area and the same 500 x 500
// node grid (250 000 nodes), on one thread, for the grid-wide and the
// forced-values model. The two models take turns and each keeps the best of
// a few runs, so that a busy moment of the machine does not decide alone.
//
// It prints each time, the growth of each model from the smallest point
// count, and the forced-values time against the grid-wide one.
//
// Usage: bench_gridgrowth [output folder [largest point count [runs]]]
#include "testing/quiethost.h"
#include "bench/common/syntheticjob.h"
#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class Host : public QuietHost {
public:
    std::string model = "RADIOHELM";
    std::string file;
    std::string text(std::string_view c) const override
    {
        if (c == "DATEINAMEN")
            return file;
        if (c == "MASHLAT" || c == "MASHLON")
            return "499";
        return {};
    }
    bool checked(std::string_view c) const override { return c == model; }
    CalcTime now() const override { return {2026, 1, 1, 0, 0, 0}; }
};

double runOnce(CalcEngine& e, Host& h, const std::string& model)
{
    h.model = model;
    e.computeThreads = 1;
    e.usePointIndex = true;
    std::filesystem::remove(h.file);
    const auto t0 = std::chrono::steady_clock::now();
    e.NTV2BERECHNEN();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "bench_gridgrowth: the output folder %s does not exist\n",
                     folder.c_str());
        return 2;
    }
    const long largest = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    terrakit::setdllinit();

    std::printf("grid run growth: 500 x 500 nodes, one thread, best of %d\n", runs);
    std::printf("%10s %12s %12s %12s %12s %10s\n", "points", "grid-wide s", "growth", "forced s",
                "growth", "forced/gw");
    double firstWide = 0.0, firstForced = 0.0;
    for (long n = 10000; n <= largest; n *= 10) {
        Host host;
        CalcEngine engine(host);
        engine.aTexte.assign(201, "");
        host.files.protocolFolder = (folder / "lsx_growth_").string();
        benchjob::fill(engine, static_cast<uint32_t>(n));
        host.file = (folder / "lsx_bench_gridgrowth.gsa").string();
        host.files.ntv2 = host.file;
        double wide = 1e300, forced = 1e300;
        for (int r = 0; r < runs; ++r) {
            wide = std::min(wide, runOnce(engine, host, "RADIOHELM"));
            forced = std::min(forced, runOnce(engine, host, "RADIOZWANG"));
        }
        if (firstWide == 0.0) {
            firstWide = wide;
            firstForced = forced;
        }
        std::printf("%10ld %12.3f %11.2fx %12.3f %11.2fx %9.2fx\n", n, wide, wide / firstWide,
                    forced, forced / firstForced, forced / wide);
        std::fflush(stdout);
        std::filesystem::remove(host.file);
        std::filesystem::remove(host.files.protocolFolder + "protocol_lsx.log");
    }
    return 0;
}
