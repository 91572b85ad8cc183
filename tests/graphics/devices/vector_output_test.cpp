// Metafiles printed into PDF files and recorded into metafiles: surfaces
// that write figures rather than pixels. What they write, and the work of
// writing it, follow the file played, not the resolution of the page: a
// clip path goes out as the path, a gradient as a picture of bounded size,
// a dashed line as one stroke with the document's own dashes, or as a
// picture of bounded size where its dashes are finer than its pen is wide
// (a reader makes every dash). The PDF is read back by its page content;
// the recording is played back and must give the pixels of the file played
// directly.
#include "tests/graphics/devices/filebytes.h"
#include "fuzz/drawing_bound.h"
#include "graphics/devices/genhmetafile.h"
#include "graphics/devices/gprinter.h"
#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"
#include "testing/pdfcontent.h"
#include "tests/graphics/pictures/foreign_metafile.h"

extern "C" {
#include <uemf.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

using devicetest::readFile;
using devicetest::writeFile;

using foreign_emf::Append;
using foreign_emf::box;

constexpr int kSide = 1000;   // the pictures' frame, in their logical units
constexpr int kOwnSide = 500; // a recording's canvas where no size is given
// The points of the zig-zags, and the texts of the files of many texts.
constexpr int kZigzagPoints = 250, kTexts = 250;

// A zig-zag across the picture: x alternately at the left and the right
// edge, y stepping by 377 (modulo the side), so that its segments cross
// the whole picture and each other.
std::vector<U_POINTL> zigzag(int points)
{
    std::vector<U_POINTL> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back(pointl_set(i % 2 ? kSide - 1 : 0, (377 * i) % kSide));
    return pts;
}

void anisotropic(const Append& append)
{
    append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    append(U_EMRSETWINDOWEXTEX_set(sizel_set(kSide, kSide)));
    append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(kSide, kSide)));
}

// A geometric pen of width 3, dashes {1, 2} in pen widths, round ends.
void dashedPen(const Append& append, EMFHANDLES* eht)
{
    U_STYLEENTRY dashes[] = {1, 2};
    PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_ROUND, 3,
                                     U_BS_SOLID, U_RGB(0, 0, 255), 0, 2, dashes);
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

void dashedZigzag(const Append& append, EMFHANDLES* eht)
{
    dashedPen(append, eht);
    const auto pts = zigzag(kZigzagPoints);
    append(U_EMRPOLYLINE_set(box(0, 0, kSide - 1, kSide - 1), static_cast<uint32_t>(pts.size()),
                             pts.data()));
}

// An anisotropic mapping and a self-crossing zig-zag of kZigzagPoints points
// selected as the clip path.
void zigzagClipPath(const Append& append)
{
    anisotropic(append);
    append(U_EMRBEGINPATH_set());
    const auto pts = zigzag(kZigzagPoints);
    append(U_EMRPOLYGON_set(box(0, 0, kSide - 1, kSide - 1), static_cast<uint32_t>(pts.size()),
                            pts.data()));
    append(U_EMRENDPATH_set());
    append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
}

// The clip path: a self-crossing zig-zag, then the dashed
// zig-zag cut by it.
std::string clipPathFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES* eht) {
        zigzagClipPath(append);
        dashedZigzag(append, eht);
    });
}

// The clip path over a hundred small figures: each cut by it, the clip
// written once.
std::string clipPathOverFiguresFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES* eht) {
        zigzagClipPath(append);
        foreign_emf::solid(append, eht, 255, 0, 0);
        for (int i = 0; i < 100; ++i) {
            const int x = (i * 37) % (kSide - 40), y = (i * 53) % (kSide - 40);
            append(U_EMRRECTANGLE_set(box(x, y, x + 30, y + 30)));
        }
    });
}

// The clip path cut by a turned rectangle (a clip rectangle under a world
// transform turning the picture by 30 degrees) over a hundred small
// figures: each cut by both, the clip written once.
std::string turnedRectangleOverFiguresFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES* eht) {
        zigzagClipPath(append);
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(0.8f, 0.6f, -0.6f, 0.8f, 400, -200)));
        append(U_EMRINTERSECTCLIPRECT_set(box(100, 100, 700, 600)));
        foreign_emf::solid(append, eht, 255, 0, 0);
        for (int i = 0; i < 100; ++i) {
            const int x = (i * 37) % (kSide - 40), y = (i * 53) % (kSide - 40);
            append(U_EMRRECTANGLE_set(box(x, y, x + 30, y + 30)));
        }
    });
}

// The clip path over texts in their own rectangles: every other one cut
// by it (and every fourth filled with the background colour as well), the
// others lying well inside it. Each text written once and the clip path
// once, whatever the number of texts.
std::string clipPathOverTextsFile(int texts)
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [texts](const Append& append, EMFHANDLES*) {
        zigzagClipPath(append);
        foreign_emf::blueText(append);
        append(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
        for (int i = 0; i < texts; ++i) {
            const int x = (i * 37) % (kSide - 60), y = (i * 53) % (kSide - 30);
            const std::uint32_t options = U_ETO_CLIPPED | (i % 4 == 0 ? U_ETO_OPAQUE : 0);
            const U_RECTL rect =
                i % 2 ? box(x - 30, y - 30, x + 90, y + 50) : box(x + 3, y + 2, x + 20, y + 14);
            foreign_emf::text(append, x, y, u"Wg", {12, 12}, options, rect);
        }
    });
}

// The clip path, then a world transform turning the picture by 30 degrees
// about its centre over texts in their own rectangles, turned with it: every
// other one cut by its rectangle (and every fourth filled with the
// background colour as well), every third behind an opaque background of
// its characters' cells. Each text written once and the clip path once,
// whatever the number of texts.
std::string clipPathOverTurnedTextsFile(int texts, bool filled = true)
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [texts, filled](const Append& append,
                                                                        EMFHANDLES*) {
        zigzagClipPath(append);
        const double a = std::numbers::pi / 6, c = std::cos(a), s = std::sin(a);
        const double centre = kSide / 2.0;
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(float(c), float(s), float(-s), float(c),
                                                    float(centre - c * centre + s * centre),
                                                    float(centre - s * centre - c * centre))));
        foreign_emf::blueText(append);
        append(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
        for (int i = 0; i < texts; ++i) {
            const int x = 250 + (i * 37) % 440, y = 250 + (i * 53) % 450;
            const std::uint32_t options = U_ETO_CLIPPED | (filled && i % 4 == 0 ? U_ETO_OPAQUE : 0);
            const U_RECTL rect =
                i % 2 ? box(x - 30, y - 30, x + 90, y + 50) : box(x + 3, y + 2, x + 20, y + 14);
            append(U_EMRSETBKMODE_set(filled && i % 3 == 0 ? U_OPAQUE : U_TRANSPARENT));
            foreign_emf::text(append, x, y, u"Wg", {12, 12}, options, rect, U_GM_ADVANCED);
        }
    });
}

// Sixty gradient objects of one record, all of them reaching far beyond
// the picture on every side.
std::string farGradientFile(bool triangles)
{
    return foreign_emf::metafileOf(
        QSize(kSide, kSide), [triangles](const Append& append, EMFHANDLES*) {
            constexpr int kFar = 200000;
            std::vector<U_TRIVERTEX> v = {{-kFar, -kFar, 0xff00, 0x0000, 0x0000, 0},
                                          {kFar, kFar, 0x0000, 0x0000, 0xff00, 0},
                                          {-kFar, kFar + kFar / 2, 0x0000, 0xff00, 0x0000, 0}};
            constexpr int kObjects = 60;
            if (triangles) {
                std::vector<U_GRADIENT3> objects(kObjects, U_GRADIENT3{0, 1, 2});
                append(U_EMRGRADIENTFILL_set(box(0, 0, kSide - 1, kSide - 1), 3, kObjects,
                                             U_GRADIENT_FILL_TRIANGLE, v.data(),
                                             reinterpret_cast<uint32_t*>(objects.data())));
            } else {
                std::vector<U_GRADIENT4> objects(kObjects, U_GRADIENT4{0, 1});
                append(U_EMRGRADIENTFILL_set(box(0, 0, kSide - 1, kSide - 1), 2, kObjects,
                                             U_GRADIENT_FILL_RECT_H, v.data(),
                                             reinterpret_cast<uint32_t*>(objects.data())));
            }
        });
}

