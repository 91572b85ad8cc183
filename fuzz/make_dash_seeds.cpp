// Writes the metafile seeds of dashed strokes into the seed folders: the
// families of figures whose dashes once cost the most or broke the player,
// each a small file that is large on a large surface, into metafile/; the
// giant ones (figures of 10 000 points and more, a wide pen along 1 000
// points: seconds a play under the sanitizers) into metafile_giant/, which
// a fuzz campaign leaves out. Built with the seeds' test, run by hand
// when a family is added (the files are kept in the tree):
//
//     make_dash_seeds fuzz/seeds
//
// Each metafile is 1000 x 1000 reference-device pixels (frame 254 mm), one
// unit a pixel in the text mapping mode; the seed runner plays it onto
// surfaces of several sizes.
extern "C" {
#include <uemf.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 1000;

using Append = std::function<void(char*)>;

U_RECTL box(int l, int t, int r, int b)
{
    return rectl_set(pointl_set(l, t), pointl_set(r, b));
}

const U_RECTL kAll = box(0, 0, kSide - 1, kSide - 1);

// Writes the metafile file; body appends its records.
bool write(const std::string& file, const std::function<void(const Append&, EMFHANDLES*)>& body)
{
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    if (emf_start(file.c_str(), 1 << 20, 1 << 20, &et) || htable_create(32, 32, &eht))
        return false;
    const Append append = [&](char* rec) {
        if (rec)
            emf_append(reinterpret_cast<PU_ENHMETARECORD>(rec), et, U_REC_FREE);
    };
    append(U_EMRHEADER_set(kAll, box(0, 0, kSide * 254 / 10, kSide * 254 / 10), nullptr, 0, nullptr,
                           sizel_set(1000, 1000), sizel_set(254, 254), 0));
    body(append, eht);
    append(U_EMREOF_set(0, nullptr, et));
    const bool done = emf_finish(et, eht) == 0;
    emf_free(&et);
    htable_free(&eht);
    return done;
}

// A geometric pen of a user style made by EXTCREATEPEN, selected.
void selectDashedPen(const Append& append, EMFHANDLES* eht, uint32_t ends, uint32_t width,
                     std::vector<U_STYLEENTRY> style, U_COLORREF colour = U_RGB(20, 40, 160))
{
    PU_EXTLOGPEN elp =
        extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | ends, width, U_BS_SOLID, colour, 0,
                      static_cast<U_NUM_STYLEENTRY>(style.size()), style.data());
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// A zig-zag across the picture: x alternately at the left and the right
// edge, y stepping by 377 rows (modulo the height), so that its long
// segments cross the whole picture and each other.
std::vector<U_POINTL> zigzag(int points)
{
    std::vector<U_POINTL> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back(pointl_set(i % 2 ? kSide - 1 : 0, (377 * i) % kSide));
    return pts;
}

// Bezier arcs inside the picture between points on a grid walked row by
// row, each arc bulging to one side: 3 arcs points.
template <class Point, class Make>
std::vector<Point> curve(int arcs, Make&& make)
{
    std::vector<Point> pts;
    const int w = kSide - 1, h = kSide - 1;
    for (int i = 1; i <= arcs; ++i) {
        const int x = (i * 37) % w, y = (i * 53) % h;
        pts.push_back(make((x + 5) % w, (y + 9) % h));
        pts.push_back(make((x + 11) % w, (y + 2) % h));
        pts.push_back(make(x, y));
    }
    return pts;
}

void polyline(const Append& append, const std::vector<U_POINTL>& pts)
{
    append(U_EMRPOLYLINE_set(kAll, static_cast<uint32_t>(pts.size()), pts.data()));
}

// The clip path of a 1 000-point zig-zag crossing itself, selected alone.
void selectZigzagClipPath(const Append& append)
{
    const std::vector<U_POINTL> ring = zigzag(1000);
    append(U_EMRBEGINPATH_set());
    append(U_EMRPOLYGON_set(kAll, static_cast<uint32_t>(ring.size()), ring.data()));
    append(U_EMRENDPATH_set());
    append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
}

// A red square under the figures, so that the mix modes show.
void redSquare(const Append& append, EMFHANDLES* eht)
{
    uint32_t ih = 0;
    append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)));
    append(selectobject_set(ih, eht));
    append(selectobject_set(U_NULL_PEN, eht));
    append(U_EMRRECTANGLE_set(box(100, 100, 900, 900)));
    append(selectobject_set(U_NULL_BRUSH, eht));
}

