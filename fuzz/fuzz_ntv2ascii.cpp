// The NTv2 ASCII-to-binary converter: converts any bytes as a .gsa file.
// What it accepts must read back: the binary file holds each node's four
// values exactly as the ASCII columns give them (as single-precision
// numbers), the binary reader opens it, and a look-up at a node gives that
// node's shifts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/terrakit/terrakit.h"

namespace {

// Lines as the converter reads them: split at LF, one CR before it dropped.
std::vector<std::string> asciiLines(std::string_view s)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = s.find('\n', pos);
        if (end == std::string_view::npos)
            end = s.size();
        std::string line(s.substr(pos, end - pos));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

template <class T>
T load(const std::string& bytes, std::size_t at)
{
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool initialised = terrakit::setdllinit() != 0;
    (void)initialised;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string ascii = fuzzsupport::scratchFolder() + "fuzz.gsa";
    const std::string binary = fuzzsupport::scratchFolder() + "fuzz.gsb";
    fuzzsupport::writeFile(ascii, bytes);
    std::remove(binary.c_str());
    if (!terrakit::convntvascii2bin(ascii, binary)) {
        std::string text;
        terrakit::geterrorcode(text);
        fuzzsupport::require(!text.empty(), "a refused file says why");
        return 0;
    }

    const std::string gsb = fuzzsupport::readFile(binary);
    const std::vector<std::string> lines = asciiLines(bytes);
    fuzzsupport::require(gsb.size() >= 16 * 23, "binary file with its headers");
    const int32_t count = load<int32_t>(gsb, 16 * 21 + 8);
    fuzzsupport::require(count > 0 && gsb.size() == 16 * (23 + std::size_t(count)) &&
                             lines.size() >= 22 + std::size_t(count),
                         "one record per node");
    bool small = true; // all values of a size where interpolation is exact enough
    for (int32_t k = 0; k < count; ++k)
        for (int f = 0; f < 4; ++f) {
            const std::string field = lines[22 + std::size_t(k)].substr(10 * std::size_t(f), 10);
            const float expected = static_cast<float>(std::strtod(field.c_str(), nullptr));
            const float stored = load<float>(gsb, 16 * (22 + std::size_t(k)) + 4 * std::size_t(f));
            fuzzsupport::require(std::memcmp(&expected, &stored, sizeof stored) == 0,
                                 "node values as the ASCII file gives them",
                                 "node " + std::to_string(k + 1) + " field " + std::to_string(f));
            small = small && std::fabs(stored) <= 1000.0f;
        }
    fuzzsupport::require(terrakit::setntvbinaryfile(binary) != 0,
                         "the binary reader opens what the converter wrote");

    // Look-ups at (up to 64) nodes. The limits may miss a whole number of
    // increments by a little (the converter allows for rounding): a node
    // then lies at most at the limit, and its shifts are checked only when
    // the limits fit (nearly) exactly.
    const double sLat = load<double>(gsb, 16 * 15 + 8), nLat = load<double>(gsb, 16 * 16 + 8);
    const double eLong = load<double>(gsb, 16 * 17 + 8), wLong = load<double>(gsb, 16 * 18 + 8);
    const double latInc = load<double>(gsb, 16 * 19 + 8), lonInc = load<double>(gsb, 16 * 20 + 8);
    const double rowSteps = (nLat - sLat) / latInc, colSteps = (wLong - eLong) / lonInc;
    const long long cols = std::llround(colSteps) + 1;
    const bool exact = std::fabs(rowSteps - std::round(rowSteps)) < 1e-9 &&
                       std::fabs(colSteps - std::round(colSteps)) < 1e-9 && latInc >= 1.0 &&
                       lonInc >= 1.0;
    terrakit::setntvpolyvalid(0);
    for (int32_t k = 0; k < count; k += std::max<int32_t>(1, count / 64)) {
        const double lat = std::min(sLat + double(k / cols) * latInc, nLat) / 3600.0;
        const double lon = -std::min(eLong + double(k % cols) * lonInc, wLong) / 3600.0;
        if (!(std::fabs(lat) <= 90.0) || !(std::fabs(lon) <= 180.0))
            continue;
        double lonOut = 0, latOut = 0;
        fuzzsupport::require(terrakit::coordtrans4(lon, lat, 6, 208, &lonOut, &latOut, 6, 209, 0),
                             "a look-up at a node succeeds", "node " + std::to_string(k + 1));
        fuzzsupport::require(std::isfinite(lonOut) && std::isfinite(latOut),
                             "a look-up gives finite coordinates");
        if (!small || !exact)
            continue;
        const float dphi = load<float>(gsb, 16 * (22 + std::size_t(k)));
        const float dlam = load<float>(gsb, 16 * (22 + std::size_t(k)) + 4);
        fuzzsupport::require(std::fabs((latOut - lat) * 3600.0 - dphi) <= 1e-6 &&
                                 std::fabs((lon - lonOut) * 3600.0 - dlam) <= 1e-6,
                             "a look-up at a node gives its shifts",
                             "node " + std::to_string(k + 1));
    }
    terrakit::closentvbinaryfile();
    return 0;
}
