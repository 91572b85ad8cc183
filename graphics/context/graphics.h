// GRAPHICS: the drawing context of the program's graphics library.
//
// One context is bound to one owner device (a graphic window, a printer, a
// memory bitmap or a metafile, fw::Device). It holds the complete drawing
// state (colours, pen, fill, text font, markers, world system, clip, the
// area on the device) and offers the paint, set and get operations. It
// draws nothing itself: every paint operation makes a short-lived shape
// (OBJECTSHAPE, objectshape.h) that the owner draws. On a window device
// every shape also draws into the context's refresh image, from which the
// window restores exposed areas without asking the application to paint.
//
// Coordinates
//  - Device coordinates: whole pixels of the owner's canvas, origin at its
//    bottom-left corner, y growing upwards, on every device.
//  - World coordinates: doubles; a world point (x, y) lies at device pixel
//    (whole(x * FFACTORX_) + NOFFSETX_, whole(y * FFACTORY_) + NOFFSETY_), a
//    world length l spans whole(l * factor) pixels (whole(): gmath.h, halves
//    away from zero). (NOFFSETX_, NOFFSETY_) = OORIGIN_ (the area's
//    bottom-left corner on the device) + the world origin (NORIGINX_,
//    NORIGINY_).
//  - A fresh context has factors 1 and origin (0, 0): world units are pixels.
//
// Colour arguments are colour numbers or Qt colours (ColourArg, colours.h);
// colour fields hold COLORREF values (red in the low byte).
//
// Operations report nothing: bad input draws nothing or falls back (colour
// numbers to black, sizes to 0). Setters and paint operations return the
// context so that calls chain. GUI thread only.
//
// The state: the context's fields live in one GraphicsState
// (graphics_state.h), which the context lends out only as a const view,
// state(). Shapes, windows and tests read the drawing state there and change
// it only through the context's operations; a new figure, chart or shape
// file needs nothing else.
//
// Names: fields and shapes keep the library's historical names with their
// type prefixes (N number, F float, L logical, O object, P surface, A array,
// U a value of several kinds), so that they are easy to trace. Names that
// began with an underscore and a capital letter are reserved in C++; they
// are spelled without it and with a trailing underscore instead: the
// historical _NPOSX is NPOSX_, _OCONTEXT is OCONTEXT_.
#pragma once

#include "graphics/charts/chart_values.h"
#include "graphics/context/graphics_state.h"
#include "graphics/shapefile/shapefile.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class OBJECTSHAPE;
class SHAPEHANDLE;
struct MetafilePlayReport;

// A picture source of the bitmap painters: a picture file (UTF-8 name), or
// a picture the caller holds (never changed).
struct PictureSource {
    PictureSource(const char* file) : fileName(file) {}
    PictureSource(std::string file) : fileName(std::move(file)) {}
    PictureSource(QImage picture) : image(std::move(picture)) {}
    std::string fileName;
    QImage image;
};

class GRAPHICS {
public:
    // The whole canvas of the owner (graphic windows).
    explicit GRAPHICS(fw::Device* owner);
    // An area of width x height at (0, 0) (scroll window, memory bitmap, metafile).
    GRAPHICS(fw::Device* owner, int width, int height);
    // An area of width x height whose bottom-left corner is (x, y) (printer margins).
    GRAPHICS(fw::Device* owner, int x, int y, int width, int height);
    ~GRAPHICS();
    GRAPHICS(const GRAPHICS&) = delete;
    GRAPHICS& operator=(const GRAPHICS&) = delete;

    // ---- Device, life cycle, version -------------------------------------
    // Releases the refresh image, saved area and font and drops the owner.
    GRAPHICS& DESTROY();
    // Re-reads the owner's canvas: tool-bar space, area, offsets, a new
    // refresh image when the size changed, the background, the resolution.
    GRAPHICS& INTERNSETDEVPAR();
    // An area narrower or lower than this many pixels is not painted.
    static constexpr int kMinCanvas = 10;
    // Readies a whole repaint: re-reads the device parameters and clips to
    // the whole area (from its origin). False (and no clip set) when the area is kMinCanvas
    // pixels or less across or high.
    bool prepareRepaint();
    // Reads the device's pixels per inch (OBJECTDEVICEVALUES).
    GRAPHICS& INTERNGETDEVVALUES();

