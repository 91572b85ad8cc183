// Metafiles printed into PDF files and drawn by a reader. Many figures
// under a clip region of many rectangles: the document holds the region
// once while it is in force, so that its size follows the records and the
// clips the file selects, never the figures times the region's rectangles.
// Long strokes of many dashes: a reader holds a piece of them at a time.
// Either way the page a reader draws shows what a direct play of the file
// shows.
#include "tests/graphics/devices/filebytes.h"
#include "fuzz/drawing_bound.h"
#include "graphics/context/graphics.h"
#include "graphics/devices/gprinter.h"
#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"
#include "testing/clipfigures.h"
#include "testing/pdfcontent.h"
#include "tests/graphics/pictures/foreign_metafile.h"

extern "C" {
#include <uemf.h>
}

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using devicetest::readFile;
using devicetest::writeFile;

using foreign_emf::Append;
using foreign_emf::box;

constexpr int kSide = 1000; // the pictures' frame, in their logical units
constexpr int kFigures = 200;
// The checkerboard's stripes: 50 each way.
constexpr int kPeriod = 20;

// A checkerboard of cells `period / 2` units a side, selected as a file
// selects one cheaply: the vertical stripes, then the horizontal ones by
// XOR, two records of a few dozen rectangles making a region of thousands.
void checkerboard(const Append& append, int period)
{
    for (const bool vertical : {true, false}) {
        std::vector<U_RECTL> parts;
        for (const QRect& r : clipfigures::stripes(QSize(kSide, kSide), period, vertical))
            parts.push_back(box(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
        PU_RGNDATA rd = rgndata_set(
            rgndataheader_set(static_cast<uint32_t>(parts.size()), box(0, 0, kSide, kSide)),
            parts.data());
        append(U_EMREXTSELECTCLIPRGN_set(vertical ? U_RGN_COPY : U_RGN_XOR, rd));
        std::free(rd);
    }
}

void selectPen(const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width,
               U_COLORREF colour, std::vector<U_STYLEENTRY> dashes = {})
{
    PU_EXTLOGPEN elp = extlogpen_set(style, width, U_BS_SOLID, colour, 0,
                                     static_cast<U_NUM_STYLEENTRY>(dashes.size()),
                                     dashes.empty() ? nullptr : dashes.data());
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// Figures across the page, kFigures of a kind.
struct Figures {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> draw;
};

std::vector<Figures> figureKinds()
{
    return {
        {"page-sized ellipses in a one-pixel pen",
         [](const Append& append, EMFHANDLES* eht) {
             foreign_emf::selectPen(append, eht, U_PS_SOLID, 1, U_RGB(0, 0, 255));
             append(selectobject_set(U_NULL_BRUSH, eht));
             for (int i = 0; i < kFigures; ++i)
                 append(U_EMRELLIPSE_set(
                     box(i % 50 * 3, i % 37 * 5, kSide - 1 - i % 43 * 4, kSide - 1 - i % 29 * 6)));
         }},
        {"page-sized ellipses, the region selected again before every tenth",
         [](const Append& append, EMFHANDLES* eht) {
             // As some files select their clip before each figure: the
             // region in force again, in one record.
             const QRegion region = clipfigures::stripes(QSize(kSide, kSide), kPeriod, true) ^
                                    clipfigures::stripes(QSize(kSide, kSide), kPeriod, false);
             std::vector<U_RECTL> parts;
             for (const QRect& r : region)
                 parts.push_back(box(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
             foreign_emf::selectPen(append, eht, U_PS_SOLID, 1, U_RGB(0, 0, 255));
             append(selectobject_set(U_NULL_BRUSH, eht));
             for (int i = 0; i < kFigures; ++i) {
                 if (i % 10 == 0) {
                     PU_RGNDATA rd =
                         rgndata_set(rgndataheader_set(static_cast<uint32_t>(parts.size()),
                                                       box(0, 0, kSide, kSide)),
                                     parts.data());
                     append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
                     std::free(rd);
                 }
                 append(U_EMRELLIPSE_set(
                     box(i % 50 * 3, i % 37 * 5, kSide - 1 - i % 43 * 4, kSide - 1 - i % 29 * 6)));
             }
         }},
        {"filled rectangles in a wide pen",
         [](const Append& append, EMFHANDLES* eht) {
             selectPen(append, eht, U_PS_GEOMETRIC | U_PS_SOLID, 5, U_RGB(0, 128, 0));
             foreign_emf::solid(append, eht, 255, 0, 0);
             for (int i = 0; i < kFigures; ++i) {
                 const int x = (i * 97) % (kSide - 120), y = (i * 61) % (kSide - 120);
                 append(U_EMRRECTANGLE_set(box(x, y, x + 110, y + 110)));
             }
         }},
        {"lines across the page in round dashes",
         [](const Append& append, EMFHANDLES* eht) {
             selectPen(append, eht, U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_ROUND, 4,
                       U_RGB(160, 0, 160), {3, 2});
             for (int i = 0; i < kFigures; ++i) {
                 const U_POINTL pts[] = {pointl_set(0, (i * 377) % kSide),
                                         pointl_set(kSide - 1, (i * 613) % kSide)};
                 append(U_EMRPOLYLINE_set(box(0, 0, kSide - 1, kSide - 1), 2, pts));
             }
         }},
        {"pictures stretched over the page",
         [](const Append& append, EMFHANDLES*) {
             foreign_emf::RgbBitmap bitmap(
                 8, 8, [](int x, int y) { return QColor(30 * x, 200, 30 * y); });
             for (int i = 0; i < kFigures; ++i) {
                 const int x = (i * 37) % 500, y = (i * 53) % 500;
                 append(U_EMRSTRETCHDIBITS_set(box(x, y, x + 499, y + 499), pointl_set(x, y),
                                               pointl_set(500, 500), pointl_set(0, 0),
                                               pointl_set(8, 8), U_DIB_RGB_COLORS, U_SRCCOPY,
                                               bitmap.bmi, bitmap.size(), bitmap.data()));
             }
         }},
        {"pictures turned a third of a turn",
         [](const Append& append, EMFHANDLES*) {
             // Each reaches the page a row at a time on a surface of
             // pixels; a document gets it once.
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(0.5f, 0.866f, -0.866f, 0.5f, 600, 0)));
             foreign_emf::RgbBitmap bitmap(
                 8, 8, [](int x, int y) { return QColor(30 * x, 200, 30 * y); });
             for (int i = 0; i < kFigures; ++i) {
                 const int x = (i * 37) % 500, y = (i * 53) % 300;
                 append(U_EMRSTRETCHDIBITS_set(box(x, y, x + 299, y + 299), pointl_set(x, y),
                                               pointl_set(300, 300), pointl_set(0, 0),
                                               pointl_set(8, 8), U_DIB_RGB_COLORS, U_SRCCOPY,
                                               bitmap.bmi, bitmap.size(), bitmap.data()));
             }
         }},
        {"texts cut to their rectangles, their backgrounds filled",
         [](const Append& append, EMFHANDLES* eht) {
             // Each text's rectangle narrows the clip while it is drawn;
             // within it, the document keeps the region it holds.
             foreign_emf::arial(append, eht, 40);
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 0, 255)));
             for (int i = 0; i < kFigures; ++i) {
                 const int x = (i * 37) % 800, y = (i * 53) % 900;
                 foreign_emf::text(append, x + 4, y + 4, u"Clipped", std::vector<uint32_t>(7, 22),
                                   U_ETO_CLIPPED | U_ETO_OPAQUE, box(x, y, x + 190, y + 60));
             }
         }},
    };
}

