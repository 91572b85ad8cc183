// Helmert estimation, transformation of one position and residual correction.
//
// The geodesy layer estimates and applies the seven-parameter transformation
// on geocentric coordinates; these methods convert the engine's geographic
// blocks, check the layer's answer and convert results back.
#include <cmath>
#include <new>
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

} // namespace

bool CalcEngine::NTV2CREATEHELM(const double* source, const double* target, uint32_t count,
                                const EllipsoidAxes& sourceAxes, const EllipsoidAxes& targetAxes,
                                HelmertParameters& parameters, std::string& error)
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

    int16_t iterations = 0;
    const bool estimated =
        terrakit::gettranshelmert(src.data(), tgt.data(), count, kSevenParameterHelmert,
                                  kMaxIterations, &iterations, parameters.data(), nullptr) != 0;
    if (!estimated || iterations == kMaxIterations || !(std::fabs(parameters[6]) <= kMaxScale))
        return fail(message(kMsgHelmertFailed));
    return true;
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
