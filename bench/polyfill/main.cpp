// Polygon-fill benchmark: one ring of n random vertices over a 2000 x 2000
// memory surface, so that it crosses itself in nearly every row, filled
// with a solid brush and no pen through the device context.
//
// It prints, each the best of three rounds, for a growing n:
//  - direct: every vertex on the surface (the context's own fill);
//  - far: the same ring with every hundredth vertex moved 20 000 pixels off
//    the surface on a diagonal (beyond the reach of the direct fill before,
//    when such a figure went whole through the painter);
//  - painter: the same ring as the direct one drawn by QPainter as a
//    polygon on a plain image (the peer), up to the n given as the limit;
//  - and whether the direct and far surfaces are the painter's, pixel for
//    pixel (the painter filling the far ring too, up to its limit).
// A negative time: not run (beyond the limit given).
// Then a table of a few large polygons of few points over a 4000 x 3000
// surface (a triangle, a five-pointed star, a ring of 60 points round the
// middle), filled through the context and by QPainter, best of five each
// (drawn alternately), and ours over the painter's; there the time goes
// into the pixels of the spans.
//
// Usage: bench_polyfill [largest n [painter limit [far limit]]]
//        (default 200000 2000 200000)
#include "platform/fw/fw_dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 2000;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::vector<QPoint> ring(int n, int from, int to, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(from, to);
    std::vector<QPoint> pts;
    pts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pts.emplace_back(coordinate(random), coordinate(random));
    return pts;
}

// Best of three fills through a fresh context each; the last surface in out.
double fillThroughContext(const std::vector<QPoint>& pts, QImage& out)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        fw::DC dc(QSize(kSide, kSide));
        // Device coordinates: logical y runs upwards from the bottom row.
        std::vector<QPoint> logical;
        logical.reserve(pts.size());
        for (const QPoint& p : pts)
            logical.emplace_back(p.x(), kSide - 1 - p.y());
        dc.selectPen({fw::PS_NULL, 1, 0});
        dc.selectBrush(fw::Brush::solid(fw::RGB(255, 0, 0)));
        dc.setPolyFillMode(fw::ALTERNATE);
        const auto t = Clock::now();
        dc.polygon(logical);
        best = std::min(best, since(t));
        out = *dc.image();
    }
    return best;
}

double fillThroughPainter(const std::vector<QPoint>& pts, QImage& out)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPolygonF polygon;
        for (const QPoint& p : pts)
            polygon << QPointF(p) + QPointF(0.5, 0.5);
        const auto t = Clock::now();
        {
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 0, 0));
            painter.drawPolygon(polygon, Qt::OddEvenFill);
        }
        best = std::min(best, since(t));
        out = image;
    }
    return best;
}

// Large polygons of few points, in device coordinates.
struct LargePolygon {
    const char* name;
    std::vector<QPoint> points;
};

std::vector<LargePolygon> largePolygons(QSize size)
{
    const int w = size.width(), h = size.height();
    std::vector<QPoint> star, round;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star.emplace_back(int(w / 2 + 0.49 * w * std::cos(a)), int(h / 2 + 0.49 * h * std::sin(a)));
    }
    for (int i = 0; i < 60; ++i) {
        const double a = i * 2 * M_PI / 60;
        round.emplace_back(int(w / 2 + 0.48 * w * std::cos(a)),
                           int(h / 2 + 0.48 * h * std::sin(a)));
    }
    return {{"triangle", {{10, 5}, {w - 20, h / 3}, {w / 4, h - 8}}},
            {"five-pointed star", star},
            {"ring of 60 points", round}};
}

void largePolygonTable()
{
    const QSize size(4000, 3000);
    std::printf("\n%-20s %10s %10s %8s  %s\n", "large polygon", "ours s", "painter s", "ours/Qt",
                "same pixels");
    for (const LargePolygon& figure : largePolygons(size)) {
        double ours = 1e9, painter = 1e9;
        QImage direct, painted;
        for (int round = 0; round < 5; ++round) {
            {
                fw::DC dc(size);
                std::vector<QPoint> logical;
                for (const QPoint& p : figure.points)
                    logical.emplace_back(p.x(), size.height() - 1 - p.y());
                dc.selectPen({fw::PS_NULL, 1, 0});
                dc.selectBrush(fw::Brush::solid(fw::RGB(255, 0, 0)));
                const auto t = Clock::now();
                dc.polygon(logical);
                ours = std::min(ours, since(t));
                direct = *dc.image();
            }
            {
                QImage image(size, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPolygonF polygon;
                for (const QPoint& p : figure.points)
                    polygon << QPointF(p) + QPointF(0.5, 0.5);
                const auto t = Clock::now();
                {
                    QPainter p(&image);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(255, 0, 0));
                    p.drawPolygon(polygon, Qt::OddEvenFill);
                }
                painter = std::min(painter, since(t));
                painted = image;
            }
        }
        std::printf("%-20s %10.4f %10.4f %8.2f  %s\n", figure.name, ours, painter, ours / painter,
                    direct == painted ? "yes" : "NO");
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int largest = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int painterLimit = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int farLimit = argc > 3 ? std::atoi(argv[3]) : 200000;
    std::printf("%8s %10s %10s %10s  %s\n", "vertices", "direct s", "far s", "painter s",
                "same pixels as the painter");
    for (int n = 2000; n <= largest; n *= 10) {
        const auto near = ring(n, 0, kSide - 1, 5);
        auto far = near;
        for (std::size_t i = 0; i < far.size(); i += 100)
            far[i] += QPoint(i % 200 ? 20000 : -20000, i % 300 ? 20000 : -20000);
        QImage direct, farImage, painted, farPainted;
        const double tDirect = fillThroughContext(near, direct);
        const double tFar = n <= farLimit ? fillThroughContext(far, farImage) : -1.0;
        const double tPainter = n <= painterLimit ? fillThroughPainter(near, painted) : -1.0;
        const bool farCompared = tFar >= 0 && n <= painterLimit;
        if (farCompared)
            fillThroughPainter(far, farPainted);
        const char* sameNear = tPainter < 0 ? "-" : direct == painted ? "yes" : "NO";
        const char* sameFar = !farCompared ? "-" : farImage == farPainted ? "yes" : "NO";
        std::printf("%8d %10.3f %10.3f %10.3f  direct: %s, far: %s\n", n, tDirect, tFar, tPainter,
                    sameNear, sameFar);
    }
    largePolygonTable();
    return 0;
}