// Gradients inside the picture: a rectangle shaded across, one shaded
// down, and a square of two triangles shaded between their corners.
std::string nearGradientFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES*) {
        const auto rectangle = [&](std::uint32_t mode, int l, int t, int r, int b) {
            std::vector<U_TRIVERTEX> v = {{l, t, 0xff00, 0xff00, 0x0000, 0},
                                          {r, b, 0x0000, 0x4000, 0xff00, 0}};
            U_GRADIENT4 object{0, 1};
            append(U_EMRGRADIENTFILL_set(box(l, t, r, b), 2, 1, mode, v.data(),
                                         reinterpret_cast<uint32_t*>(&object)));
        };
        rectangle(U_GRADIENT_FILL_RECT_H, 50, 50, 950, 300);
        rectangle(U_GRADIENT_FILL_RECT_V, 50, 350, 450, 950);
        std::vector<U_TRIVERTEX> v = {{500, 350, 0xff00, 0x0000, 0x0000, 0},
                                      {950, 350, 0x0000, 0xff00, 0x0000, 0},
                                      {950, 950, 0x0000, 0x0000, 0xff00, 0},
                                      {500, 950, 0xff00, 0xff00, 0xff00, 0}};
        std::vector<U_GRADIENT3> objects = {{0, 1, 2}, {0, 2, 3}};
        append(U_EMRGRADIENTFILL_set(box(500, 350, 950, 950), 4, 2, U_GRADIENT_FILL_TRIANGLE,
                                     v.data(), reinterpret_cast<uint32_t*>(objects.data())));
    });
}

std::string dashedZigzagFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES* eht) {
        anisotropic(append);
        dashedZigzag(append, eht);
    });
}

// A pen 300 units wide in flat dashes one unit long, a gap of `gap` units
// between them: on a page, dashes of a few pixels across a pen of
// hundreds.
void widePenFineDashes(const Append& append, EMFHANDLES* eht, U_STYLEENTRY gap)
{
    U_STYLEENTRY dashes[] = {1, gap};
    PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 300,
                                     U_BS_SOLID, U_RGB(20, 40, 160), 0, 2, dashes);
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// A zig-zag of 100 points in the wide pen's fine dashes, laid over itself
// many times.
std::string widePenFineDashesFile()
{
    return foreign_emf::metafileOf(QSize(kSide, kSide), [](const Append& append, EMFHANDLES* eht) {
        widePenFineDashes(append, eht, 2);
        const auto pts = zigzag(100);
        append(U_EMRPOLYLINE_set(box(0, 0, kSide - 1, kSide - 1), static_cast<uint32_t>(pts.size()),
                                 pts.data()));
    });
}

// Ellipses across the picture in the wide pen's fine dashes.
std::string widePenFineDashedEllipsesFile(int ellipses)
{
    return foreign_emf::metafileOf(
        QSize(kSide, kSide), [ellipses](const Append& append, EMFHANDLES* eht) {
            widePenFineDashes(append, eht, 1);
            append(selectobject_set(U_NULL_BRUSH, eht));
            for (int i = 0; i < ellipses; ++i)
                append(U_EMRELLIPSE_set(box(10 * i, 20 * i, kSide - 10 * i, kSide - 20 * i)));
        });
}

// What playing a file on a device cost: the player's counters and the
// points of the figures handed to the surface.
struct Cost {
    std::uint64_t shadedPixels = 0, shadedRows = 0;
    long long figureWork = 0;
    bool complete = false;
    fw::DrawingTally tally;
};

// Plays the file over the whole canvas of the device's context.
OwnerDevice::PaintHook playing(const QString& emf, Cost& cost)
{
    return [emf, &cost](GRAPHICS& g) {
        fw::resetFigureWork();
        fw::resetDrawingTally();
        g.PAINTENHMETACANVAS(emf.toStdString());
        cost.figureWork = fw::figureWork();
        cost.tally = fw::drawingTally();
        if (const MetafilePlayReport* r = g.lastMetafileReport()) {
            cost.shadedPixels = r->work.shadedPixels;
            cost.shadedRows = r->work.shadedRows;
            cost.complete = r->complete();
        }
    };
}

struct Printed {
    QByteArray pdf;
    Cost cost;
};

Printed printed(const QString& emf, int dpi, const QString& dir)
{
    Printed out;
    PrintingDevice device;
    device.pdfFile = dir + QStringLiteral("/page-%1.pdf").arg(dpi);
    device.resolution = dpi;
    GPRINTER printer("vector", &device, 0, 0, {}, {}, playing(emf, out.cost));
    EXPECT_TRUE(printer.PAINTNEW()) << printer.error().toStdString();
    EXPECT_TRUE(printer.DESTROY()) << printer.error().toStdString();
    out.pdf = readFile(device.pdfFile);
    return out;
}

// The rows a reader crosses drawing the dashed strokes of a PDF file at
// 300 dots per inch, against the pixels of its page there: every dash
// costs the rows of its outline, the pen's width across and its length
// along.
struct ReaderWork {
    double dashRows = 0.0;
    double pagePixels = 0.0;
};

ReaderWork readerWork(const QByteArray& pdf)
{
    constexpr double kPixelsAPoint = 300.0 / 72.0;
    ReaderWork work;
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral(R"(/MediaBox\s*\[\s*0 0 ([0-9.]+) ([0-9.]+))"))
            .match(QString::fromLatin1(pdf));
    if (page.hasMatch())
        work.pagePixels = page.captured(1).toDouble() * page.captured(2).toDouble() *
                          kPixelsAPoint * kPixelsAPoint;
    for (const QByteArray& content : pdfcontent::streams(pdf)) {
        for (const pdfcontent::Stroke& s : pdfcontent::strokes(content)) {
            double period = 0.0, outlines = 0.0;
            for (std::size_t i = 0; i < s.dashes.size(); ++i) {
                period += s.dashes[i];
                if (i % 2 == 0)
                    outlines += s.width + s.dashes[i];
            }
            if (period > 0.0)
                work.dashRows += s.length / period * outlines * kPixelsAPoint;
        }
    }
    return work;
}

// The paths of every page content stream of a PDF file.
std::vector<pdfcontent::Path> pdfPaths(const QByteArray& pdf)
{
    std::vector<pdfcontent::Path> all;
    for (const QByteArray& content : pdfcontent::streams(pdf))
        for (const pdfcontent::Path& p : pdfcontent::paths(content))
            all.push_back(p);
    return all;
}

QImage directPlay(const std::string& bytes, QSize size)
{
    fw::DC dc(size);
    EXPECT_TRUE(playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), size)));
    return *dc.image();
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xffffffu) != (b.pixel(x, y) & 0xffffffu);
    return n;
}

// The pixels that differ where the direct play has no edge: a pixel of
// one colour all around it (its eight neighbours on the picture).
int differingOffEdges(const QImage& played, const QImage& direct)
{
    if (played.size() != direct.size())
        return played.width() * played.height() + 1;
    int n = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb c = direct.pixel(x, y) & 0xffffffu;
            if ((played.pixel(x, y) & 0xffffffu) == c)
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = direct.valid(x + dx, y + dy) &&
                           (direct.pixel(x + dx, y + dy) & 0xffffffu) != c;
            n += !edge;
        }
    return n;
}

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffffu) != 0xffffffu;
    return n;
}

// A picture inks some pixels, and as many as the other within a tenth.
void expectInkNear(const QImage& played, const QImage& direct)
{
    const int ink = inkedPixels(direct);
    EXPECT_GT(ink, 0);
    EXPECT_NEAR(inkedPixels(played), ink, ink / 10);
}

// The file played on a recording surface (GENHMETAFILE), played whole; the
// recording's bytes (empty where it failed), and the drawing tally of the
// playing into tally where given.
QByteArray recordingOf(const std::string& bytes, const QTemporaryDir& dir,
                       fw::DrawingTally* tally = nullptr)
{
    const QString emf = dir.filePath(QStringLiteral("input.emf"));
    EXPECT_TRUE(writeFile(emf, bytes));
    const QString recorded = dir.filePath(QStringLiteral("recorded.emf"));
    Cost cost;
    {
        GENHMETAFILE meta(recorded.toStdString(), 0, 0, {}, true, playing(emf, cost));
        if (!meta.DESTROY()) {
            ADD_FAILURE() << meta.error();
            return {};
        }
    }
    EXPECT_TRUE(cost.complete);
    if (tally)
        *tally = cost.tally;
    return readFile(recorded);
}

struct Case {
    const char* name;
    std::string bytes;
    // The records among the file's records that a page takes as pictures
    // (gradients, strokes of dashes finer than the pen is wide): each may
    // be worked out on a grid of at most 1024 x 1024 samples, whatever the
    // page.
    int pictureRecords = 0;
    // What the PDF must hold: a clip path of the clip's points, and a
    // stroke with the document's own dashes.
    bool clipPath = false;
    bool dashedStroke = false;
    // Characters of texts lying inside the rectangles that clip them: each
    // written as text, not as outlines.
    int keptCharacters = 0;
};

} // namespace

