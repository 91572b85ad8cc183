// Text font and anchor points.
#include "graphics/graphics.h"

#include <cmath>
#include <numbers>

namespace {

// Degrees to radians.
constexpr double kDeg = std::numbers::pi / 180.0;

} // namespace

// Negative angles are returned as their absolute value, without correction. Multiples of 90 pass
// through unchanged.
double GRAPHICS::textAngle() const
{
    const double angle = FFONTANGLE_;
    if (angle < 0.0)
        return -angle;
    if (std::fmod(angle, 90.0) == 0.0)
        return angle;
    // Aspect correction: the direction perpendicular to the text is scaled
    // by the area's width and height.
    const double a = angle + 90.0;
    const double sA = std::sin(a * kDeg), cA = std::cos(a * kDeg);
    const double b = GATAN2(ODIM_.width(), ODIM_.height()) / kDeg;
    const double sB = std::sin(b * kDeg), cB = std::cos(b * kDeg);
    const double c = GATAN2(sA * sB, cA * cB) / kDeg;
    // c comes from GATAN2 in -180 .. 180, so c - 90 can be negative and is wrapped by adding 270:
    // c = -60 gives 210. On a square area b is 45°, so c equals a and angle 30 returns 30.
    return c - 90.0 < 0.0 ? c + 270.0 : c - 90.0;
}

GRAPHICS& GRAPHICS::SETSTRINGFONT(const FontFaceArg& face, std::optional<double> width,
                                  std::optional<double> height, std::optional<int> design,
                                  std::optional<int> sizeMode, std::optional<double> angle,
                                  std::optional<int> quality)
{
    // Each argument left unset keeps its stored value; the font is rebuilt in every case.
    if (!face.isNone())
        UFONTFACE_ = face;
    if (width)
        FFONTWIDTH_ = *width;
    if (height)
        FFONTHEIGHT_ = *height;
    if (sizeMode)
        NFONTRESPOND_ = static_cast<std::uint32_t>(*sizeMode);
    if (design)
        NFONTDESIGN_ = static_cast<std::uint32_t>(*design);
    if (angle)
        FFONTANGLE_ = *angle;
    if (quality)
        NFONTQUALITY_ = static_cast<std::uint32_t>(*quality);
    return INTERNGENSTRINGFONT();
}

