/*
 * Builds and mutates EMF metafiles for a fuzzer, record by record rather than byte by byte. split
 * cuts the input into the header record, the body records and an end record that carries any
 * trailing bytes. mutate changes the body in one of several ways: it inserts template records,
 * deletes a run, duplicates a run, swaps two records, moves one, or changes the bytes inside one
 * record. join then puts the parts back together and rewrites the header's byte count, record
 * count and handle count. The templates come from libUEMF's record builders, copied into strings
 * by take, and a generator seeded from the given seed makes each result repeatable for the same
 * input. When the input cannot be split, or once in 200 runs, fresh builds a new file instead.
 */
#include "fuzz/metafile_mutator.h"

extern "C" {
#include <uemf.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace metafilemutator {

namespace {

using Rng = std::mt19937;

// The header's fields the mutator sets again (offsets in the header record).
constexpr std::size_t kBytesAt = 48, kRecordsAt = 52, kHandlesAt = 56, kHeaderSize = 88;
// The object handles the templates make objects in.
constexpr std::uint32_t kHandles = 24;

// Copies four bytes in host order with no bounds check, so callers must keep at + 4 within bytes.
std::uint32_t readU32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

void writeU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

int below(Rng& rng, int n)
{
    // Gives 0 to n - 1, and 0 for any n of 1 or less, so an empty range never reaches a
    // distribution whose upper bound is below its lower one.
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng);
}

int between(Rng& rng, int lo, int hi)
{
    // Both ends are included: between(rng, 1, 5) can give 1 and can give 5.
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

bool oneIn(Rng& rng, int n)
{
    // True with a chance of 1 in n, and always true when n is 1 or less.
    return below(rng, n) == 0;
}

// A record made by libUEMF, taken over (its memory freed).
std::string take(char* record)
{
    // A null from libUEMF becomes an empty string; templateRecords erases empty strings
    // afterwards.
    if (!record)
        return {};
    // The record's own size field, at offset 4 after the type, says how many bytes to copy before
    // the memory is freed.
    const std::uint32_t size = readU32(std::string_view(record, 8), 4);
    std::string bytes(record, size);
    std::free(record);
    // Records are whole 32-bit words.
    if (bytes.size() % 4 != 0) {
        // Pads the record with zeros to a whole word and rewrites its size field, so a record of
        // 22 bytes becomes 24.
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        writeU32(bytes, 4, std::uint32_t(bytes.size()));
    }
    return bytes;
}

// A coordinate in the pictures' frame of some 1000 units mostly, now and
// then far beyond it or at the ends of the range.
std::int32_t coordinate(Rng& rng)
{
    // 15 chances in 20 give 0 to 1000 and 2 give -2000 to 3000. One each gives a value up to a
    // million, one up to a hundred million, and one gives plus or minus 2147483647.
    switch (below(rng, 20)) {
    case 0: return between(rng, -1000000, 1000000);
    case 1: return between(rng, -100000000, 100000000);
    case 2: return oneIn(rng, 2) ? 2147483647 : -2147483647;
    case 3:
    case 4: return between(rng, -2000, 3000);
    default: return between(rng, 0, 1000);
    }
}

U_POINTL point(Rng& rng)
{
    return pointl_set(coordinate(rng), coordinate(rng));
}

U_RECTL box(Rng& rng)
{
    // One box in three covers the page, each corner jittered by up to 20 units.
    if (oneIn(rng, 3)) // page-sized
        return rectl_set(pointl_set(between(rng, -20, 20), between(rng, -20, 20)),
                         pointl_set(between(rng, 980, 1020), between(rng, 980, 1020)));
    const std::int32_t a = coordinate(rng), b = coordinate(rng), c = coordinate(rng),
                       d = coordinate(rng);
    // Ordering the corners with min and max keeps left at most right and top at most bottom.
    return rectl_set(pointl_set(std::min(a, c), std::min(b, d)),
                     pointl_set(std::max(a, c), std::max(b, d)));
}

const U_RECTL kAll = rectl_set(pointl_set(0, 0), pointl_set(999, 999));

// The end-of-file record without a palette.
std::string endRecord()
{
    // A 20-byte EMR_EOF: type, size, no palette entries, the palette offset 16 and the closing
    // size 20 in its last field.
    std::string r(20, '\0');
    writeU32(r, 0, U_EMR_EOF);
    writeU32(r, 4, 20);
    writeU32(r, 12, 16);
    writeU32(r, 16, 20);
    return r;
}

// How many points, rectangles or records a template repeats: a few mostly,
// now and then hundreds or thousands.
int howMany(Rng& rng)
{
    // Half of the draws give 2 to 8, a quarter 9 to 100, an eighth 100 to 600 and an eighth 600 to
    // 3000; the smallest result is 2.
    switch (below(rng, 8)) {
    case 0: return between(rng, 100, 600);
    case 1: return between(rng, 600, 3000);
    case 2:
    case 3: return between(rng, 9, 100);
    default: return between(rng, 2, 8);
    }
}

// Points of a figure: a zig-zag from edge to edge crossing itself, a
// random walk, or points anywhere.
std::vector<U_POINTL> points(Rng& rng, int count)
{
    std::vector<U_POINTL> pts;
    pts.reserve(std::size_t(count));
    // The shape is chosen once for all the points. In the zig-zag, x alternates between 0 and 999
    // and y steps by step modulo 1000; with step 377, y runs 0, 377, 754, 131.
    const int shape = below(rng, 3);
    const int step = between(rng, 1, 997);
    U_POINTL at = point(rng);
    for (int i = 0; i < count; ++i) {
        if (shape == 0) {
            pts.push_back(pointl_set(i % 2 ? 999 : 0, (step * i) % 1000));
        } else if (shape == 1) {
            // A step of the walk, kept within the coordinates' range.
            const auto walk = [&](std::int32_t v) {
                // The sum is formed in 64 bits and clamped, so a walk starting near 2147483647
                // stays within int32.
                return std::int32_t(std::clamp<std::int64_t>(
                    std::int64_t{v} + between(rng, -60, 60), INT32_MIN, INT32_MAX));
            };
            at = pointl_set(walk(at.x), walk(at.y));
            pts.push_back(at);
        } else {
            pts.push_back(point(rng));
        }
    }
    return pts;
}

std::vector<U_POINT16> points16(Rng& rng, int count)
{
    std::vector<U_POINT16> pts;
    for (const U_POINTL& p : points(rng, count))
        pts.push_back(point16_set(std::int16_t(std::clamp(p.x, -32768, 32767)),
                                  std::int16_t(std::clamp(p.y, -32768, 32767))));
    return pts;
}

// The rectangles of a region: a checkerboard, stripes either way, or
// rectangles anywhere (overlapping, unsorted).
std::vector<U_RECTL> rectangles(Rng& rng)
{
    std::vector<U_RECTL> rects;
    const int shape = below(rng, 4);
    const int n = howMany(rng);
    if (shape == 0) {
        // A board side of sqrt(2n) gives about n cells on the board's alternate squares: with n =
        // 50 the side is 10 and each cell 100, and 5 cells in each of 10 rows give 50 rectangles.
        const int side = std::max(1, int(std::sqrt(double(n) * 2)));
        const int cell = std::max(1, 1000 / side);
        for (int y = 0; y < side; ++y)
            for (int x = (y % 2); x < side; x += 2)
                rects.push_back(rectl_set(pointl_set(x * cell, y * cell),
                                          pointl_set((x + 1) * cell, (y + 1) * cell)));
    } else if (shape == 1 || shape == 2) {
        // Each stripe is half a gap wide: with n = 8 the gap is 125 and the stripes are 0-62,
        // 125-187 and so on. For n above 500 the gap stays at 2, so the stripes run past 1000.
        const int gap = std::max(2, 1000 / std::max(1, n));
        for (int i = 0; i < n; ++i) {
            const int from = i * gap, to = i * gap + gap / 2;
            rects.push_back(shape == 1 ? rectl_set(pointl_set(0, from), pointl_set(1000, to))
                                       : rectl_set(pointl_set(from, 0), pointl_set(to, 1000)));
        }
    } else {
        for (int i = 0; i < n; ++i)
            rects.push_back(box(rng));
    }
    return rects;
}

// A region of such rectangles (libUEMF's, freed by the caller).
PU_RGNDATA region(Rng& rng)
{
    std::vector<U_RECTL> rects = rectangles(rng);
    // The list is never left empty, so rects[0] exists to start the bound.
    if (rects.empty())
        rects.push_back(kAll);
    // The bound is the union of all the rectangles, and it becomes the region header's bounds.
    U_RECTL bound = rects[0];
    for (const U_RECTL& r : rects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    return rgndata_set(rgndataheader_set(U_NUM_RECTL(rects.size()), bound), rects.data());
}

std::uint32_t regionMode(Rng& rng)
{
    return std::uint32_t(between(rng, 1, 5)); // AND, OR, XOR, DIFF, COPY
}

U_COLORREF colour(Rng& rng)
{
    return U_RGB(below(rng, 256), below(rng, 256), below(rng, 256));
}

std::uint32_t handle(Rng& rng)
{
    // Handles run from 1 to kHandles - 1; join raises the header's handle count to at least
    // kHandles, so every one of these lies inside it.
    return std::uint32_t(between(rng, 1, int(kHandles) - 1));
}

// An 8 x 8 picture of 24 bits a pixel (pattern brushes and pens), or one
// of the given size.
struct Picture {
    PU_BITMAPINFO info = nullptr;
    std::vector<char> pixels;
    // info comes from libUEMF's allocation and is freed here; pixels are owned separately.
    ~Picture() { std::free(info); }
};

void makePicture(Rng& rng, Picture& picture, int w, int h)
{
    picture.info =
        bitmapinfo_set(bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, 0, 2835, 2835, 0, 0), nullptr);
    // Each row is padded to four bytes: a width of 5 gives 15 bytes, stored as 16.
    const std::size_t row = (std::size_t(w) * 3 + 3) / 4 * 4;
    picture.pixels.resize(row * std::size_t(h));
    // About half the bytes are zero and the rest random.
    for (char& c : picture.pixels)
        c = char(oneIn(rng, 2) ? 0 : below(rng, 256));
}

using Out = std::vector<std::string>;

// A POLYDRAW record (libUEMF's pads it past the memory it takes).
std::string polyDraw(const std::vector<U_POINTL>& pts, const std::vector<std::uint8_t>& types)
{
    const std::size_t n = pts.size();
    const std::size_t at = 8 + sizeof(U_RECTL);
    // Layout: type, size, bounds at 8, the count at 24, n points of 8 bytes, then n type bytes
    // padded to a word. For n = 5 this gives 24 + 4 + 40 + 8 = 76 bytes.
    std::string r(at + 4 + n * sizeof(U_POINTL) + (n + 3) / 4 * 4, '\0');
    writeU32(r, 0, U_EMR_POLYDRAW);
    writeU32(r, 4, std::uint32_t(r.size()));
    std::memcpy(r.data() + 8, &kAll, sizeof kAll);
    writeU32(r, at, std::uint32_t(n));
    std::memcpy(r.data() + at + 4, pts.data(), n * sizeof(U_POINTL));
    std::memcpy(r.data() + at + 4 + n * sizeof(U_POINTL), types.data(), n);
    return r;
}

void pen(Rng& rng, Out& out)
{
    const std::uint32_t ih = handle(rng);
    // One pen in four is a plain CREATEPEN of style 0 to 8 with a width from the list; the rest
    // are EXTCREATEPEN.
    if (oneIn(rng, 4)) {
        out.push_back(take(U_EMRCREATEPEN_set(
            ih, logpen_set(std::uint32_t(below(rng, 9)),
                           point_set(std::array{0, 1, 2, 3, 10, 100}[below(rng, 6)], 0),
                           colour(rng)))));
    } else {
        const std::uint32_t style = std::uint32_t(below(rng, 9));
        const std::uint32_t type = oneIn(rng, 4) ? U_PS_COSMETIC : U_PS_GEOMETRIC;
        const std::uint32_t cap = std::array<std::uint32_t, 3>{
            U_PS_ENDCAP_ROUND, U_PS_ENDCAP_SQUARE, U_PS_ENDCAP_FLAT}[below(rng, 3)];
        const std::uint32_t join = std::array<std::uint32_t, 3>{U_PS_JOIN_ROUND, U_PS_JOIN_BEVEL,
                                                                U_PS_JOIN_MITER}[below(rng, 3)];
        const std::uint32_t width =
            std::array{0u, 1u, 1u, 2u, 3u, 10u, 30u, 300u, 600u, 100000u}[below(rng, 10)];
        // The dashes of a user style: a unit or two (far below a pixel
        // where the window's units are fine), or any.
        std::vector<U_STYLEENTRY> dashes;
        // Dash entries are made only when the style drawn equals U_PS_USERSTYLE. Half the time
        // there are two entries, and half of all entries are 1 or 2 in turn.
        if (style == U_PS_USERSTYLE) {
            const int n = oneIn(rng, 2) ? 2 : between(rng, 1, 16);
            for (int i = 0; i < n; ++i)
                dashes.push_back(oneIn(rng, 2) ? U_STYLEENTRY(1 + i % 2)
                                               : U_STYLEENTRY(below(rng, 50)));
        }
        // One draw in six gives a hatch, one an 8 x 8 DIB pattern, and the other four a solid
        // brush.
        const int brush = below(rng, 6);
        Picture picture;
        std::uint32_t brushStyle = U_BS_SOLID;
        if (brush == 0)
            brushStyle = U_BS_HATCHED;
        else if (brush == 1) {
            brushStyle = U_BS_DIBPATTERNPT;
            makePicture(rng, picture, 8, 8);
        }
        PU_EXTLOGPEN elp = extlogpen_set(type | style | cap | join, width, brushStyle, colour(rng),
                                         below(rng, 6), U_NUM_STYLEENTRY(dashes.size()),
                                         dashes.empty() ? nullptr : dashes.data());
        // picture.info stays null unless a DIB pattern was made, and then no pixels are passed;
        // elp is freed after the record has copied it.
        out.push_back(
            take(U_EMREXTCREATEPEN_set(ih, picture.info, std::uint32_t(picture.pixels.size()),
                                       picture.info ? picture.pixels.data() : nullptr, elp)));
        std::free(elp);
    }
    out.push_back(take(U_EMRSELECTOBJECT_set(ih)));
}

void brush(Rng& rng, Out& out)
{
    // One draw in five selects a stock object 0 to 18 and creates nothing.
    if (oneIn(rng, 5)) {
        out.push_back(take(U_EMRSELECTOBJECT_set(U_STOCK_OBJECT | std::uint32_t(below(rng, 19)))));
        return;
    }
    const std::uint32_t ih = handle(rng);
    if (oneIn(rng, 3)) {
        Picture picture;
        makePicture(rng, picture, 8, 8);
        out.push_back(take(U_EMRCREATEDIBPATTERNBRUSHPT_set(ih, U_DIB_RGB_COLORS, picture.info,
                                                            std::uint32_t(picture.pixels.size()),
                                                            picture.pixels.data())));
    } else {
        const std::uint32_t style =
            std::array<std::uint32_t, 3>{U_BS_SOLID, U_BS_NULL, U_BS_HATCHED}[below(rng, 3)];
        out.push_back(take(
            U_EMRCREATEBRUSHINDIRECT_set(ih, logbrush_set(style, colour(rng), below(rng, 6)))));
    }
    out.push_back(take(U_EMRSELECTOBJECT_set(ih)));
}

// One figure record (or a move and a line, or a path bracket around a
// figure with what is done with the path).
void figure(Rng& rng, Out& out)
{
    // n is drawn before the switch even for the cases that use no point list, so the generator's
    // sequence is the same for each case.
    const int n = howMany(rng);
    // Cases 0 to 17 give one figure; the two remaining values of 20 give a path bracket.
    switch (below(rng, 20)) {
    case 0: out.push_back(take(U_EMRRECTANGLE_set(box(rng)))); break;
    case 1: out.push_back(take(U_EMRELLIPSE_set(box(rng)))); break;
    case 2:
        out.push_back(
            take(U_EMRROUNDRECT_set(box(rng), sizel_set(below(rng, 400), below(rng, 400)))));
        break;
    case 3: out.push_back(take(U_EMRARC_set(box(rng), point(rng), point(rng)))); break;
    case 4: out.push_back(take(U_EMRCHORD_set(box(rng), point(rng), point(rng)))); break;
    case 5: out.push_back(take(U_EMRPIE_set(box(rng), point(rng), point(rng)))); break;
    case 6:
        out.push_back(take(U_EMRANGLEARC_set(point(rng), std::uint32_t(below(rng, 2000)),
                                             U_FLOAT(below(rng, 720) - 360),
                                             U_FLOAT(below(rng, 1440) - 720))));
        break;
    case 7: {
        const auto pts = points(rng, n);
        out.push_back(take(U_EMRPOLYLINE_set(kAll, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 8: {
        // n + 2 points make every polygon at least 4 points, since n is at least 2.
        const auto pts = points(rng, n + 2);
        out.push_back(take(U_EMRPOLYGON_set(kAll, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 9: {
        // One start point plus three points per curve: n = 8 gives 1 + 3 * 2 = 7 points, two
        // curves.
        const auto pts = points(rng, 1 + 3 * std::max(1, n / 3));
        out.push_back(take(U_EMRPOLYBEZIER_set(kAll, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 10: {
        const auto pts = points(rng, 2 * (n + 2));
        // Two polygons of n + 2 points each share the point list.
        const std::uint32_t counts[2] = {std::uint32_t(n + 2), std::uint32_t(n + 2)};
        out.push_back(
            take(U_EMRPOLYPOLYGON_set(kAll, 2, counts, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 11: {
        const auto pts = points16(rng, n);
        out.push_back(take(U_EMRPOLYLINE16_set(kAll, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 12: {
        const auto pts = points16(rng, n + 2);
        out.push_back(take(U_EMRPOLYGON16_set(kAll, std::uint32_t(pts.size()), pts.data())));
        break;
    }
    case 13:
        out.push_back(take(U_EMRMOVETOEX_set(point(rng))));
        out.push_back(take(U_EMRLINETO_set(point(rng))));
        break;
    case 14: out.push_back(take(U_EMRARCTO_set(box(rng), point(rng), point(rng)))); break;
    case 15: {
        const auto pts = points(rng, n);
        std::vector<std::uint8_t> types(pts.size());
        // Only the first point is a move; the rest are lines or Bezier points at random, not
        // grouped in threes.
        for (std::size_t i = 0; i < types.size(); ++i)
            types[i] = i == 0
                           ? U_PT_MOVETO
                           : std::array<std::uint8_t, 2>{U_PT_LINETO, U_PT_BEZIERTO}[below(rng, 2)];
        out.push_back(polyDraw(pts, types));
        break;
    }
    case 16: {
        // The region is copied into whichever record is made and is freed after it.
        PU_RGNDATA rgn = region(rng);
        const int which = below(rng, 4);
        if (which == 0)
            out.push_back(take(U_EMRFILLRGN_set(kAll, handle(rng), rgn)));
        else if (which == 1)
            out.push_back(take(U_EMRFRAMERGN_set(kAll, handle(rng),
                                                 sizel_set(below(rng, 20), below(rng, 20)), rgn)));
        else if (which == 2)
            out.push_back(take(U_EMRPAINTRGN_set(rgn)));
        else
            out.push_back(take(U_EMRINVERTRGN_set(rgn)));
        std::free(rgn);
        break;
    }
    case 17:
        out.push_back(
            take(U_EMREXTFLOODFILL_set(point(rng), colour(rng), std::uint32_t(below(rng, 2)))));
        break;
    default: {
        // A path of a figure or two, stroked, filled or both.
        out.push_back(take(U_EMRBEGINPATH_set()));
        // The inner figure can itself draw a path bracket, so brackets nest; each call recurses
        // with a chance of 1 in 10.
        figure(rng, out);
        if (oneIn(rng, 2))
            figure(rng, out);
        out.push_back(take(U_EMRENDPATH_set()));
        switch (below(rng, 4)) {
        case 0: out.push_back(take(U_EMRSTROKEPATH_set(kAll))); break;
        case 1: out.push_back(take(U_EMRFILLPATH_set(kAll))); break;
        case 2: out.push_back(take(U_EMRSTROKEANDFILLPATH_set(kAll))); break;
        default:
            // Widening turns the path into its outline as the pen would stroke it, then fills that
            // outline.
            out.push_back(take(U_EMRWIDENPATH_set()));
            out.push_back(take(U_EMRFILLPATH_set(kAll)));
        }
    }
    }
}

void clipPath(Rng& rng, Out& out)
{
    // At least 3 points. One time in three a Bezier of fresh points is drawn instead, and pts then
    // sets only its count.
    const auto pts = points(rng, std::max(3, howMany(rng)));
    out.push_back(take(U_EMRBEGINPATH_set()));
    if (oneIn(rng, 3)) {
        const auto curve = points(rng, 1 + 3 * std::max(1, int(pts.size()) / 3));
        out.push_back(take(U_EMRPOLYBEZIER_set(kAll, std::uint32_t(curve.size()), curve.data())));
    } else {
        out.push_back(take(U_EMRPOLYGON_set(kAll, std::uint32_t(pts.size()), pts.data())));
    }
    out.push_back(take(U_EMRENDPATH_set()));
    out.push_back(take(U_EMRSELECTCLIPPATH_set(regionMode(rng))));
}

U_XFORM transform(Rng& rng)
{
    // The scale comes from the list and turn is 0 to 359 degrees in radians.
    const float scale =
        std::array{1e-4f, 0.01f, 0.3f, 1.0f, 1.0f, 3.0f, 100.0f, 1e4f}[below(rng, 8)];
    const float turn = float(below(rng, 360)) * 3.14159265f / 180.0f;
    switch (below(rng, 4)) {
    case 0:
        return xform_set(scale, 0, 0, scale, U_FLOAT(below(rng, 500)), U_FLOAT(below(rng, 500)));
    case 1:
        return xform_set(scale * std::cos(turn), scale * std::sin(turn), -scale * std::sin(turn),
                         scale * std::cos(turn), U_FLOAT(below(rng, 1000)),
                         U_FLOAT(below(rng, 1000)));
    case 2: return xform_set(1, U_FLOAT(below(rng, 5)), U_FLOAT(below(rng, 5)), 1, 0, 0);
    // Mirrors x as 999 - x, so the frame's x range 0..999 maps onto itself, with y scaled.
    default: return xform_set(-1, 0, 0, scale, 999, 0); // mirrored
    }
}

void text(Rng& rng, Out& out)
{
    const std::uint32_t ih = handle(rng);
    std::uint16_t face[U_LF_FACESIZE] = {};
    const char* const faces[] = {"Arial", "Times New Roman", "Courier New", "Symbol", ""};
    const char* name = faces[below(rng, 5)];
    // The array is zeroed and copying stops one short of its size, so the face name stays
    // terminated; the empty name gives no face.
    for (int i = 0; name[i] && i < U_LF_FACESIZE - 1; ++i)
        face[i] = std::uint16_t(name[i]);
    // Negative heights give the character height. The escapement is 0 to 3599 tenths of a degree,
    // and the weight, italic, underline and strike-out are chosen at random.
    const U_LOGFONT font =
        logfont_set(std::array{-12, 20, -200, -3000, 1}[below(rng, 5)], 0, below(rng, 3600), 0,
                    std::array{400, 700}[below(rng, 2)], std::uint8_t(below(rng, 2)),
                    std::uint8_t(below(rng, 2)), std::uint8_t(below(rng, 2)), U_DEFAULT_CHARSET, 0,
                    0, std::uint8_t(below(rng, 5)), 0, face);
    out.push_back(
        take(U_EMREXTCREATEFONTINDIRECTW_set(ih, reinterpret_cast<const char*>(&font), nullptr)));
    out.push_back(take(U_EMRSELECTOBJECT_set(ih)));
    const char16_t* const strings[] = {u"Hello", u"e\u0301\u0302\u0303 a\u0308", u"\u4e2d\u6587",
                                       u"Mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", u"x"};
    const char16_t* s = strings[below(rng, 5)];
    std::vector<std::uint16_t> chars;
    for (; *s; ++s)
        chars.push_back(std::uint16_t(*s));
    // Every character gets the same advance, 0 to 40.
    std::vector<std::uint32_t> advances(chars.size(), std::uint32_t(between(rng, 0, 40)));
    const std::uint32_t options = std::array<std::uint32_t, 4>{
        U_ETO_NONE, U_ETO_OPAQUE, U_ETO_CLIPPED, U_ETO_OPAQUE | U_ETO_CLIPPED}[below(rng, 4)];
    char* emrtext = emrtext_set(point(rng), U_NUM_STR(chars.size()), 2, chars.data(), options,
                                box(rng), advances.data());
    out.push_back(take(U_EMREXTTEXTOUTW_set(kAll, std::uint32_t(between(rng, 1, 2)), 1.0f, 1.0f,
                                            reinterpret_cast<PU_EMRTEXT>(emrtext))));
    std::free(emrtext);
}

// The extent from a to b, held to the coordinates' range.
std::int32_t widthOf(std::int32_t a, std::int32_t b)
{
    // Taken in 64 bits: a box from -2147483647 to 2147483647 spans more than INT32_MAX and is held
    // there; box keeps b at least a.
    return std::int32_t(std::min<std::int64_t>(std::int64_t{b} - a, INT32_MAX));
}

void picture(Rng& rng, Out& out)
{
    Picture picture;
    const int w = between(rng, 1, 64), h = between(rng, 1, 64);
    makePicture(rng, picture, w, h);
    const U_RECTL to = box(rng);
    // SRCCOPY and four other raster operations given as numbers.
    const std::uint32_t rop = std::array<std::uint32_t, 5>{U_SRCCOPY, 0x008800C6u, 0x00EE0086u,
                                                           0x00660046u, 0x00F00021u}[below(rng, 5)];
    out.push_back(take(U_EMRSTRETCHDIBITS_set(
        kAll, pointl_set(to.left, to.top),
        pointl_set(widthOf(to.left, to.right), widthOf(to.top, to.bottom)), pointl_set(0, 0),
        pointl_set(w, h), U_DIB_RGB_COLORS, rop, picture.info, std::uint32_t(picture.pixels.size()),
        picture.pixels.data())));
}

void pixels(Rng& rng, Out& out)
{
    const int n = howMany(rng);
    const bool grid = oneIn(rng, 2);
    const U_COLORREF c = colour(rng);
    // n pixels of one colour, either on the grid (i * 37, i * 53) modulo 1000 or at random points.
    for (int i = 0; i < n; ++i)
        out.push_back(take(U_EMRSETPIXELV_set(
            grid ? pointl_set((i * 37) % 1000, (i * 53) % 1000) : point(rng), c)));
}

void mapping(Rng& rng, Out& out)
{
    // Mode 8 three times in four, otherwise any mode from 1 to 7.
    out.push_back(take(U_EMRSETMAPMODE_set(std::uint32_t(oneIn(rng, 4) ? between(rng, 1, 7) : 8))));
    const std::int32_t extent = std::array{3, 600, 1000, 1000, 100000, 10000000}[below(rng, 6)];
    out.push_back(take(U_EMRSETWINDOWEXTEX_set(sizel_set(extent, extent))));
    // A negative viewport height, one time in four, turns the y axis over.
    out.push_back(take(U_EMRSETVIEWPORTEXTEX_set(sizel_set(1000, oneIn(rng, 4) ? -1000 : 1000))));
    if (oneIn(rng, 2))
        out.push_back(take(U_EMRSETWINDOWORGEX_set(point(rng))));
}

void setting(Rng& rng, Out& out)
{
    switch (below(rng, 7)) {
    // Each setting draws from its own range: ROP2 1 to 16, the modes 1 or 2, the miter limit 0 to
    // 99, or a colour.
    case 0: out.push_back(take(U_EMRSETROP2_set(std::uint32_t(between(rng, 1, 16))))); break;
    case 1: out.push_back(take(U_EMRSETBKMODE_set(std::uint32_t(between(rng, 1, 2))))); break;
    case 2: out.push_back(take(U_EMRSETPOLYFILLMODE_set(std::uint32_t(between(rng, 1, 2))))); break;
    case 3: out.push_back(take(U_EMRSETMITERLIMIT_set(std::uint32_t(below(rng, 100))))); break;
    case 4: out.push_back(take(U_EMRSETARCDIRECTION_set(std::uint32_t(between(rng, 1, 2))))); break;
    case 5: out.push_back(take(U_EMRSETBKCOLOR_set(colour(rng)))); break;
    default: out.push_back(take(U_EMRSETTEXTCOLOR_set(colour(rng))));
    }
}

} // namespace

int templateCount()
{
    // Matches the kinds 0 to 13 of templateRecords; kind 13, and any kind above it, gives a
    // setting.
    return 14;
}

std::vector<std::string> templateRecords(Rng& rng, int kind)
{
    Out out;
    switch (kind) {
    case 0: clipPath(rng, out); break;
    case 1: {
        PU_RGNDATA rgn = region(rng);
        out.push_back(take(U_EMREXTSELECTCLIPRGN_set(regionMode(rng), rgn)));
        std::free(rgn);
        break;
    }
    case 2:
        out.push_back(take(oneIn(rng, 2) ? U_EMRINTERSECTCLIPRECT_set(box(rng))
                                         : U_EMREXCLUDECLIPRECT_set(box(rng))));
        break;
    case 3:
        if (oneIn(rng, 3))
            out.push_back(take(
                U_EMROFFSETCLIPRGN_set(pointl_set(between(rng, -50, 50), between(rng, -50, 50)))));
        else
            out.push_back(
                take(oneIn(rng, 2) ? U_EMRSAVEDC_set() : U_EMRRESTOREDC_set(-between(rng, 1, 3))));
        break;
    case 4:
        // The state saved around a small clip and a figure, as drawing
        // programs write each object.
        out.push_back(take(U_EMRSAVEDC_set()));
        if (oneIn(rng, 2))
            clipPath(rng, out);
        else
            out.push_back(take(U_EMRINTERSECTCLIPRECT_set(box(rng))));
        figure(rng, out);
        out.push_back(take(U_EMRRESTOREDC_set(-1)));
        break;
    case 5:
        out.push_back(take(oneIn(rng, 2) ? U_EMRSETWORLDTRANSFORM_set(transform(rng))
                                         : U_EMRMODIFYWORLDTRANSFORM_set(
                                               transform(rng), std::uint32_t(between(rng, 1, 3)))));
        break;
    case 6: mapping(rng, out); break;
    case 7: pen(rng, out); break;
    case 8: brush(rng, out); break;
    case 9:
    case 10: figure(rng, out); break;
    case 11: text(rng, out); break;
    case 12: oneIn(rng, 2) ? picture(rng, out) : pixels(rng, out); break;
    default: setting(rng, out);
    }
    // Removes the records that libUEMF failed to make, which take turned into empty strings.
    std::erase_if(out, [](const std::string& r) { return r.empty(); });
    return out;
}

std::vector<std::string> templateRecords(Rng& rng)
{
    // Every kind is equally likely.
    return templateRecords(rng, below(rng, templateCount()));
}

std::optional<Records> split(std::string_view bytes)
{
    std::vector<std::string> records;
    std::size_t at = 0;
    // Walks the records by their size fields. It stops at a size under 8, a size that is not a
    // word multiple, or one running past the end, and it stops after an EOF.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = readU32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            break;
        records.emplace_back(bytes.substr(at, size));
        at += size;
        if (readU32(records.back(), 0) == U_EMR_EOF)
            break;
    }
    // The first record must be a header of at least kHeaderSize bytes, so the writes in join stay
    // inside it.
    if (records.empty() || readU32(records[0], 0) != U_EMR_HEADER ||
        records[0].size() < kHeaderSize)
        return std::nullopt;
    Records out;
    out.header = std::move(records[0]);
    records.erase(records.begin());
    // An EOF found is kept as the end; without one a new end record is made.
    if (!records.empty() && readU32(records.back(), 0) == U_EMR_EOF) {
        out.end = std::move(records.back());
        records.pop_back();
    } else {
        out.end = endRecord();
    }
    // Bytes after the last accepted record are kept after the end record, so they come back out of
    // join.
    out.end += std::string(bytes.substr(at));
    out.body = std::move(records);
    return out;
}

std::string join(const Records& records)
{
    std::string out = records.header;
    for (const std::string& r : records.body)
        out += r;
    out += records.end;
    // The header's byte count becomes the whole length and its record count the body plus header
    // and end. Its 16-bit handle count is raised to at least kHandles and never lowered.
    if (out.size() >= kHeaderSize) {
        writeU32(out, kBytesAt, std::uint32_t(out.size()));
        writeU32(out, kRecordsAt, std::uint32_t(records.body.size() + 2));
        std::uint16_t handles = 0;
        std::memcpy(&handles, out.data() + kHandlesAt, sizeof handles);
        handles = std::max<std::uint16_t>(handles, kHandles);
        std::memcpy(out.data() + kHandlesAt, &handles, sizeof handles);
    }
    return out;
}

std::string fresh(Rng& rng)
{
    Records records;
    // The frame is 0 to 25400 hundredths of a millimetre, which is 254 mm, over 1000 x 1000 device
    // pixels.
    records.header =
        take(U_EMRHEADER_set(kAll, rectl_set(pointl_set(0, 0), pointl_set(25400, 25400)), nullptr,
                             0, nullptr, sizel_set(1000, 1000), sizel_set(254, 254), 0));
    records.end = endRecord();
    // Between 1 and 6 template groups, appended in order.
    const int groups = between(rng, 1, 6);
    for (int i = 0; i < groups; ++i)
        for (std::string& r : templateRecords(rng))
            records.body.push_back(std::move(r));
    return join(records);
}

std::string mutate(std::string_view bytes, unsigned seed, const ByteMutator& mutateBytes)
{
    Rng rng(seed);
    std::optional<Records> records = split(bytes);
    // Input that cannot be split, and 1 run in 200, gets a file built from scratch.
    if (!records || oneIn(rng, 200))
        return fresh(rng);
    std::vector<std::string>& body = records->body;
    const int n = int(body.size());
    // Positions run from 0 to n, so an insert can go after the last record.
    const auto at = [&] { return below(rng, n + 1); };
    // An empty body can only take an insert.
    switch (n == 0 ? 0 : below(rng, 10)) {
    case 0:
    case 1:
    case 2: {
        // Records of a template inserted.
        std::vector<std::string> added = templateRecords(rng);
        body.insert(body.begin() + at(), added.begin(), added.end());
        break;
    }
    case 3: {
        // A run of records deleted.
        const int from = below(rng, n);
        // The count is at most n - from, so the run never passes the end.
        const int count = oneIn(rng, 2) ? 1 : between(rng, 1, n - from);
        body.erase(body.begin() + from, body.begin() + from + count);
        break;
    }
    case 4: {
        // A record or a run duplicated, once or many times (a figure
        // drawn over and over under its clip).
        const int from = below(rng, n);
        const int count = oneIn(rng, 2) ? 1 : between(rng, 1, std::min(8, n - from));
        const std::vector<std::string> run(body.begin() + from, body.begin() + from + count);
        // One time in three the run is repeated 10 to 500 times, placed right after the original.
        const int times = oneIn(rng, 3) ? between(rng, 10, 500) : 1;
        std::vector<std::string> copies;
        for (int t = 0; t < times; ++t)
            copies.insert(copies.end(), run.begin(), run.end());
        body.insert(body.begin() + from + count, copies.begin(), copies.end());
        break;
    }
    // Both indices may be the same, and then the body is unchanged.
    case 5: std::swap(body[std::size_t(below(rng, n))], body[std::size_t(below(rng, n))]); break;
    case 6: {
        // A record moved elsewhere.
        const int from = below(rng, n);
        std::string moved = std::move(body[std::size_t(from)]);
        body.erase(body.begin() + from);
        // After the erase n - 1 records remain, so below(rng, n) gives 0 to n - 1, the end
        // included.
        body.insert(body.begin() + below(rng, n), std::move(moved));
        break;
    }
    default: {
        // The bytes inside one record changed, its type and size kept.
        std::string& r = body[std::size_t(below(rng, n))];
        // Changes only records with bytes beyond the 8-byte type and size, and only when a byte
        // mutator was given.
        if (r.size() > 8 && mutateBytes) {
            std::string inside = r.substr(8);
            const std::size_t used = inside.size();
            inside.resize(used);
            // The mutator's maximum is the current length. A shorter result is padded back with
            // zeros, so the record's size field stays true.
            const std::size_t size =
                mutateBytes(reinterpret_cast<std::uint8_t*>(inside.data()), used, used);
            inside.resize(std::min(size, used));
            inside.resize(used, '\0');
            r.replace(8, std::string::npos, inside);
        }
    }
    }
    return join(*records);
}

} // namespace metafilemutator
