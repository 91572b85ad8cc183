// The metafile player's dispatch: which record types it takes, and each
// record played through its family (once into each rectangle of a clip of
// several when it draws); comments, which draw nothing.
#include "graphics/pictures/emf/player.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace emf {

namespace {

// The record types that change pixels (drawn once per rectangle of a clip
// region of several).
bool drawsPixels(std::uint32_t type)
{
    switch (type) {
    case U_EMR_LINETO:
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_SETPIXELV:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_TRANSPARENTBLT:
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_SMALLTEXTOUT:
    case U_EMR_ARCTO:
    case U_EMR_ANGLEARC:
    case U_EMR_POLYDRAW:
    case U_EMR_POLYDRAW16:
    case U_EMR_GRADIENTFILL:
    case U_EMR_ALPHABLEND:
    case U_EMR_FILLRGN: return true;
    default: return false;
    }
}

// The record types the player keeps state from without drawing: mapping,
// objects, the settings and position of the surface, the path bracket, the
// clip; and the end of the file.
bool keepsState(std::uint32_t type)
{
    switch (type) {
    case U_EMR_EOF:
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
    case U_EMR_SETMAPMODE:
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM:
    case U_EMR_SAVEDC:
    case U_EMR_RESTOREDC:
    case U_EMR_MOVETOEX:
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETBKCOLOR:
    case U_EMR_EXTSELECTCLIPRGN:
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_OFFSETCLIPRGN:
    case U_EMR_SELECTCLIPPATH:
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETTEXTALIGN:
    case U_EMR_SETARCDIRECTION:
    case U_EMR_SETBRUSHORGEX:
    case U_EMR_SETSTRETCHBLTMODE:
    case U_EMR_SETMITERLIMIT:
    case U_EMR_CREATEPALETTE:
    case U_EMR_SELECTPALETTE:
    case U_EMR_SETPALETTEENTRIES:
    case U_EMR_RESIZEPALETTE: return true;
    default: return false;
    }
}

// The record types with nothing to draw: comments, the realising of a
// palette, colour matching and settings the drawing layer has no use for.
bool drawsNothing(std::uint32_t type)
{
    switch (type) {
    case U_EMR_COMMENT:
    case U_EMR_SETICMMODE:
    case U_EMR_SETMAPPERFLAGS:
    case U_EMR_SETCOLORADJUSTMENT:
    case U_EMR_REALIZEPALETTE: return true;
    default: return false;
    }
}

// The picture frame's edges along one axis in reference-device pixels:
// the frame's edges from and to (0.01 mm), held to a hundredth of a
// millimetre. Where the bounds' pixels (first to last, inclusive) end
// within that hundredth of the frame's edges, the frame is those pixels
// exactly: a frame of a canvas of whole pixels, which hundredths of a
// millimetre cannot hold, plays back at the canvas's own scale, so that
// lengths finer than a pixel (dashes) keep their place along a figure.
std::pair<double, double> frameEdges(std::int32_t from, std::int32_t to, std::int32_t first,
                                     std::int32_t last, double pxPerMm)
{
    const double a = from / 100.0 * pxPerMm, b = to / 100.0 * pxPerMm;
    const double unit = pxPerMm / 100.0, firstEdge = first, lastEdge = double(last) + 1.0;
    if (std::abs(a - firstEdge) <= unit && std::abs(b - lastEdge) <= unit)
        return {firstEdge, lastEdge};
    return {a, b};
}

} // namespace

// The record types the player takes: it draws them, keeps state from them,
// or they have nothing to draw on a true-colour surface.
bool taken(std::uint32_t type)
{
    return drawsPixels(type) || keepsState(type) || drawsNothing(type);
}