// A metafile of the frame: the clip, then the figures; records: how many
// records the file holds.
std::string fileOf(int period, const Figures& figures, int& records)
{
    records = 0;
    return foreign_emf::metafileOf(QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
        const Append counted = [&](char* rec) {
            ++records;
            append(rec);
        };
        checkerboard(counted, period);
        figures.draw(counted, eht);
    });
}

// The file printed over a whole A4 page without margins at dpi into a PDF
// file; the page's canvas size, and the drawing tally of the playing.
QByteArray printed(const QString& emf, int dpi, const QString& pdfFile, QSize& canvas,
                   fw::DrawingTally* tally = nullptr)
{
    PrintingDevice device;
    device.pdfFile = pdfFile;
    device.resolution = dpi;
    device.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    GPRINTER printer("regions", &device, 0, 0, {}, {}, [&](GRAPHICS& g) {
        fw::resetDrawingTally();
        g.PAINTENHMETACANVAS(emf.toStdString());
        if (tally)
            *tally = fw::drawingTally();
    });
    canvas = printer.canvasSize();
    EXPECT_TRUE(printer.PAINTNEW()) << printer.error().toStdString();
    EXPECT_TRUE(printer.DESTROY()) << printer.error().toStdString();
    return readFile(device.pdfFile);
}

// The file printed at dpi (printed()), its work and its document held to
// the bound the fuzz target holds every playing to; the document.
QByteArray printedWithinBound(const std::string& bytes, const QString& emf, int dpi,
                              const QString& pdfFile, QSize& canvas)
{
    EXPECT_TRUE(writeFile(emf, bytes));
    fw::DrawingTally tally;
    const QByteArray pdf = printed(emf, dpi, pdfFile, canvas, &tally);
    const drawingbound::Measured m{bytes.size(), tally};
    EXPECT_TRUE(m.workHolds()) << m.describe();
    EXPECT_TRUE(m.documentHolds(pdf.size())) << pdf.size() << " bytes; " << m.describe();
    return pdf;
}

// The sides of the clip paths a document's pages hold (the paths only
// used as a clip).
long long clipSidesOf(const QByteArray& pdf)
{
    long long sides = 0;
    for (const QByteArray& content : pdfcontent::streams(pdf))
        for (const pdfcontent::Path& p : pdfcontent::paths(content))
            if (p.paint == "n")
                sides += p.segments;
    return sides;
}

// The rectangles of the checkerboard on a canvas, its stripes taken to
// the canvas's pixels.
int clipRectangles(int period, QSize canvas)
{
    const auto onCanvas = [&](bool vertical) {
        QRegion stripes;
        for (const QRect& r : clipfigures::stripes(QSize(kSide, kSide), period, vertical)) {
            const auto x = [&](int u) { return u * canvas.width() / kSide; };
            const auto y = [&](int u) { return u * canvas.height() / kSide; };
            stripes += QRect(QPoint(x(r.left()), y(r.top())),
                             QPoint(x(r.right() + 1) - 1, y(r.bottom() + 1) - 1));
        }
        return stripes;
    };
    return (onCanvas(true) ^ onCanvas(false)).rectCount();
}

// Page 1 of a PDF file drawn by pdftoppm at dpi, without smoothing; a null
// image when pdftoppm is missing or fails.
QImage rendered(const QString& pdf, int dpi, const QString& dir)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    const QString stem = dir + QStringLiteral("/rendered");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"),
                   QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                   QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool inked(QRgb c)
{
    return (c & 0xFFFFFFu) != 0xFFFFFFu;
}

bool alike(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) <=
           48;
}

// Whether pixels must be of a like colour to match, or only both inked (a
// reader draws a hatch in its own shades).
enum class Colours { Compared, Ignored };

// The inked pixels of `a` with no pixel of a like colour (or, colours
// ignored, no inked pixel) within `reach` pixels in `b`.
long long unmatched(const QImage& a, const QImage& b, int reach,
                    Colours colours = Colours::Compared)
{
    const auto matches = [colours](QRgb x, QRgb c) {
        return colours == Colours::Ignored ? inked(x) : alike(x, c);
    };
    long long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            if (!inked(c))
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = b.valid(x + dx, y + dy) && matches(b.pixel(x + dx, y + dy), c);
            n += !found;
        }
    return n;
}