TEST(VectorOutput, PrintedAndRecordedFilesFollowTheirInputNotTheResolution)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Case> cases = {
        {"clip path", clipPathFile(), 0, true, true},
        {"clip path over many figures", clipPathOverFiguresFile(), 0, true, false},
        {"far gradient rectangles", farGradientFile(false), 1, false, false},
        {"far gradient triangles", farGradientFile(true), 1, false, false},
        {"gradients inside the picture", nearGradientFile(), 3, false, false},
        {"dashed zig-zag", dashedZigzagFile(), 0, false, true},
        {"wide pen in fine dashes", widePenFineDashesFile(), 1, false, false},
        {"ellipses in a wide pen's fine dashes", widePenFineDashedEllipsesFile(10), 10, false,
         false},
        {"clip path cut by a turned rectangle over many figures", turnedRectangleOverFiguresFile(),
         0, true, false},
        {"clip path over many clipped texts", clipPathOverTextsFile(kTexts), 0, true, false,
         kTexts},
        {"clip path over many turned clipped texts", clipPathOverTurnedTextsFile(kTexts), 0, true,
         false, kTexts},
    };
    constexpr std::uint64_t kGridSamples = std::uint64_t{1024} * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const auto input = static_cast<qsizetype>(c.bytes.size());
        const QString emf = dir.filePath(QStringLiteral("input.emf"));
        ASSERT_TRUE(writeFile(emf, c.bytes));
        // The work a playing may take whatever the surface: the file's
        // points and bytes, and a bounded grid for each record taken as a picture.
        const std::uint64_t mostShaded =
            4 * kGridSamples * static_cast<std::uint64_t>(c.pictureRecords) + 64 * input;

        std::vector<Printed> pages;
        for (const int dpi : {300, 1200}) {
            SCOPED_TRACE(dpi);
            Printed page = printed(emf, dpi, dir.path());
            ASSERT_TRUE(page.pdf.startsWith("%PDF"));
            EXPECT_TRUE(page.cost.complete);
            EXPECT_LE(page.cost.shadedPixels + page.cost.shadedRows, mostShaded);
            // A picture's work: the figure drawn on its samples, and the
            // samples themselves, cleared and handed on.
            EXPECT_LE(page.cost.figureWork,
                      64 * input + (8 + 1) * kGridSamples * std::uint64_t(c.pictureRecords));
            // The document: a few hundred bytes a record at most besides
            // the pictures.
            EXPECT_LE(page.pdf.size(),
                      64 * 1024 + 16 * input + qsizetype{512 * 1024} * c.pictureRecords)
                << page.pdf.size() << " bytes";
            const std::vector<pdfcontent::Path> paths = pdfPaths(page.pdf);
            int clipSegments = 0, strokes = 0;
            for (const pdfcontent::Path& p : paths) {
                if (p.paint == "n")
                    clipSegments += p.segments;
                if (p.paint == "S")
                    ++strokes;
            }
            // The clip: the path's points, not a rectangle for every run
            // of every row it covers.
            if (c.clipPath) {
                EXPECT_GE(clipSegments, kZigzagPoints - 1);
                EXPECT_LE(clipSegments, 2 * kZigzagPoints + 16);
            }
            if (c.keptCharacters > 0) {
                int texts = 0;
                for (const QByteArray& content : pdfcontent::streams(page.pdf))
                    texts += int(content.count("BT\n"));
                EXPECT_GE(texts, c.keptCharacters);
            }
            // The dashes a reader is handed cost it no more than the page's
            // pixels.
            const ReaderWork reading = readerWork(page.pdf);
            EXPECT_GT(reading.pagePixels, 0.0);
            EXPECT_LE(reading.dashRows, reading.pagePixels);
            if (c.dashedStroke) {
                EXPECT_GE(strokes, 1);
                bool dashOperator = false;
                for (const QByteArray& content : pdfcontent::streams(page.pdf))
                    dashOperator |= content.contains("] 0 d") || content.contains("] 0.0 d") ||
                                    content.simplified().contains(" d ");
                EXPECT_TRUE(dashOperator);
            }
            pages.push_back(std::move(page));
        }
        // Four times the pixels of the page write about the same document.
        EXPECT_LE(pages[1].pdf.size(), pages[0].pdf.size() * 3 / 2 + 16 * 1024)
            << pages[0].pdf.size() << " -> " << pages[1].pdf.size();

        // Recorded into a metafile: the clip once, each figure once, and
        // played back, the pixels of the file played directly.
        const QString recorded = dir.filePath(QStringLiteral("recorded.emf"));
        Cost cost;
        {
            GENHMETAFILE meta(recorded.toStdString(), 0, 0, {}, true, playing(emf, cost));
            ASSERT_TRUE(meta.DESTROY()) << meta.error();
        }
        EXPECT_TRUE(cost.complete);
        EXPECT_LE(cost.shadedPixels + cost.shadedRows, mostShaded);
        const QByteArray bytes = readFile(recorded);
        // A picture at the canvas's 500 x 500 pixels at most.
        EXPECT_LE(bytes.size(), 4 * 1024 + 4 * input + qsizetype{500 * 500 * 4} * c.pictureRecords)
            << bytes.size() << " bytes";
        const QSize canvas(500, 500);
        const QImage back =
            directPlay(std::string(bytes.constData(), std::size_t(bytes.size())), canvas);
        const QImage direct = directPlay(c.bytes, canvas);
        EXPECT_EQ(differingPixels(back, direct), 0);
    }
}

namespace {

// A diamond inside the picture as the path of a clip.
void diamondPath(const Append& append)
{
    append(U_EMRBEGINPATH_set());
    std::vector<U_POINTL> pts = {pointl_set(500, 100), pointl_set(900, 500), pointl_set(500, 900),
                                 pointl_set(100, 500)};
    append(U_EMRPOLYGON_set(box(100, 100, 900, 900), 4, pts.data()));
    append(U_EMRENDPATH_set());
}

// The world turned by a twelfth of a turn about the middle of the picture.
void turnAboutTheMiddle(const Append& append)
{
    const double turn = std::numbers::pi / 6;
    const double c = std::cos(turn), s = std::sin(turn), m = kSide / 2.0;
    append(
        U_EMRSETWORLDTRANSFORM_set(xform_set(float(c), float(s), float(-s), float(c),
                                             float(m - c * m + s * m), float(m - s * m - c * m))));
}

// One path of three figures selected by WINDING: a five-pointed star
// crossing itself, a square within it and a circle of Bezier arcs about
// them.
void curvedWindingClip(const Append& append)
{
    append(U_EMRSETPOLYFILLMODE_set(U_WINDING));
    append(U_EMRBEGINPATH_set());
    const auto figure = [&](U_POINTL from, std::vector<U_POINTL> to, bool curves) {
        append(U_EMRMOVETOEX_set(from));
        const auto n = static_cast<uint32_t>(to.size());
        append(curves ? U_EMRPOLYBEZIERTO_set(box(0, 0, kSide, kSide), n, to.data())
                      : U_EMRPOLYLINETO_set(box(0, 0, kSide, kSide), n, to.data()));
        append(U_EMRCLOSEFIGURE_set());
    };
    figure(pointl_set(500, 50),
           {pointl_set(770, 950), pointl_set(50, 370), pointl_set(950, 370), pointl_set(230, 950),
            pointl_set(500, 50)},
           false);
    figure(pointl_set(300, 300),
           {pointl_set(700, 300), pointl_set(700, 700), pointl_set(300, 700), pointl_set(300, 300)},
           false);
    // About (500, 500), radius 430: four arcs, k their control distance.
    constexpr int c = 500, r = 430, k = 238;
    figure(pointl_set(c + r, c),
           {pointl_set(c + r, c + k), pointl_set(c + k, c + r), pointl_set(c, c + r),
            pointl_set(c - k, c + r), pointl_set(c - r, c + k), pointl_set(c - r, c),
            pointl_set(c - r, c - k), pointl_set(c - k, c - r), pointl_set(c, c - r),
            pointl_set(c + k, c - r), pointl_set(c + r, c - k), pointl_set(c + r, c)},
           true);
    append(U_EMRENDPATH_set());
    append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
}

// A star and a square selected by WINDING and cutting the clip, then an
// oval of two Bezier arcs combined with it by XOR: on a recording the
// combined outline crosses the star's sides between the pixels.
void starThenOvalByXor(const Append& append)
{
    append(U_EMRSETPOLYFILLMODE_set(U_WINDING));
    append(U_EMRBEGINPATH_set());
    std::vector<U_POINTL> star = {pointl_set(500, 50), pointl_set(770, 900), pointl_set(50, 370),
                                  pointl_set(950, 370), pointl_set(230, 900)};
    append(U_EMRPOLYGON_set(box(0, 0, kSide, kSide), 5, star.data()));
    std::vector<U_POINTL> square = {pointl_set(300, 300), pointl_set(300, 700),
                                    pointl_set(700, 700), pointl_set(700, 300)};
    append(U_EMRPOLYGON_set(box(0, 0, kSide, kSide), 4, square.data()));
    append(U_EMRENDPATH_set());
    append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
    append(U_EMRBEGINPATH_set());
    append(U_EMRMOVETOEX_set(pointl_set(100, 500)));
    std::vector<U_POINTL> arcs = {pointl_set(100, 0),    pointl_set(900, 0),
                                  pointl_set(900, 500),  pointl_set(900, 1000),
                                  pointl_set(100, 1000), pointl_set(100, 500)};
    append(U_EMRPOLYBEZIERTO_set(box(0, 0, kSide, kSide), 6, arcs.data()));
    append(U_EMRCLOSEFIGURE_set());
    append(U_EMRENDPATH_set());
    append(U_EMRSELECTCLIPPATH_set(U_RGN_XOR));
}

// A region of ten thousand rectangles, the dark cells of a checkerboard
// of 200 x 100, then the diamond cutting it.
void checkerboardAndDiamond(const Append& append)
{
    std::vector<U_RECTL> squares;
    for (int row = 0; row < 100; ++row)
        for (int column = row % 2; column < 200; column += 2)
            squares.push_back(box(column * 5, row * 10, column * 5 + 5, row * 10 + 10));
    PU_RGNDATA rd = rgndata_set(
        rgndataheader_set(static_cast<U_NUM_RECTL>(squares.size()), box(0, 0, kSide, kSide)),
        squares.data());
    append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
    std::free(rd);
    diamondPath(append);
    append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
}

// The whole picture filled red: what shows is the clip.
void fillAll(const Append& append, EMFHANDLES* eht)
{
    foreign_emf::solid(append, eht, 255, 0, 0);
    append(U_EMRRECTANGLE_set(box(-10, -10, kSide + 10, kSide + 10)));
}

// Seven units to three of the picture: points fall between the pixels of
// the canvas.
void sevenToThree(const Append& append)
{
    append(U_EMRSETWINDOWEXTEX_set(sizel_set(7 * kSide, 7 * kSide)));
    append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(3 * kSide, 3 * kSide)));
}