Player::Player(fw::DC& dc, const QRect& target, const U_EMRHEADER& header,
               MetafilePlayReport& report)
    : dc_(dc), target_(target), report_(report)
{
    // The picture frame in reference-device pixels.
    pxPerMmX_ = header.szlMillimeters.cx > 0 && header.szlDevice.cx > 0
                    ? double(header.szlDevice.cx) / header.szlMillimeters.cx
                    : 96.0 / 25.4;
    pxPerMmY_ = header.szlMillimeters.cy > 0 && header.szlDevice.cy > 0
                    ? double(header.szlDevice.cy) / header.szlMillimeters.cy
                    : 96.0 / 25.4;
    const auto [left, right] = frameEdges(header.rclFrame.left, header.rclFrame.right,
                                          header.rclBounds.left, header.rclBounds.right, pxPerMmX_);
    const auto [top, bottom] = frameEdges(header.rclFrame.top, header.rclFrame.bottom,
                                          header.rclBounds.top, header.rclBounds.bottom, pxPerMmY_);
    frameLeft_ = left;
    frameTop_ = top;
    double fw = right - left;
    double fh = bottom - top;
    if (!(fw > 0.0) || !(fh > 0.0)) {
        frameLeft_ = header.rclBounds.left;
        frameTop_ = header.rclBounds.top;
        fw = double(header.rclBounds.right) - header.rclBounds.left;
        fh = double(header.rclBounds.bottom) - header.rclBounds.top;
    }
    scaleX_ = fw > 0.0 ? target.width() / fw : 1.0;
    scaleY_ = fh > 0.0 ? target.height() / fh : 1.0;
    dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 0)});
    dc_.selectBrush(fw::Brush::solid(fw::RGB(255, 255, 255)));
    dc_.setBkMode(fw::BKMODE_OPAQUE);
    dc_.setBkColor(fw::RGB(255, 255, 255));
    dc_.setROP2(fw::R2_COPYPEN);
    dc_.selectFont(*stockFont(U_SYSTEM_FONT));
    dc_.setTextColor(fw::RGB(0, 0, 0));
    dc_.setTextAlign(fw::TA_LEFT | fw::TA_TOP);
    outerClip_ = dc_.clip();
    outerFillMode_ = dc_.setPolyFillMode(fw::ALTERNATE);
    outerMiterLimit_ = dc_.setMiterLimit(kReferenceMiterLimit);
}

bool Player::play(std::uint32_t type, std::string_view rec)
{
    // Regions gathered from a run of clip records are combined with the
    // clip before any other record.
    if (pendingClip_ && type != U_EMR_EXTSELECTCLIPRGN && type != U_EMR_EXCLUDECLIPRECT)
        flushClip();
    bool ok = true;
    if (pieces_.empty() || pathOpen_ || !drawsPixels(type)) {
        ok = playOne(type, rec);
    } else {
        // A clip of several rectangles: the figure once into each, from
        // the same current position.
        const std::vector<QRect> pieces = pieces_;
        const QPointF from = fineAt();
        QPointF to = from;
        for (const QRect& piece : pieces) {
            dc_.selectClipRect(piece);
            fineMoveTo(from);
            ok = playOne(type, rec);
            to = fineAt();
            if (!ok)
                break;
        }
        applyClip();
        fineMoveTo(to);
    }
    // A path is used up by the record that draws it.
    if (type == U_EMR_FILLPATH || type == U_EMR_STROKEPATH || type == U_EMR_STROKEANDFILLPATH) {
        path_.clear();
        pathOpen_ = false;
    }
    return ok;
}

bool Player::playOne(std::uint32_t type, std::string_view rec)
{
    if (type == U_EMR_EOF)
        return false;
    if (type == U_EMR_COMMENT)
        return comment(rec);
    // Each family plays the records it knows and passes over the others.
    using Family = std::optional<bool> (Player::*)(std::uint32_t, std::string_view);
    for (const Family family :
         {&Player::playMapping, &Player::playState, &Player::playObject, &Player::playBox,
          &Player::playLine, &Player::playFill, &Player::playPath, &Player::playBitmap,
          &Player::playText, &Player::playClip})
        if (const std::optional<bool> played = (this->*family)(type, rec))
            return *played;
    return true;
}

// Comments draw nothing, and neither do EMF+ records, which travel in
// comments. A file that has its drawing in both formats draws it from the
// records of this one; a file that has it in EMF+ records alone (its EMF+
// header says so) loses that drawing, which the report counts.
bool Player::comment(std::string_view rec)
{
    constexpr std::size_t at = offsetof(U_EMRCOMMENT, Data);
    std::uint32_t cbData = 0, ident = 0;
    std::uint16_t plusType = 0, plusFlags = 0;
    if (rec.size() < at + 8)
        return true;
    std::memcpy(&cbData, rec.data() + offsetof(U_EMRCOMMENT, cbData), 4);
    std::memcpy(&ident, rec.data() + at, 4);
    if (cbData < 8 || ident != U_EMR_COMMENT_EMFPLUSRECORD)
        return true;
    std::memcpy(&plusType, rec.data() + at + 4, 2);
    std::memcpy(&plusFlags, rec.data() + at + 6, 2);
    constexpr std::uint16_t kPlusHeader = 0x4001, kPlusEnd = 0x4002, kDual = 0x0001;
    if (plusType == kPlusHeader)
        plusOnly_ = !(plusFlags & kDual);
    else if (plusOnly_ && plusType != kPlusEnd)
        skipPart(U_EMR_COMMENT, "EMF+ records");
    return true;
}

} // namespace emf