long long inkedPixels(const QImage& img)
{
    long long n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += inked(img.pixel(x, y));
    return n;
}

// The ink of a page a reader drew lies where a direct play of the file on
// a canvas of the page's size puts it, and the other way round, but for
// the edges a reader rounds otherwise (within two pixels).
void expectTheInkOf(const std::string& bytes, const QImage& page,
                    Colours colours = Colours::Compared)
{
    constexpr int kReach = 2;
    fw::DC dc(page.size());
    ASSERT_TRUE(playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), page.size())));
    const QImage& direct = *dc.image();
    const long long ink = inkedPixels(direct);
    EXPECT_GT(ink, page.width() * page.height() / 50);
    EXPECT_LE(unmatched(page, direct, kReach, colours), ink / 50);
    EXPECT_LE(unmatched(direct, page, kReach, colours), ink / 50);
}

// A file printed within its bound on a page at 300 dpi (the most rows a
// figure could sweep), and at 100 dpi drawn by a reader where a direct play
// draws it. False when there is no reader to draw it.
bool printedWithinBoundAsADirectPlay(const std::string& bytes, const QTemporaryDir& dir,
                                     Colours colours = Colours::Compared)
{
    constexpr int kFineDpi = 300, kDpi = 100;
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    const QString pdfFile = dir.filePath(QStringLiteral("page.pdf"));
    QSize canvas;
    EXPECT_TRUE(printedWithinBound(bytes, emf, kFineDpi, pdfFile, canvas).startsWith("%PDF"));
    EXPECT_TRUE(printed(emf, kDpi, pdfFile, canvas).startsWith("%PDF"));
    const QImage whole = rendered(pdfFile, kDpi, dir.path());
    if (whole.isNull())
        return false;
    expectTheInkOf(bytes, whole.copy(QRect(QPoint(0, 0), canvas)), colours);
    return true;
}

} // namespace

TEST(PrintedPages, ADocumentWritesARegionAtMostTwiceWhateverTheFiguresUnderIt)
{
    // A checkerboard of 50 stripes each way (about 5 000 rectangles on the
    // page) under 200 figures of each kind. Written once or twice, a
    // rectangle of the region costs the document a few dozen bytes before
    // compression, a record a few hundred at most; written with every
    // figure, the region alone would take 200 times its size. Selected
    // again as it stands, it stays held.
    constexpr qsizetype kBytesPerUnit = 64;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Figures& figures : figureKinds()) {
        SCOPED_TRACE(figures.name);
        int records = 0;
        const std::string bytes = fileOf(kPeriod, figures, records);
        ASSERT_TRUE(writeFile(emf, bytes));
        for (const int dpi : {100, 300}) {
            SCOPED_TRACE(dpi);
            QSize canvas;
            const QByteArray pdf =
                printed(emf, dpi, dir.filePath(QStringLiteral("page.pdf")), canvas);
            ASSERT_TRUE(pdf.startsWith("%PDF"));
            const int rectangles = clipRectangles(kPeriod, canvas);
            EXPECT_GT(rectangles, 2000);
            EXPECT_LE(pdf.size(), kBytesPerUnit * (records + rectangles))
                << pdf.size() << " bytes for " << records << " records and " << rectangles
                << " rectangles";
            // The region's rectangles written near each figure while all
            // written so stay fewer than the region's own, then the
            // region once: never more than twice its rectangles, however
            // many figures there are (a rectangle four sides).
            const long long clipSides = clipSidesOf(pdf);
            EXPECT_LE(clipSides, 2 * 4 * rectangles);
        }
    }
}

// The checkerboard of 100 stripes each way (some 20 000 rectangles on a
// page at 100 dpi), then `figures` times a small square ORed into it and a
// rectangle (`figure` of the count and the square's corner): the region
// changes before every figure. Printed within the bound, the clip paths'
// sides held to `sidesPerRectangle` times the region's rectangles, and the
// page as a reader draws it against a direct play.
void expectSquaresOredBeforeEachFigure(
    int figures, const std::function<void(const Append&, EMFHANDLES*)>& select,
    const std::function<U_RECTL(int, int, int)>& figure, int sidesPerRectangle)
{
    constexpr int kDpi = 100, kFine = 10;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bytes =
        foreign_emf::metafileOf(QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
            checkerboard(append, kFine);
            select(append, eht);
            for (int i = 0; i < figures; ++i) {
                const int x = (i * 97) % (kSide - 60), y = (i * 61) % (kSide - 60);
                U_RECTL square = box(x + 20, y + 20, x + 26, y + 26);
                PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, square), &square);
                append(U_EMREXTSELECTCLIPRGN_set(U_RGN_OR, rd));
                std::free(rd);
                append(U_EMRRECTANGLE_set(figure(i, x, y)));
            }
        });
    QSize canvas;
    const QString pdfFile = dir.filePath(QStringLiteral("page.pdf"));
    const QByteArray pdf =
        printedWithinBound(bytes, dir.filePath(QStringLiteral("input.emf")), kDpi, pdfFile, canvas);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const int rectangles = clipRectangles(kFine, canvas);
    EXPECT_GT(rectangles, 15000);
    EXPECT_LE(clipSidesOf(pdf), static_cast<long long>(sidesPerRectangle) * rectangles);
    const QImage whole = rendered(pdfFile, kDpi, dir.path());
    if (whole.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    expectTheInkOf(bytes, whole.copy(QRect(QPoint(0, 0), canvas)));
}

TEST(PrintedPages, ARegionChangedBetweenSmallFiguresIsWrittenByTheRowsTheyTouch)
{
    // 200 times a square, then a filled rectangle in a one-pixel pen over
    // it. Written whole after each change, the region filled the document
    // with 200 copies of itself (28.4 M sides, 78 MB of PDF; a finer region
    // on a page at 300 dpi ran past memory); each figure takes the region's
    // rectangles near it instead (0.18 M sides here), fewer than four
    // copies of the region in all (a rectangle four sides).
    expectSquaresOredBeforeEachFigure(
        kFigures,
        [](const Append& append, EMFHANDLES* eht) {
            foreign_emf::selectPen(append, eht, U_PS_SOLID, 1, U_RGB(0, 0, 255));
            foreign_emf::solid(append, eht, 255, 0, 0);
        },
        [](int, int x, int y) { return box(x, y, x + 46, y + 46); }, 4 * 4);
}

