// The output devices: printer (into PDF files, rendered with pdftoppm),
// memory bitmap and metafile recorder (read back with libUEMF), and the same
// drawing on a memory bitmap, a window and a printer page.
#include "tests/graphics/devices/filebytes.h"
#include "appkit/resources.h"
#include "graphics/devices/genhmetafile.h"
#include "graphics/devices/gmemory.h"
#include "graphics/devices/gprinter.h"
#include "graphics/pictures/emfplayer.h"
#include "graphics/windows/gtopappwindow.h"
#include "testing/linefigure.h"
#include "testing/pdfcontent.h"

extern "C" {
#include <uemf.h>
#include <uemf_safe.h>
}

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/common/file_size_limit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

using devicetest::readFile;

// A UTF-16 string of a literal with embedded NULs (without the literal's
// own terminator).
template <std::size_t N>
std::u16string u16(const char16_t (&s)[N])
{
    return std::u16string(s, N - 1);
}

QColor pixelAt(const QImage& img, int x, int y)
{
    // Logical (x, y): y counted upwards from the bottom row.
    return QColor(img.pixel(x, img.height() - 1 - y));
}

// The scene every device draws (canvas 200 x 150): white ground, a red
// rectangle, a blue ellipse, a thick green line and a text.
void drawScene(GRAPHICS& g)
{
    g.SETLINECOLOR(QColor(255, 255, 255)).SETFILLCOLOR(QColor(255, 255, 255));
    g.PAINTRECTANGLE(0, 0, 200, 150, 1);
    g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(255, 0, 0));
    g.PAINTRECTANGLE(20, 20, 60, 40, 1);
    g.SETLINECOLOR(QColor(0, 0, 255)).SETFILLCOLOR(QColor(0, 0, 255));
    g.PAINTELLIPSE(140, 90, 30, 20, 1);
    g.SETLINECOLOR(QColor(0, 160, 0)).SETLINEWIDTH(5);
    g.PAINTLINE(10, 130, 190, 130);
    g.SETLINEWIDTH(1).SETSTRINGCOLOR(QColor(0, 0, 0));
    g.PAINTSTRING(100, 20, "Lattice", 0);
}

// Probes of the scene: logical point and colour.
const std::vector<std::pair<QPoint, QColor>> kProbes = {
    {{50, 40}, QColor(255, 0, 0)},   // inside the rectangle
    {{140, 90}, QColor(0, 0, 255)},  // inside the ellipse
    {{100, 130}, QColor(0, 160, 0)}, // on the line
    {{5, 5}, QColor(255, 255, 255)}, // ground
    {{100, 100}, QColor(255, 255, 255)},
};

class SceneWindow : public GCHILDAPPWINDOW {
public:
    void PAINT() override { drawScene(*OGRAPHICS_); }
};

// Renders page 1 of a PDF file at the given resolution; a null image when
// pdftoppm is missing or fails.
QImage renderPdf(const QString& pdf, int dpi, const QString& dir)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    const QString stem = dir + QStringLiteral("/page");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("1"), pdf, stem});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The records of a metafile by libUEMF's layouts, each checked by its
// safety check: type -> the records of that type.
struct Records {
    bool valid = false;
    std::multimap<uint32_t, QByteArray> byType;
    std::vector<uint32_t> order;
};

Records parseEmf(const QByteArray& bytes)
{
    Records r;
    std::size_t off = 0;
    const std::size_t n = static_cast<std::size_t>(bytes.size());
    while (off + 8 <= n) {
        const auto* emr = reinterpret_cast<const U_EMR*>(bytes.constData() + off);
        if (emr->nSize < 8 || off + emr->nSize > n || emr->nSize % 4 != 0)
            return r;
        if (!U_emf_record_safe(bytes.constData() + off))
            return r;
        r.byType.emplace(emr->iType, bytes.mid(static_cast<qsizetype>(off), emr->nSize));
        r.order.push_back(emr->iType);
        off += emr->nSize;
        if (emr->iType == U_EMR_EOF) {
            r.valid = off == n && !r.order.empty() && r.order.front() == U_EMR_HEADER;
            return r;
        }
    }
    return r;
}

template <class T>
const T& as(const QByteArray& rec)
{
    return *reinterpret_cast<const T*>(rec.constData());
}

std::u16string headerDescription(const QByteArray& header)
{
    const auto& h = as<U_EMRHEADER>(header);
    std::u16string s(h.nDescription, u'\0');
    std::memcpy(s.data(), header.constData() + h.offDescription, h.nDescription * 2);
    return s;
}

} // namespace

// ---- Printer ----------------------------------------------------------------

