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
//
// Usage: bench_polyfill [largest n [painter limit [far limit]]]
//        (default 200000 2000 200000)
#include "platform/fw/fw_dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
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
    return 0;
}