TEST(PrintedPages, ARegionOfRowsAlikeIsWrittenByTheirChanges)
{
    // 60 times a square, then a rectangle without a pen over half the
    // page: each figure was handed the rectangles of the region on half the
    // page, a copy of the region every two figures (with 200 such figures
    // 14.6 M sides, 40 MB, and 19.5 s for a reader to draw the page). A
    // band of a checkerboard is the one above it turned over: written as
    // the changes between its rows, each figure's clip takes the cells of
    // its first band and a rectangle or two for each band below (with 200
    // figures 0.28 M sides, 0.66 MB, 12.4 s for the reader), all of them
    // fewer sides than four copies of the region.
    expectSquaresOredBeforeEachFigure(
        60,
        [](const Append& append, EMFHANDLES* eht) {
            append(selectobject_set(U_NULL_PEN, eht));
            foreign_emf::solid(append, eht, 0, 128, 0);
        },
        [](int i, int, int) {
            const int top = i % 2 ? 0 : kSide / 2;
            return box(i % 7, top, kSide - i % 5, top + kSide / 2);
        },
        4 * 4);
}

TEST(PrintedPages, APageUnderARegionShowsWhatADirectPlayShows)
{
    // Each kind of figure under the checkerboard printed at 100 dots per
    // inch and drawn by a reader at the page's resolution shows the ink of
    // a direct play. A clip left out, moved or lost would leave every
    // other cell wrong.
    constexpr int kDpi = 100;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Figures& figures : figureKinds()) {
        SCOPED_TRACE(figures.name);
        int records = 0;
        const std::string bytes = fileOf(kPeriod, figures, records);
        ASSERT_TRUE(writeFile(emf, bytes));
        QSize canvas;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        ASSERT_TRUE(printed(emf, kDpi, pdf, canvas).startsWith("%PDF"));
        const QImage whole = rendered(pdf, kDpi, dir.path());
        if (whole.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        // The reader rounds the page's size up to whole pixels.
        ASSERT_LE(std::abs(whole.width() - canvas.width()), 1);
        ASSERT_LE(std::abs(whole.height() - canvas.height()), 1);
        const QImage page = whole.copy(QRect(QPoint(0, 0), canvas));
        expectTheInkOf(bytes, page);
    }
}

TEST(PrintedPages, LongDashedStrokesGoToAReaderInPiecesThatInkWhatTheWholeDoes)
{
    // A zig-zag of 200 points across the page in {1, 2} dashes of a pen 3
    // units wide: some 60 000 dashes, whatever the resolution. A reader
    // makes and holds every dash of a stroke at once (gigabytes for a few
    // hundred thousand round ones): the page gives them to it in strokes
    // of a bounded number of dashes. The strokes, the gaps beneath them in
    // an opaque background included, ink what the whole stroke inks.
    struct Case {
        const char* name;
        std::uint32_t ends;
        std::uint32_t background;
    };
    const Case cases[] = {
        {"round ends, opaque gaps", U_PS_ENDCAP_ROUND, U_OPAQUE},
        {"round ends, transparent gaps", U_PS_ENDCAP_ROUND, U_TRANSPARENT},
        {"flat ends, opaque gaps", U_PS_ENDCAP_FLAT, U_OPAQUE},
    };
    constexpr int kDpi = 100;
    constexpr double kMostDashesAStroke = 20000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                // Red beneath the zig-zag, so that the gaps show.
                foreign_emf::solid(append, eht, 255, 0, 0);
                append(U_EMRRECTANGLE_set(box(0, 0, kSide, kSide)));
                append(U_EMRSETBKMODE_set(c.background));
                append(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
                selectPen(append, eht, U_PS_GEOMETRIC | U_PS_USERSTYLE | c.ends, 3,
                          U_RGB(0, 0, 160), {1, 2});
                std::vector<U_POINTL> pts;
                for (int i = 0; i < 200; ++i)
                    pts.push_back(pointl_set(i % 2 ? kSide - 1 : 0, (377 * i) % kSide));
                append(U_EMRPOLYLINE_set(box(0, 0, kSide - 1, kSide - 1),
                                         static_cast<uint32_t>(pts.size()), pts.data()));
            });
        ASSERT_TRUE(writeFile(emf, bytes));
        QSize canvas;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        const QByteArray document = printed(emf, kDpi, pdf, canvas);
        ASSERT_TRUE(document.startsWith("%PDF"));
        double dashes = 0.0, mostAStroke = 0.0;
        for (const QByteArray& content : pdfcontent::streams(document))
            for (const pdfcontent::Stroke& stroke : pdfcontent::strokes(content)) {
                double period = 0.0;
                for (const double d : stroke.dashes)
                    period += d;
                if (period <= 0.0)
                    continue;
                dashes += stroke.length / period;
                mostAStroke = std::max(mostAStroke, stroke.length / period);
            }
        EXPECT_GT(dashes, 3 * kMostDashesAStroke);
        EXPECT_LE(mostAStroke, kMostDashesAStroke);
        const QImage whole = rendered(pdf, kDpi, dir.path());
        if (whole.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        const QImage page = whole.copy(QRect(QPoint(0, 0), canvas));
        expectTheInkOf(bytes, page);
        // Where the zig-zag crosses itself a dash shows over the other
        // pass's gaps, whichever pass comes first: no pixel a direct play
        // inks with the pen shows the gaps' colour on the page.
        fw::DC dc(canvas);
        ASSERT_TRUE(playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), canvas)));
        long long dashPixels = 0, gapOverDash = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (alike(dc.image()->pixel(x, y), qRgb(0, 0, 160))) {
                    ++dashPixels;
                    gapOverDash += alike(page.pixel(x, y), qRgb(255, 255, 0));
                }
        // A direct play lays dashes finer than a pixel in whole-pixel slices
        // of the pattern's share, a reader at their exact places: a few
        // slices fall on the reader's gaps (a gap painted over the other
        // pass's dashes would show on several per cent of them).
        EXPECT_GT(dashPixels, 10000);
        EXPECT_LE(gapOverDash, dashPixels / 200);
    }
}

