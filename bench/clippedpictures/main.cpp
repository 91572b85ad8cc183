// Text and stretched pictures under clips of many rectangles.
//
// A table: on a page of 2480 x 3508, a picture of 64 x 48 stretched over
// the whole page and mixed in by XOR (as STRETCHDIBITS with SRCINVERT), and
// lines of text down the page (each drawn five times, a pixel apart), and
// 150 small labels scattered over it, under no clip, the region of a
// 1 000-point zig-zag crossing itself (as a clip path becomes on a pixel surface), a
// checkerboard (vertical stripes XOR horizontal ones, 40 a side) and 2 000
// one-pixel stripes in two rows and the page's two halves with a gap
// between them; drawn by the device context and by a
// QPainter on a QImage under the same clip: the zig-zag given to the
// painter as the path (its pixel centres inside, as the context's region
// holds them), the others as the region (in parts of rows, as it takes at
// most 2^21 rectangles times rows at once). Each side draws once on its
// surface under its clip before it is timed (what is timed is the figure
// drawn again, the clip's set-up done), and the pixels the two first
// drawings leave different are counted. Each row gives the processor time,
// ours and Qt's (drawn alternately, the best of five rounds each), ours
// over Qt's, and the differing pixels. A filter picks the rows whose names
// hold it:
//
//     bench_clipped_pictures [--rounds N] [FILTER]
#include "bench/common/rounds.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_polyfill.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr QSize kPage(2480, 3508);

using benchrounds::processorSeconds;

struct Clip {
    const char* name;
    std::optional<QRegion> region;
    // The same clip as the painter is given it (nothing: the region).
    std::optional<QPainterPath> path = std::nullopt;
};

std::vector<Clip> clips()
{
    std::vector<QPoint> zigzag;
    for (int i = 0; i < 1000; ++i)
        zigzag.emplace_back(i % 2 ? kPage.width() - 1 : 0, (377 * i) % kPage.height());
    const int count = int(zigzag.size());
    QPainterPath path;
    path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(zigzag.begin(), zigzag.end()))));
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    QRegion across, down, stripes;
    for (int i = 0; i < 40; i += 2) {
        const int x = i * kPage.width() / 40, y = i * kPage.height() / 40;
        across += QRect(x, 0, (i + 1) * kPage.width() / 40 - x, kPage.height());
        down += QRect(0, y, kPage.width(), (i + 1) * kPage.height() / 40 - y);
    }
    for (int i = 0; i < 2000; ++i) {
        const int half = i / 1000;
        stripes += QRect((i % 1000) * kPage.width() / 1000 + half, half * kPage.height() / 2, 1,
                         kPage.height() / 2);
    }
    return {{"no clip", std::nullopt},
            {"zig-zag path",
             fw::polygonRegion(QRect(QPoint(0, 0), kPage), zigzag, {&count, 1}, false),
             path.translated(0.5, 0.5)},
            {"checkerboard", across ^ down},
            {"2000 stripes", stripes},
            {"two rectangles",
             QRegion(0, 0, kPage.width() / 2 - 20, kPage.height()) +
                 QRegion(kPage.width() / 2 + 20, 0, kPage.width() / 2 - 20, kPage.height())}};
}

// The region in strips of whole rows, each of at most 2^21 rectangles
// times rows.
std::vector<QRegion> painterParts(const QRegion& region)
{
    std::vector<QRegion> parts;
    const QRect box = region.boundingRect();
    int rows = std::max(1, int((std::int64_t{1} << 21) / std::max(region.rectCount(), 1)));
    for (int top = box.top(); top <= box.bottom(); top += rows) {
        QRegion part = region & QRect(box.left(), top, box.width(), rows);
        while (std::int64_t{part.rectCount()} * part.boundingRect().height() >
                   (std::int64_t{1} << 21) &&
               rows > 1) {
            rows /= 2;
            part = region & QRect(box.left(), top, box.width(), rows);
        }
        parts.push_back(part);
    }
    return parts;
}