    // ---- Refresh image ----------------------------------------------------
    // (Re)makes the refresh image for the current area, filled with the
    // background colour.
    GRAPHICS& INTERNGENREFRESHBMP();
    // Copies an area of the refresh image to the window (the window's pass-1
    // DC): the window restores exposed areas with it.
    GRAPHICS& INTERNREFRESH(const BoundingBox& area);
    GRAPHICS& INTERNFREEREFRESHBMP();
    GRAPHICS& INTERNFREESAVEDBMP();

    // ---- World coordinates and device queries ------------------------------
    GRAPHICS& SETWORLDORIGIN(double nX, double nY);
    GRAPHICS& SETWORLDSYSTEM(double fFactorX, double fFactorY);
    // 1000 x 1000 world units over the area; origin at its centre, or at
    // area pixel (1, 1).
    GRAPHICS& SETWORLDSYSNORM(bool lCentre = false);
    // Area pixels (relative to the area's corner) <-> world units; a zero
    // factor gives 0.
    double GETPHYSCOORDX(double n) const;
    double GETPHYSCOORDY(double n) const;
    double GETWORLDCOORDX(double n) const;
    double GETWORLDCOORDY(double n) const;
    // Typographic points (1/72 inch) -> world units on this device.
    double GETWORLDPOINTX(double n) const;
    double GETWORLDPOINTY(double n) const;
    int GETDEVICEWIDTH() const { return state_.NMAXWIDTH_; }
    int GETDEVICEHEIGHT() const { return state_.NMAXHEIGHT_; }
    // The owner's device type, -1 without an owner.
    int GETDEVICETYPE() const;

    // The conversions every shape uses. Device values are held within
    // +-2^29 pixels, so that the sums and differences a shape and the device
    // context form of corners, sizes and offsets cannot overflow.
    int deviceX(double x) const { return state_.deviceX(x); }
    int deviceY(double y) const { return state_.deviceY(y); }
    int deviceW(double w) const { return state_.deviceW(w); }
    int deviceH(double h) const { return state_.deviceH(h); }
    static constexpr std::int64_t kDeviceLimit = GraphicsState::kDeviceLimit;
    static int onDevice(std::int64_t v) { return GraphicsState::onDevice(v); }

    // ---- Drawing attributes ------------------------------------------------
    // A number or a colour: stores it (grey in black-and-white mode); any
    // argument re-applies the colour to the owner's background and the
    // refresh image.
    GRAPHICS& SETBACKGROUNDCOLOR(const ColourArg& colour = {});
    GRAPHICS& SETLINECOLOR(const ColourArg& colour);
    GRAPHICS& SETFILLCOLOR(const ColourArg& colour);
    GRAPHICS& SETFILLHATCHCOLOR(const ColourArg& colour);
    GRAPHICS& SETSTRINGCOLOR(const ColourArg& colour);
    GRAPHICS& SETGRADIENTCOLOR(const ColourArg& colour);
    // Appends a colour to the program-wide table; returns its number.
    std::size_t SETCOLORCODE(int nRed, int nGreen, int nBlue);
    GRAPHICS& SETFILLHATCH(int nCode);
    // Up to 8 rows of up to 8 colours, row 1 on top; further rows and
    // entries are ignored.
    GRAPHICS& SETFILLPATTERN(const std::vector<std::vector<ColourArg>>& aPattern);
    GRAPHICS& SETLINEPATTERN(int nStyle);
    GRAPHICS& SETLINEWIDTH(int nWidth);
    // 1: round ends and joins; 2: square ends, bevel joins; else flat, bevel.
    GRAPHICS& SETLINECAP(std::optional<int> nCap = {});
    GRAPHICS& SETRASTERMODE(int nMode);
    GRAPHICS& SETMARKERSURFACE(int nType);
    GRAPHICS& SETMARKERSIZE(double fSize);
    GRAPHICS& SETMARKERLINEWIDTH(int nWidth);
    // Each slot given replaces its value; then the font is rebuilt.
    GRAPHICS& SETSTRINGFONT(const FontFaceArg& face = {}, std::optional<double> width = {},
                            std::optional<double> height = {}, std::optional<int> design = {},
                            std::optional<int> sizeMode = {}, std::optional<double> angle = {},
                            std::optional<int> quality = {});
    GRAPHICS& SETSTRINGSHADOW(double fDistance, const ColourArg& colour, int nDirection);
    GRAPHICS& SETBLACKANDWHITE(bool lOn = true);