namespace {

// A zig-zag of n points across the picture, its segments crossing it and
// one another: x alternately at the left and right edges (y stepping by
// 377), or y alternately at the top and bottom (x stepping by 613).
std::vector<U_POINTL> zigzag(int n, bool across)
{
    std::vector<U_POINTL> pts;
    for (int i = 0; i < n; ++i) {
        const int edge = i % 2 ? kSide - 1 : 0;
        pts.push_back(across ? pointl_set(edge, (377 * i) % kSide)
                             : pointl_set((613 * i) % kSide, edge));
    }
    return pts;
}

void zigzagPath(const Append& append, int n, bool across)
{
    const std::vector<U_POINTL> pts = zigzag(n, across);
    append(U_EMRBEGINPATH_set());
    append(U_EMRPOLYGON_set(box(0, 0, kSide - 1, kSide - 1), static_cast<uint32_t>(pts.size()),
                            pts.data()));
    append(U_EMRENDPATH_set());
}

} // namespace

TEST(PrintedPages, ClipPathsCrossingEachOtherPrintAtTheCostOfTheirPoints)
{
    // Two zig-zags of kPoints points crossing themselves and each other
    // some ten thousand times, the second combined with the first by a
    // mode, over the page filled red. Worked out as one path their
    // combination costs the crossings, and a document holds its outline of
    // as many corners: ANDed, the document gets the two paths to cut one
    // another; by another mode, a region of the page's pixels held once.
    // Either way the work and the document stay within the bound the fuzz
    // target holds every playing to, and a reader draws what a direct play
    // shows.
    // Then, ANDed, rectangles in a one-pixel pen each under a triangle's
    // path ANDed in, the state saved around it: the same two paths, handed
    // on again with each triangle and each restore, stay held, each
    // rectangle reaching beyond its triangle cutting its fill and its pen's
    // outline to the triangle (setting the paths again cut by the triangle,
    // it had the document write them once more for each rectangle). XORed,
    // the region held is cut by
    // each triangle's area, a region of the triangle's rows (as a path, the
    // whole region was written out again with each triangle, a rectangle
    // at a time: past memory).
    constexpr int kPoints = 120, kDpi = 100, kTriangles = 300;
    const auto savedTriangles = [](const Append& append) {
        append(U_EMRSELECTOBJECT_set(U_WHITE_BRUSH));
        append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        for (int i = 0; i < kTriangles; ++i) {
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
    };
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::function<void(const Append&)> then = {};
        int rewrites = 0; // the rectangles the paths are written again for
    };
    const Case cases[] = {
        {"and", U_RGN_AND},
        {"xor", U_RGN_XOR},
        {"diff", U_RGN_DIFF},
        {"and, then rectangles under saved triangles", U_RGN_AND, savedTriangles},
        {"xor, then rectangles under saved triangles", U_RGN_XOR, savedTriangles},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                zigzagPath(append, kPoints, true);
                append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                zigzagPath(append, kPoints, false);
                append(U_EMRSELECTCLIPPATH_set(c.mode));
                foreign_emf::solid(append, eht, 255, 0, 0);
                append(U_EMRRECTANGLE_set(box(-10, -10, kSide + 10, kSide + 10)));
                if (c.then)
                    c.then(append);
            });
        QSize canvas;
        const QString pdfFile = dir.filePath(QStringLiteral("page.pdf"));
        const QByteArray pdf = printedWithinBound(bytes, emf, kDpi, pdfFile, canvas);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        const long long clipSegments = clipSidesOf(pdf);
        if (c.mode == U_RGN_AND) {
            // The two paths' sides and a rectangle's, each written again
            // as the next cuts it (the first twice, the second once), not
            // the corners of the outline of their intersection.
            EXPECT_GE(clipSegments, 2 * (kPoints - 1) * (1 + c.rewrites));
            EXPECT_LE(clipSegments, (3 * kPoints + 3 * 8) * (1 + c.rewrites) + c.rewrites * 3 * 8)
                << clipSegments;
        }
        const QImage whole = rendered(pdfFile, kDpi, dir.path());
        if (whole.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        ASSERT_LE(std::abs(whole.width() - canvas.width()), 1);
        ASSERT_LE(std::abs(whole.height() - canvas.height()), 1);
        expectTheInkOf(bytes, whole.copy(QRect(QPoint(0, 0), canvas)));
    }
}

