// Enhanced metafiles (".emf") played onto a drawing surface.
//
// The player reads the file's records with libUEMF's record layouts and
// draws them through the device context's pixel rules, by family (a file
// each in emf/: objects.cpp, state.cpp for the settings, mapping.cpp,
// boxes.cpp, lines.cpp, fills.cpp and paths.cpp for the figures,
// bitmaps.cpp, text.cpp, clip.cpp; the areas they draw and clip within in
// areas.cpp, the dispatch to them in player.cpp, their shared state in
// player.h):
//  - objects: pens (plain and geometric; a plain pen wider than a pixel
//    draws solid with round ends and round joins; user dash styles, every
//    other pixel, strokes filled with a hatch or a pattern; inside-frame pens,
//    whose rectangles, ellipses, rounded rectangles, arcs, chords and pies
//    are moved in so that the stroke stays inside the box), brushes (solid,
//    hatched, null, pattern brushes from a bitmap, monochrome brushes in the
//    text and background colours), fonts, the stock objects;
//  - settings: background, text colour and alignment, mix mode, polygon
//    fill mode, the miter limit of mitred joins (10 pen widths until a file
//    sets one); SAVEDC / RESTOREDC keep and put back all of them with the
//    mapping and the clip;
//  - mapping: the mapping modes (text, the metric and English ones, twips,
//    isotropic, anisotropic) with window and viewport origins and extents,
//    and the world transform (SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM;
//    rectangles and ellipses turned by it become polygons);
//  - figures: move/line, polylines, polygons and poly-polygons (16- and
//    32-bit points), rectangles, rounded rectangles, ellipses, arcs, chords,
//    pies, single pixels, Bezier curves, arcs from the current position
//    (ARCTO, ANGLEARC) in the direction set, point-typed figures (POLYDRAW),
//    regions filled with a brush at the brush origin (their rectangles
//    turned by a turning world transform, as polygons; one that would cost
//    too much so is counted), gradient rectangles
//    and triangles (worked out over their visible pixels; on a surface
//    that writes figures a picture of at most 1024 samples a side for each
//    rectangle and for the triangles of a record, stretched by the
//    surface), and paths of several figures of lines and Bezier
//    curves (filled, stroked, both, or made the clip);
//  - bitmaps: BITBLT, STRETCHBLT, SETDIBITSTODEVICE, STRETCHDIBITS and
//    TRANSPARENTBLT with 1-, 4-, 8-bit (also run-length coded), 16-, 24- and
//    32-bit device-independent bitmaps (dibreader.h), copied, inverted or
//    combined with the surface (SRCAND, SRCPAINT, SRCINVERT, MERGEPAINT,
//    SRCERASE, NOTSRCERASE), and ALPHABLEND; a bitmap that shrinks keeps
//    the AND (BLACKONWHITE) or the OR (WHITEONBLACK) of the pixels it
//    leaves out, or their mean (HALFTONE), and the nearest pixel under the
//    other stretch modes, before a file sets one, under a turning world
//    transform (where the play report names the three modes above for a
//    bitmap that shrinks), and for TRANSPARENTBLT and ALPHABLEND;
//    BITBLT without a bitmap fills with the brush, black or white, or turns
//    the surface over (DSTINVERT, PATINVERT with a solid brush);
//  - text: EXTTEXTOUTW (UTF-16), EXTTEXTOUTA (8-bit, in the code page of
//    the selected font's character set: ANSI and DEFAULT 1252, the others
//    their Windows code page; a set without one is counted) and SMALLTEXTOUT
//    (8-bit or UTF-16 by its options) with their opaque and clipping
//    rectangles (turned with a turning world transform, within the clip in
//    force) and character advances, at the current position when the
//    alignment asks for it (which then moves on); fonts, stock fonts
//    included, are sized and turned by the mapping in force when they draw
//    (up to 8192 pixels high and wide: a larger one is drawn at that size
//    and named in the play report),
//    and mirrored by a mirroring world transform in the advanced mode (on a
//    recording surface, which records text unmirrored, the mirroring is
//    counted); characters whose cells cannot reach the surface are left
//    out, and a font taller than the surface sets its text character by
//    character at its own advances for that, so that a text costs the
//    characters it shows;
//  - clip: regions of several rectangles, INTERSECTCLIPRECT,
//    EXCLUDECLIPRECT (turned by a turning world transform; a region's
//    rectangles are device pixels, never turned) and clip paths, combined
//    by their modes, never beyond
//    the surface's own clip, which is put back at the end. A clip path
//    takes the pixels FILLPATH fills, all figures by the fill mode; clip
//    paths and regions are worked out over the surface and as much again
//    on every side (what OFFSETCLIPRGN can move in), however far they
//    reach, and the clip is kept within that area. A clip of
//    several rectangles is the surface's clip region (on a recording
//    surface that takes none, each figure is drawn once per rectangle).
//    A surface that writes figures (a document, a recording) gets a clip
//    that a path took part in as that path, combined with the others by
//    its outline, and never as rows of rectangles.
// Records of other types, and records of these types with contents the
// player does not draw (other raster operations, other bitmap kinds), are
// passed over and counted in the play report; so are the parts of a record
// it draws without (text in a path, glyph indices, vertical advances, the
// records of a file written for the extended format only) or draws
// otherwise than the file asks (a font held to the largest size drawn, a
// stretch mode under a turning transform).
//
// Text angles: a font's escapement turns the text counter-clockwise as seen
// when the metafile's y axis runs down the page (the reference device's
// own direction), and clockwise as seen when its mapping turns y up, as the
// recorder's mapping does; the recorder writes the drawing layer's angle
// (clockwise as seen) unchanged for that reason.
//
// The metafile's frame (its header's picture frame, in 0.01 mm, converted
// to the reference device's pixels) is stretched onto the target rectangle;
// a frame within a hundredth of a millimetre of its bounds' whole pixels
// (a recorded canvas) is those pixels exactly.
//
// Input is outside data: a file above kMaxMetafileBytes is refused before
// it is read; a file without a valid header is refused; the records are
// checked one by one (size inside the file, a multiple of 4, the record's
// own counts and offsets inside its size) and playing stops at the first
// broken one, keeping what was drawn before it.
#pragma once