QImage picture()
{
    QImage pic(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            pic.setPixel(x, y, qRgb(4 * x + 1, 5 * y + 2, 200));
    return pic;
}

constexpr int kPictures = 10;
constexpr int kLines = 40, kPasses = 5;
const char* const kLine = "Grid shifts from identical points, lattice 0123456789";
constexpr int kLabels = 150;

// The small labels of a chart's axes and points: their text and where
// each starts (device pixels, y down), some across the gap between the
// halves of the page.
struct Label {
    std::string text;
    QPoint at;
};

std::vector<Label> labels()
{
    std::vector<Label> out;
    for (int i = 0; i < kLabels; ++i)
        out.push_back({std::to_string(i * 37 % 1000) + "." + std::to_string(i % 10),
                       QPoint(40 + (i * 613) % (kPage.width() - 100),
                              40 + (i * 1021) % (kPage.height() - 80))});
    return out;
}

struct Figure {
    const char* name;
    std::function<void(fw::DC&)> ours;
    std::function<void(QPainter&)> qts;
};

std::vector<Figure> figures()
{
    const QImage pic = picture();
    const QRect page(QPoint(0, 0), kPage);
    fw::LogFont lf;
    lf.height = -60;
    lf.faceName = "Arial";
    fw::LogFont small;
    small.height = -12;
    small.faceName = "Arial";
    const std::vector<Label> marks = labels();
    return {
        {"10 pictures over the page, xor",
         [=](fw::DC& dc) {
             dc.setYBase(0);
             for (int i = 0; i < kPictures; ++i)
                 dc.mixImage(0, 0, kPage.width(), -kPage.height(), pic, fw::ImageMix::Xor);
         },
         [=](QPainter& p) {
             p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
             for (int i = 0; i < kPictures; ++i)
                 p.drawImage(page, pic);
         }},
        {"40 lines of text, 5 times",
         [=](fw::DC& dc) {
             dc.setYBase(0);
             dc.selectFont(lf);
             dc.setBkMode(fw::BKMODE_TRANSPARENT);
             dc.setTextColor(fw::RGB(20, 30, 200));
             for (int k = 0; k < kPasses; ++k)
                 for (int i = 0; i < kLines; ++i)
                     dc.textOut(100 + k, -(80 + i * 84), kLine);
         },
         [=](QPainter& p) {
             p.setFont(fw::toQFont(lf));
             p.setPen(QColor(20, 30, 200));
             const int ascent = QFontMetrics(p.font()).ascent();
             for (int k = 0; k < kPasses; ++k)
                 for (int i = 0; i < kLines; ++i)
                     p.drawText(QPoint(100 + k, 80 + i * 84 + ascent), QString::fromLatin1(kLine));
         }},
        {"150 small labels",
         [=](fw::DC& dc) {
             dc.setYBase(0);
             dc.selectFont(small);
             dc.setBkMode(fw::BKMODE_TRANSPARENT);
             dc.setTextColor(fw::RGB(20, 30, 200));
             for (const Label& l : marks)
                 dc.textOut(l.at.x(), -l.at.y(), l.text);
         },
         [=](QPainter& p) {
             p.setFont(fw::toQFont(small));
             p.setPen(QColor(20, 30, 200));
             const int ascent = QFontMetrics(p.font()).ascent();
             for (const Label& l : marks)
                 p.drawText(l.at + QPoint(0, ascent), QString::fromStdString(l.text));
         }},
    };
}

int differingPixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += (p[col] & 0xffffffu) != (q[col] & 0xffffffu);
    }
    return n;
}

// The figure drawn by the painter under the clip: a path set on it once
// (setClip), a region in parts, each set in turn.
void setClip(QPainter& p, const Clip& clip)
{
    if (clip.path)
        p.setClipPath(*clip.path);
}

void drawClipped(QPainter& p, const Clip& clip, const std::vector<QRegion>& parts,
                 const Figure& figure)
{
    if (clip.path || !clip.region) {
        figure.qts(p);
    } else {
        for (const QRegion& part : parts) {
            p.save();
            p.setClipRegion(part);
            figure.qts(p);
            p.restore();
        }
    }
}

int table(int rounds, const char* filter)
{
    std::printf("%-32s %-14s %10s %10s %8s %10s\n", "figure", "clip", "ours s", "Qt s", "ours/Qt",
                "differ px");
    const std::vector<Clip> all = clips();
    for (const Figure& figure : figures())
        for (const Clip& clip : all) {
            const std::string name = std::string(figure.name) + ", " + clip.name;
            if (filter && !std::strstr(name.c_str(), filter))
                continue;
            const std::vector<QRegion> parts =
                clip.region && !clip.path ? painterParts(*clip.region) : std::vector<QRegion>{};
            double ours = std::numeric_limits<double>::max(), qts = ours;
            int differing = -1;
            for (int r = 0; r < rounds; ++r) {
                fw::DC dc(kPage);
                if (clip.region)
                    dc.selectClipRegion(*clip.region);
                figure.ours(dc);
                QImage image(kPage, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter p(&image);
                setClip(p, clip);
                drawClipped(p, clip, parts, figure);
                if (differing < 0) {
                    p.end();
                    differing = differingPixels(*dc.image(), image);
                    p.begin(&image);
                    setClip(p, clip);
                    drawClipped(p, clip, parts, figure);
                }
                {
                    const double t = processorSeconds();
                    figure.ours(dc);
                    ours = std::min(ours, processorSeconds() - t);
                }
                {
                    const double t = processorSeconds();
                    drawClipped(p, clip, parts, figure);
                    p.end();
                    qts = std::min(qts, processorSeconds() - t);
                }
            }
            std::printf("%-32s %-14s %10.4f %10.4f %8.2f %10d\n", figure.name, clip.name, ours, qts,
                        ours / qts, differing);
            std::fflush(stdout);
        }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    int first = 1;
    const int rounds = benchrounds::roundsOption(argc, argv, first);
    if (argc - first > 1) {
        std::fprintf(stderr, "usage: bench_clipped_pictures [--rounds N] [FILTER]\n");
        return 2;
    }
    return table(rounds, argc - first == 1 ? argv[first] : nullptr);
}