GRAPHICS& GRAPHICS::INTERNGENSTRINGFONT()
{
    // The old font is dropped first.
    PFONT_.reset();
    const double a = textAngle();
    const double W = ODIM_.width(), H = ODIM_.height();
    double sx = 0.0, sy = 0.0;
    // The size mode picks the scale: 0 measures against 640 x 480, 1 uses the world factors, 3
    // uses 1000 per side and 4 uses 560 per side. Modes 2 and 5 are handled below; any other mode
    // leaves the scale 0, so the font size is 0.
    switch (NFONTRESPOND_) {
    case 0:
        sx = W / 640.0;
        sy = H / 480.0;
        break;
    case 1:
        sx = FFACTORX_;
        sy = FFACTORY_;
        break;
    case 3:
        sx = W / 1000.0;
        sy = H / 1000.0;
        break;
    case 4:
        sx = W / 560.0;
        sy = H / 560.0;
        break;
    default: break;
    }
    int w = 0, h = 0;
    // Mode 5 reads the sizes as points: 10 at 96 dpi gives whole(13.33) = 13 pixels. Mode 2 takes
    // them as pixels.
    if (NFONTRESPOND_ == 5) {
        w = whole(FFONTWIDTH_ * NPIXPROINCHX_ / 72.0);
        h = whole(FFONTHEIGHT_ * NPIXPROINCHY_ / 72.0);
    } else if (NFONTRESPOND_ == 2) {
        w = whole(FFONTWIDTH_);
        h = whole(FFONTHEIGHT_);
    } else if (a != 0.0) {
        const double r = (a + 90.0) * kDeg;
        w = whole(std::sqrt(std::pow(sx * std::sin(r), 2) + std::pow(sy * std::cos(r), 2)) *
                  FFONTWIDTH_);
        h = whole(std::sqrt(std::pow(sy * std::sin(r), 2) + std::pow(sx * std::cos(r), 2)) *
                  FFONTHEIGHT_);
    } else {
        // For example, mode 0 on a 1280 x 960 area gives sx = 2, so width 10 becomes 20 pixels.
        w = whole(sx * FFONTWIDTH_);
        h = whole(sy * FFONTHEIGHT_);
    }
    NFONTPIXHEIGHT_ = h;

    fw::LogFont lf;
    // NFONTPIXHEIGHT_ keeps the positive height; the LogFont gets it negated.
    lf.height = -h;
    lf.width = w;
    // Tenths of a degree: 30.5° gives 305.
    lf.escapement = a > 0.0 ? whole(a * 10.0) : 0;
    lf.orientation = lf.escapement;
    std::uint32_t d = NFONTDESIGN_;
    // The design is read digit by digit: thousands strike out, hundreds underline, tens italic.
    // The units digit then picks the weight: 1 gives 300, 2 gives 700, anything else 400. So 1112
    // is struck out, underlined, italic and 700.
    if (d >= 1000) {
        lf.strikeOut = true;
        d -= 1000;
    }
    if (d >= 100) {
        lf.underline = true;
        d -= 100;
    }
    if (d >= 10) {
        lf.italic = true;
        d -= 10;
    }
    lf.weight = d == 1 ? 300 : d == 2 ? 700 : 400;
    lf.charSet = 1;
    lf.outPrecision = 7; // outline fonts only: every installed font is one
    lf.clipPrecision = 2;
    // Qualities 1, 3 and 4 are kept; any other value becomes 2.
    switch (NFONTQUALITY_) {
    case 4: lf.quality = 4; break;
    case 3: lf.quality = 3; break;
    case 1: lf.quality = 1; break;
    default: lf.quality = 2; break;
    }
    // A number sets only the pitch and family. A non-empty name clears them and sets the face. A
    // none or empty face leaves the LogFont's defaults.
    if (UFONTFACE_.isNumber()) {
        lf.pitchAndFamily = UFONTFACE_.number();
    } else if (UFONTFACE_.isName() && !UFONTFACE_.name().empty()) {
        lf.pitchAndFamily = 0;
        lf.faceName = UFONTFACE_.name();
    }
    PFONT_ = lf;
    return *this;
}

namespace {

// Offsets of the lower-left corner from the anchor point, as fractions of
// the width and height.
void anchorShares(int code, double& fw, double& fh)
{
    // Code 0 and unknown codes put the lower-left corner on the point. Code 4, for example, moves
    // the corner a full width and height back from it.
    fw = 0.0;
    fh = 0.0;
    switch (code) {
    case 1: fh = 0.5; break;
    case 2: fh = 1.0; break;
    case 3:
        fw = 0.5;
        fh = 1.0;
        break;
    case 4:
        fw = 1.0;
        fh = 1.0;
        break;
    case 5:
        fw = 1.0;
        fh = 0.5;
        break;
    case 6: fw = 1.0; break;
    case 7: fw = 0.5; break;
    case 10:
        fw = 0.5;
        fh = 0.5;
        break;
    default: break;
    }
}

} // namespace

const GRAPHICS& GRAPHICS::GETORIGINPOINT(double& x, double& y, double w, double h, int nCode) const
{
    double fw, fh;
    anchorShares(nCode, fw, fh);
    // Halves are exact: w / 2 may keep a fraction.
    if (fw == 0.5)
        x -= w / 2.0;
    else if (fw == 1.0)
        x -= w;
    if (fh == 0.5)
        y -= h / 2.0;
    else if (fh == 1.0)
        y -= h;
    return *this;
}

const GRAPHICS& GRAPHICS::GETORIGINPOINTANGLE(double& x, double& y, double w, double h,
                                              int nCode) const
{
    double fw, fh;
    anchorShares(nCode, fw, fh);
    const double dx = fw == 0.5 ? w / 2.0 : fw * w;
    const double dy = fh == 0.5 ? h / 2.0 : fh * h;
    // The offset turns with the text. At angle 0, r is 90°, so ox = dx and oy = dy, as in
    // GETORIGINPOINT but rounded to whole pixels. At 90°, ox = dy and oy = -dx.
    const double r = (textAngle() + 90.0) * kDeg;
    const int ox = whole(dx * std::sin(r) - dy * std::cos(r));
    const int oy = whole(dx * std::cos(r) + dy * std::sin(r));
    x -= ox;
    y -= oy;
    return *this;
}