struct ClipCase {
    const char* name;
    std::function<void(const Append&)> clip;
    // Drawn over the red fill, within the clip (nothing when empty).
    std::function<void(const Append&, EMFHANDLES*)> over = {};
    // The canvases played on: the recording's own, and others where the
    // recording holds what they show.
    std::vector<int> sides = {500};
    // The most bytes the recording takes, where it is bounded here.
    std::optional<qsizetype> mostBytes = std::nullopt;
};

} // namespace

// A clip path combined with rectangles and regions by every mode, moved and
// saved, on a recording surface: recorded as paths and rectangles, played
// back it lets through what the clip of a direct play lets through. The
// recording's paths keep their points between its pixels, so that played
// on a smaller canvas they cross the pixels the file's own do there.
// (Regions and rectangles are recorded in the recording's pixels: a larger
// canvas shows them at its steps.)
TEST(VectorOutput, ClipPathsCombinedOnARecordingLetThroughWhatADirectPlayDoes)
{
    const U_RECTL band = box(0, 400, kSide, 600);
    const auto region = [&](std::uint32_t mode) {
        return [band, mode](const Append& append) {
            PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, band), const_cast<U_RECTL*>(&band));
            append(U_EMREXTSELECTCLIPRGN_set(mode, rd));
            std::free(rd);
        };
    };
    const std::vector<ClipCase> cases = {
        {"path alone",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         }},
        {"path within a rectangle",
         [](const Append& a) {
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 600, kSide)));
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
         }},
        {"rectangle cut from a path",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMREXCLUDECLIPRECT_set(box(450, 0, 550, kSide)));
         },
         {},
         {100, 333, 500}},
        {"path or a band",
         [region](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             region(U_RGN_OR)(a);
         },
         {},
         {100, 333, 500}},
        {"path xor a band",
         [region](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             region(U_RGN_XOR)(a);
         },
         {},
         {100, 333, 500}},
        {"band less a path",
         [region](const Append& a) {
             region(U_RGN_COPY)(a);
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_DIFF));
         },
         {},
         {100, 333, 500}},
        {"path moved",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMROFFSETCLIPRGN_set(pointl_set(200, -50)));
         }},
        {"path cut by a text's rectangle",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         [](const Append& a, EMFHANDLES*) {
             // A blank text whose opaque rectangle is cut by it: blue
             // where the rectangle and the path overlap.
             a(U_EMRSETBKCOLOR_set(U_RGB(0, 0, 255)));
             foreign_emf::text(a, 200, 200, u" ", {10}, U_ETO_OPAQUE | U_ETO_CLIPPED,
                               box(200, 200, 800, 800));
         }},
        {"path narrowed by a rectangle after it",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 600, kSide)));
         }},
        {"texts cut by their rectangles within the path, then a figure",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         [](const Append& a, EMFHANDLES* eht) {
             foreign_emf::arial(a, eht, 80);
             foreign_emf::blueText(a);
             a(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
             // Cut by its rectangle, which is filled first.
             foreign_emf::text(a, 460, 440, u"Wg", {60, 60}, U_ETO_CLIPPED | U_ETO_OPAQUE,
                               box(470, 450, 540, 500));
             // Well inside its rectangle.
             foreign_emf::text(a, 300, 300, u"Ab", {50, 50}, U_ETO_CLIPPED,
                               box(250, 250, 450, 420));
             // Cut by its rectangle and the path's edge.
             foreign_emf::text(a, 90, 460, u"Xy", {50, 50}, U_ETO_CLIPPED, box(100, 460, 180, 530));
             // Its rectangle outside the path: nothing shows.
             foreign_emf::text(a, 10, 10, u"Q", {50}, U_ETO_CLIPPED | U_ETO_OPAQUE,
                               box(0, 0, 60, 60));
             // Behind an opaque background of the font's cells, cut.
             a(U_EMRSETBKMODE_set(U_OPAQUE));
             foreign_emf::text(a, 520, 600, u"Mm", {60, 60}, U_ETO_CLIPPED,
                               box(530, 610, 600, 640));
             // In one piece at the font's own advances, its cell's background
             // cut with it.
             a(U_EMRSMALLTEXTOUT_set(pointl_set(380, 520), 2, U_ETO_CLIPPED | U_ETO_SMALL_CHARS,
                                     U_GM_COMPATIBLE, 1, 1, box(390, 530, 470, 560), "Hi"));
             // The clip as it was before the texts: a band across the path.
             foreign_emf::solid(a, eht, 0, 160, 0);
             a(U_EMRRECTANGLE_set(box(0, 700, kSide, 760)));
         }},
        // At the recording's canvas: its fills, the texts' cells and their
        // glyphs are recorded at that canvas's whole pixels and font sizes,
        // which another canvas rounds again (the next row shows the cut).
        {"turned texts cut by their rectangles within the path, then a figure",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         [](const Append& a, EMFHANDLES* eht) {
             turnAboutTheMiddle(a);
             foreign_emf::arial(a, eht, 80);
             foreign_emf::blueText(a);
             a(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
             // Cut by its rectangle, which is filled first.
             foreign_emf::text(a, 300, 300, u"Wg", {60, 60}, U_ETO_CLIPPED | U_ETO_OPAQUE,
                               box(320, 310, 400, 370), U_GM_ADVANCED);
             // Well inside its rectangle.
             foreign_emf::text(a, 500, 300, u"Ab", {50, 50}, U_ETO_CLIPPED, box(450, 250, 700, 450),
                               U_GM_ADVANCED);
             // Cut by its rectangle and the path's edge.
             foreign_emf::text(a, 120, 460, u"Xy", {50, 50}, U_ETO_CLIPPED, box(100, 460, 200, 560),
                               U_GM_ADVANCED);
             // Behind an opaque background of its characters' cells, cut.
             a(U_EMRSETBKMODE_set(U_OPAQUE));
             foreign_emf::text(a, 450, 600, u"Mm", {70, 70}, U_ETO_CLIPPED, box(470, 620, 560, 680),
                               U_GM_ADVANCED);
             // The clip as it was before the texts: a band across the path.
             foreign_emf::solid(a, eht, 0, 160, 0);
             a(U_EMRRECTANGLE_set(box(0, 700, kSide, 760)));
         }},
        // Their backgrounds alone, reaching well beyond the rectangles: what
        // shows is cut by the rectangles and the path alone, at any canvas.
        {"turned texts' backgrounds cut by their rectangles within the path",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         [](const Append& a, EMFHANDLES* eht) {
             turnAboutTheMiddle(a);
             foreign_emf::arial(a, eht, 200);
             a(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
             a(U_EMRSETBKMODE_set(U_OPAQUE));
             // Within the path, then across its edge.
             foreign_emf::text(a, 300, 250, u"    ", {100, 100, 100, 100}, U_ETO_CLIPPED,
                               box(353, 291, 598, 389), U_GM_ADVANCED);
             foreign_emf::text(a, 80, 400, u"    ", {100, 100, 100, 100}, U_ETO_CLIPPED,
                               box(131, 446, 379, 538), U_GM_ADVANCED);
         },
         {100, 333, 500}},
        {"path narrowed by a rectangle, then a turned text cut by its rectangle",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
         },
         [](const Append& a, EMFHANDLES* eht) {
             foreign_emf::arial(a, eht, 80);
             // Narrowed with no figure between it and the text.
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 600, kSide)));
             a(U_EMRSETWORLDTRANSFORM_set(xform_set(0.8f, 0.6f, -0.6f, 0.8f, 0, 0)));
             foreign_emf::blueText(a);
             a(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
             // Its background behind its characters' cells: a fill the
             // rectangle cuts.
             a(U_EMRSETBKMODE_set(U_OPAQUE));
             foreign_emf::text(a, 500, -50, u"Wg", {60, 60}, U_ETO_CLIPPED | U_ETO_OPAQUE,
                               box(480, -60, 760, 0), U_GM_ADVANCED);
         },
         {100, 333, 500}},
        {"path cut by a turned rectangle",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMRSETWORLDTRANSFORM_set(xform_set(0.8f, 0.6f, -0.6f, 0.8f, 400, -200)));
             a(U_EMRINTERSECTCLIPRECT_set(box(100, 100, 700, 600)));
             a(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0), U_MWT_IDENTITY));
         },
         {},
         {100, 333, 500}},
        {"curved path crossing itself, by winding", curvedWindingClip},
        {"polygon between pixels",
         [](const Append& a) {
             sevenToThree(a);
             a(U_EMRBEGINPATH_set());
             std::vector<U_POINTL> pts = {pointl_set(211, 1503), pointl_set(1999, 305),
                                          pointl_set(2297, 2101), pointl_set(1187, 1801),
                                          pointl_set(405, 2295)};
             a(U_EMRPOLYGON_set(box(211, 305, 2297, 2295), 5, pts.data()));
             a(U_EMRENDPATH_set());
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMRSETWINDOWEXTEX_set(sizel_set(kSide, kSide)));
             a(U_EMRSETVIEWPORTEXTEX_set(sizel_set(kSide, kSide)));
         },
         {},
         {100, 333, 500}},
        {"region of many squares and a path", checkerboardAndDiamond},
        // The recording keeps the oval a curve, as each canvas draws it.
        {"star, then an oval by xor", starThenOvalByXor, {}, {100, 333, 500, 1000}},
        {"star, an oval by xor, then cut by a rectangle",
         [](const Append& a) {
             starThenOvalByXor(a);
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 600, kSide)));
         },
         {},
         {100, 333, 500, 1000}},
        // Moved by whole pixels of these canvases (a clip moves by whole
        // pixels of the canvas it is played on).
        {"star, an oval by xor, cut by a rectangle and moved",
         [](const Append& a) {
             starThenOvalByXor(a);
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 600, kSide)));
             a(U_EMROFFSETCLIPRGN_set(pointl_set(150, -70)));
         },
         {},
         {100, 500, 1000}},
        // The paths a clip combines are recorded while they cost a few
        // times what the combined path does, no more.
        {"path or'd with itself over and over",
         [](const Append& a) {
             for (int i = 0; i < 2000; ++i) {
                 diamondPath(a);
                 a(U_EMRSELECTCLIPPATH_set(i == 0 ? U_RGN_COPY : U_RGN_OR));
             }
         },
         {},
         {500},
         10000},
        // Each rectangle recorded once as it is cut out, not the paths
        // cut before it with it again.
        {"rectangles cut from a path one after another",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             for (int i = 0; i < 100; ++i)
                 a(U_EMREXCLUDECLIPRECT_set(box(100 + 8 * i, 470, 104 + 8 * i, 530)));
         },
         {},
         {500},
         60000},
        {"path saved and put back",
         [](const Append& a) {
             diamondPath(a);
             a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
             a(U_EMRSAVEDC_set());
             a(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 10, 10)));
             a(U_EMRRESTOREDC_set(-1));
         }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                anisotropic(append);
                c.clip(append);
                fillAll(append, eht);
                if (c.over)
                    c.over(append, eht);
            });
        const QByteArray back = recordingOf(bytes, dir);
        if (c.mostBytes) {
            EXPECT_LE(back.size(), *c.mostBytes);
        }
        for (const int side : c.sides) {
            SCOPED_TRACE(side);
            const QSize canvas(side, side);
            const QImage played = directPlay(back.toStdString(), canvas);
            const QImage direct = directPlay(bytes, canvas);
            int red = 0;
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x)
                    red += QColor(direct.pixel(x, y)) == QColor(255, 0, 0);
            EXPECT_GT(red, 0);
            EXPECT_EQ(differingPixels(played, direct), 0);
        }
    }
}