    // ---- Colour conversions (colours.h) ------------------------------------
    static COLORREF CHANGENUM2RGB(double n) { return ::CHANGENUM2RGB(n); }
    static std::uint32_t CHANGENUM2BGR(double n) { return ::CHANGENUM2BGR(n); }
    static std::size_t CHANGERGB2NUM(COLORREF c) { return ::CHANGERGB2NUM(c); }
    static QColor CHANGERGB2COLOR(COLORREF c) { return ::CHANGERGB2COLOR(c); }
    static COLORREF CHANGECOLOR2RGB(const QColor& c) { return ::CHANGECOLOR2RGB(c); }
    static std::uint32_t CHANGECOLOR2BGR(const QColor& c) { return ::CHANGECOLOR2BGR(c); }
    static COLORREF CHANGERGB2INVERT(COLORREF c) { return ::CHANGERGB2INVERT(c); }
    static COLORREF CHANGERGB2GRAY(COLORREF c) { return ::CHANGERGB2GRAY(c); }

    // ---- Fonts and anchor points -------------------------------------------
    // Rebuilds PFONT_ and NFONTPIXHEIGHT_ from the font slots.
    GRAPHICS& INTERNGENSTRINGFONT();
    // The text angle a of the font: negative angles by their amount, other
    // angles not a multiple of 90 corrected for the area's aspect ratio.
    double textAngle() const { return state_.textAngle(); }
    // Moves (x, y) from the point the anchor code names to the lower-left
    // corner of a w x h box (exact halves).
    const GRAPHICS& GETORIGINPOINT(double& x, double& y, double w, double h, int nCode) const
    {
        state_.GETORIGINPOINT(x, y, w, h, nCode);
        return *this;
    }
    // As GETORIGINPOINT, the offset turned by the text angle and made whole.
    const GRAPHICS& GETORIGINPOINTANGLE(double& x, double& y, double w, double h, int nCode) const
    {
        state_.GETORIGINPOINTANGLE(x, y, w, h, nCode);
        return *this;
    }

    // ---- Paint operations ----------------------------------------------------
    GRAPHICS& PAINTLINE(double x1, double y1, double x2, double y2);
    GRAPHICS& PAINTLINEGROUP(const POINTARRAY& aPoints, double nOffsetX = 0.0,
                             double nOffsetY = 0.0);
    GRAPHICS& PAINTPOINTGROUP(const POINTARRAY& aPoints, double nOffsetX = 0.0,
                              double nOffsetY = 0.0);
    // (x, y) is the anchor point; the far corner is (x + w, y + h).
    GRAPHICS& PAINTRECTANGLE(double x, double y, double nWidth, double nHeight, int nFill = 0,
                             int nAnchor = 0);
    // Between two corners in any order.
    GRAPHICS& PAINTRECTANGLEALIGNED(double x1, double y1, double x2, double y2, int nFill = 0,
                                    int nAnchor = 0);
    GRAPHICS& PAINTPOLYGON(const POINTARRAY& aPoints, int nFill = 0);
    GRAPHICS& PAINTERASECANVAS();
    // Intensity 0 .. 20 (default 6); direction 0 top-down, 1 bottom-up,
    // 2 from the right, 3 from the left.
    GRAPHICS& PAINTGRADIENTCANVAS(std::optional<double> fIntensity = {}, int nStyle = 0);
    // The spot shading of PAINTSPOTCANVAS, clipped to the rectangle (world
    // units when a factor differs from 1, else pixels); the clip is put back.
    GRAPHICS& PAINTSPOTAREA(double x, double y, double nWidth, double nHeight, double fIntensity,
                            int nAnchor, int nStyle);