TEST(PrinterArea, PercentagesBecomePixels)
{
    struct Case {
        std::optional<double> x, y, w, h;
        QRect expected;
    };
    const QSize canvas(4000, 6000);
    const std::vector<Case> cases = {
        {{}, {}, {}, {}, QRect(0, 0, 4000, 6000)},
        {10, -1, {}, {}, QRect(400, 400, 4000, 6000)},
        {-1, 5, {}, {}, QRect(300, 300, 4000, 6000)},
        {{}, {}, 50, -1, QRect(0, 0, 2000, 2000)},
        {{}, {}, -1, 25, QRect(0, 0, 1500, 1500)},
        {{}, {}, 0, {}, QRect(0, 0, 4000, 6000)},
        {90, {}, 50, {}, QRect(3600, 0, 2000, 6000)}, // past the edge: not clipped
        {-1, -1, -1, -1, QRect(0, 0, 4000, 6000)},
        {12.5, 0.5, {}, {}, QRect(500, 30, 4000, 6000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printerArea(canvas, c.x, c.y, c.w, c.h), c.expected)
            << c.x.value_or(-99) << " " << c.y.value_or(-99) << " " << c.w.value_or(-99) << " "
            << c.h.value_or(-99);
}

TEST(Printer, WithoutPrinterOrFileItIsReportedNotSilent)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    int paints = 0;
    GPRINTER printer("job", nullptr, {}, {}, {}, {}, [&](GRAPHICS&) { ++paints; });
    EXPECT_FALSE(printer.isValid());
    EXPECT_FALSE(printer.error().isEmpty());
    EXPECT_FALSE(printer.PAINTNEW());
    EXPECT_EQ(paints, 0);
    EXPECT_FALSE(printer.NewPage());
    EXPECT_FALSE(printer.DESTROY());

    PrintingDevice named;
    named.printerName = QStringLiteral("no-such-printer");
    GPRINTER other("job", &named);
    EXPECT_FALSE(other.isValid());
    EXPECT_TRUE(other.error().contains(QStringLiteral("no-such-printer")));
}

TEST(Printer, MixModesDrawAsCopyOnAPrintEngine)
{
    // A filled rectangle in XOR mode: mixed on an ordinary painter, a plain
    // copy on a context whose painter is a print engine's.
    for (const bool asCopy : {false, true}) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            fw::DC dc(&painter, img.size());
            dc.setMixModesAsCopy(asCopy);
            dc.selectPen(fw::Pen{fw::PS_NULL, 1, 0});
            dc.selectBrush(fw::Brush::solid(fw::RGB(255, 0, 0)));
            dc.setROP2(fw::R2_XORPEN);
            dc.rectangle(2, 2, 18, 18);
        }
        EXPECT_EQ(img.pixelColor(10, 10), asCopy ? QColor(255, 0, 0) : QColor(0, 255, 255));
    }
}