struct Seed {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> body;
    bool giant = false;
};

// A seed kept in the folder of the giant seeds.
Seed giant(Seed seed)
{
    seed.giant = true;
    return seed;
}

// Flat {1, 2} dashes of a pen of the given width along a zig-zag of the
// given points, in the given mix mode.
Seed flatZigzag(const char* name, int points, uint32_t width, uint32_t rop2 = U_R2_COPYPEN)
{
    return {name, [=](const Append& append, EMFHANDLES* eht) {
                if (rop2 != U_R2_COPYPEN) {
                    redSquare(append, eht);
                    append(U_EMRSETROP2_set(rop2));
                }
                selectDashedPen(append, eht, U_PS_ENDCAP_FLAT, width, {1, 2});
                polyline(append, zigzag(points));
            }};
}

// Round-ended {1, 2} dashes of a pen 3 wide along a zig-zag.
Seed thinZigzag(const char* name, int points)
{
    return {name, [=](const Append& append, EMFHANDLES* eht) {
                selectDashedPen(append, eht, U_PS_ENDCAP_ROUND, 3, {1, 2});
                polyline(append, zigzag(points));
            }};
}

// A zig-zag of the given points in a frame scale units a pixel across
// (the anisotropic mapping shrinks it onto the picture), {1, 2}-unit dashes
// of a pen width units wide with the given ends: dashes far below a pixel.
Seed finelyDashedZigzag(const char* name, int points, int scale, uint32_t width, uint32_t ends)
{
    return {name, [=](const Append& append, EMFHANDLES* eht) {
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETWINDOWEXTEX_set(sizel_set(kSide * scale, kSide * scale)));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(kSide, kSide)));
                selectDashedPen(append, eht, ends, width, {1, 2});
                std::vector<U_POINTL> pts = zigzag(points);
                for (U_POINTL& p : pts)
                    p = pointl_set(p.x * scale, p.y * scale);
                polyline(append, pts);
            }};
}

