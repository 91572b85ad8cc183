// GraphicsState: the drawing state of a drawing context (GRAPHICS,
// graphics.h), and the value types the context and its shapes share.
//
// The context owns one GraphicsState and lends it out only as a const view
// (GRAPHICS::state()): shapes, windows and tests read the state through it
// and change it only through the context's set and paint operations. The
// shapes (objectshape.h) need this header only, not the context's.
//
// Field names keep the library's historical spelling with their type
// prefixes (N number, F float, L logical, O object, P surface, A array, U a
// value of several kinds), the reserved leading underscore moved to the end
// (graphics.h says more). Coordinates and units: graphics.h.
#pragma once

#include "graphics/colours.h"
#include "graphics/gmath.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_device.h"

#include <QPoint>
#include <QSize>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Fill codes (NFILLPATTERN_).
enum : int {
    FILL_SOLID = 0x20,       // solid brush of the fill colour
    FILL_BITMAP = 0x40,      // 8 x 8 pattern brush of AFILLPATTERN_
    FILL_TRANSPARENT = 0x80, // added to a hatch style (0 .. 5) or to 0x40: gaps unpainted
    FILL_NONE = 0xA0,        // no fill: filled figures draw their outline
};

using fw::DEVICE_MEMORY;
using fw::DEVICE_METAFILE;
using fw::DEVICE_PRINTER;
using fw::DEVICE_WINDOW;

// One row of a point array: {x, y}, {x, y, colour number}, {x1, y1, x2, y2}
// (line-group segments) or {x, y, sigma} (splines), world units. A colour
// given as a Qt colour instead of a number sits in colourObject and counts
// as the third value.
struct PointRow {
    std::vector<double> v;
    std::optional<QColor> colourObject;

    PointRow(std::initializer_list<double> values) : v(values) {}
    PointRow(double x, double y, const QColor& colour) : v{x, y}, colourObject(colour) {}
    std::size_t size() const { return v.size() + (colourObject ? 1 : 0); }
    // The third value as a colour argument (none when the row has two values).
    ColourArg colour() const;
};
using POINTARRAY = std::vector<PointRow>;

// The face of a text font: a pitch-and-family number (32 = a sans-serif
// family chosen by the font mapper), a face name (UTF-8), or nothing.
class FontFaceArg {
public:
    FontFaceArg() = default;
    FontFaceArg(int pitchAndFamily) : kind_(Kind::Number), number_(pitchAndFamily) {}
    FontFaceArg(const char* name) : kind_(Kind::Name), name_(name) {}
    FontFaceArg(std::string name) : kind_(Kind::Name), name_(std::move(name)) {}
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isName() const { return kind_ == Kind::Name; }
    bool isNone() const { return kind_ == Kind::None; }
    int number() const { return number_; }
    const std::string& name() const { return name_; }

private:
    enum class Kind { None, Number, Name };
    Kind kind_ = Kind::None;
    int number_ = 0;
    std::string name_;
};

// An area of a window's canvas in device pixels, y-up: the columns
// Left .. Left + Width - 1 and the rows Bottom .. Bottom + Height - 1.
struct BoundingBox {
    int Left = 0;
    int Bottom = 0;
    int Width = 0;
    int Height = 0;
};

// The world mapping of a drawing state: origin, offset and factors. A paint
// that maps on its own keeps it and puts it back afterwards.
struct WorldMapping {
    std::int32_t originX = 0, originY = 0;
    std::int32_t offsetX = 0, offsetY = 0;
    double factorX = 1.0, factorY = 1.0;
};

struct GraphicsState {
    fw::Device* ODEVICE_ = nullptr;
    QPoint OORIGIN_; // device position of the area's bottom-left corner
    QSize ODIM_;     // area size in pixels
    COLORREF NBACKGRCOLOR_ = 0;
    COLORREF NTEXTCOLOR_ = 0;
    COLORREF NLINECOLOR_ = 0;
    COLORREF NFILLCOLOR_ = 0;
    COLORREF NFILLHATCHCOL_ = 0;
    COLORREF NGRADIENTCOLOR_ = 0;
    std::int32_t NPOSX_ = 0, NPOSY_ = 0; // requested area position
    std::uint32_t NFONTDESIGN_ = 0;
    std::uint32_t NFONTQUALITY_ = 0;
    std::uint32_t NFONTRESPOND_ = 0; // font size mode
    std::uint32_t NPIXPROINCHX_ = 0, NPIXPROINCHY_ = 0;
    // Last clip rectangle, pixels, y-up. Signed, so that clips reaching left
    // of or below the canvas are kept as they are.
    std::int32_t NCLIPX_ = 0, NCLIPY_ = 0, NCLIPWIDTH_ = 0, NCLIPHEIGHT_ = 0;
    std::int32_t NORIGINX_ = 0, NORIGINY_ = 0; // world origin, area pixels
    std::int32_t NOFFSETX_ = 0, NOFFSETY_ = 0; // OORIGIN_ + world origin
    std::int32_t NFILLPATTERN_ = FILL_SOLID;
    std::int32_t NLINEWIDTH_ = 1;
    std::int32_t NLINEPATTERN_ = 0;
    std::int32_t NLINECAP_ = 0x11200;
    std::int32_t NRASTERMODE_ = 13;
    std::int32_t NSCROLLOFFSX_ = 0, NSCROLLOFFSY_ = 0;
    std::int32_t NMARKERSURF_ = 5;
    std::int32_t NMARKERLINEWIDTH_ = 1;
    std::int32_t NWIDTH_ = 0, NHEIGHT_ = 0;       // requested area size
    std::int32_t NMAXWIDTH_ = 0, NMAXHEIGHT_ = 0; // effective area size, >= 0
    std::int32_t NTOPSPACE_ = 0;                  // the owner's own tool-bar height
    double FFACTORX_ = 1.0, FFACTORY_ = 1.0;      // pixels per world unit
    double FFONTANGLE_ = 0.0;
    double FMARKERSIZE_ = 5.67;
    bool LBLACKWHITE_ = false;