    // ---- Text ----------------------------------------------------------------
    // Shadow copy in the shadow colour, then the text, 2d pixels apart.
    GRAPHICS& PAINTSTRINGSHADOW(double x, double y, const std::string& cText, int nAnchor = 0);
    // Copies stepping by half a pixel from the shadow to the text.
    GRAPHICS& PAINTSTRING3D(double x, double y, const std::string& cText, int nAnchor = 0);
    // Characters one by one on the circle of fRadius (scaled by FFACTORX_)
    // around (x, y), drawn by the ring-text shape.
    GRAPHICS& PAINTSTRINGRING(double x, double y, double fRadius, double fAngle, int nAlign,
                              int nDirection, const std::string& cText, int nAnchor = 10);
    // Text extent in world units (0 without a drawing surface).
    double GETSTRINGWIDTH(const std::string& cText);
    double GETSTRINGHEIGHT(const std::string& cText);
    // The shadow offset d in pixels (positive distance: half of it; negative:
    // |distance| percent of the font's pixel height, halved).
    double shadowOffset() const { return state_.shadowOffset(); }

    // ---- Clip, saved area, control halos -------------------------------------
    // The whole area in pixels.
    GRAPHICS& SETCLIPREGION();
    // nUnit 1: world units, else pixels; anchored by nAnchor.
    GRAPHICS& SETCLIPREGION(double x, double y, double nWidth, double nHeight, int nUnit = 0,
                            int nAnchor = 0);
    GRAPHICS& SETSAVEAREA(double x, double y, double nWidth, double nHeight, int nAnchor = 0);
    GRAPHICS& PAINTSAVEDAREA(double x, double y, double nWidth, double nHeight, int nAnchor = 0);
    // Halo of form 0 (rounded rectangle), 1 (ellipse), 2 (circle), 3 and 4
    // (12- and 24-point stars) around a control whose bottom-left corner is
    // (x, y) in the owner's canvas (y-up) and whose size is w x h pixels.
    GRAPHICS& PAINTCONTROL(int x, int y, int w, int h, int nForm, int nFill);
    // The same for a child widget of the owner window.
    GRAPHICS& PAINTCONTROL(const QWidget& oControl, int nForm, int nFill);

    // ---- Curved figures (graphics_figures.cpp; shapes in shape_ellipse.h,
    // shape_curves.h, shape_marker.h) ----------------------------------------
    // An ellipse of half-axes rX, rY; anchor 10 centres it on (x, y), 0 puts
    // its box's lower-left corner there. nFill 1 fills it.
    GRAPHICS& PAINTELLIPSE(double x, double y, double rX, double rY, int nFill = 0,
                           int nAnchor = 10);
    // Parts of that ellipse from bearing fAngle1 clockwise to fAngle2
    // (degrees, 0 up, 90 right): the arc, the chord (segment) and the pie
    // (sector); equal directions give the whole ellipse.
    GRAPHICS& PAINTELLIPSECURVE(double x, double y, double rX, double rY, double fAngle1,
                                double fAngle2, int nAnchor = 10);
    GRAPHICS& PAINTELLIPSESEGMENT(double x, double y, double rX, double rY, double fAngle1,
                                  double fAngle2, int nFill = 0, int nAnchor = 10);
    GRAPHICS& PAINTELLIPSESECTOR(double x, double y, double rX, double rY, double fAngle1,
                                 double fAngle2, int nFill = 0, int nAnchor = 10);
    // A rectangle whose corners are rounded by an ellipse of nCornerX x
    // nCornerY; anchored in world units.
    GRAPHICS& PAINTRECTANGLEROUNDED(double x, double y, double nWidth, double nHeight,
                                    double nCornerX, double nCornerY, int nFill = 0,
                                    int nAnchor = 0);
    // The smoothing spline through rows {x, y [, sigma]} running left to
    // right (fSmooth: 0 interpolates; larger values smooth; -1 is 10000;
    // other negative values draw straight segments).
    GRAPHICS& PAINTSPLINE(const POINTARRAY& aPoints, double fSmooth = 0.0);
    // Bezier segments through rows {x, y} (3m + 1 of them); lSmooth makes
    // the joints smooth; nFillMode 1 closes and fills the figure.
    GRAPHICS& PAINTBEZIER(const POINTARRAY& aPoints, bool lSmooth = false, int nFillMode = 0);
    // Markers of the context's type, size and line width.
    GRAPHICS& PAINTMARKER(double x, double y);
    GRAPHICS& PAINTMARKERGROUP(const POINTARRAY& aPoints, double nOffsetX = 0.0,
                               double nOffsetY = 0.0);