std::vector<Seed> seeds()
{
    return {
        // A clip path of a zig-zag crossing itself 1000 times, and a
        // zig-zag of thin round dashes across it, opaque gaps; the
        // anisotropic mapping is the identity.
        {"dashes_thin_round_in_zigzag_clip_path.emf",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(kSide, kSide)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(kSide, kSide)));
             selectZigzagClipPath(append);
             selectDashedPen(append, eht, U_PS_ENDCAP_ROUND, 3, {1, 2});
             polyline(append, zigzag(1000));
         }},
        // The same clip path over 500 small rectangles: each figure cut
        // by a clip of many thousand rectangles.
        {"clip_path_zigzag_over_500_rectangles.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectZigzagClipPath(append);
             uint32_t ih = 0;
             append(
                 createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 128, 0), 0)));
             append(selectobject_set(ih, eht));
             for (int i = 0; i < 500; ++i) {
                 const int x = (i * 97) % (kSide - 40), y = (i * 61) % (kSide - 40);
                 append(U_EMRRECTANGLE_set(box(x, y, x + 40, y + 40)));
             }
         }},
        // The same clip path under 500 ellipse outlines across the picture
        // in the default one-pixel pen: each costs the pixels it inks,
        // not the clip's area.
        {"clip_path_zigzag_under_500_ellipses.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectZigzagClipPath(append);
             append(selectobject_set(U_NULL_BRUSH, eht));
             for (int i = 0; i < 500; ++i)
                 append(
                     U_EMRELLIPSE_set(box(i % 50, i % 37, kSide - 1 - i % 43, kSide - 1 - i % 29)));
         }},
        // The same clip path under 500 page-sized rectangle outlines of a
        // pen 3 wide: each outline cut to the clip by its rows.
        {"clip_path_zigzag_under_500_wide_pen_rectangles.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectZigzagClipPath(append);
             append(selectobject_set(U_NULL_BRUSH, eht));
             uint32_t ih = 0;
             append(createpen_set(&ih, eht,
                                  logpen_set(U_PS_SOLID, point_set(3, 3), U_RGB(20, 40, 160))));
             append(selectobject_set(ih, eht));
             for (int i = 0; i < 500; ++i)
                 append(U_EMRRECTANGLE_set(
                     box(i % 50, i % 37, kSide - 1 - i % 43, kSide - 1 - i % 29)));
         }},
        // The same clip path under 500 ellipse outlines of a one-pixel pen
        // whose stroke is filled with a hatch.
        {"clip_path_zigzag_under_500_hatched_pen_ellipses.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectZigzagClipPath(append);
             append(selectobject_set(U_NULL_BRUSH, eht));
             PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_SOLID, 1, U_BS_HATCHED,
                                              U_RGB(160, 20, 40), U_HS_DIAGCROSS, 0, nullptr);
             uint32_t ih = 0;
             append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
             append(selectobject_set(ih, eht));
             std::free(elp);
             for (int i = 0; i < 500; ++i)
                 append(
                     U_EMRELLIPSE_set(box(i % 50, i % 37, kSide - 1 - i % 43, kSide - 1 - i % 29)));
         }},
        // The same clip path, then 400 times: the state saved, a small
        // triangle's path ANDed into the clip, a rectangle, the state
        // restored. On a surface the picture is scaled onto, each clip
        // record costs the rows the triangle changes, not the whole clip.
        {"clip_path_zigzag_400_saved_triangles.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectZigzagClipPath(append);
             uint32_t ih = 0;
             append(
                 createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 128, 0), 0)));
             append(selectobject_set(ih, eht));
             for (int i = 0; i < 400; ++i) {
                 const int x = (i * 97) % (kSide - 40), y = (i * 61) % (kSide - 40);
                 const U_POINTL triangle[] = {pointl_set(x, y), pointl_set(x + 40, y + 8),
                                              pointl_set(x + 12, y + 40)};
                 append(U_EMRSAVEDC_set());
                 append(U_EMRBEGINPATH_set());
                 append(U_EMRPOLYGON_set(box(x, y, x + 40, y + 40), 3, triangle));
                 append(U_EMRENDPATH_set());
                 append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
                 append(U_EMRRECTANGLE_set(box(x, y, x + 40, y + 40)));
                 append(U_EMRRESTOREDC_set(-1));
             }
         }},
        // 3 000 pixels set one by one under a clip region of a fine
        // checkerboard: 500 one-pixel columns XOR 500 one-pixel rows, a
        // region of 250 000 rectangles.
        {"setpixel_3000_under_checkerboard.emf",
         [](const Append& append, EMFHANDLES*) {
             const auto stripes = [&](bool across, uint32_t mode) {
                 std::vector<U_RECTL> parts;
                 for (int i = 0; i < kSide; i += 2)
                     parts.push_back(across ? box(i, 0, i + 1, kSide) : box(0, i, kSide, i + 1));
                 PU_RGNDATA rd = rgndata_set(
                     rgndataheader_set(static_cast<uint32_t>(parts.size()), kAll), parts.data());
                 append(U_EMREXTSELECTCLIPRGN_set(mode, rd));
                 std::free(rd);
             };
             stripes(true, U_RGN_COPY);
             stripes(false, U_RGN_XOR);
             for (int i = 0; i < 3000; ++i)
                 append(U_EMRSETPIXELV_set(pointl_set((i * 37) % kSide, (i * 53 + i / 3) % kSide),
                                           U_RGB(i % 256, 40, 160)));
         }},
        flatZigzag("dashes_flat_600_wide_100_points.emf", 100, 600),
        giant(flatZigzag("dashes_flat_300_wide_1000_points.emf", 1000, 300)),
        flatZigzag("dashes_flat_300_wide_100_points_xor.emf", 100, 300, U_R2_XORPEN),
        flatZigzag("dashes_flat_30_wide_1000_points_xor.emf", 1000, 30, U_R2_XORPEN),
        {"dashes_flat_400_wide_100_ellipses.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectDashedPen(append, eht, U_PS_ENDCAP_FLAT, 400, {1, 2});
             append(selectobject_set(U_NULL_BRUSH, eht));
             for (int i = 0; i < 100; ++i)
                 append(U_EMRELLIPSE_set(box(i * 4, i * 3, kSide - 1 - i * 4, kSide - 1 - i * 2)));
         }},
        // The same with transparent gaps: rows of dashes a few pixels apart
        // and nothing between them.
        {"dashes_flat_400_wide_100_ellipses_transparent.emf",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETBKMODE_set(U_TRANSPARENT));
             selectDashedPen(append, eht, U_PS_ENDCAP_FLAT, 400, {1, 2});
             append(selectobject_set(U_NULL_BRUSH, eht));
             for (int i = 0; i < 100; ++i)
                 append(U_EMRELLIPSE_set(box(i * 4, i * 3, kSide - 1 - i * 4, kSide - 1 - i * 2)));
         }},
        {"dashes_flat_700_wide_999_point_bezier.emf",
         [](const Append& append, EMFHANDLES* eht) {
             selectDashedPen(append, eht, U_PS_ENDCAP_FLAT, 700, {1, 2});
             const auto pts = curve<U_POINTL>(333, pointl_set);
             append(U_EMRPOLYBEZIER_set(kAll, static_cast<uint32_t>(pts.size()), pts.data()));
         }},
        thinZigzag("dashes_thin_round_1000_points.emf", 1000),
        // A frame 10^7 units across: each dash a ten-thousandth of a pixel,
        // a pen 4 pixels wide, its dashes' ends flat (ink a third of the
        // stroke) or round (the caps close the gaps).
        finelyDashedZigzag("dashes_flat_far_below_a_pixel.emf", 100, 10000, 40000,
                           U_PS_ENDCAP_FLAT),
        finelyDashedZigzag("dashes_round_far_below_a_pixel.emf", 100, 10000, 40000,
                           U_PS_ENDCAP_ROUND),
        giant(thinZigzag("dashes_thin_round_10000_points.emf", 10000)),
        giant({"dashes_thin_round_99999_point_bezierto.emf",
               [](const Append& append, EMFHANDLES* eht) {
                   selectDashedPen(append, eht, U_PS_ENDCAP_ROUND, 3, {1, 2});
                   append(U_EMRMOVETOEX_set(pointl_set(0, 0)));
                   const auto pts = curve<U_POINT16>(33333, [](int x, int y) {
                       return point16_set(static_cast<int16_t>(x), static_cast<int16_t>(y));
                   });
                   append(U_EMRPOLYBEZIERTO16_set(kAll, static_cast<uint32_t>(pts.size()),
                                                  pts.data()));
               }}),
        // Flat {10, 10} dashes 4 wide over red under XOR with opaque gaps:
        // each pixel is mixed once, a dash's with the pen, a gap's with
        // the background.
        {"dashes_opaque_gaps_under_xor.emf",
         [](const Append& append, EMFHANDLES* eht) {
             redSquare(append, eht);
             append(U_EMRSETROP2_set(U_R2_XORPEN));
             append(U_EMRSETBKMODE_set(U_OPAQUE));
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             selectDashedPen(append, eht, U_PS_ENDCAP_FLAT, 4, {10, 10}, U_RGB(0, 0, 255));
             polyline(append, {pointl_set(150, 300), pointl_set(850, 300), pointl_set(850, 700),
                               pointl_set(150, 320)});
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dash_seeds SEED_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const Seed& seed : seeds()) {
        const std::string file =
            (folder / (seed.giant ? "metafile_giant" : "metafile") / seed.name).string();
        if (!write(file, seed.body)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    return 0;
}