    WorldMapping worldMapping() const
    {
        return {NORIGINX_, NORIGINY_, NOFFSETX_, NOFFSETY_, FFACTORX_, FFACTORY_};
    }
    void setWorldMapping(const WorldMapping& m)
    {
        NORIGINX_ = m.originX;
        NORIGINY_ = m.originY;
        NOFFSETX_ = m.offsetX;
        NOFFSETY_ = m.offsetY;
        FFACTORX_ = m.factorX;
        FFACTORY_ = m.factorY;
    }

    // The refresh image's DC (window devices only) and the saved area's DC.
    std::unique_ptr<fw::DC> PREFRESHMEMDC_;
    std::unique_ptr<fw::DC> PSAVEMEMDC_;
    // The current text font, nullopt after DESTROY.
    std::optional<fw::LogFont> PFONT_;
    // 8 x 8 pattern cell, BGR values, bottom row first.
    std::array<std::uint32_t, 64> AFILLPATTERN_{};
    // Regions of the fractal renderer.
    float R4TOP_ = 0, R4BOTTOM_ = 0, R4LEFT_ = 0, R4RIGHT_ = 0;
    float R4TOPV_ = 0, R4BOTTOMV_ = 0, R4LEFTV_ = 0, R4RIGHTV_ = 0;

    // Text shadow, font slots and bookkeeping.
    std::int32_t NSHADOWDIRECTION_ = 7;
    COLORREF NSHADOWCOLOR_ = 0;
    std::int32_t NFONTPIXHEIGHT_ = 0;
    std::int32_t NREFRESHWIDTH_ = 0, NREFRESHHEIGHT_ = 0;
    double FSHADOWDISTANCE_ = 4.0;
    double FFONTWIDTH_ = 10.0, FFONTHEIGHT_ = 10.0;
    FontFaceArg UFONTFACE_;
    bool LWHOLEDEVICE_ = true;
    // Whether a clip has been set since the context was made.
    bool clipSet = false;

    // ---- Queries on the state ---------------------------------------------
    // The conversions every shape uses. Device values are held within
    // +-2^29 pixels, so that the sums and differences a shape and the device
    // context form of corners, sizes and offsets cannot overflow.
    int deviceX(double x) const { return onDevice(std::int64_t{whole(x * FFACTORX_)} + NOFFSETX_); }
    int deviceY(double y) const { return onDevice(std::int64_t{whole(y * FFACTORY_)} + NOFFSETY_); }
    int deviceW(double w) const { return onDevice(whole(w * FFACTORX_)); }
    int deviceH(double h) const { return onDevice(whole(h * FFACTORY_)); }
    static constexpr std::int64_t kDeviceLimit = std::int64_t{1} << 29;
    static int onDevice(std::int64_t v)
    {
        return static_cast<int>(std::clamp(v, -kDeviceLimit, kDeviceLimit));
    }

    // The refresh image (nullptr when there is none).
    const QImage* refreshImage() const
    {
        return PREFRESHMEMDC_ ? PREFRESHMEMDC_->image() : nullptr;
    }

    // The text angle a of the font: negative angles by their amount, other
    // angles not a multiple of 90 corrected for the area's aspect ratio.
    double textAngle() const;
    // Moves (x, y) from the point the anchor code names to the lower-left
    // corner of a w x h box (exact halves).
    void GETORIGINPOINT(double& x, double& y, double w, double h, int nCode) const;
    // As GETORIGINPOINT, the offset turned by the text angle and made whole.
    void GETORIGINPOINTANGLE(double& x, double& y, double w, double h, int nCode) const;
    // The shadow offset d in pixels (positive distance: half of it; negative:
    // |distance| percent of the font's pixel height, halved).
    double shadowOffset() const;
};