TEST(PrintedPages, FiguresWithAPenBeyondATriangleNarrowingTheClipPathLeaveThePathHeld)
{
    // A clip path of kPoints points (a many-sided polygon about the page's
    // middle, its corners in and out by a few pixels so that none falls
    // on the last), then kFigures figures of a kind, each under a triangle's
    // path ANDed in, the state saved around it, each reaching beyond its
    // triangle with its pen. Each cuts its fill and its pen's outline to
    // the triangle itself: the document holds the path once, rather than
    // write its points again for each figure (kFigures times kPoints,
    // beyond the bound in work and in bytes), and a reader draws what a
    // direct play shows.
    // The triangles stand beyond the path as well as inside it.
    constexpr int kPoints = 12000, kFigures = 1000, kDpi = 100, kSize = 120;
    struct Case {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> tools;
        std::function<void(const Append&, int x, int y)> figure;
    };
    const Case cases[] = {
        {"rectangles in a one-pixel pen, filled",
         [](const Append& append, EMFHANDLES*) {
             append(U_EMRSELECTOBJECT_set(U_LTGRAY_BRUSH));
             append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
         },
         [](const Append& append, int x, int y) {
             append(U_EMRRECTANGLE_set(box(x, y, x + kSize, y + kSize)));
         }},
        {"ellipses in a pen four units wide, filled",
         [](const Append& append, EMFHANDLES* eht) {
             foreign_emf::solid(append, eht, 160, 220, 160);
             foreign_emf::selectPen(append, eht, U_PS_SOLID, 4, U_RGB(0, 0, 200));
         },
         [](const Append& append, int x, int y) {
             append(U_EMRELLIPSE_set(box(x - 8, y - 8, x + kSize + 8, y + kSize - 10)));
         }},
        {"polylines in a one-pixel dotted pen",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETBKMODE_set(U_TRANSPARENT));
             foreign_emf::selectPen(append, eht, U_PS_DOT, 1, U_RGB(160, 0, 0));
         },
         [](const Append& append, int x, int y) {
             const int h = kSize / 2;
             const U_POINTL pts[] = {pointl_set(x - 10, y + h), pointl_set(x + h, y - 10),
                                     pointl_set(x + kSize + 10, y + h),
                                     pointl_set(x + h, y + kSize + 10), pointl_set(x, y)};
             append(U_EMRPOLYLINE_set(box(x - 10, y - 10, x + kSize + 10, y + kSize + 10), 5, pts));
         }},
        {"polygons in a wide dashed geometric pen, gaps opaque",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
             append(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
             selectPen(append, eht,
                       U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 7,
                       U_RGB(0, 0, 160), {24, 12});
         },
         [](const Append& append, int x, int y) {
             const U_POINTL pts[] = {pointl_set(x - 6, y + 4), pointl_set(x + kSize + 6, y + 20),
                                     pointl_set(x + 20, y + kSize + 6)};
             append(U_EMRPOLYGON_set(box(x - 6, y + 4, x + kSize + 6, y + kSize + 6), 3, pts));
         }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                std::vector<U_POINTL> round;
                for (int i = 0; i < kPoints; ++i) {
                    const double a = 2 * M_PI * i / kPoints, r = 460 - 3 * (i % 2);
                    round.push_back(pointl_set(500 + int(std::lround(r * std::cos(a))),
                                               500 + int(std::lround(r * std::sin(a)))));
                }
                append(U_EMRBEGINPATH_set());
                append(U_EMRPOLYGON_set(box(40, 40, 960, 960), kPoints, round.data()));
                append(U_EMRENDPATH_set());
                append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                c.tools(append, eht);
                for (int i = 0; i < kFigures; ++i) {
                    const int x = 40 + (i * 97) % 800, y = 40 + (i * 61) % 801;
                    const U_POINTL triangle[] = {pointl_set(x, y),
                                                 pointl_set(x + kSize, y + kSize / 5),
                                                 pointl_set(x + kSize / 3, y + kSize)};
                    append(U_EMRSAVEDC_set());
                    append(U_EMRBEGINPATH_set());
                    append(U_EMRPOLYGON_set(box(x, y, x + kSize, y + kSize), 3, triangle));
                    append(U_EMRENDPATH_set());
                    append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
                    c.figure(append, x, y);
                    append(U_EMRRESTOREDC_set(-1));
                }
            });
        QSize canvas;
        const QString pdfFile = dir.filePath(QStringLiteral("page.pdf"));
        const QByteArray pdf = printedWithinBound(bytes, emf, kDpi, pdfFile, canvas);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        const long long clipSegments = clipSidesOf(pdf);
        EXPECT_LE(clipSegments, 2 * kPoints) << clipSegments;
        const QImage whole = rendered(pdfFile, kDpi, dir.path());
        if (whole.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        expectTheInkOf(bytes, whole.copy(QRect(QPoint(0, 0), canvas)));
    }
}

TEST(PrintedPages, AFigureCrossingItselfCutToATriangleCostsItsPointsAgainstTheSides)
{
    // A polygon of kPoints corners, each of its edges crossing every other,
    // drawn with a wide pen and filled under a clip path narrowed by a
    // triangle, reaching beyond it on every side. Its pen's outline (some
    // four points a corner) and its fill are cut to the triangle: that
    // costs their points against the narrowed clip's sides (the triangle's
    // and the rectangle's about it) and the sort of their ends along them,
    // whereas the outline crosses itself some kPoints squared times, which
    // an exact intersection finds every one of (minutes for a few thousand
    // points). The figure's work: the document's with it less the one's
    // without.
    constexpr int kPoints = 401, kDpi = 100, kSides = 7, kOutline = 4 * kPoints;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto workOf = [&](bool figure) {
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                append(U_EMRBEGINPATH_set());
                append(U_EMRELLIPSE_set(box(20, 20, 980, 980)));
                append(U_EMRENDPATH_set());
                append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                selectPen(append, eht, U_PS_GEOMETRIC | U_PS_SOLID | U_PS_JOIN_MITER, 5,
                          U_RGB(0, 120, 0));
                foreign_emf::solid(append, eht, 200, 200, 255);
                const U_POINTL triangle[] = {pointl_set(300, 280), pointl_set(720, 360),
                                             pointl_set(410, 700)};
                append(U_EMRSAVEDC_set());
                append(U_EMRBEGINPATH_set());
                append(U_EMRPOLYGON_set(box(300, 280, 720, 700), 3, triangle));
                append(U_EMRENDPATH_set());
                append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
                if (figure) {
                    std::vector<U_POINTL> star;
                    for (int i = 0; i < kPoints; ++i) {
                        const double a = 2 * M_PI * (i * (kPoints / 2) % kPoints) / kPoints;
                        star.push_back(pointl_set(500 + int(std::lround(440 * std::cos(a))),
                                                  500 + int(std::lround(440 * std::sin(a)))));
                    }
                    append(U_EMRPOLYGON_set(box(60, 60, 940, 940), kPoints, star.data()));
                }
                append(U_EMRRESTOREDC_set(-1));
            });
        QSize canvas;
        fw::DrawingTally tally;
        const QString emf = dir.filePath(QStringLiteral("input.emf"));
        EXPECT_TRUE(writeFile(emf, bytes));
        const QByteArray pdf =
            printed(emf, kDpi, dir.filePath(QStringLiteral("page.pdf")), canvas, &tally);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        const drawingbound::Measured m{bytes.size(), tally};
        EXPECT_TRUE(m.workHolds()) << m.describe();
        return tally.work;
    };
    const long long work = workOf(true) - workOf(false);
    EXPECT_GT(work, kOutline * kSides);
    EXPECT_LE(work, 8LL * kOutline * kSides);
}

