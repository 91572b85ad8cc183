/*
 * Lays a UTF-8 text along a circle one character at a time. DRAW splits the text into at most
 * kMaxCharacters pieces and finds the circle's centre in device units, shifting it by the anchor
 * unless the anchor is 10. Within forEachPass, the first pass measures every piece and derives the
 * start bearing; later passes reuse those widths. Each piece is drawn with a copy of the context
 * font turned by its own escapement, and the base font is selected again after it.
 */
#include "graphics/shapes/shape_stringring.h"

#include <QString>

#include <array>
#include <cmath>
#include <vector>

OBJECTSTRINGRING::OBJECTSTRINGRING(GRAPHICS& context, double x, double y, double radius,
                                   double angle, int ringAlign, int direction, std::string text,
                                   int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FRADIUS_(radius), FANGLE_(angle),
      CTEXT_(std::move(text)), NANCHOR_(static_cast<std::uint16_t>(anchor)),
      NRINGALIGN_(static_cast<std::uint16_t>(ringAlign)),
      NRINGDIRECTION_(static_cast<std::uint16_t>(direction))
{}

void OBJECTSTRINGRING::DRAW()
{
    // GASIN results are in radians; k converts them to the degrees used for bearings and
    // escapements.
    constexpr double k = 57.29577951308232; // degrees per radian
    const GraphicsState& g = state();
    if (!g.PFONT_)
        return;
    std::vector<std::string> chars;
    const QString text = QString::fromUtf8(CTEXT_.c_str());
    // Indexing a QString steps over UTF-16 units, so each entry holds one unit of the text.
    for (qsizetype i = 0; i < text.size() && chars.size() < kMaxCharacters; ++i)
        chars.push_back(QString(text[i]).toStdString());
    const std::size_t n = chars.size();
    if (n == 0)
        return;

    const double r = FRADIUS_ * g.FFACTORX_;
    double X = g.deviceX(FX_), Y = g.deviceY(FY_);
    // The circle's diameter in device units, used as the box width and height for the anchor
    // shift.
    const int D = whole(2.0 * r);
    if (NANCHOR_ != 10)
        g.GETORIGINPOINT(X, Y, D, D, NANCHOR_);
    const int cx = whole(X), cy = whole(Y);
    // s is the sign of each angular step; turn adds 180 degrees to every character's rotation for
    // the falling direction.
    const double s = NRINGDIRECTION_ == 3 ? 1.0 : -1.0;
    const double turn = NRINGDIRECTION_ == 3 ? 0.0 : 180.0;

    std::array<int, kMaxCharacters> widths{};
    double start = 0.0, inset = 0.0;
    bool measured = false, cancelled = false;
    // measured and cancelled are captured by reference, so the widths found in the first pass
    // serve every later pass, and a cancellation skips all remaining passes.
    forEachPass([&](fw::DC& dc) {
        if (cancelled)
            return;
        const fw::LogFont base = *g.PFONT_;
        dc.selectFont(base);
        if (!measured) {
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                widths[i] = dc.textExtent(chars[i]).width();
                if (widths[i] > r) {
                    cancelled = true;
                    return;
                }
                if (NRINGALIGN_ != 0)
                    sum += s * GASIN(widths[i] / r);
            }
            // Alignment 2 halves the total arc so the text is centred on FANGLE_; alignment 0
            // leaves sum at 0, so the text starts there.
            if (NRINGALIGN_ == 2)
                sum /= 2.0;
            // start is the bearing of the first character's centre: FANGLE_ moved back by the
            // aligned arc, plus half that character's own arc.
            start = FANGLE_ - sum * k + GASIN((widths[0] / 2.0) / r) * k * s;
            if (NRINGDIRECTION_ != 3)
                inset = dc.textExtent("A").height() / 2.0;
            measured = true;
        }
        dc.setTextColor(g.NTEXTCOLOR_);
        dc.setTextAlign(fw::TA_BASELINE | fw::TA_LEFT);
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
        dc.setROP2(g.NRASTERMODE_);
        double advance = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double half = GASIN((widths[i] / 2.0) / r) * s;
            const double angle = advance * k + start;
            const double position = (angle - 90.0) / k;
            // Escapements are in tenths of a degree, wrapped into 0 .. 3599. For example, bearing
            // 30 in direction 3 gives -300 and then 3300.
            int escapement = whole((angle * -1.0 - turn) * 10.0);
            if (escapement < 0)
                escapement += 3600;
            fw::LogFont turned = base;
            turned.escapement = escapement;
            turned.orientation = escapement;
            dc.selectFont(turned);
            // With TA_LEFT the drawing point is the start of the baseline, so the point lies half
            // the character's arc before its centre bearing.
            dc.textOut(whole((r - inset) * std::cos(position - half)) + cx,
                       whole((r - inset) * std::sin(position - half)) + cy, chars[i]);
            dc.selectFont(base);
            // The step to the next centre is the arc of half this width plus half the next width.
            if (i + 1 < n)
                advance += s * GASIN((widths[i] / 2.0 + widths[i + 1] / 2.0) / r);
        }
    });
}