    // ---- Pictures (graphics_pictures.cpp; shapes in picturefiles.h and
    // emfplayer.h) ----------------------------------------------------------
    // The canvas, or an area of it (the whole canvas when a side is 0), as a
    // BMP or GIF file; nothing on printers. SETIMG* write the BMP format too.
    GRAPHICS& SETBMPCANVASTOFILE(const std::string& cFile);
    GRAPHICS& SETBMPAREATOFILE(double x, double y, double nWidth, double nHeight,
                               const std::string& cFile, int nAnchor = 0);
    GRAPHICS& SETGIFCANVASTOFILE(const std::string& cFile);
    GRAPHICS& SETGIFAREATOFILE(double x, double y, double nWidth, double nHeight,
                               const std::string& cFile, int nAnchor = 0);
    GRAPHICS& SETIMGCANVASTOFILE(const std::string& cFile);
    GRAPHICS& SETIMGAREATOFILE(double x, double y, double nWidth, double nHeight,
                               const std::string& cFile, int nAnchor = 0);
    // Bitmaps from a picture file or a picture the caller holds: at natural
    // size at a world point, stretched to a world rectangle, at the world
    // origin (RESTORE), tiled over (REPEAT) or stretched over (CANVAS) the
    // canvas; lTrans leaves out nTransColour (an RGB value; 9999: the top left
    // pixel's colour); nTurn turns, mirrors or inverts (picturefiles.h).
    GRAPHICS& PAINTBMPORIGINAL(double x, double y, const PictureSource& source, int nAnchor = 0,
                               bool lTrans = false, std::uint32_t nTransColour = 9999,
                               int nTurn = 0);
    GRAPHICS& PAINTBMPSTRETCHED(double x, double y, double nWidth, double nHeight,
                                const PictureSource& source, int nAnchor = 0, bool lTrans = false,
                                std::uint32_t nTransColour = 9999, int nTurn = 0);
    GRAPHICS& PAINTBMPRESTORE(const PictureSource& source, bool lTrans = false,
                              std::uint32_t nTransColour = 9999, int nTurn = 0);
    GRAPHICS& PAINTBMPREPEAT(const PictureSource& source, bool lTrans = false,
                             std::uint32_t nTransColour = 9999, int nTurn = 0);
    GRAPHICS& PAINTBMPCANVAS(const PictureSource& source, bool lTrans = false,
                             std::uint32_t nTransColour = 9999, int nTurn = 0);
    // A picture file at its natural size, or stretched to a world rectangle.
    GRAPHICS& PAINTBMPDIRECT(double x, double y, double nWidth, double nHeight,
                             const std::string& cFile, int nAnchor = 0);
    // An enhanced metafile played over the whole canvas or into a world
    // rectangle, its frame stretched to it.
    GRAPHICS& PAINTENHMETACANVAS(const std::string& cFile);
    GRAPHICS& PAINTENHMETAAREA(double x, double y, double nWidth, double nHeight,
                               const std::string& cFile, int nAnchor = 0);
    // The play report of the last of these two calls: what the metafile
    // held that was not drawn (emfplayer.h); null when that call played
    // nothing (no such file, not a metafile, no area, no owner) or none was
    // made.
    const MetafilePlayReport* lastMetafileReport() const { return lastMetafileReport_.get(); }

