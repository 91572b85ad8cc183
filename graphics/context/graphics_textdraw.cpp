// One line of text at a world point, and its measurement in world units.
//
// The text is drawn in the context's font, text colour, font angle and mix
// mode with its cell's lower-left corner on the point (the cell turns with
// the font); alignment codes above 0 move the point as the anchor codes
// do. Background code 10 leaves the canvas around the glyphs untouched, any
// other code fills the cell with the device's background colour.
#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"

#include <cmath>

namespace {

class OBJECTSTRING : public OBJECTSHAPE {
public:
    OBJECTSTRING(GRAPHICS& context, double x, double y, std::string text, int anchor = 0,
                 int backMode = 10, bool measure = false)
        : OBJECTSHAPE(context), FX_(x), FY_(y), CTEXT_(std::move(text)),
          NANCHOR_(static_cast<std::uint16_t>(anchor)),
          NBACKMODE_(static_cast<std::uint16_t>(backMode)), LMEASURE_(measure)
    {}

    void DRAW() override
    {
        const GraphicsState& g = state();
        int X = 0, Y = 0;
        for (int pass = 1; pass <= 2; ++pass) {
            fw::DC* dc = SELECTDRAWDC(pass);
            if (!dc)
                break;
            const fw::DC::State saved = dc->state();
            if (g.PFONT_)
                dc->selectFont(*g.PFONT_);
            if (pass == 1) {
                const QSize extent = dc->textExtent(CTEXT_);
                if (LMEASURE_) {
                    measure(extent.width(), extent.height());
                    dc->setState(saved);
                    return;
                }
                double dx = g.deviceX(FX_), dy = g.deviceY(FY_);
                if (NANCHOR_ > 0) {
                    if (g.FFONTANGLE_ == 0.0)
                        g.GETORIGINPOINT(dx, dy, extent.width(), extent.height(), NANCHOR_);
                    else
                        g.GETORIGINPOINTANGLE(dx, dy, extent.width(), extent.height(), NANCHOR_);
                }
                X = whole(dx);
                Y = whole(dy);
            }
            dc->setTextColor(g.NTEXTCOLOR_);
            dc->setTextAlign(fw::TA_BOTTOM | fw::TA_LEFT);
            dc->setBkMode(NBACKMODE_ == 10 ? fw::BKMODE_TRANSPARENT : fw::BKMODE_OPAQUE);
            dc->setROP2(g.NRASTERMODE_);
            dc->textOut(X, Y, CTEXT_);
            dc->setState(saved);
        }
    }

    double FX_, FY_;
    std::string CTEXT_;
    std::uint16_t NANCHOR_;
    std::uint16_t NBACKMODE_;
    bool LMEASURE_;
    double FWEITE_ = 0.0;
    double FHOEHE_ = 0.0;

private:
    // The world length of the text's baseline and height: the device vector
    // (cx cos a, cx sin a) measured with its x part in x units and its y part
    // in y units; at 0 and 180 degrees the plain quotients.
    void measure(int cx, int cy)
    {
        const GraphicsState& g = state();
        const double fx = g.FFACTORX_, fy = g.FFACTORY_;
        const double angle = g.FFONTANGLE_;
        if (angle == 0.0 || angle == 180.0) {
            FWEITE_ = cx / fx;
            FHOEHE_ = cy / fy;
            return;
        }
        const double phi = (angle + 90.0) / (180.0 / 3.141592653589793);
        const double s = std::sin(phi), c = std::cos(phi);
        FWEITE_ = std::sqrt(std::pow((cx / fx) * s, 2) + std::pow((cx / fy) * c, 2));
        FHOEHE_ = std::sqrt(std::pow((cy / fy) * s, 2) + std::pow((cy / fx) * c, 2));
    }
};

} // namespace

GRAPHICS& GRAPHICS::PAINTSTRING(double x, double y, const std::string& cText, int nAnchor,
                                int nBackMode)
{
    OBJECTSTRING shape(*this, x, y, cText, nAnchor, nBackMode, false);
    return drawShape(shape);
}

std::pair<double, double> GRAPHICS::measureString(const std::string& cText)
{
    OBJECTSTRING shape(*this, 0.0, 0.0, cText, 0, 10, true);
    drawShape(shape);
    return {shape.FWEITE_, shape.FHOEHE_};
}
