// Pixels, crosses, pixel colour reads, flood fill, erased areas and the
// canvas frame.
//
// Rows of filled rectangles: a rectangle given from the lower row a to the
// upper row b covers the rows a .. b - 1 (the near, lower-left corner is
// inside, the far edges outside); on the device context that is the
// rectangle between the corners a - 1 and b - 1 (fw_dc.h counts from the
// row below).
#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"

#include <QImage>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Single pixels in the line colour around a point, in the order given.
class PixelShape : public OBJECTSHAPE {
public:
    struct Offset {
        int dx, dy;
    };
    PixelShape(GRAPHICS& context, double x, double y, std::span<const Offset> pattern)
        : OBJECTSHAPE(context), FX_(x), FY_(y), offsets(pattern)
    {}
    void DRAW() override
    {
        const GraphicsState& g = state();
        const int X = g.deviceX(FX_), Y = g.deviceY(FY_);
        forEachPass([&](fw::DC& dc) {
            dc.setROP2(g.NRASTERMODE_);
            for (const Offset& o : offsets)
                dc.setPixelV(X + o.dx, Y + o.dy, g.NLINECOLOR_);
        });
    }
    double FX_, FY_;
    std::span<const Offset> offsets;
};

constexpr PixelShape::Offset kPoint[] = {{0, 0}};
// The centre first, then left, right, below, above.
constexpr PixelShape::Offset kCross[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

class OBJECTPOINTCOLOR : public OBJECTSHAPE {
public:
    OBJECTPOINTCOLOR(GRAPHICS& context, double x, double y) : OBJECTSHAPE(context), FX_(x), FY_(y)
    {}
    void DRAW() override
    {
        const GraphicsState& g = state();
        // A window's picture lives in its refresh image, also where the
        // window is covered; other devices are read directly.
        const bool window = g.ODEVICE_ && g.ODEVICE_->deviceType() == DEVICE_WINDOW;
        const fw::DC* dc = SELECTDRAWDC(window ? 2 : 1);
        if (dc)
            NCOLOR_ = dc->getPixel(g.deviceX(FX_), g.deviceY(FY_));
    }
    std::uint32_t GETCOLOR() const { return NCOLOR_; }
    double FX_, FY_;
    std::uint32_t NCOLOR_ = fw::CLR_INVALID;
};

// The pixels 4-connected to the seed that have the seed's colour, within the
// image and the clip, as runs per row: (row, first column, last column).
struct Run {
    int row, first, last;
};

std::vector<Run> floodRegion(const QImage& image, QRect bounds, QPoint seed)
{
    std::vector<Run> runs;
    bounds &= image.rect();
    if (!bounds.contains(seed))
        return runs;
    const QRgb target = image.pixel(seed) | 0xFF000000u;
    const int w = bounds.width();
    std::vector<unsigned char> seen(
        static_cast<std::size_t>(w) * static_cast<std::size_t>(bounds.height()), 0);
    auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y - bounds.top()) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x - bounds.left());
    };
    auto matches = [&](int x, int y) {
        return !seen[index(x, y)] && (image.pixel(x, y) | 0xFF000000u) == target;
    };
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!matches(p.x(), p.y()))
            continue;
        int first = p.x();
        int last = p.x();
        while (first > bounds.left() && matches(first - 1, p.y()))
            --first;
        while (last < bounds.right() && matches(last + 1, p.y()))
            ++last;
        for (int x = first; x <= last; ++x)
            seen[index(x, p.y())] = 1;
        runs.push_back({p.y(), first, last});
        // Push one seed per run of matching pixels in the rows above and below.
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < bounds.top() || ny > bounds.bottom())
                continue;
            bool inRun = false;
            for (int x = first; x <= last; ++x) {
                const bool m = matches(x, ny);
                if (m && !inRun)
                    stack.push_back({x, ny});
                inRun = m;
            }
        }
    }
    return runs;
}