namespace {

// A zig-zag of n points across the picture (across: x alternately at the
// left and the right edge) or down it, as the path of a clip: its sides
// cross one another and those of the other's.
void crossingZigzagPath(const Append& append, int n, bool across)
{
    std::vector<U_POINTL> pts;
    for (int i = 0; i < n; ++i) {
        const int edge = i % 2 ? kSide - 1 : 0;
        pts.push_back(across ? pointl_set(edge, (377 * i) % kSide)
                             : pointl_set((613 * i) % kSide, edge));
    }
    append(U_EMRBEGINPATH_set());
    append(U_EMRPOLYGON_set(box(0, 0, kSide - 1, kSide - 1), static_cast<uint32_t>(pts.size()),
                            pts.data()));
    append(U_EMRENDPATH_set());
}

} // namespace

// Zig-zags crossing themselves and each other thousands of times as the
// paths of a clip, over the picture filled red, on a recording: two of
// them, the second combined with the first by each mode, and the seed of
// one cut by rectangles. Recorded as the paths and their modes, which the
// recording's player combines, not worked out here as the outline of
// their combination (which costs the crossings, and tens of seconds for
// the seed): the clip handed on costs the paths' points, under the file's
// own bytes, the work stays within the bound the fuzz target holds every
// playing to, and the recording plays back as the file does, at its own
// canvas and another.
TEST(VectorOutput, ClipPathsCrossingEachOtherRecordAtTheCostOfTheirPoints)
{
    constexpr int kPoints = 120;
    const auto twoZigzags = [](std::uint32_t mode) {
        return foreign_emf::metafileOf(QSize(kSide, kSide),
                                       [&](const Append& append, EMFHANDLES* eht) {
                                           crossingZigzagPath(append, kPoints, true);
                                           append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                                           crossingZigzagPath(append, kPoints, false);
                                           append(U_EMRSELECTCLIPPATH_set(mode));
                                           fillAll(append, eht);
                                       });
    };
    const QByteArray seed = readFile(
        QStringLiteral(LSX_SOURCE_DIR "/fuzz/seeds/metafile/zigzag_clip_path_cut_printed.emf"));
    ASSERT_FALSE(seed.isEmpty());
    // The seed's rectangles are recorded at the recording's whole pixels,
    // which another canvas rounds again: played back on its own canvas.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> sides;
    };
    const Case cases[] = {
        {"and", twoZigzags(U_RGN_AND), {kOwnSide, 333}},
        {"or", twoZigzags(U_RGN_OR), {kOwnSide, 333}},
        {"xor", twoZigzags(U_RGN_XOR), {kOwnSide, 333}},
        {"diff", twoZigzags(U_RGN_DIFF), {kOwnSide, 333}},
        {"seed cut by rectangles", seed.toStdString(), {kOwnSide}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [name, bytes, sides] : cases) {
        SCOPED_TRACE(name);
        fw::DrawingTally tally;
        const QByteArray back = recordingOf(bytes, dir, &tally);
        const drawingbound::Measured m{bytes.size(), tally};
        EXPECT_TRUE(m.workHolds()) << m.describe();
        EXPECT_LE(tally.clipRects, static_cast<long long>(bytes.size())) << m.describe();
        for (const int side : sides) {
            SCOPED_TRACE(side);
            const QImage played = directPlay(back.toStdString(), QSize(side, side));
            const QImage direct = directPlay(bytes, QSize(side, side));
            EXPECT_GT(inkedPixels(direct), 0);
            EXPECT_EQ(differingPixels(played, direct), 0);
        }
    }
}

