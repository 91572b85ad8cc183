// The enhanced-metafile player: plays any bytes onto a surface whose size
// comes from the input (from 64 x 48 up to 4096 x 4096 and an A4 page at
// 300 dpi, the picture's frame now and then stretched onto a part of it of
// another shape; the same for the same bytes), and prints one input in
// sixteen through the PDF device onto an A4 page at 300 dpi. A refused
// input leaves the surface untouched; an accepted one may draw anything,
// but never reads outside the input or crashes, and its counted drawing
// work stays within the bound of drawing_bound.h (so does the printed
// document's size). A campaign mutates whole records (metafile_mutator.cpp).
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/drawing_bound.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/metafile_mutator.h"
#include "graphics/pictures/emfplayer.h"

namespace {

// The largest surface an input is played on, each way.
constexpr int kLargest = 4096;
// An A4 page at 300 dpi.
constexpr QSize kPage(2480, 3508);

std::uint32_t hashOf(std::string_view bytes)
{
    std::uint32_t h = 2166136261u; // FNV-1a
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// Where an input is played: a surface and the rectangle of it the
// picture's frame is stretched onto.
struct Place {
    QSize size;
    QRect target;
};

// The surface an input is played on, picked by a hash of the bytes: half
// of the inputs on the smallest, three in eight between the smallest and a
// window of 1024 x 1024 (one in four of those with the frame stretched
// onto a part of it of another shape), one in sixteen on the window, and
// the large ones rarer, as each costs many small ones: two in 64 between
// the window and the largest, one in 64 on a page, one on the largest.
Place placeFor(std::string_view bytes)
{
    const std::uint32_t h = hashOf(bytes);
    const auto between = [h](int lo, int hi) {
        return QSize(lo + int((h >> 6) % unsigned(hi - lo + 1)),
                     lo + int((h >> 18) % unsigned(hi - lo + 1)));
    };
    const auto whole = [](QSize s) { return Place{s, QRect(QPoint(0, 0), s)}; };
    const unsigned bucket = h % 64;
    if (bucket < 32)
        return whole({64, 48});
    if (bucket < 56) {
        const QSize s = between(64, 1024);
        if ((h >> 28) % 4 != 0)
            return whole(s);
        // A part of another shape: a third of the width, the full height
        // less a sixth, moved in from the corner.
        return {s, QRect(s.width() / 5, s.height() / 12, std::max(1, s.width() / 3),
                         std::max(1, s.height() - s.height() / 6))};
    }
    if (bucket < 60)
        return whole({1024, 1024});
    if (bucket < 62)
        return whole(between(1024, kLargest));
    if (bucket < 63)
        return whole(kPage);
    return whole({kLargest, kLargest});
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

void startApplication()
{
    // Text needs the font database of a GUI application (offscreen).
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    static const bool platform = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
    static QGuiApplication app(argc, argv);
    (void)platform;
}

// The counted work of a playing within its bound (drawing_bound.h).
drawingbound::Measured requireBound(std::string_view bytes, const MetafilePlayReport& report,
                                    const std::string& where)
{
    // Gradients are shaded by the player: each pixel is ink, each row work.
    const auto shaded = static_cast<long long>(report.work.shadedPixels);
    const drawingbound::Measured m = drawingbound::measured(
        bytes.size(), shaded + static_cast<long long>(report.work.shadedRows), shaded);
    // LSX_DRAWING_TALLY set: each playing's tally told, to see how near
    // the inputs come to the bound.
    static const bool tell = std::getenv("LSX_DRAWING_TALLY") != nullptr;
    if (tell)
        std::fprintf(stderr, "tally on %s: %s (%.2f K)\n", where.c_str(), m.describe().c_str(),
                     double(m.tally.work) / double(std::max(1LL, m.measure())));
    fuzzsupport::require(m.workHolds(), "the drawing work stays within its bound",
                         "on " + where + ": " + m.describe());
    return m;
}

std::string nameOf(const Place& place)
{
    const auto size = [](QSize s) {
        return std::to_string(s.width()) + "x" + std::to_string(s.height());
    };
    std::string name = size(place.size);
    if (place.target != QRect(QPoint(0, 0), place.size))
        name += " (frame onto " + size(place.target.size()) + ")";
    return name;
}

void playOn(std::string_view bytes, const Place& place)
{
    startApplication();
    // A new surface is white; a refused input leaves it so. (Read in place:
    // a copy to compare with would cost a page-sized surface as much again.)
    fw::DC dc(place.size);
    MetafilePlayReport report;
    fw::resetDrawingTally();
    const bool played = playEnhancedMetafile(bytes, dc, place.target, &report);
    requireBound(bytes, report, nameOf(place));
    // LSX_PLAYED_PNG names a prefix: each surface saved as prefix-WxH.png.
    if (const char* keep = std::getenv("LSX_PLAYED_PNG"))
        dc.image()->save(QString::fromLocal8Bit(keep) + "-" + QString::number(place.size.width()) +
                             "x" + QString::number(place.size.height()) + ".png",
                         "PNG");
    if (!played)
        fuzzsupport::require(allWhite(*dc.image()), "a refused metafile draws nothing");
}

// Prints the input through the PDF device onto an A4 page at 300 dpi, set
// up as the printer device sets it up: its work and the document's size
// held to their bounds.
void printOnPage(std::string_view bytes)
{
    startApplication();
    constexpr int kDpi = 300;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    MetafilePlayReport report;
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        const QRect page = pdf.pageLayout().paintRectPixels(kDpi);
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        fw::DC dc(&painter, page.size(), kDpi, kDpi);
        dc.setMixModesAsCopy(true);
        fw::resetDrawingTally();
        playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), page.size()), &report);
    }
    // LSX_PRINTED_PDF names a file: the document written there, to look at.
    if (const char* keep = std::getenv("LSX_PRINTED_PDF")) {
        QFile file(QString::fromLocal8Bit(keep));
        if (file.open(QIODevice::WriteOnly))
            file.write(buffer.data());
    }
    const drawingbound::Measured m = requireBound(bytes, report, "a page printed to PDF");
    fuzzsupport::require(m.documentHolds(buffer.size()),
                         "the printed document stays within its bound",
                         std::to_string(buffer.size()) + " bytes; " + m.describe());
}