    // ===========================================================================
    // Pixels, flood fill, erase and frame; spot canvas and gradient area; text
    // drawing. Declared here so that both sides agree on them; defined with
    // their shapes in graphics_pixels.cpp, graphics_canvas.cpp and
    // graphics_textdraw.cpp.
    // ===========================================================================
    GRAPHICS& PAINTPOINT(double x, double y);
    GRAPHICS& PAINTCROSS(double x, double y);
    // Nothing on printers.
    GRAPHICS& PAINTFLOODFILL(double x, double y);
    GRAPHICS& PAINTERASEAREA(double x, double y, double nWidth, double nHeight, int nAnchor = 0);
    GRAPHICS& PAINTFRAMECANVAS();
    // CLR_INVALID without a refresh image, else the refresh image's pixel.
    COLORREF GETPOINTCOLOR(double x, double y);
    GRAPHICS& PAINTSPOTCANVAS(std::optional<double> fIntensity = {},
                              std::optional<int> nStyle = {});
    GRAPHICS& PAINTGRADIENTAREA(double x, double y, double nWidth, double nHeight,
                                std::optional<double> fIntensity = {}, int nAnchor = 0,
                                int nDirection = 0);
    GRAPHICS& PAINTSTRING(double x, double y, const std::string& cText, int nAnchor = 0,
                          int nBackMode = 10);
    // Measures the text through the text shape in measuring mode: its width
    // and height in world units ({0, 0} without a drawing surface).
    std::pair<double, double> measureString(const std::string& cText);
    // ===========================================================================

    // ---- Charts (graphics_charts.cpp; the painters in charts/charts.h) --------
    // A chart is painted in stages with one parameter array: SETAUTOSCALE
    // (optional), PAINTCHARTEMPTY (validates and completes the array), then
    // one series painter per series with the same origin and array.
    GRAPHICS& PAINTCHARTEMPTY(double X0, double Y0, ChartParamArray& aPar);
    GRAPHICS& PAINTCHARTEMPTY(double X0, double Y0);
    // X0 and Y0 (when given) are moved when an axis is re-divided.
    GRAPHICS& SETAUTOSCALE(ChartParamArray& aPar, const ChartDataArray& aData,
                           const ChartValue& nIntervalsX, const ChartValue& nIntervalsY,
                           const ChartValue& nDataMode, double* X0 = nullptr, double* Y0 = nullptr);
    ChartDataArray SETLOGARITHMIC(const ChartDataArray& aData,
                                  const std::function<double(double)>& xFunction,
                                  const std::function<double(double)>& yFunction,
                                  const ChartValue& nDataMode);
    ChartDataArray SETMATHGRAPHARRAY(const std::function<double(double)>& function, double fBound1,
                                     double fBound2, long nCount);
    GRAPHICS& PAINTCHARTBAR(double X0, double Y0, const ChartParamArray& aPar,
                            const ChartDataArray& aData, const ChartValue& fillColour = {});
    GRAPHICS& PAINTCHARTLINE(double X0, double Y0, const ChartParamArray& aPar,
                             const ChartDataArray& aData, const ChartValue& nMarkers = {},
                             const ChartValue& lineColour = {});
    GRAPHICS& PAINTCHARTSPLINE(double X0, double Y0, const ChartParamArray& aPar,
                               const ChartDataArray& aData, double fParameter = 0.0,
                               const ChartValue& nMarkers = {}, const ChartValue& lineColour = {});
    GRAPHICS& PAINTCHARTSCATTER(double X0, double Y0, const ChartParamArray& aPar,
                                const ChartDataArray& aData);
    GRAPHICS& PAINTCHARTPIE(double x, double y, double fRadius, ChartDataArray& aData,
                            const ChartValue& nOutline = {}, const ChartValue& labelColour = {});
    GRAPHICS& PAINTCHARTPILLAR(double X0, double Y0, const ChartParamArray& aPar,
                               const ChartDataArray& aData, ChartColourArray* aColours = nullptr);
    GRAPHICS& PAINTCHARTMULTIBAR(double X0, double Y0, const ChartParamArray& aPar,
                                 const ChartDataArray& aData, ChartColourArray* aColours = nullptr,
                                 const ChartValue& fOverlap = {});
    // The random colours of missing entries come from a generator seeded
    // with the seconds since midnight, or with nSeed when given.
    GRAPHICS& PAINTCHARTINTEGRAL(double X0, double Y0, const ChartParamArray& aPar,
                                 ChartDataArray& aData, ChartColourArray* aColours = nullptr,
                                 const ChartValue& nLines = {}, const ChartValue& nMarkers = {},
                                 std::optional<std::uint32_t> nSeed = {});
    GRAPHICS& PAINTCHARTLEGEND(double x, double y, LegendParamArray* aOptions,
                               const ChartDataArray& aEntries, int nAnchor = 0);