namespace {

// In units of sevenToThree: a five-pointed star crossing itself, and an
// oval of two Bezier arcs about it.
void starFigure(const Append& append)
{
    std::vector<U_POINTL> star = {pointl_set(1163, 117), pointl_set(1801, 2099),
                                  pointl_set(121, 869), pointl_set(2213, 871),
                                  pointl_set(533, 2101)};
    append(U_EMRPOLYGON_set(box(121, 117, 2213, 2101), 5, star.data()));
}

void ovalFigure(const Append& append)
{
    append(U_EMRMOVETOEX_set(pointl_set(235, 1165)));
    std::vector<U_POINTL> arcs = {pointl_set(235, 3),     pointl_set(2099, 3),
                                  pointl_set(2099, 1165), pointl_set(2099, 2327),
                                  pointl_set(235, 2327),  pointl_set(235, 1165)};
    append(U_EMRPOLYBEZIERTO_set(box(235, 3, 2099, 2327), 6, arcs.data()));
    append(U_EMRCLOSEFIGURE_set());
}

// The figures drawn by a path record under the fill mode (a blue brush).
std::function<void(const Append&, EMFHANDLES*)> pathOf(std::vector<void (*)(const Append&)> figures,
                                                       std::uint32_t fillMode, std::uint32_t record)
{
    return [=](const Append& a, EMFHANDLES* eht) {
        foreign_emf::solid(a, eht, 0, 0, 255);
        a(U_EMRSETPOLYFILLMODE_set(fillMode));
        a(U_EMRBEGINPATH_set());
        for (const auto figure : figures)
            figure(a);
        a(U_EMRENDPATH_set());
        a(record == U_EMR_FILLPATH ? U_EMRFILLPATH_set(box(0, 0, 2333, 2333))
                                   : U_EMRSTROKEANDFILLPATH_set(box(0, 0, 2333, 2333)));
    };
}

// An S of two Bezier arcs across the picture.
void sCurve(const Append& append)
{
    std::vector<U_POINTL> pts = {pointl_set(151, 2203),  pointl_set(2290, 2251),
                                 pointl_set(-305, 1203), pointl_set(1167, 1165),
                                 pointl_set(2639, 1127), pointl_set(43, 77),
                                 pointl_set(2181, 123)};
    append(U_EMRPOLYBEZIER_set(box(-305, 77, 2639, 2251), 7, pts.data()));
}

struct FigureCase {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> figure;
    // Of straight sides only: on the recording's own canvas, whose finest
    // step is the one a player fills in, exactly the direct play's pixels.
    // (A curve is flattened from its control points once they are rounded
    // to that step: its edges may fall on the next pixel.)
    bool straight = false;
    // The canvases played on: the recording's own, and others.
    std::vector<int> sides = {100, 333, 500};
};

} // namespace

// Fills of paths and curves whose points fall between the pixels, on a
// recording surface: recorded with their points between its pixels, played
// back they cover the pixels a direct play does, on the recording's canvas
// (curves up to their edge pixels) and on others up to their edge pixels.
TEST(VectorOutput, FiguresBetweenThePixelsOnARecordingFallWhereADirectPlayPutsThem)
{
    const auto onePixelPen = [](const Append& a, EMFHANDLES* eht) {
        foreign_emf::selectPen(a, eht, U_PS_SOLID, 1, U_RGB(0, 0, 0));
    };
    const std::vector<FigureCase> cases = {
        {"star filled, alternate", pathOf({starFigure}, U_ALTERNATE, U_EMR_FILLPATH), true},
        {"star filled, winding", pathOf({starFigure}, U_WINDING, U_EMR_FILLPATH), true},
        {"star and oval filled together, alternate",
         pathOf({starFigure, ovalFigure}, U_ALTERNATE, U_EMR_FILLPATH)},
        {"star and oval filled together, winding",
         pathOf({starFigure, ovalFigure}, U_WINDING, U_EMR_FILLPATH)},
        {"oval filled", pathOf({ovalFigure}, U_ALTERNATE, U_EMR_FILLPATH)},
        {"oval outlined by a one-pixel pen and filled",
         [=](const Append& a, EMFHANDLES* eht) {
             onePixelPen(a, eht);
             pathOf({ovalFigure}, U_ALTERNATE, U_EMR_STROKEANDFILLPATH)(a, eht);
         }},
        {"curve by a one-pixel pen",
         [=](const Append& a, EMFHANDLES* eht) {
             onePixelPen(a, eht);
             sCurve(a);
         }},
        {"curve by a wide geometric pen",
         [](const Append& a, EMFHANDLES* eht) {
             foreign_emf::selectGeometricPen(a, eht, U_PS_SOLID | U_PS_ENDCAP_ROUND, 21,
                                             U_RGB(0, 0, 0));
             sCurve(a);
         }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                anisotropic(append);
                fillAll(append, eht);
                sevenToThree(append);
                c.figure(append, eht);
            });
        const QByteArray back = recordingOf(bytes, dir);
        for (const int side : c.sides) {
            SCOPED_TRACE(side);
            const QSize canvas(side, side);
            const QImage direct = directPlay(bytes, canvas);
            QImage red(canvas, QImage::Format_RGB32);
            red.fill(QColor(255, 0, 0));
            EXPECT_GT(differingPixels(direct, red), 0);
            const QImage played = directPlay(back.toStdString(), canvas);
            if (c.straight && side == kOwnSide) {
                EXPECT_EQ(differingPixels(played, direct), 0);
            } else {
                EXPECT_EQ(differingOffEdges(played, direct), 0);
            }
        }
    }
}

// A recording of turned clipped texts under a clip path holds each text's
// rectangle beside the path: printed, the path is written once again and
// the document follows the recording's size, also where the texts'
// rectangles and cells are filled (the recording's fills are cut to each
// rectangle by the document itself, not by the path written out again).
TEST(VectorOutput, ARecordingOfTurnedClippedTextsPrintsThePathOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "not filled");
        const QString emf = dir.filePath(QStringLiteral("input.emf"));
        ASSERT_TRUE(writeFile(emf, clipPathOverTurnedTextsFile(200, filled)));
        const QString recorded = dir.filePath(QStringLiteral("recorded.emf"));
        Cost cost;
        {
            GENHMETAFILE meta(recorded.toStdString(), 0, 0, {}, true, playing(emf, cost));
            ASSERT_TRUE(meta.DESTROY()) << meta.error();
        }
        const auto input = static_cast<qsizetype>(readFile(recorded).size());
        const Printed page = printed(recorded, 300, dir.path());
        ASSERT_TRUE(page.pdf.startsWith("%PDF"));
        EXPECT_TRUE(page.cost.complete);
        EXPECT_LE(page.pdf.size(), 64 * 1024 + 16 * input) << page.pdf.size() << " bytes";
        int clipSegments = 0;
        for (const pdfcontent::Path& p : pdfPaths(page.pdf))
            if (p.paint == "n")
                clipSegments += p.segments;
        EXPECT_GE(clipSegments, kZigzagPoints - 1);
        EXPECT_LE(clipSegments, 2 * kZigzagPoints + 16);
    }
}

namespace {

// The numbers a recording writes in one window's units (a figure and the
// pen it is drawn with, or whatever stands between two changes of the
// window), and those units: logical units a pixel.
struct RecordedFigure {
    std::vector<std::int64_t> numbers;
    double units = 1;
};

// The numbers of a recording a player multiplies by the mapping's
// extents: every coordinate, pen width and dash, by the window's units
// they are written in; the extents themselves, and the largest.
struct RecordedNumbers {
    std::vector<RecordedFigure> figures;
    std::vector<std::int64_t> extents;
    std::int64_t largestExtent = 0;
};

// Hands each whole record of a recording to f(record, its bytes), in order,
// up to the first record whose size does not fit.
template <class F>
void forEachRecord(const QByteArray& emf, F&& f)
{
    const char* at = emf.constData();
    const char* const end = at + emf.size();
    while (end - at >= 8) {
        const auto* rec = reinterpret_cast<const U_EMR*>(at);
        if (rec->nSize < 8 || rec->nSize > std::size_t(end - at))
            break;
        f(rec, at);
        at += rec->nSize;
    }
}

RecordedNumbers numbersOf(const QByteArray& emf, int canvasWidth)
{
    RecordedNumbers n;
    n.figures.emplace_back();
    const auto take = [&](std::int64_t v) { n.figures.back().numbers.push_back(std::abs(v)); };
    const auto points = [&](const U_POINTL* p, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            take(p[i].x);
            take(p[i].y);
        }
    };
    const auto rectangle = [&](const U_RECTL& r) {
        take(r.left);
        take(r.top);
        take(r.right);
        take(r.bottom);
    };
    forEachRecord(emf, [&](const U_EMR* rec, const char* at) {
        switch (rec->iType) {
        case U_EMR_SETWINDOWEXTEX:
        case U_EMR_SETVIEWPORTEXTEX: {
            const U_SIZEL e = reinterpret_cast<const U_EMRSETWINDOWEXTEX*>(at)->szlExtent;
            if (rec->iType == U_EMR_SETWINDOWEXTEX)
                n.figures.push_back({{}, double(std::abs(e.cx)) / canvasWidth});
            for (const std::int64_t v : {std::abs(e.cx), std::abs(e.cy)}) {
                n.extents.push_back(v);
                n.largestExtent = std::max(n.largestExtent, v);
            }
            break;
        }
        case U_EMR_SETWINDOWORGEX:
        case U_EMR_SETVIEWPORTORGEX:
        case U_EMR_MOVETOEX:
        case U_EMR_LINETO: points(&reinterpret_cast<const U_EMRMOVETOEX*>(at)->ptl, 1); break;
        case U_EMR_POLYBEZIER:
        case U_EMR_POLYGON:
        case U_EMR_POLYLINE:
        case U_EMR_POLYBEZIERTO:
        case U_EMR_POLYLINETO: {
            const auto* r = reinterpret_cast<const U_EMRPOLYLINE*>(at);
            points(r->aptl, r->cptl);
            break;
        }
        case U_EMR_POLYPOLYGON:
        case U_EMR_POLYPOLYLINE: {
            const auto* r = reinterpret_cast<const U_EMRPOLYPOLYLINE*>(at);
            points(reinterpret_cast<const U_POINTL*>(r->aPolyCounts + r->nPolys), r->cptl);
            break;
        }
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE: rectangle(reinterpret_cast<const U_EMRRECTANGLE*>(at)->rclBox); break;
        case U_EMR_ARC:
        case U_EMR_CHORD:
        case U_EMR_PIE: {
            const auto* r = reinterpret_cast<const U_EMRARC*>(at);
            rectangle(r->rclBox);
            points(&r->ptlStart, 1);
            points(&r->ptlEnd, 1);
            break;
        }
        case U_EMR_CREATEPEN:
            take(reinterpret_cast<const U_EMRCREATEPEN*>(at)->lopn.lopnWidth.x);
            break;
        case U_EMR_EXTCREATEPEN: {
            const auto* r = reinterpret_cast<const U_EMREXTCREATEPEN*>(at);
            take(r->elp.elpWidth);
            for (std::uint32_t i = 0; i < r->elp.elpNumEntries; ++i)
                take(r->elp.elpStyleEntry[i]);
            break;
        }
        default: break;
        }
    });
    return n;
}

