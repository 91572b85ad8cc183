// Helmert estimation, transformation of one position and residual correction.
//
// The geodesy layer estimates and applies the seven-parameter transformation
// on geocentric coordinates; these methods convert the engine's geographic
// blocks, check the layer's answer and convert results back.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "platform/terrakit/terrakit.h"

using enum CalcMessage;

namespace {

constexpr int16_t kMaxIterations = 30; // reaching it means no convergence
constexpr double kMaxScale = 1000.0;   // |scale [ppm]| above it: unusable

std::string libraryError()
{
    std::string text;
    terrakit::geterrorcode(text);
    return text;
}

// An estimate the engine can use: converged, its scale within reason.
bool estimate(const double* source, const double* target, uint32_t count,
              HelmertParameters& parameters)
{
    int16_t iterations = 0;
    const bool estimated =
        terrakit::gettranshelmert(source, target, count, kSevenParameterHelmert, kMaxIterations,
                                  &iterations, parameters.data(), nullptr) != 0;
    return estimated && iterations < kMaxIterations && std::fabs(parameters[6]) <= kMaxScale;
}

struct SpoilingPair {
    uint32_t index = 0;    // 0-based
    double distance = 0.0; // [m] from where the other pairs place it
};

// The pair that alone makes the estimate unusable, if there is one: the
// pair whose shift (target minus source, geocentric) lies farthest from the
// median shift of all pairs, where the estimate without it is usable. One
// median and one more estimate: the work follows the number of points.
std::optional<SpoilingPair> spoilingPair(const std::vector<double>& source,
                                         const std::vector<double>& target, uint32_t count)
{
    if (count < 4) // the others must still be three at least
        return std::nullopt;
    std::array<double, 3> median{};
    std::vector<double> axis(count);
    for (std::size_t c = 0; c < 3; ++c) {
        for (uint32_t k = 0; k < count; ++k)
            axis[k] = target[3 * k + c] - source[3 * k + c];
        std::nth_element(axis.begin(), axis.begin() + count / 2, axis.end());
        median[c] = axis[count / 2];
    }
    uint32_t worst = 0;
    double farthest = -1.0;
    for (uint32_t k = 0; k < count; ++k) {
        double d = 0.0;
        for (std::size_t c = 0; c < 3; ++c)
            d += std::pow(target[3 * k + c] - source[3 * k + c] - median[c], 2);
        if (d > farthest) {
            farthest = d;
            worst = k;
        }
    }
    std::vector<double> src, tgt;
    src.reserve(3 * std::size_t{count});
    tgt.reserve(3 * std::size_t{count});
    for (uint32_t k = 0; k < count; ++k)
        if (k != worst) {
            src.insert(src.end(), &source[3 * k], &source[3 * k] + 3);
            tgt.insert(tgt.end(), &target[3 * k], &target[3 * k] + 3);
        }
    HelmertParameters others{};
    if (!estimate(src.data(), tgt.data(), count - 1, others))
        return std::nullopt;
    std::array<double, 3> residual{};
    if (terrakit::gettransresiduals(&source[3 * worst], &target[3 * worst], residual.data(), 1,
                                    kSevenParameterHelmert, others.data()) == 0)
        return std::nullopt;
    return SpoilingPair{worst, std::hypot(residual[0], residual[1], residual[2])};
}

} // namespace

bool CalcEngine::NTV2CREATEHELM(const double* source, const double* target, uint32_t count,
                                const EllipsoidAxes& sourceAxes, const EllipsoidAxes& targetAxes,
                                HelmertParameters& parameters, std::string& error,
                                const PointPairs* pairs)
{
    const auto fail = [&](const std::string& text) {
        host_.MELDUNGFEHLER(text);
        error = text;
        return false;
    };

    std::vector<double> src, tgt;
    try {
        src.resize(std::size_t{3} * count);
        tgt.resize(std::size_t{3} * count);
    } catch (const std::bad_alloc&) {
        return fail(message(kMsgNoMemory));
    }

    uint32_t failing = 0;
    if (!BLH2KAT(source, src.data(), sourceAxes, count, failing, pump()) ||
        !BLH2KAT(target, tgt.data(), targetAxes, count, failing, pump()))
        return fail(message(kMsgGeocentricFailed, {numberText(failing)}));

    if (estimate(src.data(), tgt.data(), count, parameters))
        return true;
    const std::optional<SpoilingPair> spoiler = spoilingPair(src, tgt, count);
    if (!spoiler)
        return fail(message(kMsgHelmertFailed));
    // A block without its rows names the pair by its running number.
    const uint32_t k = spoiler->index + 1;
    const auto line = [k](const PointFileRows* rows) {
        return rows && k <= rows->size() ? numberText((*rows)[k - 1].line) : std::string();
    };
    const std::string name = pairs && pairs->source && k <= pairs->source->size()
                                 ? std::string((*pairs->source)[k - 1].name.view())
                                 : numberText(k);
    return fail(message(kMsgPairSpoilsHelmert, {name, line(pairs ? pairs->source : nullptr),
                                                pairs ? pairs->sourceFile : std::string(),
                                                line(pairs ? pairs->target : nullptr),
                                                pairs ? pairs->targetFile : std::string(),
                                                numberText(std::llround(spoiler->distance))}));
}

bool CalcEngine::NTV2TRANSHELM(double lon, double lat, const HelmertParameters& p, double& newLon,
                               double& newLat, std::string& error)
{
    if (!terrakit::setuserrefsys(1, p[0], p[1], p[2], p[3], p[4], p[5], p[6])) {
        error = libraryError();
        return false;
    }
    double x = 0.0;
    double y = 0.0;
    if (!terrakit::coordtrans4(lon, lat, 6, 1000, &x, &y, 6, 1000, 0)) {
        error = libraryError();
        return false;
    }
    newLon = x;
    newLat = y;
    return true;
}

bool CalcEngine::NTV2KORRIGIEREN(double& lon, double& lat, const double* source,
                                 const double* target, uint32_t count,
                                 const HelmertParameters& parameters, const EllipsoidAxes& axes)
{
    std::vector<double> residuals;
    return correctByResiduals(lon, lat, source, target, count, parameters.data(), axes, residuals,
                              pump());
}