    // ---- Fractals (graphics_charts.cpp; the shape in fractal.h) ---------------
    // An escape-time fractal into the area of width x height at (x, y)
    // (anchored by nAnchor), with the parameters of aParam (completed in
    // place; nullptr: all defaults). lYield on a window device lets the
    // window's events run after every painted point (through the program's
    // event pump), and a newer yielding drawing into the same window stops
    // this one. nSeed seeds the random walk (default: the seconds since
    // midnight).
    GRAPHICS& PAINTFRACTAL(double x, double y, double nWidth, double nHeight, int nAnchor = 0,
                           FractalParamArray* aParam = nullptr, bool lYield = false,
                           std::optional<std::uint32_t> nSeed = {});
    // The fractal views the context remembers: the next zoom view (R4TOP_
    // .. R4RIGHT_) or the last drawn one (R4TOPV_ .. R4RIGHTV_).
    GRAPHICS& setFractalView(bool zoom, float top, float bottom, float left, float right);
    // Expires when the context is destroyed: code that lets events run
    // while it draws checks it before touching the context again.
    std::weak_ptr<const void> liveness() const { return alive_; }

    // Set-aside state put back as it was (charts): the font (the context
    // holds none after takeFont), and colour values without conversion.
    std::optional<fw::LogFont> takeFont();
    GRAPHICS& putFont(std::optional<fw::LogFont> font);
    GRAPHICS& putColourValues(COLORREF text, COLORREF line, COLORREF fill);

    // ---- Shape files (graphics_shapefile.cpp) ---------------------------------
    // The context's registry of open shape files (shapefile/shapehandle.h),
    // reached by name: the first registered name that begins with the given
    // one, letter case kept. The creating methods make the registry on first
    // use; the guarded ones do nothing while there is none. Out arguments are
    // written as the shape file's queries write them; an unregistered name
    // gives type -1 or record count 0 and leaves the other outputs alone.
    // Nothing is reported otherwise; the registry lives until DESTROY.
    GRAPHICS& SETSHAPEUNSELECTAREA(const std::string& cName);
    GRAPHICS& SETSHAPEUNSELECTBOX(const std::string& cName);
    GRAPHICS& PAINTSHAPEFIGURES(const std::string& cName);
    GRAPHICS& SETSHAPEFILECLOSE(const std::string& cName);
    GRAPHICS& SETSHAPEUNEXTRACTREC(const std::string& cName);
    GRAPHICS& SETSHAPEEXTRACTREC(const std::string& cName, const std::vector<double>& aPositions,
                                 bool lInvert = false);
    GRAPHICS& GETSHAPEFILEBOX(const std::string& cName, std::uint32_t& nRecords,
                              std::optional<ShapeBox>& aBox);
    GRAPHICS& GETSHAPEFIGCOORDID(const std::string& cName, double recordNumber, double& nPosition,
                                 std::int32_t& nType, std::optional<ShapeCoordinates>& aCoords);
    GRAPHICS& GETSHAPEFIGBOXID(const std::string& cName, double recordNumber, double& nPosition,
                               std::int32_t& nType, std::optional<ShapeBox>& aBox,
                               std::int32_t& nParts);
    GRAPHICS& GETSHAPEFIGBOXREC(const std::string& cName, double position,
                                std::int32_t& nRecordNumber, std::int32_t& nType,
                                std::optional<ShapeBox>& aBox, std::int32_t& nParts);
    GRAPHICS& GETSHAPEFIGCOORDREC(const std::string& cName, double position,
                                  std::int32_t& nRecordNumber, std::int32_t& nType,
                                  std::optional<ShapeCoordinates>& aCoords);
    // Opens cFileName under cName unless cName is registered already.
    GRAPHICS& SETSHAPEFILEOBJECT(const std::string& cName, const std::string& cFileName);
    // The box of world units mapped onto the draw area; records outside it
    // are left out once it cuts into the file's box.
    GRAPHICS& SETSHAPESELECTBOX(const std::string& cName, double xmin, double ymin, double xmax,
                                double ymax);
    // The draw area in device pixels (default: the whole area).
    GRAPHICS& SETSHAPESELECTAREA(const std::string& cName, double x, double y, double nWidth,
                                 double nHeight);
    GRAPHICS& SETSHAPECOLORTRANS(const std::string& cName);
    GRAPHICS& SETSHAPECOLORRANDOM(const std::string& cName);
    GRAPHICS& SETSHAPECOLORNORMAL(const std::string& cName);
    // Colour values (red in the low byte, not colour numbers) by record
    // position; no value keeps the previous array.
    GRAPHICS& SETSHAPECOLORARRAY(const std::string& cName,
                                 const std::optional<std::vector<COLORREF>>& aColors);
    // Opens the file under its own path, colours it (random or outlines)
    // and paints it with points as pixels (marker 1) or crosses (any other).
    GRAPHICS& PAINTSHAPECANVAS(const std::string& cFileName, bool lRandom = false, int nMarker = 1);
    // Why the last indexing of the file a name finds failed ("" if it did not).
    std::string shapeFileError(const std::string& cName) const;
    // The registry, nullptr until a creating method made it.
    const SHAPEHANDLE* shapeHandle() const { return OSHAPEHANDLE_.get(); }

