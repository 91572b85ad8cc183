// Clip regions, saved areas and control halos.
#include "graphics/context/graphics.h"

#include "graphics/shapes/shape_canvas.h"
#include "graphics/shapes/shape_clip.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

// Calls the full form with origin (0, 0), the canvas dimensions from ODIM_, and unit and anchor
// both 0.
GRAPHICS& GRAPHICS::SETCLIPREGION()
{
    return SETCLIPREGION(0, 0, state_.ODIM_.width(), state_.ODIM_.height(), 0, 0);
}

GRAPHICS& GRAPHICS::SETCLIPREGION(double x, double y, double nWidth, double nHeight, int nUnit,
                                  int nAnchor)
{
    // The shape applies itself while it is made.
    OBJECTCLIPREGION shape(*this, state_.ODEVICE_, x, y, nWidth, nHeight, nUnit, nAnchor);
    // The stored clip and clipSet change only when the shape reports it was drawn; otherwise the
    // previous clip state is kept.
    if (shape.drawn) {
        state_.NCLIPX_ = shape.NCLIPX_;
        state_.NCLIPY_ = shape.NCLIPY_;
        state_.NCLIPWIDTH_ = shape.NCLIPWIDTH_;
        state_.NCLIPHEIGHT_ = shape.NCLIPHEIGHT_;
        state_.clipSet = true;
    }
    return *this;
}

void GRAPHICS::clearClip()
{
    // The state is reset before any device is touched, so it reads as unclipped even when the
    // early return below is taken.
    state_.NCLIPX_ = state_.NCLIPY_ = state_.NCLIPWIDTH_ = state_.NCLIPHEIGHT_ = 0;
    state_.clipSet = false;
    // The refresh memory DC is reset independently of the device, so it loses its clip even when
    // ODEVICE_ is null.
    if (state_.PREFRESHMEMDC_)
        state_.PREFRESHMEMDC_->selectClipRect(std::nullopt);
    if (!state_.ODEVICE_)
        return;
    // The device's own DCs; a window's DC is lent only during Draw and is
    // reset by the window itself.
    if (fw::DC* dc = state_.ODEVICE_->bitmapDC())
        dc->selectClipRect(std::nullopt);
    if (fw::DC* dc = state_.ODEVICE_->metafileDC())
        dc->selectClipRect(std::nullopt);
    // A draw object gets the window DC only inside Draw; when Handle() is null, that DC is left as
    // it is.
    struct Unclip : fw::DrawObject {
        void DRAW() override
        {
            if (Handle())
                Handle()->selectClipRect(std::nullopt);
        }
    } unclip;
    state_.ODEVICE_->Draw(unclip);
}

