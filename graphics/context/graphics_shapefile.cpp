// The drawing context's shape-file methods and the canvas through which a
// shape file paints into the context (shapefile/shapecanvas.h).
#include "graphics/context/graphics.h"
#include "graphics/shapes/shape_devpolygon.h"
#include "graphics/shapefile/shapehandle.h"

#include <QPoint>

#include <limits>
#include <new>
#include <vector>

namespace {

// A 32-bit offset from a 64-bit sum, held within the 32-bit range.
std::int32_t clampedOffset(std::int64_t v)
{
    // Keeps the shifted world offset in int range instead of letting it wrap. For example, v =
    // 3,000,000,000 gives 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Paints records through the context: points with its point painters,
// polylines, polygons and multipatch parts as device-pixel buffers drawn by
// the device-coordinate shapes, each record in one call.
class GraphicsShapeCanvas final : public ShapeCanvas {
public:
    // Holds a reference to the context, so the canvas must not outlive it. shapeHandleMade builds
    // it from *this and hands it to the registry that the context owns.
    explicit GraphicsShapeCanvas(GRAPHICS& g) : g_(g) {}

    int deviceWidth() const override { return g_.GETDEVICEWIDTH(); }
    int deviceHeight() const override { return g_.GETDEVICEHEIGHT(); }
    std::size_t colourTableLength() const override { return COLORARRAY().size(); }
    std::uint32_t colourOfNumber(double number) const override { return CHANGENUM2RGB(number); }
    void setRecordColour(int type, std::uint32_t colour) override
    {
        // Polygon and multipatch records are filled, so their colour becomes the fill colour;
        // every other type sets the line colour. paintShapeFrame puts both colours back after the
        // walk, so record colours do not stay on the context.
        if (type == SHAPE_POLYGON || type == SHAPE_MULTIPATCH)
            g_.state_.NFILLCOLOR_ = colour;
        else
            g_.state_.NLINECOLOR_ = colour;
    }
    bool paintFrame(const ShapePaintFrame& frame, const std::function<bool()>& walk) override
    {
        // The frame's mapping, clip and colour save and restore all live in the context; the
        // canvas only forwards the walk.
        return g_.paintShapeFrame(frame, walk);
    }
    int markerSurface() const override { return g_.state().NMARKERSURF_; }
    void paintPoint(double x, double y) override { g_.PAINTPOINT(x, y); }
    void paintCross(double x, double y) override { g_.PAINTCROSS(x, y); }
    // Each point becomes a two-value row with no colour number, so PAINTPOINTGROUP draws them all
    // in the current colours.
    void paintPointGroup(std::span<const ShapeXY> points) override
    {
        POINTARRAY rows;
        rows.reserve(points.size());
        for (const ShapeXY& p : points)
            rows.push_back({p.x, p.y});
        g_.PAINTPOINTGROUP(rows);
    }
    // All of the record's points are converted to device pixels once into buffer_. A single part
    // draws as one polygon or line shape. Several parts draw as one group shape, with counts_
    // giving each part's point count in order. For example, parts of 5 and 4 points give 9
    // buffered points and counts_ {5, 4}.
    void paintParts(const ShapeGeometry& geometry, bool polygon, int fillMode) override
    {
        try {
            const GraphicsState& s = g_.state();
            // resize keeps earlier capacity, so records no larger than a previous one do not
            // allocate. If an allocation throws bad_alloc, the catch below skips this record and
            // painting goes on with the next.
            buffer_.resize(geometry.numPoints());
            for (std::uint32_t k = 0; k < geometry.numPoints(); ++k) {
                const ShapeXY p = geometry.point(k);
                buffer_[k] = QPoint(s.deviceX(p.x), s.deviceY(p.y));
            }
            if (geometry.numParts() == 1) {
                if (polygon) {
                    OBJECTPOLYGONDEV shape(g_, buffer_, fillMode);
                    g_.drawShape(shape);
                } else {
                    OBJECTLINEDEV shape(g_, buffer_, fillMode);
                    g_.drawShape(shape);
                }
                return;
            }
            counts_.resize(geometry.numParts());
            for (std::uint32_t k = 0; k < geometry.numParts(); ++k)
                counts_[k] = static_cast<std::int32_t>(geometry.partCount(k));
            if (polygon) {
                OBJECTPOLYGONGROUPDEV shape(g_, buffer_, counts_, fillMode);
                g_.drawShape(shape);
            } else {
                OBJECTLINEGROUPDEV shape(g_, buffer_, counts_, fillMode);
                g_.drawShape(shape);
            }
        } catch (const std::bad_alloc&) {
            // The record is not drawn.
        }
    }
    void paintPolygon(std::span<const ShapeXY> points, int fillMode) override
    {
        // This is the same device conversion as paintParts, for one ring drawn as a single
        // polygon. Running out of memory skips the polygon without reporting it.
        try {
            const GraphicsState& s = g_.state();
            buffer_.resize(points.size());
            for (std::size_t k = 0; k < points.size(); ++k)
                buffer_[k] = QPoint(s.deviceX(points[k].x), s.deviceY(points[k].y));
            OBJECTPOLYGONDEV shape(g_, buffer_, fillMode);
            g_.drawShape(shape);
        } catch (const std::bad_alloc&) {
        }
    }

private:
    GRAPHICS& g_;
    // Point and part-count buffers, reused from record to record.
    std::vector<QPoint> buffer_;
    std::vector<std::int32_t> counts_;
};

// The registry is created lazily, with a canvas bound to this context. The guarded methods below
// test OSHAPEHANDLE_ instead, so closing, unselecting or painting before any creating call does
// nothing and builds no registry.
SHAPEHANDLE& GRAPHICS::shapeHandleMade()
{
    if (!OSHAPEHANDLE_)
        OSHAPEHANDLE_ = std::make_unique<SHAPEHANDLE>(std::make_unique<GraphicsShapeCanvas>(*this));
    return *OSHAPEHANDLE_;
}

// Maps the frame's select box onto its area and optionally clips to that area. It then runs walk
// and restores the world mapping, fill and line colours and clip as they were, returning walk's
// result. For example, with areaWidth 101, xmin 10 and xmax 60, the factor is 100 / 50 = 2. The
// offset drops by 20, so x = 10 lands on the offset pixel and x = 60 lands 100 pixels to the
// right.
bool GRAPHICS::paintShapeFrame(const ShapePaintFrame& frame, const std::function<bool()>& walk)
{
    GraphicsState& s = state_;
    // The busy pointer lasts for the whole method, walk included, and ends on return.
    const fw::BusyPointer busy(s.ODEVICE_);
    // These are saved before anything changes; setRecordColour overwrites both colours during the
    // walk.
    const WorldMapping mapping = s.worldMapping();
    const COLORREF fill = s.NFILLCOLOR_, line = s.NLINECOLOR_;

    // The select box's (xmin, ymin) lands on the area's bottom-left pixel,
    // (xmax, ymax) on its pixel (width - 1, height - 1). A flat select box
    // gives an infinite or undefined factor; the device conversions
    // (whole(), deviceX()) hold every such value within the pixel range.
    s.FFACTORX_ = (frame.areaWidth - 1) / (frame.xmax - frame.xmin);
    s.FFACTORY_ = (frame.areaHeight - 1) / (frame.ymax - frame.ymin);
    // The origin is set before the clip and the offset shift, which both read NOFFSETX_ and
    // NOFFSETY_.
    SETWORLDORIGIN(frame.areaX, frame.areaY);
    // The current clip is copied before SETCLIPREGION below overwrites these fields.
    const std::int32_t clipX = s.NCLIPX_, clipY = s.NCLIPY_;
    const std::int32_t clipW = s.NCLIPWIDTH_, clipH = s.NCLIPHEIGHT_;
    const bool hadClip = s.clipSet;
    if (frame.clip)
        SETCLIPREGION(s.NOFFSETX_, s.NOFFSETY_, frame.areaWidth, frame.areaHeight, 0);
    // The sum is formed in 64 bits, so a large xmin times factor cannot overflow before
    // clampedOffset bounds it.
    s.NOFFSETX_ = clampedOffset(std::int64_t{s.NOFFSETX_} - whole(frame.xmin * s.FFACTORX_));
    s.NOFFSETY_ = clampedOffset(std::int64_t{s.NOFFSETY_} - whole(frame.ymin * s.FFACTORY_));

    // Records are painted here through the canvas, which sees the mapping set above.
    const bool result = walk();

    if (frame.clip) {
        // A context that had no clip before gets none again, rather than the
        // empty rectangle its clip fields hold.
        if (hadClip)
            SETCLIPREGION(clipX, clipY, clipW, clipH, 0);
        else
            clearClip();
    }
    // The restore runs whatever walk returned, so a failed walk leaves no changed mapping or
    // colours behind.
    s.setWorldMapping(mapping);
    s.NFILLCOLOR_ = fill;
    s.NLINECOLOR_ = line;
    return result;
}

// ---- Guarded methods: nothing without a registry ----------------------------------

GRAPHICS& GRAPHICS::SETSHAPEUNSELECTAREA(const std::string& cName)
{
    // This is a guarded method: without a registry there is nothing to unselect and the call is a
    // no-op.
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->SETSHAPEUNSELECTAREA(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPEUNSELECTBOX(const std::string& cName)
{
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->SETSHAPEUNSELECTBOX(cName);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTSHAPEFIGURES(const std::string& cName)
{
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->PAINTSHAPEFIGURES(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPEFILECLOSE(const std::string& cName)
{
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->SETSHAPEFILECLOSE(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPEUNEXTRACTREC(const std::string& cName)
{
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->SETSHAPEUNEXTRACTREC(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPEEXTRACTREC(const std::string& cName,
                                       const std::vector<double>& aPositions, bool lInvert)
{
    if (OSHAPEHANDLE_)
        OSHAPEHANDLE_->SETSHAPEEXTRACTREC(cName, aPositions, lInvert);
    return *this;
}

// ---- Creating methods: the registry is made on first use -------------------------

GRAPHICS& GRAPHICS::GETSHAPEFILEBOX(const std::string& cName, std::uint32_t& nRecords,
                                    std::optional<ShapeBox>& aBox)
{
    // This is a creating method: the registry is made if needed, so queries work on a fresh
    // context.
    shapeHandleMade().GETSHAPEFILEBOX(cName, nRecords, aBox);
    return *this;
}

GRAPHICS& GRAPHICS::GETSHAPEFIGCOORDID(const std::string& cName, double recordNumber,
                                       double& nPosition, std::int32_t& nType,
                                       std::optional<ShapeCoordinates>& aCoords)
{
    shapeHandleMade().GETSHAPEFIGCOORDID(cName, recordNumber, nPosition, nType, aCoords);
    return *this;
}

GRAPHICS& GRAPHICS::GETSHAPEFIGBOXID(const std::string& cName, double recordNumber,
                                     double& nPosition, std::int32_t& nType,
                                     std::optional<ShapeBox>& aBox, std::int32_t& nParts)
{
    shapeHandleMade().GETSHAPEFIGBOXID(cName, recordNumber, nPosition, nType, aBox, nParts);
    return *this;
}

GRAPHICS& GRAPHICS::GETSHAPEFIGBOXREC(const std::string& cName, double position,
                                      std::int32_t& nRecordNumber, std::int32_t& nType,
                                      std::optional<ShapeBox>& aBox, std::int32_t& nParts)
{
    shapeHandleMade().GETSHAPEFIGBOXREC(cName, position, nRecordNumber, nType, aBox, nParts);
    return *this;
}

GRAPHICS& GRAPHICS::GETSHAPEFIGCOORDREC(const std::string& cName, double position,
                                        std::int32_t& nRecordNumber, std::int32_t& nType,
                                        std::optional<ShapeCoordinates>& aCoords)
{
    shapeHandleMade().GETSHAPEFIGCOORDREC(cName, position, nRecordNumber, nType, aCoords);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPEFILEOBJECT(const std::string& cName, const std::string& cFileName)
{
    shapeHandleMade().SETSHAPEFILEOBJECT(cName, cFileName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPESELECTBOX(const std::string& cName, double xmin, double ymin,
                                      double xmax, double ymax)
{
    shapeHandleMade().SETSHAPESELECTBOX(cName, xmin, ymin, xmax, ymax);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPESELECTAREA(const std::string& cName, double x, double y, double nWidth,
                                       double nHeight)
{
    shapeHandleMade().SETSHAPESELECTAREA(cName, x, y, nWidth, nHeight);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPECOLORTRANS(const std::string& cName)
{
    shapeHandleMade().SETSHAPECOLORTRANS(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPECOLORRANDOM(const std::string& cName)
{
    shapeHandleMade().SETSHAPECOLORRANDOM(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPECOLORNORMAL(const std::string& cName)
{
    shapeHandleMade().SETSHAPECOLORNORMAL(cName);
    return *this;
}

GRAPHICS& GRAPHICS::SETSHAPECOLORARRAY(const std::string& cName,
                                       const std::optional<std::vector<COLORREF>>& aColors)
{
    shapeHandleMade().SETSHAPECOLORARRAY(cName, aColors);
    return *this;
}

// The file name serves as both the registry name and the file to open. Colours come from the
// random or the trans setting. The marker surface applies only while the figures are painted.
GRAPHICS& GRAPHICS::PAINTSHAPECANVAS(const std::string& cFileName, bool lRandom, int nMarker)
{
    SETSHAPEFILEOBJECT(cFileName, cFileName);
    if (lRandom)
        SETSHAPECOLORRANDOM(cFileName);
    else
        SETSHAPECOLORTRANS(cFileName);
    const std::int32_t marker = state_.NMARKERSURF_;
    // nMarker 1 keeps surface 1; any other value, such as 0, 2 or 5, gives 3. The previous surface
    // is put back after painting.
    state_.NMARKERSURF_ = nMarker == 1 ? 1 : 3;
    PAINTSHAPEFIGURES(cFileName);
    state_.NMARKERSURF_ = marker;
    return *this;
}

std::string GRAPHICS::shapeFileError(const std::string& cName) const
{
    // Without a registry there is no error to report, so the result is empty.
    return OSHAPEHANDLE_ ? OSHAPEHANDLE_->lastError(cName) : std::string();
}
