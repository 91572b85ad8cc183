// The binary NTv2 reader with look-ups: opens any bytes as a .gsb file and,
// when it is accepted, looks up positions at the corners, the centre and
// inside the first sub-grid and at positions taken from the input, with the
// validity areas off and on. A look-up that succeeds gives finite
// coordinates.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/terrakit/terrakit.h"

namespace {

double loadDouble(std::string_view bytes, std::size_t at)
{
    double v = 0.0;
    if (at + sizeof v <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool initialised = terrakit::setdllinit() != 0;
    (void)initialised;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string binary = fuzzsupport::scratchFolder() + "fuzz.gsb";
    fuzzsupport::writeFile(binary, bytes);
    if (!terrakit::setntvbinaryfile(binary)) {
        std::string text;
        terrakit::geterrorcode(text);
        fuzzsupport::require(!text.empty(), "a refused file says why");
        double lon, lat;
        fuzzsupport::require(!terrakit::coordtrans4(7.5, 47.5, 6, 208, &lon, &lat, 6, 209, 0),
                             "no grid stays open after a refused file");
        return 0;
    }

    // The first sub-grid's limits as a little-endian file holds them
    // [arc seconds, west-positive].
    const double s = loadDouble(bytes, 16 * 15 + 8), n = loadDouble(bytes, 16 * 16 + 8);
    const double e = loadDouble(bytes, 16 * 17 + 8), w = loadDouble(bytes, 16 * 18 + 8);
    std::vector<std::pair<double, double>> positions; // lon, lat [degrees]
    for (const double fy : {0.0, 0.25, 0.5, 1.0})
        for (const double fx : {0.0, 0.5, 0.75, 1.0})
            positions.emplace_back(-(e + fx * (w - e)) / 3600.0, (s + fy * (n - s)) / 3600.0);
    for (std::size_t at = 0; at + 16 <= size && positions.size() < 24; at += size / 8 + 16)
        positions.emplace_back(loadDouble(bytes, at), loadDouble(bytes, at + 8));
    for (const int16_t valid : {0, 1}) {
        terrakit::setntvpolyvalid(valid);
        for (const auto& [lon, lat] : positions) {
            double lonOut = 0, latOut = 0;
            if (terrakit::coordtrans4(lon, lat, 6, 208, &lonOut, &latOut, 6, 209, 0))
                fuzzsupport::require(std::isfinite(lonOut) && std::isfinite(latOut),
                                     "a look-up gives finite coordinates");
        }
    }
    terrakit::closentvbinaryfile();
    return 0;
}
