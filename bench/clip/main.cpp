// Figures under a clip of many rectangles on a printed page (2480 x 3508):
// an ellipse outline, a one-pixel diagonal line, a one-pixel polyline, a
// 20-pixel solid polyline, a filled polygon, a 12-pixel ellipse outline, a
// filled ellipse, a pie of a 5-pixel pen, and ellipse outlines of a hatched
// pen one and three pixels wide (the gaps of the hatch in the opaque
// background, as a metafile's hatched pen is drawn), each under the clip a
// thousand-point self-crossing zig-zag path makes, a checkerboard and a
// stripe in every other column; drawn by the device context (the clip a
// region, as a clip path becomes on a surface of pixels) and by QPainter
// on a plain image (the zig-zag as a clip path, the others as the region).
// The two sides draw the same figure: the painter's ellipses and pie in
// the box the context fills (its right column and bottom row left out),
// the pie's sides along the context's rays, unrounded. Each side draws the
// figure once before it is timed (the clip's set-up, a one-off on either
// side, is not timed), and its row counts the pixels the two first
// drawings leave different (one-pixel lines differ at the steps where the
// two rules break a tie). Five repetitions, reported as mean, median,
// spread and best (the run least disturbed by the rest of the machine):
//
//     bench_clip [--benchmark_filter=REGEX]
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_polyfill.h"
#include "testing/clipfigures.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using clipfigures::stripes;
using clipfigures::zigzag;
using fw::RGB;

const QSize kPage(2480, 3508);

// A clip: the region the context is given, and how the painter is given it.
struct Clip {
    const char* name;
    QRegion region;
    std::function<void(QPainter&)> setOn;
};

std::vector<Clip> clips()
{
    const std::vector<QPoint> ring = zigzag(kPage, 1000);
    const int counts[] = {int(ring.size())};
    QPainterPath path;
    path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(ring.begin(), ring.end()))));
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    const QRegion checker = stripes(kPage, 24, true) ^ stripes(kPage, 24, false);
    const QRegion columns = stripes(kPage, 2, true);
    return {
        {"zigzag", *fw::polygonRegion(QRect(QPoint(), kPage), ring, counts, false),
         [path](QPainter& p) { p.setClipPath(path.translated(0.5, 0.5)); }},
        {"checkerboard", checker, [checker](QPainter& p) { p.setClipRegion(checker); }},
        {"stripes", columns, [columns](QPainter& p) { p.setClipRegion(columns); }},
    };
}

// A figure in device coordinates, drawn by the context (y up from the
// bottom row) and by the painter.
struct Figure {
    const char* name;
    std::function<void(fw::DC&)> ours;
    std::function<void(QPainter&)> qt;
};

QPointF centre(QPoint device)
{
    return QPointF(device) + QPointF(0.5, 0.5);
}

// A pie within box from the ray towards start counter-clockwise (as seen)
// to the ray towards end, as the context draws one: the rays' angles,
// unrounded.
QPainterPath pieOf(const QRectF& box, QPointF start, QPointF end)
{
    const QPointF c = box.center();
    const auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180 / std::numbers::pi;
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath pie(c);
    pie.arcTo(box, from, sweep);
    pie.closeSubpath();
    return pie;
}

std::vector<QPoint> polylinePoints()
{
    std::vector<QPoint> pts;
    for (int i = 0; i <= 40; ++i)
        pts.emplace_back(kPage.width() * (i % 2 ? 9 : 1) / 10, kPage.height() * i / 41);
    return pts;
}

