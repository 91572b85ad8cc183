// Enhanced metafiles (".emf") played onto a drawing surface.
//
// The player reads the file's records with libUEMF's record layouts and
// draws them through the device context's pixel rules: pens (plain and
// geometric), brushes (solid, hatched, null, the stock objects), background
// and mix modes, the window and viewport mapping, move/line, rectangles,
// rounded rectangles, ellipses, arcs, chords, pies, polygons, polylines and
// poly-polygons (16- and 32-bit points), single pixels, Bezier curves and
// paths of one Bezier figure, bitmaps copied in (24 and 32 bits,
// uncompressed, also with a transparent colour), text (UTF-16, with its
// font, colour and alignment) and clip regions (as their bounding box,
// never beyond the surface's own clip, which is put back at the end).
// Other records (other bitmaps and paths, palettes, world transforms) are
// passed over.
//
// The metafile's frame (its header's picture frame, in 0.01 mm, converted
// to the reference device's pixels) is stretched onto the target rectangle.
//
// Input is outside data: a file above kMaxMetafileBytes is refused before
// it is read; a file without a valid header is refused; the records are
// checked one by one (size inside the file, a multiple of 4, the record's
// own counts inside its size) and playing stops at the first broken one,
// keeping what was drawn before it.
#pragma once

#include "graphics/shapes/objectshape.h"

#include <QRect>

#include <string>
#include <string_view>

inline constexpr std::size_t kMaxMetafileBytes = 64u << 20;

// Plays metafile bytes into the device rectangle target (device columns
// left.., device rows from the top) of the DC. False when the bytes are not
// an enhanced metafile (nothing drawn); true otherwise, also when playing
// stopped at a broken record.
bool playEnhancedMetafile(std::string_view bytes, fw::DC& dc, const QRect& target);

// OBJECTENHMETA: plays a metafile file over the whole canvas (FWIDTH_ or
// FHEIGHT_ 0: its lower-left corner at the device position of the world
// origin, the canvas's size) or into a world rectangle, its reference point
// moved by the anchor code; on the device and on the refresh image.
class OBJECTENHMETA : public OBJECTSHAPE {
public:
    OBJECTENHMETA(GRAPHICS& context, double x, double y, double width, double height,
                  std::string fileName, int anchor = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::string CFILENAME_;
    std::uint32_t NANCHOR_;
};