// The ways the seed runner plays every input: a small surface, one on
// which the seeds' dashes of a unit are a fraction of a pixel, a window, a
// page at 300 dpi (A4), the frame stretched onto a part of a window of
// another shape, and printed through the PDF device (no surface).
const Place kSeedPlaces[] = {
    {{64, 48}, {0, 0, 64, 48}},           {{300, 300}, {0, 0, 300, 300}},
    {{1000, 1000}, {0, 0, 1000, 1000}},   {kPage, {QPoint(0, 0), kPage}},
    {{1600, 900}, {150, 420, 1400, 300}}, {{}, {}},
};
const char* const kSeedPlaceNames[] = {
    "64x48", "300x300", "1000x1000", "2480x3508", "1600x900 (frame onto 1400x300)", "PDF page"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    playOn(bytes, placeFor(bytes));
    if ((hashOf(bytes) >> 24) % 16 == 5)
        printOnPage(bytes);
    return 0;
}

// libFuzzer's own byte mutator (absent from the seed runner).
extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t maxSize)
    __attribute__((weak));

extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    metafilemutator::ByteMutator bytes;
    if (LLVMFuzzerMutate)
        bytes = [](std::uint8_t* d, std::size_t s, std::size_t m) {
            return LLVMFuzzerMutate(d, s, m);
        };
    const std::string out = metafilemutator::mutate(
        std::string_view(reinterpret_cast<const char*>(data), size), seed, bytes);
    // Longer than the fuzzer takes now (it lets inputs grow step by step):
    // the bytes changed as they are instead.
    if (out.size() > maxSize)
        return bytes ? bytes(data, size, maxSize) : size;
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" int LsxFuzzerVariants()
{
    return static_cast<int>(std::size(kSeedPlaces));
}

extern "C" const char* LsxFuzzerVariantName(int variant)
{
    return kSeedPlaceNames[variant];
}

extern "C" int LsxFuzzerTestVariant(const uint8_t* data, std::size_t size, int variant)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (kSeedPlaces[variant].size.isEmpty())
        printOnPage(bytes);
    else
        playOn(bytes, kSeedPlaces[variant]);
    return 0;
}
