// One line of text at a world point, and its measurement in world units.
//
// The text is drawn in the context's font, text colour, font angle and mix
// mode with its cell's lower-left corner on the point (the cell turns with
// the font); alignment codes above 0 move the point as the anchor codes
// do. Background code 10 leaves the canvas around the glyphs untouched, any
// other code fills the cell with the device's background colour.
#include "graphics/graphics.h"
#include "graphics/objectshape.h"

#include <cmath>

namespace {

class OBJECTSTRING : public OBJECTSHAPE {
public:
    OBJECTSTRING(GRAPHICS& context, double x, double y, std::string text, int anchor = 0,
                 int backMode = 10, bool measure = false)
        : OBJECTSHAPE(context), _FX(x), _FY(y), _CTEXT(std::move(text)),
          _NANCHOR(static_cast<std::uint16_t>(anchor)),
          _NBACKMODE(static_cast<std::uint16_t>(backMode)), _LMEASURE(measure)
    {}

    void DRAW() override
    {
        const GRAPHICS& g = *_OCONTEXT;
        int X = 0, Y = 0;
        for (int pass = 1; pass <= 2; ++pass) {
            fw::DC* dc = SELECTDRAWDC(pass);
            if (!dc)
                break;
            const fw::DC::State saved = dc->state();
            if (g._PFONT)
                dc->selectFont(*g._PFONT);
            if (pass == 1) {
                const QSize extent = dc->textExtent(_CTEXT);
                if (_LMEASURE) {
                    measure(extent.width(), extent.height());
                    restore(*dc, saved);
                    return;
                }
                double dx = g.deviceX(_FX), dy = g.deviceY(_FY);
                if (_NANCHOR > 0) {
                    if (g._FFONTANGLE == 0.0)
                        g.GETORIGINPOINT(dx, dy, extent.width(), extent.height(), _NANCHOR);
                    else
                        g.GETORIGINPOINTANGLE(dx, dy, extent.width(), extent.height(), _NANCHOR);
                }
                X = whole(dx);
                Y = whole(dy);
            }
            dc->setTextColor(g._NTEXTCOLOR);
            dc->setTextAlign(fw::TA_BOTTOM | fw::TA_LEFT);
            dc->setBkMode(_NBACKMODE == 10 ? fw::BKMODE_TRANSPARENT : fw::BKMODE_OPAQUE);
            dc->setROP2(g._NRASTERMODE);
            dc->textOut(X, Y, _CTEXT);
            restore(*dc, saved);
        }
    }

    double _FX, _FY;
    std::string _CTEXT;
    std::uint16_t _NANCHOR;
    std::uint16_t _NBACKMODE;
    bool _LMEASURE;
    double _FWEITE = 0.0;
    double _FHOEHE = 0.0;

private:
    // The world length of the text's baseline and height: the device vector
    // (cx cos a, cx sin a) measured with its x part in x units and its y part
    // in y units; at 0 and 180 degrees the plain quotients.
    void measure(int cx, int cy)
    {
        const GRAPHICS& g = *_OCONTEXT;
        const double fx = g._FFACTORX, fy = g._FFACTORY;
        const double angle = g._FFONTANGLE;
        if (angle == 0.0 || angle == 180.0) {
            _FWEITE = cx / fx;
            _FHOEHE = cy / fy;
            return;
        }
        const double phi = (angle + 90.0) / (180.0 / 3.141592653589793);
        const double s = std::sin(phi), c = std::cos(phi);
        _FWEITE = std::sqrt(std::pow((cx / fx) * s, 2) + std::pow((cx / fy) * c, 2));
        _FHOEHE = std::sqrt(std::pow((cy / fy) * s, 2) + std::pow((cy / fx) * c, 2));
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
    return {shape._FWEITE, shape._FHOEHE};
}