#include "graphics/shapes/objectshape.h"

#include <QRect>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

inline constexpr std::size_t kMaxMetafileBytes = 64u << 20;

// What a playing passed over: record type -> number of records of that
// type that were not drawn (types the player does not take, or contents of
// a taken type it does not draw), and the parts of records that were drawn
// without them or otherwise than asked (record type and what was left out
// or changed -> number of records).
struct MetafilePlayReport {
    std::map<std::uint32_t, int> skipped;
    std::map<std::pair<std::uint32_t, std::string>, int> skippedParts;
    bool stoppedAtBrokenRecord = false;
    // The work of the playing where it follows the pixels it draws, so that
    // its cost can be checked against the surface: colours of gradient
    // fills worked out and pixels tested for being inside their triangles
    // (shadedPixels), rows of gradient fills written (shadedRows), and
    // characters of text records handed to the surface to draw
    // (drawnCharacters; those whose cells lie wholly off the surface are
    // not).
    struct Work {
        std::uint64_t shadedPixels = 0;
        std::uint64_t shadedRows = 0;
        std::uint64_t drawnCharacters = 0;
    };
    Work work;
    // The number of record types passed over whole.
    std::size_t skippedTypes() const { return skipped.size(); }
    // Nothing passed over, whole or in part, and no broken record: the
    // file drew all it holds.
    bool complete() const
    {
        return skipped.empty() && skippedParts.empty() && !stoppedAtBrokenRecord;
    }
    // "EMR_NAME x count" entries for records and "EMR_NAME what x count"
    // for parts, by record type, comma-separated ("" when none).
    std::string skippedText() const;
};

// Plays metafile bytes into the device rectangle target (device columns
// left.., device rows from the top) of the DC. False when the bytes are not
// an enhanced metafile (nothing drawn); true otherwise, also when playing
// stopped at a broken record. report, when given, is filled in. Playing
// starts from the reference device's settings (black pen, white brush and
// background, black text in the system font, aligned left and top), not
// from the DC's.
bool playEnhancedMetafile(std::string_view bytes, fw::DC& dc, const QRect& target,
                          MetafilePlayReport* report = nullptr);

// OBJECTENHMETA: plays a metafile file over the whole canvas (FWIDTH_ or
// FHEIGHT_ 0: its lower-left corner at the device position of the world
// origin, the canvas's size) or into a world rectangle, its reference point
// moved by the anchor code; on the device and on the refresh image.
// playReport: the report of the playing on the device (the first pass);
// none when nothing was played (no such file, not a metafile, no area).
class OBJECTENHMETA : public OBJECTSHAPE {
public:
    OBJECTENHMETA(GRAPHICS& context, double x, double y, double width, double height,
                  std::string fileName, int anchor = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::string CFILENAME_;
    std::uint32_t NANCHOR_;
    std::optional<MetafilePlayReport> playReport;
};