// Every extent, and every number of a figure that lies within the bound
// in whole pixels, times the largest extent fits 32 bits; a figure written
// finer than a pixel holds numbers within 27 bits.
void expectNumbersBound(const RecordedNumbers& n)
{
    const double most = double(INT32_MAX) / double(n.largestExtent);
    for (const std::int64_t e : n.extents)
        EXPECT_LE(double(e), most);
    for (const RecordedFigure& f : n.figures) {
        if (f.numbers.empty())
            continue;
        const std::int64_t largest = *std::max_element(f.numbers.begin(), f.numbers.end());
        if (double(largest) / f.units <= most) {
            EXPECT_LE(double(largest), most) << "in " << f.units << " units a pixel";
        }
        if (f.units > 1) {
            EXPECT_LT(largest, std::int64_t{1} << 27) << "in " << f.units << " units a pixel";
        }
    }
}

// The seeds of clip paths, and those of dashed strokes.
std::vector<QString> seedsNamed(const QString& part)
{
    const QDir folder(QStringLiteral(LSX_SOURCE_DIR "/fuzz/seeds/metafile"));
    std::vector<QString> seeds;
    for (const QString& name : folder.entryList({QStringLiteral("*.emf")}, QDir::Files))
        if (name.contains(part))
            seeds.push_back(folder.filePath(name));
    return seeds;
}

// The recording of a file on a canvas of the size given (one pixel a
// millimetre).
QByteArray recordingOn(const QString& emf, QSize canvas, const QTemporaryDir& dir)
{
    const QString recorded = dir.filePath(QStringLiteral("recorded.emf"));
    Cost cost;
    {
        GENHMETAFILE meta(recorded.toStdString(), canvas.width(), canvas.height(), {}, true,
                          playing(emf, cost), EmfScreen{QSize(1000, 1000), QSize(1000, 1000)});
        EXPECT_EQ(meta.canvasSize(), canvas);
        if (!meta.DESTROY()) {
            ADD_FAILURE() << meta.error();
            return {};
        }
    }
    return readFile(recorded);
}

} // namespace

// The seeds of clip paths and dashes recorded on canvases of 2000 pixels:
// every coordinate, extent and pen width the recording holds, times its
// largest extent, fits 32 bits, and each number written finer than a pixel
// fits the 27 bits of a coordinate (only what the file itself draws past
// that in whole pixels goes as it stands). Played on its own canvas, the
// recording gives the pixels of the seed played there: the clip paths on
// either canvas; the dashes where the canvas maps the seed's lengths onto
// the recording's finest step (on the other, a long stroke's dashes drift
// by the rounding of their lengths, and only their ink is compared). Dashes
// thousands to the pixel, which no step holds, are written scaled up in
// proportion (a third of the period inked) to a period under a pixel that
// the step holds exactly: their ink along the stroke, rounded to whole
// pixels, strays from a third by less than the rounding's margin, so they
// give the seed's pixels on either canvas. A seed is taken by the first
// family its name holds.
namespace {

// The seeds of clip paths and dashes and the canvases their recordings
// give their pixels exactly on (a seed taken by the first family its name
// holds; each family has seeds).
// A seed recorded on a canvas, and whether the recording played there
// gives the seed's pixels exactly (else its ink).
struct RecordedSeed {
    QString seed;
    QSize canvas;
    bool exact = false;
};

const std::vector<QSize> kRecordingCanvases = {QSize(2000, 2000), QSize(2000, 1500)};

std::vector<RecordedSeed> recordedSeeds()
{
    struct Family {
        const char* part;
        std::vector<QSize> exactOn;
    };
    const Family families[] = {{"clip_path", kRecordingCanvases},
                               {"far_below_a_pixel", kRecordingCanvases},
                               {"dash", {QSize(2000, 2000)}}};
    std::vector<RecordedSeed> seeds;
    for (const Family& family : families) {
        const std::vector<QString> named = seedsNamed(QString::fromLatin1(family.part));
        if (named.empty())
            ADD_FAILURE() << "no seed holds " << family.part;
        for (const QString& seed : named)
            if (std::none_of(seeds.begin(), seeds.end(),
                             [&](const RecordedSeed& s) { return s.seed == seed; }))
                for (const QSize canvas : kRecordingCanvases)
                    seeds.push_back({seed, canvas,
                                     std::find(family.exactOn.begin(), family.exactOn.end(),
                                               canvas) != family.exactOn.end()});
    }
    return seeds;
}

// The seed's file name in the test's listing.
void PrintTo(const RecordedSeed& s, std::ostream* os)
{
    *os << QFileInfo(s.seed).fileName().toStdString() << " on " << s.canvas.width() << "x"
        << s.canvas.height();
}

class RecordingOfASeed : public ::testing::TestWithParam<RecordedSeed> {};

} // namespace

// Each seed of clip paths and dashes recorded on canvases of 2000 pixels
// (a test a seed and canvas): every coordinate, extent and pen width the recording
// holds, times its largest extent, fits 32 bits, and each number written
// finer than a pixel fits the 27 bits of a coordinate (only what the file
// itself draws past that in whole pixels goes as it stands). Played on its
// own canvas, the recording gives the pixels of the seed played there: the
// clip paths on either canvas; the dashes where the canvas maps the seed's
// lengths onto the recording's finest step (on the other, a long stroke's
// dashes drift by the rounding of their lengths, and only their ink is
// compared). Dashes thousands to the pixel, which no step holds, are
// written scaled up in proportion (a third of the period inked) to a
// period under a pixel that the step holds exactly: their ink along the
// stroke, rounded to whole pixels, strays from a third by less than the
// rounding's margin, so they give the seed's pixels on either canvas.
TEST_P(RecordingOfASeed, HoldsNumbersEveryPlayerTakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RecordedSeed& seed = GetParam();
    const QByteArray input = readFile(seed.seed);
    const QByteArray back = recordingOn(seed.seed, seed.canvas, dir);
    expectNumbersBound(numbersOf(back, seed.canvas.width()));
    const QImage played = directPlay(back.toStdString(), seed.canvas);
    const QImage direct = directPlay(input.toStdString(), seed.canvas);
    if (seed.exact)
        EXPECT_EQ(differingPixels(played, direct), 0);
    else
        expectInkNear(played, direct);
}