// The context's diagonal cross hatch as the painter is given it for a pen
// in the opaque background: an 8 x 8 texture of the colour and the white
// background, its phase at device (0, 0).
QBrush hatchBrush(QColor colour)
{
    QImage cell(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell.setPixel(
                x, y, fw::hatchBit(fw::HS_DIAGCROSS, x, y) ? colour.rgb() : qRgb(255, 255, 255));
    return QBrush(cell);
}

// An ellipse outline across the page in a hatched pen width pixels wide.
Figure hatchedEllipse(const char* name, int width)
{
    const QColor colour(160, 20, 40);
    return {name,
            [width](fw::DC& dc) {
                dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID,
                              width,
                              0,
                              {},
                              fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(160, 20, 40))});
                dc.selectBrush(fw::Brush::null());
                dc.ellipse(0, 0, kPage.width() - 1, kPage.height() - 1);
            },
            [width, colour](QPainter& p) {
                p.setPen(
                    QPen(hatchBrush(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.setBrushOrigin(0, 0);
                p.drawEllipse(QRectF(0.5, 0.5, kPage.width() - 2, kPage.height() - 2));
            }};
}

const QPoint kWide[] = {{248, 438}, {1984, 1169}, {620, 3069}, {2232, 3157}};
const QPoint kStar[] = {{1240, 0}, {1984, 3507}, {0, 1169}, {2479, 1169}, {496, 3507}};

std::vector<Figure> figures()
{
    const int bottom = kPage.height() - 1;
    const auto flipped = [bottom](std::span<const QPoint> pts) {
        std::vector<QPoint> out;
        for (const QPoint& v : pts)
            out.emplace_back(v.x(), bottom - v.y());
        return out;
    };
    const auto centres = [](std::span<const QPoint> pts) {
        QPolygonF out;
        for (const QPoint& v : pts)
            out << centre(v);
        return out;
    };
    const std::vector<QPoint> line = polylinePoints();
    return {
        {"ellipse outline",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_SOLID, 1, RGB(0, 0, 0)});
             dc.selectBrush(fw::Brush::null());
             dc.ellipse(0, 0, kPage.width() - 1, kPage.height() - 1);
         },
         [](QPainter& p) {
             p.setPen(QPen(Qt::black, 1));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(0.5, 0.5, kPage.width() - 2, kPage.height() - 2));
         }},
        {"one-pixel diagonal line",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_SOLID, 1, RGB(0, 0, 0)});
             dc.moveTo(0, 1);
             dc.lineTo(kPage.width() - 1, kPage.height() - 2);
         },
         [](QPainter& p) {
             p.setPen(QPen(Qt::black, 1));
             p.drawLine(centre({0, kPage.height() - 2}), centre({kPage.width() - 1, 1}));
         }},
        {"one-pixel polyline",
         [line, flipped](fw::DC& dc) {
             dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
             dc.polyline(flipped(line));
         },
         [line, centres](QPainter& p) {
             p.setPen(QPen(QColor(20, 90, 200), 1));
             p.drawPolyline(centres(line));
         }},
        {"20-pixel solid polyline",
         [flipped](fw::DC& dc) {
             dc.selectPen(
                 {fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND | fw::PS_JOIN_ROUND, 20, RGB(255, 0, 0)});
             dc.polyline(flipped(kWide));
         },
         [centres](QPainter& p) {
             p.setPen(QPen(Qt::red, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(centres(kWide));
         }},
        {"filled polygon",
         [flipped](fw::DC& dc) {
             dc.selectPen({fw::PS_NULL, 1, 0});
             dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
             dc.polygon(flipped(kStar));
         },
         [centres](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 60, 20));
             p.drawPolygon(centres(kStar), Qt::OddEvenFill);
         }},
        {"12-pixel ellipse outline",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_SOLID, 12, RGB(20, 90, 200)});
             dc.selectBrush(fw::Brush::null());
             dc.ellipse(248, 292, 2232, 3216);
         },
         [](QPainter& p) {
             p.setPen(QPen(QColor(20, 90, 200), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(248.5, 291.5, 1983, 2923));
         }},
        {"filled ellipse",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_NULL, 1, 0});
             dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
             dc.ellipse(354, 701, 2126, 2806);
         },
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 60, 20));
             p.drawEllipse(QRectF(354.5, 701.5, 1771, 2104));
         }},
        {"pie",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_GEOMETRIC | fw::PS_JOIN_ROUND, 5, RGB(0, 0, 0)});
             dc.selectBrush(fw::Brush::solid(RGB(0, 160, 0)));
             dc.pie(0, 0, kPage.width() - 1, kPage.height() - 1, kPage.width(), kPage.height() / 3,
                    kPage.width() / 4, 0);
         },
         [](QPainter& p) {
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
             p.setBrush(QColor(0, 160, 0));
             p.drawPath(pieOf(QRectF(0.5, 0.5, kPage.width() - 2, kPage.height() - 2),
                              centre({kPage.width(), kPage.height() - 1 - kPage.height() / 3}),
                              centre({kPage.width() / 4, kPage.height() - 1})));
         }},
        hatchedEllipse("one-pixel hatched ellipse outline", 1),
        hatchedEllipse("3-pixel hatched ellipse outline", 3),
    };
}

// The pixels the two sides leave different, each drawing the figure once
// on a white page under the clip.
int differingPixels(const Clip& clip, const Figure& figure)
{
    fw::DC dc(kPage);
    dc.selectClipRegion(clip.region);
    figure.ours(dc);
    QImage image(kPage, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        clip.setOn(p);
        figure.qt(p);
    }
    const QImage ours = dc.image()->convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < kPage.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < kPage.width(); ++x)
            n += (a[x] & 0xffffffu) != (b[x] & 0xffffffu);
    }
    return n;
}

// Best of the repetitions: the run least disturbed by the rest of the
// machine.
double fewest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void registerRows()
{
    for (const Clip& clip : clips())
        for (const Figure& figure : figures()) {
            const std::string row = std::string(clip.name) + "/" + figure.name;
            const int differing = differingPixels(clip, figure);
            // Each side drawn once before it is timed: what is timed is
            // the figure on a surface and clip already in use (the
            // painter's clip and the context's rows made once).
            benchmark::RegisterBenchmark((row + "/ours").c_str(),
                                         [clip, figure, differing](benchmark::State& state) {
                                             fw::DC dc(kPage);
                                             dc.selectClipRegion(clip.region);
                                             figure.ours(dc);
                                             for (auto _ : state)
                                                 figure.ours(dc);
                                             state.counters["differing_px"] = differing;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("best", fewest)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark((row + "/qpainter").c_str(),
                                         [clip, figure](benchmark::State& state) {
                                             QImage image(kPage, QImage::Format_RGB32);
                                             image.fill(Qt::white);
                                             QPainter p(&image);
                                             clip.setOn(p);
                                             figure.qt(p);
                                             for (auto _ : state)
                                                 figure.qt(p);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("best", fewest)
                ->ReportAggregatesOnly(true);
        }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerRows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
