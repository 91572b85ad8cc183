// Ellipsoid axes and inverse flattening.
#include "engine/ellipsoid.h"

#include "engine/calcengine.h"
#include "engine/messages.h"

using enum CalcMessage;
using ellipsoidlimits::axisInRange;
using ellipsoidlimits::inverseFlatteningInRange;

bool CalcEngine::CALCFLATT(double a, double b, double& f, bool report)
{
    // Reset first, so a refusal leaves f at 0, the value that also stands for a sphere.
    f = 0.0;
    bool ok = false;
    if (axisInRange(a) && axisInRange(b)) {
        if (a > b) {
            // Example: a = 6378137, b = 6356752.314 gives a - b = 21384.686 and f ≈ 298.257,
            // accepted only within 0..10000.
            f = a / (a - b);
            ok = inverseFlatteningInRange(f);
        } else if (a == b) {
            // Equal axes are a sphere: f stays 0 and counts as fitting.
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
    if (axisInRange(a) && f <= ellipsoidlimits::kInverseFlatteningMax) {
        if (f > 0.0) {
            // Inverse of CALCFLATT: f ≈ 298.257 with a = 6378137 gives b ≈ 6356752.3, which must
            // still lie in the axis range below a.
            b = a - a / f;
            ok = axisInRange(b) && a > b;
        } else if (f == 0.0) {
            // A negative f matches neither branch and is refused.
            b = a;
            ok = true;
        }
    }
    if (!ok && report)
        host_.MELDUNGFEHLER(message(kMsgAxesDoNotFit));
    return ok;
}