class OBJECTFILLING : public OBJECTSHAPE {
public:
    OBJECTFILLING(GRAPHICS& context, double x, double y) : OBJECTSHAPE(context), FX_(x), FY_(y) {}
    void DRAW() override
    {
        const GraphicsState& g = state();
        if (!g.ODEVICE_)
            return;
        const int X = g.deviceX(FX_), Y = g.deviceY(FY_);
        // Codes of 0x80 and more leave hatch gaps untouched; 0xA0 is then a
        // solid fill like 0x20 (FILL_NONE turns no flood fill off).
        const Fill decision = fillDecision(true, false);
        // A window fills its refresh image and then shows it.
        const bool window = g.ODEVICE_->deviceType() == DEVICE_WINDOW;
        fw::DC* fill = SELECTDRAWDC(window ? 2 : 1);
        if (!fill || !fill->image())
            return;
        const fw::Brush brush = fillBrush(decision);
        const fw::DC::State saved = fill->state();
        fill->selectBrush(brush);
        if (decision.transparent) {
            fill->setBkMode(fw::BKMODE_TRANSPARENT);
        } else {
            fill->setBkColor(g.NFILLCOLOR_);
            fill->setBkMode(fw::BKMODE_OPAQUE);
        }
        fill->setROP2(g.NRASTERMODE_);

        if (fill->getPixel(X, Y) != fw::CLR_INVALID) {
            const QRect bounds = fill->clipRect().value_or(fill->image()->rect());
            const std::vector<Run> runs = floodRegion(*fill->image(), bounds, fill->toDevice(X, Y));
            const int base = fill->yBase();
            for (const Run& run : runs) {
                // Device row r is logical row base - r.
                const int y = base - run.row;
                fill->fillRect(run.first, y - 1, run.last + 1, y, brush);
            }
        }
        fill->setState(saved);

        // Show the filled canvas on the device (a window repaints it from the
        // refresh image; on other devices the fill drew on the device itself).
        fw::DC* device = SELECTDRAWDC(1);
        if (window && device) {
            const int x0 = g.OORIGIN_.x(), y0 = g.OORIGIN_.y();
            device->bitBlt(x0, y0 - 1, g.ODIM_.width(), g.ODIM_.height(), *fill, x0, y0 - 1);
        }
    }
    double FX_, FY_;
};

class OBJECTERASEAREA : public OBJECTSHAPE {
public:
    OBJECTERASEAREA(GRAPHICS& context, double x, double y, double width, double height, int anchor)
        : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
          NANCHOR_(static_cast<std::uint16_t>(anchor))
    {}
    void DRAW() override
    {
        const GraphicsState& g = state();
        const int w = g.deviceW(FWIDTH_), h = g.deviceH(FHEIGHT_);
        const QPoint at = anchoredCorner(FX_, FY_, w, h, NANCHOR_);
        const int x = at.x(), y = at.y();
        const fw::Brush brush = fw::Brush::solid(g.NBACKGRCOLOR_);
        // The far corner is (x + w - 1, y + h - 1) and the far edges stay
        // outside: (w - 1) x (h - 1) pixels from the near corner (x, y).
        forEachPass([&](fw::DC& dc) { dc.fillRect(x, y - 1, x + w - 1, y + h - 2, brush); });
    }
    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::uint16_t NANCHOR_;
};

class OBJECTFRAMECANVAS : public OBJECTSHAPE {
public:
    explicit OBJECTFRAMECANVAS(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override
    {
        const GraphicsState& g = state();
        const int x0 = g.OORIGIN_.x(), y0 = g.OORIGIN_.y();
        const int W = g.ODIM_.width(), H = g.ODIM_.height();
        forEachPass([&](fw::DC& dc) {
            dc.selectBrush(fw::Brush::null());
            dc.selectPen(fw::Pen{g.NLINEPATTERN_, g.NLINEWIDTH_, g.NLINECOLOR_});
            dc.setBkMode(fw::BKMODE_TRANSPARENT);
            dc.rectangle(x0, y0 - 1, x0 + W, y0 - 1 + H);
        });
    }
};

} // namespace

GRAPHICS& GRAPHICS::PAINTPOINT(double x, double y)
{
    PixelShape shape(*this, x, y, kPoint);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTCROSS(double x, double y)
{
    PixelShape shape(*this, x, y, kCross);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTFLOODFILL(double x, double y)
{
    if (GETDEVICETYPE() == DEVICE_PRINTER)
        return *this;
    OBJECTFILLING shape(*this, x, y);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTERASEAREA(double x, double y, double nWidth, double nHeight, int nAnchor)
{
    OBJECTERASEAREA shape(*this, x, y, nWidth, nHeight, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTFRAMECANVAS()
{
    OBJECTFRAMECANVAS shape(*this);
    return drawShape(shape);
}

COLORREF GRAPHICS::GETPOINTCOLOR(double x, double y)
{
    if (!state_.PREFRESHMEMDC_)
        return fw::CLR_INVALID;
    OBJECTPOINTCOLOR shape(*this, x, y);
    drawShape(shape);
    return shape.GETCOLOR();
}