    // ---- The state ------------------------------------------------------------
    using State = GraphicsState;
    // The drawing state, read-only: the one view shapes, windows and tests
    // read it through. It changes only through the operations above.
    const State& state() const { return state_; }
    // The refresh image (nullptr when there is none).
    const QImage* refreshImage() const { return state_.refreshImage(); }
    // Whether a clip has been set since the context was made.
    bool clipSet() const { return state_.clipSet; }
    // The source offsets of refresh copies (INTERNREFRESH), set by a window
    // that scrolls its canvas over a larger refresh image.
    GRAPHICS& setScrollOffset(int x, int y);
    // A new size of the area (a scroll window's canvas); the next
    // INTERNSETDEVPAR takes it up and makes a refresh image of that size.
    GRAPHICS& setAreaSize(int width, int height);

    // Runs one paint operation: the owner draws the shape (nothing without
    // an owner).
    GRAPHICS& drawShape(OBJECTSHAPE& shape);

private:
    friend class GraphicsShapeCanvas;
    void construct(fw::Device* owner);
    // The registry of the creating shape-file methods, made on first use.
    SHAPEHANDLE& shapeHandleMade();
    // One paint of a shape file: the world mapping of the frame, walk(),
    // and every changed setting put back.
    bool paintShapeFrame(const ShapePaintFrame& frame, const std::function<bool()>& walk);
    COLORREF storedColour(const ColourArg& colour, COLORREF current) const;
    // Removes the clip from the device's DC and the refresh image.
    void clearClip();
    // Draws a ramp shape (gradient canvas, spot canvas, gradient area) whose
    // intensity is intensity: black-and-white mode paints every ramp from
    // white with the intensity 5; the background colour is put back
    // afterwards.
    GRAPHICS& drawRamp(OBJECTSHAPE& shape, double& intensity);

    State state_;
    std::unique_ptr<SHAPEHANDLE> OSHAPEHANDLE_;
    std::shared_ptr<const MetafilePlayReport> lastMetafileReport_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// ---- Library version and start-up ----------------------------------------------
// The runtime version code (20, 25, 26, 27 or 28); 0 until INITFUNCTION ran.
extern std::uint16_t gnRuntimeVersion;
// The library version, 12.05.
double GETGRAPHICSVERSION();
// Derives the runtime version code from the runtime's version text, stores
// it in gnRuntimeVersion and returns it.
int GETVOVERSION();
// The code GETVOVERSION derives from a version text ("2.0" .. "2.8" in this
// order, else 27).
int runtimeVersionCode(const std::string& versionText);
// The library's start-up procedure: sets gnRuntimeVersion.
void INITFUNCTION();