TEST(PrintedPages, TextsCutToTurnedRectanglesBesideThePagePrintAtTheCostOfTheirRecords)
{
    // A shearing world transform under a stretching mapping turns each
    // text's rectangle (tens of millions of units tall) into a sliver
    // beside the page, or, sheared further every few texts, into slivers
    // that cross the page: their edges cross every row of the area the
    // clip would be worked out over, yet they hold few of its pixels or
    // none. A document inks no pixels: the work follows the records, not
    // the rows each text would sweep.
    constexpr int kTexts = 200, kDpi = 100;
    const struct {
        const char* name;
        int shearedAgainEvery; // texts; 0: sheared once
    } cases[] = {{"sheared once", 0}, {"sheared again every third text", 3}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                foreign_emf::arial(append, eht, 40);
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(1000, 1000)));
                for (int i = 0; i < kTexts; ++i) {
                    if (i == 0 || (c.shearedAgainEvery && i % c.shearedAgainEvery == 0))
                        append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 4, 1, 1, 0, 0),
                                                             U_MWT_RIGHTMULTIPLY));
                    foreign_emf::text(append, 521, 346 + i % 7, u"Clipped",
                                      std::vector<uint32_t>(7, 22), U_ETO_CLIPPED | U_ETO_OPAQUE,
                                      box(4, -45000000, 988, 752));
                }
            });
        // At 300 dpi: the most rows a text could sweep.
        QSize canvas;
        const QByteArray pdf =
            printedWithinBound(bytes, dir.filePath(QStringLiteral("input.emf")), 3 * kDpi,
                               dir.filePath(QStringLiteral("page.pdf")), canvas);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
    }
}

TEST(PrintedPages, TextsCutToTurnedRectanglesOverThePagePrintAsADirectPlayShows)
{
    // Texts in a large font under a shear that grows with each, each cut
    // to a rectangle taller than the page, some filling it with the
    // background: the turned rectangles span the page's rows. A document is handed each as a path
    // of its corners (and of the clip's rectangles on its rows, or a clip
    // path narrowed by a triangle, cut by it), never walked row by row over
    // the page: the work follows the records. A reader draws what a direct
    // play shows, whatever clip the texts found.
    constexpr int kTexts = 120;
    enum class Clip { Page, Checkerboard, FineCheckerboard, NarrowedPath };
    const struct {
        const char* name;
        Clip clip;
    } cases[] = {
        {"no clip but the page", Clip::Page},
        {"a clip region of many rectangles", Clip::Checkerboard},
        {"a clip region of many more, smaller rectangles", Clip::FineCheckerboard},
        {"a clip path narrowed by a triangle", Clip::NarrowedPath},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                foreign_emf::arial(append, eht, 160);
                append(U_EMRSETBKCOLOR_set(U_RGB(120, 200, 255)));
                append(U_EMRSETTEXTCOLOR_set(U_RGB(120, 0, 0)));
                if (c.clip == Clip::Checkerboard)
                    checkerboard(append, 4 * kPeriod);
                if (c.clip == Clip::FineCheckerboard)
                    checkerboard(append, kPeriod / 2);
                if (c.clip == Clip::NarrowedPath) {
                    const U_POINTL diamond[] = {pointl_set(500, 20), pointl_set(980, 500),
                                                pointl_set(500, 980), pointl_set(20, 500)};
                    append(U_EMRBEGINPATH_set());
                    append(U_EMRPOLYGON_set(box(20, 20, 980, 980), 4, diamond));
                    append(U_EMRENDPATH_set());
                    append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                }
                for (int i = 0; i < kTexts; ++i) {
                    append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0.03f, 0.012f, 1, 0, 0),
                                                         U_MWT_LEFTMULTIPLY));
                    const int x = 30 + (i * 89) % 700, y = 30 + (i * 53) % 600;
                    if (c.clip == Clip::NarrowedPath) {
                        const U_POINTL triangle[] = {pointl_set(x - 200, y - 150),
                                                     pointl_set(x + 500, y),
                                                     pointl_set(x, y + 450)};
                        append(U_EMRSAVEDC_set());
                        append(U_EMRBEGINPATH_set());
                        append(
                            U_EMRPOLYGON_set(box(x - 200, y - 150, x + 500, y + 450), 3, triangle));
                        append(U_EMRENDPATH_set());
                        append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
                    }
                    foreign_emf::text(append, x, y + 100, u"Hag", {90, 90, 90},
                                      U_ETO_CLIPPED | (i % 8 == 0 ? U_ETO_OPAQUE : 0),
                                      box(x - 20, -4000, x + 240, 5000));
                    if (c.clip == Clip::NarrowedPath)
                        append(U_EMRRESTOREDC_set(-1));
                }
            });
        if (!printedWithinBoundAsADirectPlay(bytes, dir))
            GTEST_SKIP() << "pdftoppm is not available";
    }
}

