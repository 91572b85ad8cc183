// The enhanced-metafile player: plays any bytes onto a surface whose size
// comes from the input (from 64 x 48 up to 4096 x 4096, the same for the
// same bytes). A refused input leaves the surface untouched; an accepted
// one may draw anything, but never reads outside the input or crashes, and
// costs what the surface and the input cost.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "graphics/pictures/emfplayer.h"

namespace {

// The largest surface an input is played on, each way.
constexpr int kLargest = 4096;

// The surface an input is played on, picked by a hash of the bytes: half
// of the inputs on the smallest, three in eight between the smallest and a
// window of 1024 x 1024, one in sixteen on the window, and the large ones
// rarer, as each costs many small ones: three in 64 between the window
// and the largest, one in 64 on the largest (as large as a printed page).
QSize surfaceFor(std::string_view bytes)
{
    std::uint32_t h = 2166136261u; // FNV-1a
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const auto between = [h](int lo, int hi) {
        return QSize(lo + int((h >> 6) % unsigned(hi - lo + 1)),
                     lo + int((h >> 18) % unsigned(hi - lo + 1)));
    };
    const unsigned bucket = h % 64;
    if (bucket < 32)
        return {64, 48};
    if (bucket < 56)
        return between(64, 1024);
    if (bucket < 60)
        return {1024, 1024};
    if (bucket < 63)
        return between(1024, kLargest);
    return {kLargest, kLargest};
}

bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb p) { return p == 0xFFFFFFFFu; }))
            return false;
    }
    return true;
}

void playOn(std::string_view bytes, QSize size)
{
    // Text needs the font database of a GUI application (offscreen).
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    static const bool platform = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
    static QGuiApplication app(argc, argv);
    (void)platform;

    // A new surface is white; a refused input leaves it so. (Read in place:
    // a copy to compare with would cost a page-sized surface as much again.)
    fw::DC dc(size);
    const bool played = playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), size));
    if (!played)
        fuzzsupport::require(allWhite(*dc.image()), "a refused metafile draws nothing");
}

// The surfaces the seed runner plays every input on: a small one, one on
// which the seeds' dashes of a unit are a fraction of a pixel, a window, a
// page printed at 300 dpi (A4).
const QSize kSeedSurfaces[] = {{64, 48}, {300, 300}, {1000, 1000}, {2480, 3508}};
const char* const kSeedSurfaceNames[] = {"64x48", "300x300", "1000x1000", "2480x3508"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    playOn(bytes, surfaceFor(bytes));
    return 0;
}

extern "C" int LsxFuzzerVariants()
{
    return static_cast<int>(std::size(kSeedSurfaces));
}

extern "C" const char* LsxFuzzerVariantName(int variant)
{
    return kSeedSurfaceNames[variant];
}

extern "C" int LsxFuzzerTestVariant(const uint8_t* data, std::size_t size, int variant)
{
    playOn(std::string_view(reinterpret_cast<const char*>(data), size), kSeedSurfaces[variant]);
    return 0;
}