INSTANTIATE_TEST_SUITE_P(ClipPathsAndDashes, RecordingOfASeed, ::testing::ValuesIn(recordedSeeds()),
                         [](const ::testing::TestParamInfo<RecordedSeed>& info) {
                             std::string name =
                                 QFileInfo(info.param.seed).completeBaseName().toStdString() +
                                 "_on_" + std::to_string(info.param.canvas.width()) + "x" +
                                 std::to_string(info.param.canvas.height());
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

namespace {

// What a recording does to its clip, record by record: a region or a path
// selected by its mode (a path with the fill mode in force), a rectangle
// cut, a level saved or put back, and "figure" for a record that draws.
std::vector<std::string> clipRecordsOf(const QByteArray& emf)
{
    const auto modeName = [](std::uint32_t mode) -> std::string {
        switch (mode) {
        case U_RGN_AND: return "and";
        case U_RGN_OR: return "or";
        case U_RGN_XOR: return "xor";
        case U_RGN_DIFF: return "diff";
        case U_RGN_COPY: return "copy";
        }
        return "mode " + std::to_string(mode);
    };
    std::vector<std::string> out;
    bool winding = false;
    forEachRecord(emf, [&](const U_EMR* rec, const char* at) {
        switch (rec->iType) {
        case U_EMR_SETPOLYFILLMODE:
            winding = reinterpret_cast<const U_EMRSETPOLYFILLMODE*>(at)->iMode == U_WINDING;
            break;
        case U_EMR_EXTSELECTCLIPRGN:
            out.push_back("region " +
                          modeName(reinterpret_cast<const U_EMREXTSELECTCLIPRGN*>(at)->iMode));
            break;
        case U_EMR_SELECTCLIPPATH:
            out.push_back("path " +
                          modeName(reinterpret_cast<const U_EMRSELECTCLIPPATH*>(at)->iMode) +
                          (winding ? ", winding" : ", alternate"));
            break;
        case U_EMR_INTERSECTCLIPRECT: out.push_back("rectangle and"); break;
        case U_EMR_EXCLUDECLIPRECT: out.push_back("rectangle diff"); break;
        case U_EMR_SAVEDC: out.push_back("save"); break;
        case U_EMR_RESTOREDC: out.push_back("restore"); break;
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE:
        case U_EMR_ROUNDRECT:
        case U_EMR_POLYGON:
        case U_EMR_POLYPOLYGON:
        case U_EMR_POLYLINE:
        case U_EMR_POLYBEZIER:
        case U_EMR_LINETO:
        case U_EMR_ARC:
        case U_EMR_CHORD:
        case U_EMR_PIE:
        case U_EMR_FILLPATH:
        case U_EMR_STROKEANDFILLPATH:
        case U_EMR_EXTTEXTOUTW:
        case U_EMR_STRETCHDIBITS:
        case U_EMR_SETPIXELV:
            if (out.empty() || out.back() != "figure")
                out.push_back("figure");
            break;
        default: break;
        }
    });
    return out;
}

} // namespace

// A recording writes a combined clip path in the form players that take a
// path, or what is left of it, by the turning of its figures still draw by
// the fill mode: the rectangle first, each path that starts the combination
// cutting it (never selected by itself, nor right after the rectangle
// selected by itself, which such a player then leaves out: the rectangle
// cuts the clip once more first), and the rectangle cutting the
// whole again only right after a path that may reach beyond it (or, xor),
// never right after one that cuts (those would lose a winding path's
// figures turning the other way, or invert the clip). The winding star and
// square, xor'd with an oval, is drawn under the rectangle, the two cut by
// the star and square (winding) and by the rectangle the combination keeps,
// the oval by xor, then the rectangle again. Every seed of clip paths keeps
// the form.
TEST(VectorOutput, RecordingsCombineClipPathsInTheFormEveryPlayerTakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize canvas(2000, 2000);
    {
        const QString seed =
            QStringLiteral(LSX_SOURCE_DIR "/fuzz/seeds/metafile/foreign_clip_path_winding.emf");
        const std::vector<std::string> records = clipRecordsOf(recordingOn(seed, canvas, dir));
        const auto figure = std::find(records.begin(), records.end(), "figure");
        ASSERT_NE(figure, records.end());
        const auto start =
            std::find(std::make_reverse_iterator(figure), records.rend(), "region copy");
        ASSERT_NE(start, records.rend());
        const std::vector<std::string> clip(std::prev(start.base()), figure);
        const std::vector<std::string> expected = {"region copy",       "region and",
                                                   "path and, winding", "path and, winding",
                                                   "path xor, winding", "region and"};
        EXPECT_EQ(clip, expected);
    }
    const auto cutsOnly = [](const std::string& r) {
        return r.starts_with("path and") || r.starts_with("path diff") ||
               r.starts_with("path copy");
    };
    for (const QString& seed : seedsNamed(QStringLiteral("clip_path"))) {
        SCOPED_TRACE(seed.toStdString());
        const std::vector<std::string> records = clipRecordsOf(recordingOn(seed, canvas, dir));
        std::string last;
        for (const std::string& r : records) {
            EXPECT_FALSE(r.starts_with("path copy"));
            if (r.starts_with("path")) {
                EXPECT_NE(last, "region copy") << r << " right after the region selected";
            }
            if (r == "region and" || r == "rectangle and") {
                EXPECT_FALSE(cutsOnly(last)) << r << " right after " << last;
            }
            if (r != "figure")
                last = r;
        }
    }
}

// Dashes a fraction of a pixel long along a figure reaching hundreds of
// canvases away: recorded in a step that holds them, not rounded to whole
// pixels (and so to nothing); on the recording's own canvas.
TEST(VectorOutput, RecordingsKeepFineDashesOfFarFigures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seed =
        QStringLiteral(LSX_SOURCE_DIR "/fuzz/seeds/metafile/wide_dashes_back_and_forth.emf");
    const QByteArray input = readFile(seed);
    for (const int side : {333, 500}) {
        SCOPED_TRACE(side);
        const QSize canvas(side, side);
        const QByteArray back = recordingOn(seed, canvas, dir);
        const QImage played = directPlay(back.toStdString(), canvas);
        const QImage direct = directPlay(input.toStdString(), canvas);
        expectInkNear(played, direct);
        if (side == 500) {
            EXPECT_EQ(differingPixels(played, direct), 0);
        }
    }
}

// Flat-ended dashes of a 4-pixel pen in patterns of several proportions,
// their periods under a pixel (a frame 10^7 units across drawn on the
// canvas: hundreds or thousands to the pixel, the last a period of half a
// pixel on the coarse canvases), recorded on canvases whose finest step is
// a 64th of a pixel (500, and 700 x 300) or a 16th (2000): no step holds
// most such dashes, and the pattern goes scaled in proportion to a period
// under a pixel. A stroke inks a pixel of its length where the pattern's
// ink up to it, rounded, grows: the share inked is the pattern's wherever
// its proportions come out whole in the steps of a period under a pixel,
// and its ink strays from that share between the period's ends by up to a
// fraction of the period. Where that fraction stays within the rounding's
// margin (a simple share in a short period) the pixels are the direct
// play's; otherwise (four elements in a period of 10/16 pixel, or
// proportions no whole steps hold) some of the stroke's pixels move and
// only its ink, within a tenth, is the same.
TEST(VectorOutput, RecordingsOfDashesFarBelowAPixelInkTheirShare)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize fine(500, 500), fineWide(700, 300), coarse(2000, 2000), coarseWide(2000, 1500);
    struct Pattern {
        const char* name;
        std::vector<U_STYLEENTRY> entries;
        std::vector<QSize> exactOn;
    };
    const std::vector<QSize> all = {fine, fineWide, coarse, coarseWide};
    const Pattern patterns[] = {
        {"a third", {1, 2}, all},
        {"a half", {1, 1}, all},
        {"two thirds", {2, 1}, all},
        {"a tenth", {1, 9}, all},
        {"a gap of nothing", {1, 0, 2, 3}, all},
        {"four elements", {3, 1, 1, 5}, {fine, fineWide}},
        {"the square root of two", {1000, 1414}, {}},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        const std::string bytes = foreign_emf::metafileOf(
            QSize(kSide, kSide), [&](const Append& append, EMFHANDLES* eht) {
                constexpr int scale = 10000;
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETWINDOWEXTEX_set(sizel_set(kSide * scale, kSide * scale)));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(kSide, kSide)));
                std::vector<U_STYLEENTRY> style = pattern.entries;
                PU_EXTLOGPEN elp =
                    extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 4 * scale,
                                  U_BS_SOLID, U_RGB(20, 40, 160), 0,
                                  static_cast<U_NUM_STYLEENTRY>(style.size()), style.data());
                uint32_t ih = 0;
                append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
                append(selectobject_set(ih, eht));
                std::free(elp);
                std::vector<U_POINTL> pts = zigzag(20);
                for (U_POINTL& p : pts)
                    p = pointl_set(p.x * scale, p.y * scale);
                append(U_EMRPOLYLINE_set(box(0, 0, kSide - 1, kSide - 1),
                                         static_cast<uint32_t>(pts.size()), pts.data()));
            });
        const QString file = dir.filePath(QStringLiteral("fine.emf"));
        ASSERT_TRUE(writeFile(file, bytes));
        for (const QSize canvas : all) {
            SCOPED_TRACE(canvas.width());
            SCOPED_TRACE(canvas.height());
            const QByteArray back = recordingOn(file, canvas, dir);
            expectNumbersBound(numbersOf(back, canvas.width()));
            const QImage played = directPlay(back.toStdString(), canvas);
            const QImage direct = directPlay(bytes, canvas);
            expectInkNear(played, direct);
            if (std::find(pattern.exactOn.begin(), pattern.exactOn.end(), canvas) !=
                pattern.exactOn.end()) {
                EXPECT_EQ(differingPixels(played, direct), 0);
            }
        }
    }
}
