// The text font.
#include "graphics/context/graphics.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

} // namespace

// Only the arguments that are given change the state, and a face that isNone keeps the current
// face. The font is then always rebuilt from the full state, so a call with nothing set still
// regenerates it.
GRAPHICS& GRAPHICS::SETSTRINGFONT(const FontFaceArg& face, std::optional<double> width,
                                  std::optional<double> height, std::optional<int> design,
                                  std::optional<int> sizeMode, std::optional<double> angle,
                                  std::optional<int> quality)
{
    if (!face.isNone())
        state_.UFONTFACE_ = face;
    if (width)
        state_.FFONTWIDTH_ = *width;
    if (height)
        state_.FFONTHEIGHT_ = *height;
    if (sizeMode)
        state_.NFONTRESPOND_ = static_cast<std::uint32_t>(*sizeMode);
    if (design)
        state_.NFONTDESIGN_ = static_cast<std::uint32_t>(*design);
    if (angle)
        state_.FFONTANGLE_ = *angle;
    if (quality)
        state_.NFONTQUALITY_ = static_cast<std::uint32_t>(*quality);
    return INTERNGENSTRINGFONT();
}

GRAPHICS& GRAPHICS::INTERNGENSTRINGFONT()
{
    // Cleared first so no earlier font stays selected while the new one is being derived.
    state_.PFONT_.reset();
    const double a = textAngle();
    const double W = state_.ODIM_.width(), H = state_.ODIM_.height();
    double sx = 0.0, sy = 0.0;
    // Scales by size mode: 0 against 640 by 480 (W 1280 gives sx 2, so width 8 becomes 16 pixels),
    // 1 uses the context factors, 3 per 1000 and 4 per 560. Any other mode leaves both scales at
    // zero.
    switch (state_.NFONTRESPOND_) {
    case 0:
        sx = W / 640.0;
        sy = H / 480.0;
        break;
    case 1:
        sx = state_.FFACTORX_;
        sy = state_.FFACTORY_;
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
    if (state_.NFONTRESPOND_ == 5) {
        // Points to pixels: 12 points at 96 pixels per inch give 12 * 96 / 72 = 16 pixels.
        w = whole(state_.FFONTWIDTH_ * state_.NPIXPROINCHX_ / 72.0);
        h = whole(state_.FFONTHEIGHT_ * state_.NPIXPROINCHY_ / 72.0);
    } else if (state_.NFONTRESPOND_ == 2) {
        w = whole(state_.FFONTWIDTH_);
        h = whole(state_.FFONTHEIGHT_);
    } else if (a != 0.0) {
        // For turned text, each size mixes both axis scales. At a = 90, r is 180 degrees, sin is 0
        // and cos is -1, so the width takes sy and the height takes sx, which swaps the axes.
        const double r = (a + 90.0) * kDeg;
        w = whole(std::sqrt(std::pow(sx * std::sin(r), 2) + std::pow(sy * std::cos(r), 2)) *
                  state_.FFONTWIDTH_);
        h = whole(std::sqrt(std::pow(sy * std::sin(r), 2) + std::pow(sx * std::cos(r), 2)) *
                  state_.FFONTHEIGHT_);
    } else {
        w = whole(sx * state_.FFONTWIDTH_);
        h = whole(sy * state_.FFONTHEIGHT_);
    }
    state_.NFONTPIXHEIGHT_ = h;

    fw::LogFont lf;
    // A negative height asks for the character height rather than the cell height, in the usual
    // logical-font sense.
    lf.height = -h;
    lf.width = w;
    // Escapement is in tenths of a degree, so 45 becomes 450; angles of zero or less give 0.
    lf.escapement = a > 0.0 ? whole(a * 10.0) : 0;
    lf.orientation = lf.escapement;
    // The design code is read as decimal places: 1112 gives strike-out, underline and italic, and
    // the remaining 2 gives weight 700.
    std::uint32_t d = state_.NFONTDESIGN_;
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
    // Quality codes 1, 3 and 4 pass through; every other value becomes 2.
    switch (state_.NFONTQUALITY_) {
    case 4: lf.quality = 4; break;
    case 3: lf.quality = 3; break;
    case 1: lf.quality = 1; break;
    default: lf.quality = 2; break;
    }
    // A numeric face sets only pitchAndFamily. A non-empty name sets the face name with pitch 0,
    // and an empty name keeps the defaults of lf.
    if (state_.UFONTFACE_.isNumber()) {
        lf.pitchAndFamily = state_.UFONTFACE_.number();
    } else if (state_.UFONTFACE_.isName() && !state_.UFONTFACE_.name().empty()) {
        lf.pitchAndFamily = 0;
        lf.faceName = state_.UFONTFACE_.name();
    }
    state_.PFONT_ = lf;
    return *this;
}