GRAPHICS& GRAPHICS::SETSAVEAREA(double x, double y, double nWidth, double nHeight, int nAnchor)
{
    // With no refresh memory DC there is nothing to copy from, so any earlier saved area stays in
    // place.
    if (!state_.PREFRESHMEMDC_)
        return *this;
    // Only one saved area is held, so an earlier one is freed before a new one is captured.
    if (state_.PSAVEMEMDC_)
        INTERNFREESAVEDBMP();
    double px = deviceX(x), py = deviceY(y);
    const int pw = deviceW(nWidth), ph = deviceH(nHeight);
    // Only positive anchors move the corner; anchor 0 or below uses the device point as given.
    if (nAnchor > 0)
        GETORIGINPOINT(px, py, pw, ph, nAnchor);
    // Negative sizes become an empty bitmap rather than an invalid size.
    auto saved = std::make_unique<fw::DC>(QSize(std::max(pw, 0), std::max(ph, 0)));
    // Logical (0, 0) .. (pw, ph) covers the saved image's pixels exactly.
    saved->setYBase(std::max(ph, 0));
    saved->bitBlt(0, 0, pw, ph, *state_.PREFRESHMEMDC_, whole(px), whole(py));
    // The slot is filled only after the copy, which is what PAINTSAVEDAREA later paints from.
    state_.PSAVEMEMDC_ = std::move(saved);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTSAVEDAREA(double x, double y, double nWidth, double nHeight, int nAnchor)
{
    // Without a saved area this is a no-op.
    if (!state_.PSAVEMEMDC_)
        return *this;
    OBJECTSAVEDAREA shape(*this, x, y, nWidth, nHeight, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTCONTROL(const QWidget& oControl, int nForm, int nFill)
{
    const QRect geometry = oControl.geometry();
    // Widget geometry counts y down from the top, while the canvas counts up from the bottom. With
    // a canvas 400 high and a control whose top is 50 and height is 30, y = 400 - 80 = 320.
    // Without a device the height is 0 and y comes out negative.
    const int canvasHeight = state_.ODEVICE_ ? state_.ODEVICE_->canvasSize().height() : 0;
    return PAINTCONTROL(geometry.x(), canvasHeight - (geometry.y() + geometry.height()),
                        geometry.width(), geometry.height(), nForm, nFill);
}

GRAPHICS& GRAPHICS::PAINTCONTROL(int x, int y, int w, int h, int nForm, int nFill)
{
    // Halos are drawn only on window devices; other devices return at once.
    if (GETDEVICETYPE() != DEVICE_WINDOW)
        return *this;
    // This switches to an identity mapping so that x, y, w and h act as device pixels. Every form
    // falls through to the restore below.
    const WorldMapping saved = state_.worldMapping();
    state_.NORIGINX_ = 0;
    state_.NORIGINY_ = 0;
    state_.NOFFSETX_ = state_.OORIGIN_.x();
    state_.NOFFSETY_ = state_.OORIGIN_.y();
    state_.FFACTORX_ = 1.0;
    state_.FFACTORY_ = 1.0;

    const double s45 = std::sin(std::numbers::pi / 4.0);
    const double c30 = std::cos(std::numbers::pi / 6.0);
    // The integer division truncates: x = 10 and w = 25 give cx = 22.
    const int cx = whole(x + w / 2); // whole halves
    const int cy = whole(y + h / 2);
    switch (nForm) {
    case 0: {
        // The side is widened by r(1/sin45° - 1). For w = 100 and h = 40, r = 20, and w2 =
        // whole(108.28), h2 = whole(48.28).
        const int r = whole(std::min(w, h) / 2.0);
        const int w2 = whole(w - r + r / s45);
        const int h2 = whole(h - r + r / s45);
        PAINTRECTANGLEROUNDED(cx, cy, w2, h2, r, r, nFill, 10);
        break;
    }
    // Both half-sizes are scaled by 1/sin45°, about 1.414.
    case 1: PAINTELLIPSE(cx, cy, whole((w / 2.0) / s45), whole((h / 2.0) / s45), nFill, 10); break;
    case 2: {
        const int d = whole(std::max(w / 2.0, h / 2.0) / s45);
        PAINTELLIPSE(cx, cy, d, d, nFill, 10);
        break;
    }
    case 3:
    case 4: {
        // Outer and inner points alternate. Form 3 uses 12 points at 30° (6 tips), and form 4 uses
        // 24 points at 15° (12 tips).
        const int count = nForm == 3 ? 12 : 24;
        const double step = nForm == 3 ? 30.0 : 15.0;
        const double R = whole(std::max(w, h));
        // r1 is about 0.866R and r2 works out to R/2. For w = 100 and h = 40, R = 100, r1 ≈ 86.6
        // and r2 = 50.
        const double r1 = R * c30;
        const double r2 = (r1 / 2.0) / c30;
        POINTARRAY star;
        for (int i = 0; i < count; ++i) {
            const double radius = i % 2 == 0 ? r1 : r2;
            const double theta = i * step * std::numbers::pi / 180.0;
            star.push_back({cx + radius * std::sin(theta), cy + radius * std::cos(theta)});
        }
        PAINTPOLYGON(star, nFill);
        break;
    }
    // Other forms paint nothing, but the mapping is still restored.
    default: break;
    }

    state_.setWorldMapping(saved);
    return *this;
}