TEST(Printer, DrawingAreaOffsetByPercentagesOnThePage)
{
    QTemporaryDir dir;
    PrintingDevice pdf;
    pdf.pdfFile = dir.filePath(QStringLiteral("offset.pdf"));
    pdf.resolution = 72;
    // The area starts 10 percent from the left and 10 percent of the
    // width from the bottom (a negative y copies x); everything drawn past
    // its 20 x 20 percent is clipped.
    GPRINTER printer("offset", &pdf, 10, -1, 20, -1, [](GRAPHICS& g) {
        g.SETLINECOLOR(QColor(255, 0, 0)).SETFILLCOLOR(QColor(255, 0, 0));
        g.PAINTRECTANGLE(-50, -50, 5000, 5000, 1);
    });
    ASSERT_TRUE(printer.isValid());
    const QRect a = printer.area();
    EXPECT_EQ(a.x(), a.y());
    EXPECT_EQ(a.width(), a.height());
    ASSERT_TRUE(printer.PAINTNEW());
    const QRect page = printer.pagePaintRect();
    const int H = printer.canvasSize().height();
    ASSERT_TRUE(printer.DESTROY());
    const QImage img = renderPdf(pdf.pdfFile, 72, dir.path());
    if (img.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    // Canvas (x, y), y up, is page pixel (page.left + x, page.top + H - 1 - y).
    const auto onPage = [&](int x, int y) {
        return QColor(img.pixel(page.left() + x, page.top() + H - 1 - y));
    };
    const auto near = [](const QColor& c, const QColor& want) {
        return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                   std::abs(c.blue() - want.blue()) <=
               12;
    };
    const QColor red(255, 0, 0), white(255, 255, 255);
    EXPECT_TRUE(near(onPage(a.x() + 2, a.y() + 2), red));
    EXPECT_TRUE(near(onPage(a.right() - 2, a.y() + a.height() - 3), red));
    EXPECT_TRUE(near(onPage(a.x() - 3, a.y() + 5), white));
    EXPECT_TRUE(near(onPage(a.x() + 5, a.y() - 3), white));
    EXPECT_TRUE(near(onPage(a.x() + a.width() + 2, a.y() + 5), white));
    EXPECT_TRUE(near(onPage(a.x() + 5, a.y() + a.height() + 2), white));
}

TEST(Printer, OnePixelLinesArePrintedAsLines)
{
    // Lines of a one-pixel pen, solid and dashed, on a printer: each is one stroked path of one segment in the page
    // content (not a figure per printer dot), and each shows on the
    // rendered page.
    QTemporaryDir dir;
    PrintingDevice pdf;
    pdf.pdfFile = dir.filePath(QStringLiteral("lines.pdf"));
    pdf.resolution = 150;
    constexpr int kLines = 400;
    GPRINTER printer("lines", &pdf, 0, 0, {}, {},
                     [](GRAPHICS& g) { linefigure::paint(g, kLines, 20, 55, 60, 40); });
    ASSERT_TRUE(printer.isValid()) << printer.error().toStdString();
    ASSERT_TRUE(printer.PAINTNEW());
    const QRect page = printer.pagePaintRect();
    const int H = printer.canvasSize().height();
    ASSERT_TRUE(printer.DESTROY());
    int strokes = 0, drawn = 0; // drawn: paths other than clips
    for (const QByteArray& content : pdfcontent::streams(readFile(pdf.pdfFile)))
        for (const pdfcontent::Path& path : pdfcontent::paths(content)) {
            if (path.paint == "n")
                continue;
            ++drawn;
            if (path.paint == "S") {
                ++strokes;
                EXPECT_EQ(path.segments, 1);
            }
        }
    EXPECT_EQ(strokes, kLines);
    EXPECT_EQ(drawn, kLines);

    const QImage img = renderPdf(pdf.pdfFile, 150, dir.path());
    if (img.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    // Canvas (x, y), y up, is page pixel (page.left + x, page.top + H - 1 - y):
    // the middle of a solid horizontal line (i = 1) and of a dashed one
    // (i = 3, its first dash) are dark, beside them is white.
    const auto onPage = [&](int x, int y) {
        return qGray(img.pixel(page.left() + x, page.top() + H - 1 - y));
    };
    EXPECT_LT(onPage(75 + 20, 20), 128);
    EXPECT_GT(onPage(75 + 20, 24), 200);
    EXPECT_LT(onPage(185 + 1, 20), 128);
}

TEST(Printer, SmallAreaPaintsNothing)
{
    QTemporaryDir dir;
    PrintingDevice pdf;
    pdf.pdfFile = dir.filePath(QStringLiteral("small.pdf"));
    pdf.resolution = 72;
    int paints = 0;
    // 0.5 percent of an A4 width at 72 dpi is about 3 pixels.
    GPRINTER printer("job", &pdf, 0, 0, 0.5, 50, [&](GRAPHICS&) { ++paints; });
    ASSERT_TRUE(printer.isValid());
    EXPECT_LE(printer.area().width(), 10);
    EXPECT_FALSE(printer.PAINTNEW());
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(printer.DESTROY());
}

// A PDF that cannot be written whole (a full disk, a missing folder) is
// reported with the file's name, and the earlier PDF stays byte for byte;
// no temporary file is left behind.
TEST(Printer, PdfThatCannotBeWrittenKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    const QByteArray earlier = "%PDF-1.4\n% the earlier printout\n%%EOF\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    PrintingDevice pdf;
    pdf.pdfFile = file;
    pdf.resolution = 72;
    const auto paint = [](GRAPHICS& g) {
        g.SETLINECOLOR(QColor(0, 0, 255)).SETFILLCOLOR(QColor(0, 0, 255));
        g.PAINTRECTANGLE(10, 10, 200, 100, 1);
    };
    {
        GPRINTER printer("full disk", &pdf, 0, 0, {}, {}, paint);
        ASSERT_TRUE(printer.PAINTNEW());
        lsxtest::FileSizeLimit full(256);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(printer.DESTROY());
        EXPECT_TRUE(printer.error().contains(file)) << printer.error().toStdString();
    }
    EXPECT_EQ(readFile(file), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    PrintingDevice nowhere = pdf;
    nowhere.pdfFile = dir.filePath(QStringLiteral("no/such/folder/page.pdf"));
    GPRINTER lost("no folder", &nowhere, 0, 0, {}, {}, paint);
    ASSERT_TRUE(lost.PAINTNEW());
    EXPECT_FALSE(lost.DESTROY());
    EXPECT_TRUE(lost.error().contains(nowhere.pdfFile)) << lost.error().toStdString();

    // With room on the disk the same job replaces the earlier file with a
    // whole document.
    GPRINTER printer("room", &pdf, 0, 0, {}, {}, paint);
    ASSERT_TRUE(printer.PAINTNEW());
    EXPECT_TRUE(printer.DESTROY()) << printer.error().toStdString();
    const QByteArray written = readFile(file);
    EXPECT_TRUE(written.startsWith("%PDF-"));
    EXPECT_TRUE(written.trimmed().endsWith("%%EOF"));
    EXPECT_GT(written.size(), 256);
}

// ---- Memory bitmap ------------------------------------------------------------

TEST(Memory, SizesOfNewAndLoadedPictures)
{
    struct Case {
        GMEMORY::Source source;
        int w, h;
        QSize expected;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.Bmp"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    ASSERT_TRUE(picture.save(file, "BMP"));
    const std::vector<Case> cases = {
        {2, 0, 0, QSize(500, 500)},
        {2, 800, 0, QSize(800, 500)},
        {2, 0, 120, QSize(500, 120)},
        {file.toStdString(), 0, 0, QSize(640, 480)},
        {file.toStdString(), 320, 0, QSize(320, 480)},
        {picture, 0, 0, QSize(640, 480)},
        {picture, 64, 48, QSize(64, 48)},
        {3, 0, 0, QSize(0, 0)},
        {std::monostate{}, 0, 0, QSize(0, 0)},
        {std::string("no-such-picture-anywhere"), 0, 0, QSize(0, 0)},
        // A bare name that names no file: the built-in picture, any case.
        {std::string("BMPSCULPT"), 0, 0, QSize(160, 112)},
        {std::string("bmpSculpt"), 80, 0, QSize(80, 112)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        GMEMORY m(cases[i].source, cases[i].w, cases[i].h);
        EXPECT_EQ(m.CANVASAREA().size(), cases[i].expected) << "case " << i;
        EXPECT_EQ(m.GETMEMORYDC() != nullptr, !cases[i].expected.isEmpty()) << "case " << i;
    }
}

TEST(Memory, BuiltInPicturesByNameAndAnUnknownNameReported)
{
    GMEMORY sculpt(std::string("BMPSCULPT"), 0, 0, false);
    EXPECT_FALSE(sculpt.pictureMissing());
    EXPECT_EQ(sculpt.GETMEMORYOBJECT(), BMPSCULPT().convertToFormat(QImage::Format_RGB32));
    GMEMORY unknown(std::string("BMPNOSUCHPICTURE"), 0, 0, false);
    EXPECT_TRUE(unknown.pictureMissing());
    EXPECT_EQ(unknown.GETMEMORYDC(), nullptr);
    GMEMORY none(2, 20, 20, false);
    EXPECT_FALSE(none.pictureMissing());
}

TEST(Memory, DrawsUprightAndWritesItsBmpFile)
{
    QTemporaryDir dir;
    GMEMORY m(2, 40, 30, true, [](GRAPHICS& g) {
        g.SETLINECOLOR(QColor(255, 0, 0)).PAINTPOINT(0, 0);
        g.SETLINECOLOR(QColor(0, 0, 255)).PAINTPOINT(39, 29);
    });
    const QImage* handle = m.GETMEMORYHANDLE();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->pixelColor(0, 29), QColor(255, 0, 0)); // lower left
    EXPECT_EQ(handle->pixelColor(39, 0), QColor(0, 0, 255)); // upper right
    EXPECT_EQ(handle->pixelColor(20, 15), QColor(0, 0, 0));  // a new picture starts black

    const QString file = dir.filePath(QStringLiteral("out.bmp"));
    ASSERT_TRUE(m.GETMEMORYFILE(file.toStdString()));
    const QImage back(file);
    ASSERT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(back.pixelColor(0, 29), QColor(255, 0, 0));
    EXPECT_EQ(back.pixelColor(39, 0), QColor(0, 0, 255));

    // Snapshots are made once: later drawing does not reach them.
    const QImage object = m.GETMEMORYOBJECT();
    m.graphics()->SETLINECOLOR(QColor(0, 255, 0)).PAINTPOINT(0, 0);
    EXPECT_EQ(m.GETMEMORYHANDLE(), handle);
    EXPECT_EQ(m.GETMEMORYHANDLE()->pixelColor(0, 29), QColor(255, 0, 0));
    EXPECT_EQ(m.GETMEMORYOBJECT().pixelColor(0, 29), QColor(255, 0, 0));
    EXPECT_EQ(object.pixelColor(0, 29), QColor(255, 0, 0));
    EXPECT_EQ(m.GETMEMORYDC()->image()->pixelColor(0, 29), QColor(0, 255, 0));
}

TEST(Memory, CallersPictureIsCopiedAndHooksFollowTheRules)
{
    QImage mine(50, 40, QImage::Format_RGB32);
    mine.fill(Qt::white);
    int paints = 0;
    {
        GMEMORY m(mine, 0, 0, true, [&](GRAPHICS& g) {
            ++paints;
            g.SETLINECOLOR(QColor(255, 0, 0)).PAINTPOINT(0, 0);
        });
        EXPECT_EQ(paints, 1);
        EXPECT_EQ(m.GETMEMORYDC()->image()->pixelColor(0, 39), QColor(255, 0, 0));
    }
    EXPECT_EQ(mine.pixelColor(0, 39), QColor(255, 255, 255));

    GMEMORY noPaint(2, 50, 40, false, [&](GRAPHICS&) { ++paints; });
    EXPECT_EQ(paints, 1);
    GMEMORY tiny(2, 10, 10, true, [&](GRAPHICS&) { ++paints; });
    EXPECT_EQ(paints, 1);

    GMEMORY none(5);
    EXPECT_EQ(none.GETMEMORYHANDLE(), nullptr);
    EXPECT_TRUE(none.GETMEMORYOBJECT().isNull());
    QTemporaryDir folder;
    const QString never = folder.filePath(QStringLiteral("never-written.bmp"));
    EXPECT_FALSE(none.GETMEMORYFILE(never.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(never));
    none.PAINTNEW();
    none.DESTROY();
    none.DESTROY();
}

TEST(Memory, UnwritableBmpFileIsReportedAndTheEarlierFileSurvives)
{
    QTemporaryDir dir;
    GMEMORY m(2, 20, 20);
    EXPECT_FALSE(
        m.GETMEMORYFILE(dir.filePath(QStringLiteral("no/such/folder/x.bmp")).toStdString()));
    // A name that is taken by a folder cannot be written; the folder and
    // its content stay.
    const QString taken = dir.filePath(QStringLiteral("taken.bmp"));
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile keep(taken + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("x");
    keep.close();
    EXPECT_FALSE(m.GETMEMORYFILE(taken.toStdString()));
    EXPECT_TRUE(QFile::exists(taken + QStringLiteral("/keep.txt")));
    // A good write replaces an earlier file whole.
    const QString file = dir.filePath(QStringLiteral("good.bmp"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    ASSERT_TRUE(m.GETMEMORYFILE(file.toStdString()));
    EXPECT_EQ(QImage(file).size(), QSize(20, 20));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left
}

// ---- Metafile -------------------------------------------------------------------

TEST(Metafile, DefaultsNameSizeAndDescription)
{
    const std::string name = GENHMETAFILE::defaultFileName();
    EXPECT_TRUE(QString::fromStdString(name).endsWith(QStringLiteral("/plotweave.emf")));
    EXPECT_EQ(QFileInfo(QString::fromStdString(name)).absolutePath(),
              QDir(QCoreApplication::applicationDirPath()).absolutePath());
    QFile::remove(QString::fromStdString(name));
    {
        GENHMETAFILE meta;
        EXPECT_EQ(meta.CANVASAREA(), QRect(0, 0, 500, 500));
        EXPECT_FALSE(meta.frame());
        EXPECT_EQ(meta.description(), u16(u"Plotweave\0Enhanced Meta File\0\0"));
        // Incomplete until DESTROY: nothing under the name yet.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(name)));
        EXPECT_TRUE(meta.DESTROY());
        EXPECT_FALSE(meta.DESTROY());
    }
    const QByteArray bytes = readFile(QString::fromStdString(name));
    QFile::remove(QString::fromStdString(name));
    const Records r = parseEmf(bytes);
    ASSERT_TRUE(r.valid);
    const QByteArray header = r.byType.find(U_EMR_HEADER)->second;
    EXPECT_EQ(headerDescription(header), u16(u"Plotweave\0Enhanced Meta File\0\0"));
    const auto& h = as<U_EMRHEADER>(header);
    EXPECT_EQ(h.rclBounds.right, 499);
    EXPECT_EQ(h.rclBounds.bottom, 499);
}

TEST(Metafile, SizeInMillimetresGivesCanvasAndFrame)
{
    const EmfScreen screen{QSize(1024, 768), QSize(320, 240)};
    EXPECT_EQ(GENHMETAFILE::canvasOf(100, 50, screen), QSize(320, 160));
    EXPECT_EQ(GENHMETAFILE::canvasOf(100, 0, screen), QSize(500, 500));
    EXPECT_EQ(GENHMETAFILE::canvasOf(-5, 50, screen), QSize(500, 500));
    EXPECT_EQ(GENHMETAFILE::descriptionOf("X;Y;Z"), u16(u"Plotweave / X\0Y;Z\0\0"));
    EXPECT_EQ(GENHMETAFILE::descriptionOf("Map"), u16(u"Plotweave\0Map\0\0"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sized.emf"));
    {
        GENHMETAFILE meta(file.toStdString(), 100, 50, std::string("Grid;Shifts"), true, {},
                          screen);
        EXPECT_EQ(meta.CANVASAREA(), QRect(0, 0, 320, 160));
        ASSERT_TRUE(meta.DESTROY());
    }
    const Records r = parseEmf(readFile(file));
    ASSERT_TRUE(r.valid);
    const QByteArray header = r.byType.find(U_EMR_HEADER)->second;
    const auto& h = as<U_EMRHEADER>(header);
    EXPECT_EQ(h.rclFrame.left, 0);
    EXPECT_EQ(h.rclFrame.top, 0);
    EXPECT_EQ(h.rclFrame.right, 10000);
    EXPECT_EQ(h.rclFrame.bottom, 5000);
    EXPECT_EQ(h.szlDevice.cx, 1024);
    EXPECT_EQ(h.szlMillimeters.cx, 320);
    EXPECT_EQ(headerDescription(header), u16(u"Plotweave / Grid\0Shifts\0\0"));
}

TEST(Metafile, RecordsRectangleEllipseLineAndTextWithTheMapping)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scene.emf"));
    GENHMETAFILE meta(file.toStdString(), 0, 0, {}, true, [](GRAPHICS& g) {
        g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(255, 0, 0));
        g.PAINTRECTANGLE(20, 20, 60, 40, 1);
        g.SETFILLCOLOR(QColor(0, 0, 255)).PAINTELLIPSE(140, 90, 30, 20, 1);
        g.SETLINECOLOR(QColor(0, 160, 0));
        g.PAINTLINE(10, 130, 190, 130);
        g.SETSTRINGCOLOR(QColor(0, 0, 255));
        g.PAINTSTRING(100, 20, "Lattice", 0);
        g.SETLINECOLOR(QColor(255, 0, 255)).PAINTPOINT(0, 0);
    });
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(meta.DESTROY()) << meta.error();
    const Records r = parseEmf(readFile(file));
    ASSERT_TRUE(r.valid);

    // The y-up mapping: anisotropic, window extent (w, -h), origin at the
    // bottom row.
    ASSERT_EQ(r.byType.count(U_EMR_SETMAPMODE), 1u);
    EXPECT_EQ(as<U_EMRSETMAPMODE>(r.byType.find(U_EMR_SETMAPMODE)->second).iMode,
              static_cast<uint32_t>(U_MM_ANISOTROPIC));
    const auto& win = as<U_EMRSETWINDOWEXTEX>(r.byType.find(U_EMR_SETWINDOWEXTEX)->second);
    EXPECT_EQ(win.szlExtent.cx, 500);
    EXPECT_EQ(win.szlExtent.cy, -500);
    const auto& org = as<U_EMRSETVIEWPORTORGEX>(r.byType.find(U_EMR_SETVIEWPORTORGEX)->second);
    EXPECT_EQ(org.ptlOrigin.y, 499);

    ASSERT_EQ(r.byType.count(U_EMR_RECTANGLE), 1u);
    const auto& box = as<U_EMRRECTANGLE>(r.byType.find(U_EMR_RECTANGLE)->second).rclBox;
    // The rectangle's corners as the shape hands them to the DC (the outline
    // rule may move a corner by one pixel).
    EXPECT_NEAR(std::min(box.left, box.right), 20, 1);
    EXPECT_NEAR(std::max(box.left, box.right), 80, 1);
    EXPECT_NEAR(std::min(box.top, box.bottom), 20, 1);
    EXPECT_NEAR(std::max(box.top, box.bottom), 60, 1);

    ASSERT_EQ(r.byType.count(U_EMR_ELLIPSE), 1u);
    const auto& ell = as<U_EMRELLIPSE>(r.byType.find(U_EMR_ELLIPSE)->second).rclBox;
    EXPECT_NEAR(ell.left, 110, 1);
    EXPECT_NEAR(ell.right, 170, 1);

    // The line: a move and a line, or a polyline, between the end points.
    const bool lineTo = r.byType.count(U_EMR_LINETO) == 1;
    const bool poly = r.byType.count(U_EMR_POLYLINE) == 1;
    ASSERT_TRUE(lineTo || poly);
    if (lineTo) {
        const auto& to = as<U_EMRLINETO>(r.byType.find(U_EMR_LINETO)->second).ptl;
        EXPECT_EQ(to.x, 190);
        EXPECT_EQ(to.y, 130);
    }

    ASSERT_EQ(r.byType.count(U_EMR_EXTTEXTOUTW), 1u);
    const QByteArray textRec = r.byType.find(U_EMR_EXTTEXTOUTW)->second;
    const auto& text = as<U_EMREXTTEXTOUTW>(textRec);
    ASSERT_EQ(text.emrtext.nChars, 7u);
    std::u16string chars(7, u'\0');
    std::memcpy(chars.data(), textRec.constData() + text.emrtext.offString, 14);
    EXPECT_EQ(chars, u"Lattice");
    // The text colour and a font were recorded before it.
    ASSERT_GE(r.byType.count(U_EMR_SETTEXTCOLOR), 1u);
    EXPECT_GE(r.byType.count(U_EMR_EXTCREATEFONTINDIRECTW), 1u);

    // A pixel at logical (0, 0): the lower left corner of the picture.
    ASSERT_EQ(r.byType.count(U_EMR_SETPIXELV), 1u);
    const auto& px = as<U_EMRSETPIXELV>(r.byType.find(U_EMR_SETPIXELV)->second);
    EXPECT_EQ(px.ptlPixel.x, 0);
    EXPECT_EQ(px.ptlPixel.y, 0);

    // Played back onto a picture of the canvas's size, the figures land
    // where they were drawn (y up) and the pixel at the lower left corner.
    const QByteArray bytes = readFile(file);
    fw::DC target(QSize(500, 500));
    ASSERT_TRUE(playEnhancedMetafile(std::string_view(bytes.constData(), bytes.size()), target,
                                     QRect(0, 0, 500, 500)));
    const QImage& img = *target.image();
    EXPECT_EQ(pixelAt(img, 50, 40), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(img, 140, 90), QColor(0, 0, 255));
    // The line (a geometric pen) lies on row 130 alone.
    EXPECT_EQ(pixelAt(img, 100, 130), QColor(0, 160, 0));
    EXPECT_EQ(pixelAt(img, 100, 129), QColor(255, 255, 255));
    EXPECT_EQ(pixelAt(img, 100, 131), QColor(255, 255, 255));
    EXPECT_EQ(pixelAt(img, 0, 0), QColor(255, 0, 255));
    EXPECT_EQ(pixelAt(img, 300, 300), QColor(255, 255, 255));
}

TEST(Metafile, PolyPolygonsCurvesAndPicturesAreRecorded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("figures.emf"));
    const QSize size(100, 100);
    EmfRecorder recorder(file.toStdString(), size, std::nullopt, u16(u"T\0P\0\0"),
                         EmfScreen{QSize(1024, 768), QSize(320, 240)});
    {
        fw::DC dc(&recorder, size);
        dc.selectPen(fw::Pen{fw::PS_SOLID, 1, fw::RGB(0, 0, 255)});
        dc.selectBrush(fw::Brush::solid(fw::RGB(0, 0, 255)));
        // A square 50..90 with a hole 60..80.
        const std::vector<QPoint> squares = {{50, 50}, {90, 50}, {90, 90}, {50, 90},
                                             {60, 60}, {80, 60}, {80, 80}, {60, 80}};
        const std::vector<int> counts = {4, 4};
        dc.polyPolygon(squares, counts);
        const std::vector<QPoint> curve = {{5, 95}, {20, 99}, {30, 99}, {45, 95}, {0, 0}};
        dc.polyBezier(curve, false);
        dc.polyBezier(curve, true);
        QImage red(3, 3, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        dc.stretchImage(10, 10, 40, 40, red);
        red.setPixelColor(1, 1, QColor(0, 255, 0));
        dc.stretchImage(10, 50, 40, 80, red, fw::RGB(0, 255, 0));
    }
    ASSERT_TRUE(recorder.finish()) << recorder.error();
    const QByteArray bytes = readFile(file);
    const Records r = parseEmf(bytes);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.byType.count(U_EMR_POLYPOLYGON), 1u);
    ASSERT_EQ(r.byType.count(U_EMR_POLYBEZIER), 1u);
    EXPECT_EQ(as<U_EMRPOLYBEZIER>(r.byType.find(U_EMR_POLYBEZIER)->second).cptl, 4u);
    EXPECT_EQ(r.byType.count(U_EMR_BEGINPATH), 1u);
    EXPECT_EQ(r.byType.count(U_EMR_STROKEANDFILLPATH), 1u);
    ASSERT_EQ(r.byType.count(U_EMR_STRETCHDIBITS), 1u);
    ASSERT_EQ(r.byType.count(U_EMR_TRANSPARENTBLT), 1u);
    EXPECT_EQ(as<U_EMRTRANSPARENTBLT>(r.byType.find(U_EMR_TRANSPARENTBLT)->second).TColor,
              fw::RGB(0, 255, 0));

    // Played back: the hole stays empty, the picture lands upright in its
    // rectangle (logical columns 10..39, rows 11..40).
    fw::DC target(size);
    ASSERT_TRUE(playEnhancedMetafile(std::string_view(bytes.constData(), bytes.size()), target,
                                     QRect(QPoint(0, 0), size)));
    const QImage& img = *target.image();
    EXPECT_EQ(pixelAt(img, 55, 55), QColor(0, 0, 255));
    EXPECT_EQ(pixelAt(img, 70, 70), QColor(255, 255, 255));
    EXPECT_EQ(pixelAt(img, 10, 11), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(img, 39, 40), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(img, 25, 41), QColor(255, 255, 255));
    EXPECT_EQ(pixelAt(img, 25, 10), QColor(255, 255, 255));
}

TEST(Metafile, FineDashesPlayBackWhereTheyWereDrawnWhateverTheFramesRounding)
{
    // Canvases whose frame (the canvas at the screen's resolution) hundredths
    // of a millimetre cannot hold: played back on the canvas, the recording
    // keeps the canvas's scale, so that dashes a fraction of a pixel long
    // fall where they fell when drawn, however far along a figure.
    struct Case {
        EmfScreen screen;
        QSize canvas;
    };
    const std::vector<Case> cases = {
        {{QSize(800, 800), QSize(203, 203)}, QSize(500, 500)},
        {{QSize(1024, 768), QSize(320, 240)}, QSize(333, 257)},
        {{QSize(1920, 1080), QSize(508, 286)}, QSize(301, 419)},
    };
    fw::Pen pen{fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT, 3, fw::RGB(0, 0, 160)};
    pen.dashes = {0.75, 1.25};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width() << " x " << c.canvas.height());
        const QSize size = c.canvas;
        // A zig-zag across the canvas, its dashes running on from segment
        // to segment.
        std::vector<QPoint> zigzag;
        for (int i = 0; i < 60; ++i)
            zigzag.emplace_back(i % 2 ? size.width() - 1 : 0, (97 * i) % size.height());
        const auto draw = [&](fw::DC& dc) {
            dc.selectPen(pen);
            dc.polyline(zigzag);
        };
        fw::DC direct(size);
        draw(direct);
        const QString file = dir.filePath(QStringLiteral("dashes.emf"));
        EmfRecorder recorder(file.toStdString(), size, std::nullopt, u16(u"T\0D\0\0"), c.screen);
        {
            fw::DC dc(&recorder, size);
            draw(dc);
        }
        ASSERT_TRUE(recorder.finish()) << recorder.error();
        const QByteArray bytes = readFile(file);
        fw::DC back(size);
        ASSERT_TRUE(playEnhancedMetafile(std::string_view(bytes.constData(), bytes.size()), back,
                                         QRect(QPoint(0, 0), size)));
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += back.image()->pixel(x, y) != direct.image()->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(Metafile, AGeometricPenIsCreatedInAUnitItsWidthAndFigureFit)
{
    // A geometric pen in dashes of lengths of its own, or drawing a curve
    // whose points fall between the pixels, is created in a unit finer than
    // a pixel (the window's extent widened around it): its width in the
    // record is its width in pixels in that unit. One so wide that its width
    // would not fit a coordinate's 27 bits there keeps the unit its dashes
    // need, its width held to the most those bits hold (a pen millions of
    // pixels wide covers the canvas either way). A solid one drawing a
    // curve through whole points is created in pixels.
    const QSize size(100, 100);
    fw::Pen dashed{fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT, 3, fw::RGB(0, 0, 160)};
    dashed.dashes = {0.75, 1.25};
    fw::Pen wideDashed = dashed;
    wideDashed.width = 1 << 26;
    const fw::Pen solid{fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND, 5, fw::RGB(0, 0, 160)};
    const auto line = [](fw::DC& dc) { dc.polyline(std::vector<QPoint>{{0, 0}, {99, 99}}); };
    const auto curve = [](double at) {
        return [at](fw::DC& dc) {
            dc.polyBezier(
                std::vector<QPointF>{{at, at}, {at + 40, at}, {at, at + 40}, {at + 60, at + 60}},
                false);
        };
    };
    struct Case {
        const char* name;
        fw::Pen pen;
        std::function<void(fw::DC&)> draw;
        bool finer;
    };
    const std::vector<Case> cases = {
        {"dashed", dashed, line, true},
        {"dashed and wide", wideDashed, line, true},
        {"a curve between the pixels", solid, curve(10.3), true},
        {"a curve through whole points", solid, curve(10), false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("pen.emf"));
        EmfRecorder recorder(file.toStdString(), size, std::nullopt, u16(u"T\0D\0\0"),
                             {QSize(800, 800), QSize(203, 203)});
        {
            fw::DC dc(&recorder, size);
            dc.selectPen(c.pen);
            c.draw(dc);
        }
        ASSERT_TRUE(recorder.finish()) << recorder.error();
        const QByteArray bytes = readFile(file);
        std::int64_t unitsAPixel = 1; // the recording's own mapping
        int pens = 0;
        for (qsizetype at = 0; at + 8 <= bytes.size();) {
            U_EMR emr;
            std::memcpy(&emr, bytes.constData() + at, sizeof(emr));
            if (emr.nSize < 8 || at + emr.nSize > bytes.size())
                break;
            if (emr.iType == U_EMR_SETWINDOWEXTEX) {
                U_EMRSETWINDOWEXTEX r;
                std::memcpy(&r, bytes.constData() + at, sizeof(r));
                unitsAPixel = r.szlExtent.cx / size.width();
            } else if (emr.iType == U_EMR_EXTCREATEPEN) {
                U_EMREXTCREATEPEN r;
                std::memcpy(&r, bytes.constData() + at, sizeof(r));
                ++pens;
                EXPECT_EQ(unitsAPixel > 1, c.finer);
                EXPECT_EQ(std::int64_t{r.elp.elpWidth},
                          std::min(unitsAPixel * c.pen.width, (std::int64_t{1} << 27) - 1));
            }
            at += emr.nSize;
        }
        EXPECT_EQ(pens, 1);
    }
}

TEST(Metafile, UnwritableFileIsReportedAndTheEarlierFileSurvives)
{
    QTemporaryDir dir;
    {
        GENHMETAFILE meta(dir.filePath(QStringLiteral("no/such/folder/x.emf")).toStdString());
        EXPECT_EQ(meta.PMETAFILEDC_, nullptr);
        EXPECT_FALSE(meta.error().empty());
        EXPECT_FALSE(meta.DESTROY());
    }
    // The name is taken by a folder: the recording cannot be renamed over
    // it, the folder and its content stay, no temporary file is left.
    const QString taken = dir.filePath(QStringLiteral("taken.emf"));
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inner")));
    {
        GENHMETAFILE meta(taken.toStdString(), 0, 0, {}, true,
                          [](GRAPHICS& g) { g.PAINTRECTANGLE(1, 1, 5, 5, 1); });
        EXPECT_FALSE(meta.DESTROY());
        EXPECT_FALSE(meta.error().empty());
    }
    EXPECT_TRUE(QFileInfo(taken + QStringLiteral("/inner")).isDir());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // An earlier metafile stays as it was while a new recording runs.
    const QString file = dir.filePath(QStringLiteral("kept.emf"));
    {
        GENHMETAFILE first(file.toStdString());
        ASSERT_TRUE(first.DESTROY());
    }
    const QByteArray before = readFile(file);
    {
        GENHMETAFILE second(file.toStdString(), 0, 0, {}, true,
                            [](GRAPHICS& g) { g.PAINTRECTANGLE(1, 1, 5, 5, 1); });
        EXPECT_EQ(readFile(file), before);
    }
    EXPECT_NE(readFile(file), before); // the destructor completed the new one
    EXPECT_TRUE(parseEmf(readFile(file)).valid);
}

// A full disk while the file is written: DESTROY says so, and the earlier
// file keeps its bytes (the library's own finish would rename a file of 0
// bytes over it and report success).
TEST(Metafile, AFullDiskKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.emf"));
    {
        GENHMETAFILE first(file.toStdString());
        ASSERT_TRUE(first.DESTROY());
    }
    const QByteArray before = readFile(file);
    ASSERT_GT(before.size(), 64);
    {
        GENHMETAFILE second(file.toStdString(), 0, 0, {}, true,
                            [](GRAPHICS& g) { g.PAINTRECTANGLE(1, 1, 5, 5, 1); });
        lsxtest::FileSizeLimit full(64);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(second.DESTROY());
        EXPECT_NE(second.error().find("chart.emf"), std::string::npos) << second.error();
    }
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("chart.emf")});
}

// ---- One drawing on three devices -----------------------------------------------

TEST(Devices, SameDrawingGivesSameProbesOnMemoryWindowAndPrinter)
{
    const QSize size(200, 150);
    GMEMORY memory(2, size.width(), size.height(), true, drawScene);
    const QImage mem = *memory.GETMEMORYHANDLE();

    SceneWindow window;
    window.resize(size);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage win = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(win.size(), size);

    QTemporaryDir dir;
    PrintingDevice pdf;
    pdf.pdfFile = dir.filePath(QStringLiteral("scene.pdf"));
    pdf.resolution = 96;
    // The drawing area: 200 x 150 pixels at the lower left of the printable area.
    GPRINTER printer("scene", &pdf, 0, 0, {}, {}, drawScene);
    ASSERT_TRUE(printer.isValid()) << printer.error().toStdString();
    const QSize canvas = printer.canvasSize();
    const QRect page = printer.pagePaintRect();
    ASSERT_TRUE(printer.PAINTNEW());
    ASSERT_TRUE(printer.DESTROY());
    ASSERT_TRUE(readFile(pdf.pdfFile).startsWith("%PDF"));
    const QImage rendered = renderPdf(pdf.pdfFile, 96, dir.path());
    if (rendered.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    // LSX_DEVICES_OUT=folder keeps the pictures for a look.
    if (const QString out = qEnvironmentVariable("LSX_DEVICES_OUT"); !out.isEmpty()) {
        rendered.save(out + QStringLiteral("/printer-page.png"));
        win.save(out + QStringLiteral("/window.png"));
        mem.save(out + QStringLiteral("/memory.png"));
    }

    for (const auto& [p, colour] : kProbes) {
        EXPECT_EQ(pixelAt(mem, p.x(), p.y()), colour) << "memory " << p.x() << "," << p.y();
        EXPECT_EQ(pixelAt(win, p.x(), p.y()), colour) << "window " << p.x() << "," << p.y();
        // Canvas logical (x, y) on the page: column page.left + x, row
        // page.top + canvas height - 1 - y.
        const QColor onPage(
            rendered.pixel(page.left() + p.x(), page.top() + canvas.height() - 1 - p.y()));
        EXPECT_LE(std::abs(onPage.red() - colour.red()) +
                      std::abs(onPage.green() - colour.green()) +
                      std::abs(onPage.blue() - colour.blue()),
                  12)
            << "printer " << p.x() << "," << p.y() << " " << onPage.name().toStdString();
    }
}