TEST(PrintedPages, RegionsFilledUnderAShearPrintAsADirectPlayShows)
{
    // Regions of overlapping rectangles filled (FILLRGN) with a solid or a
    // pattern brush under a shearing world transform: each rectangle turns
    // into a slanted four-sided figure whose rows all differ. A document is
    // handed each region as its rectangles' corners, one figure filled by
    // winding, never row by row (a figure, and for a pattern a pattern of
    // its own, for each row of each rectangle: the document past its bound).
    // A reader draws what a direct play shows.
    constexpr int kRegions = 60;
    const struct {
        const char* name;
        bool pattern;
    } cases[] = {{"a solid brush", false}, {"a pattern brush", true}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                uint32_t ih = 0;
                foreign_emf::RgbBitmap stripes(
                    8, 8, [](int x, int) { return x < 4 ? QColor(200, 0, 0) : QColor(0, 0, 160); });
                if (c.pattern)
                    append(createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, stripes.bmi,
                                                       stripes.size(), stripes.data()));
                else
                    append(createbrushindirect_set(&ih, eht,
                                                   logbrush_set(U_BS_SOLID, U_RGB(0, 120, 60), 0)));
                append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0.4f, -0.3f, 1, 150, 0),
                                                     U_MWT_LEFTMULTIPLY));
                for (int i = 0; i < kRegions; ++i) {
                    const int x = (i * 83) % 700, y = (i * 47) % 700;
                    std::vector<U_RECTL> rects;
                    for (int k = 0; k < 6; ++k)
                        rects.push_back(
                            box(x + 20 * k, y + 15 * k, x + 20 * k + 90, y + 15 * k + 60));
                    PU_RGNDATA rd =
                        rgndata_set(rgndataheader_set(static_cast<uint32_t>(rects.size()),
                                                      box(x, y, x + 190, y + 135)),
                                    rects.data());
                    append(U_EMRFILLRGN_set(box(x, y, x + 190, y + 135), ih, rd));
                    std::free(rd);
                }
            });
        if (!printedWithinBoundAsADirectPlay(bytes, dir,
                                             c.pattern ? Colours::Ignored : Colours::Compared))
            GTEST_SKIP() << "pdftoppm is not available";
    }
}

namespace {

// A geometric pen stroked with a hatch (a texture the document cannot dash
// itself), selected with the null brush.
void selectHatchedPen(const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width,
                      std::vector<U_STYLEENTRY> dashes = {})
{
    PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | style, width, U_BS_HATCHED, U_RGB(200, 0, 60),
                                     U_HS_FDIAGONAL, static_cast<U_NUM_STYLEENTRY>(dashes.size()),
                                     dashes.empty() ? nullptr : dashes.data());
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    append(selectobject_set(U_NULL_BRUSH, eht));
    std::free(elp);
}

void ellipses(const Append& append, int n)
{
    for (int i = 0; i < n; ++i)
        append(U_EMRELLIPSE_set(
            box(i % 50 * 3, i % 37 * 5, kSide - 1 - i % 43 * 4, kSide - 1 - i % 29 * 6)));
}

} // namespace

TEST(PrintedPages, TexturedDashedPensPrintAtTheCostOfTheDashesOnThePage)
{
    // A document cannot dash a stroke of a hatch or a pattern: the PDF
    // device writes each of its dashes as an outline of its own, a few
    // hundred bytes. So such a stroke is cut to the page first, and dashes
    // too small to pay for their outlines go as a picture of the stroke.
    // Whether the figures lie on the page or reach a hundred pages beyond
    // it, the work and the document stay within the bound the fuzz target
    // holds every playing to (before: 2.3–28 MB of PDF).
    constexpr int kDpi = 300;
    struct Case {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> draw;
        bool looked = false; // a reader's page compared with a direct play
    };
    const std::vector<U_POINTL> far = {
        pointl_set(771, 440),    pointl_set(226909, 351), pointl_set(236, 713),
        pointl_set(985, 698999), pointl_set(414, 435),    pointl_set(842, 676),
        pointl_set(540, 715),
    };
    const Case cases[] = {
        {"wide dashes of a hatch",
         [](const Append& append, EMFHANDLES* eht) {
             selectHatchedPen(append, eht, U_PS_DASH, 10);
             ellipses(append, 100);
         },
         true},
        {"one-pixel dashes of a hatch",
         [](const Append& append, EMFHANDLES* eht) {
             selectHatchedPen(append, eht, U_PS_DASH, 0);
             ellipses(append, 30);
         }},
        {"fine user-style dashes of a hatch",
         [](const Append& append, EMFHANDLES* eht) {
             selectHatchedPen(append, eht, U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 1, {1, 1});
             ellipses(append, 30);
         }},
        {"a dashed curve of a hatch reaching far beyond the page",
         [&far](const Append& append, EMFHANDLES* eht) {
             selectHatchedPen(append, eht, U_PS_DASHDOT, 2);
             append(U_EMRPOLYBEZIER_set(box(0, 0, kSide - 1, kSide - 1),
                                        static_cast<uint32_t>(far.size()), far.data()));
         }},
        {"dashed ellipses of a hatch a hundred pages tall",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 100, 0, -50 * kSide)));
             selectHatchedPen(append, eht, U_PS_DASH, 10);
             ellipses(append, 50);
         },
         true},
        {"one-pixel dashes of a hatch a hundred pages tall",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 100, 0, -50 * kSide)));
             selectHatchedPen(append, eht, U_PS_DASH, 0);
             ellipses(append, 2);
         }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(QSize(kSide, kSide), c.draw);
        QSize canvas;
        const QString pdfFile = dir.filePath(QStringLiteral("page.pdf"));
        const QByteArray pdf = printedWithinBound(bytes, emf, kDpi, pdfFile, canvas);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        // Held to a bound of its own, too: the bound's megabyte of slack
        // would hide the smaller of these documents.
        EXPECT_LE(pdf.size(), 4 << 20) << pdf.size() << " bytes";
        if (!c.looked)
            continue;
        // Looked at on a smaller page, as the other tables of this file are.
        constexpr int kLookDpi = 100;
        ASSERT_TRUE(printed(emf, kLookDpi, pdfFile, canvas).startsWith("%PDF"));
        const QImage whole = rendered(pdfFile, kLookDpi, dir.path());
        if (whole.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        expectTheInkOf(bytes, whole.copy(QRect(QPoint(0, 0), canvas)), Colours::Ignored);
    }
}
