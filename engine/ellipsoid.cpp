// Ellipsoid axes and inverse flattening.
#include "engine/calcengine.h"
#include "engine/messages.h"

using enum CalcMessage;

namespace {

constexpr double kAxisMin = 6000000.0; // m
constexpr double kAxisMax = 6700000.0;
constexpr double kFlatMax = 10000.0; // inverse flattening

bool axisInRange(double v)
{
    return v >= kAxisMin && v <= kAxisMax;
}

} // namespace

bool CalcEngine::CALCFLATT(double a, double b, double& f, bool report)
{
    f = 0.0;
    bool ok = false;
    if (axisInRange(a) && axisInRange(b)) {
        if (a > b) {
            f = a / (a - b);
            ok = f >= 0.0 && f <= kFlatMax;
        } else if (a == b) {
            ok = true;
        }
    }
    if (!ok && report)
        host_.MELDUNGFEHLER(message(kMsgAxesDoNotFit));
    return ok;
}

bool CalcEngine::CALCELLAXIS(double a, double& b, double f, bool report)
{
    b = 0.0;
    bool ok = false;
    if (axisInRange(a) && f <= kFlatMax) {
        if (f > 0.0) {
            b = a - a / f;
            ok = axisInRange(b) && a > b;
        } else if (f == 0.0) {
            b = a;
            ok = true;
        }
    }
    if (!ok && report)
        host_.MELDUNGFEHLER(message(kMsgAxesDoNotFit));
    return ok;
}
