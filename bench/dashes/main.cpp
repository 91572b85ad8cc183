// Dashed strokes on memory surfaces.
//
// Without a file, a table: the families of dashed figures that once cost
// the most (zig-zags across the surface, ellipses, a long Bezier run, one-
// pixel dashes and dots along lines and round rectangles, dashes of a
// one-pixel pen finer than a pixel, thin round dashes, wide flat dashes,
// under XOR, a long walk of short steps over an opaque background, a
// zig-zag retraced back and forth many times) drawn by the device context
// on 1000 x 1000 and 4000 x 3000, against Qt's own dashing of the same
// figures with the same pen on a QImage. Each row gives the
// processor time of a figure, ours and Qt's (drawn alternately, the best of
// five rounds each), per dash and per marked pixel, and ours over Qt's.
// A filter picks the rows whose name holds it:
//
//     bench_dashes [--rounds N] [FILTER]
//
// With --shortcuts, the rows our wide pens draw, timed with every shortcut
// of the dash road taken (fw_shortcuts.h), then with each of them left out
// on its own and with none (the plain road): each column the time without
// that shortcut over the time with all, so that what each one saves shows;
// with a file, that enhanced metafile played so (on 1000 x 1000 and
// 4000 x 3000, or on width x height):
//
//     bench_dashes [--rounds N] --shortcuts [FILTER]
//     bench_dashes [--rounds N] --shortcuts FILE [WIDTH HEIGHT]
//
// With a file, plays that enhanced metafile onto a width x height memory
// surface and prints the time it took, the process's peak memory and the
// drawing work counted (fw::figureWork()). One file a process, so that the
// peak memory is the file's own:
//
//     bench_dashes FILE [WIDTH HEIGHT [PICTURE.png]]
#include "bench/common/rounds.h"
#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_shortcuts.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using fw::RGB;

// The bytes of the file named name; none, said, if it cannot be read.
std::optional<QByteArray> fileBytes(const char* name)
{
    QFile in(QString::fromLocal8Bit(name));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", name);
        return std::nullopt;
    }
    return in.readAll();
}

bool play(const QByteArray& bytes, fw::DC& dc, QSize size)
{
    return playEnhancedMetafile(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), dc,
        QRect(QPoint(0, 0), size));
}

int playFile(int argc, char** argv)
{
    const std::optional<QByteArray> bytes = fileBytes(argv[1]);
    if (!bytes)
        return 1;
    const QSize size =
        argc >= 4 ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(1000, 1000);
    fw::DC dc(size);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    fw::resetFigureWork();
    const auto start = std::chrono::steady_clock::now();
    const bool played = play(*bytes, dc, size);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%s on %dx%d: %s, %.3f s, peak %ld MiB (%+ld MiB while playing), work %lld\n",
                argv[1], size.width(), size.height(), played ? "played" : "refused", took.count(),
                after.ru_maxrss / 1024, (after.ru_maxrss - before.ru_maxrss) / 1024,
                fw::figureWork());
    if (argc == 5 && !dc.image()->save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

using benchrounds::processorSeconds;

enum class Kind { Zigzag, Retraced, Walk, Ellipses, Rectangles, Bezier };

// A row of the table: a figure and the pen it is drawn with, as the
// device context takes it and as Qt does.
struct Row {
    const char* name;
    Kind kind;
    int points; // of the zig-zag, the walk or the Bezier run; the ellipses' or rectangles' number
    fw::Pen pen;
    QPen qpen;
    int rop2 = fw::R2_COPYPEN;
    bool opaque = false; // the gaps take the background colour
};

// A geometric pen dashed {1, 2} pixels (Qt takes dashes in pen widths).
QPen qtUserDashes(int width, Qt::PenCapStyle cap)
{
    QPen q(QColor(20, 40, 160), width, Qt::CustomDashLine, cap, Qt::RoundJoin);
    q.setDashPattern({1.0 / width, 2.0 / width});
    return q;
}

fw::Pen userDashes(int width, int cap)
{
    return {fw::PS_GEOMETRIC | fw::PS_USERSTYLE | cap, width, RGB(160, 40, 20), {1, 2}};
}

std::vector<Row> rows()
{
    QPen cosmetic(QColor(20, 40, 160), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    cosmetic.setDashPattern({18, 6});
    cosmetic.setCosmetic(true);
    // A one-pixel pen of the given pattern, as Qt takes it.
    const auto onePixel = [](QList<qreal> pattern) {
        QPen q(QColor(20, 40, 160), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        q.setDashPattern(pattern);
        q.setCosmetic(true);
        return q;
    };
    const auto flat = [](int w) { return qtUserDashes(w, Qt::FlatCap); };
    const auto round = [](int w) { return qtUserDashes(w, Qt::RoundCap); };
    return {
        {"zig-zag 1000, one pixel, dash",
         Kind::Zigzag,
         1000,
         {fw::PS_DASH, 1, RGB(160, 40, 20)},
         cosmetic},
        {"zig-zag 1000, round 3 {1,2}", Kind::Zigzag, 1000, userDashes(3, fw::PS_ENDCAP_ROUND),
         round(3)},
        {"zig-zag 100, round 5 {1,2}", Kind::Zigzag, 100, userDashes(5, fw::PS_ENDCAP_ROUND),
         round(5)},
        {"zig-zag 100, flat 300 {1,2}", Kind::Zigzag, 100, userDashes(300, fw::PS_ENDCAP_FLAT),
         flat(300)},
        {"zig-zag 100, flat 600 {1,2}", Kind::Zigzag, 100, userDashes(600, fw::PS_ENDCAP_FLAT),
         flat(600)},
        {"zig-zag 100, flat 300 {1,2}, xor", Kind::Zigzag, 100, userDashes(300, fw::PS_ENDCAP_FLAT),
         flat(300), fw::R2_XORPEN},
        {"ellipses 100, flat 400 {1,2}", Kind::Ellipses, 100, userDashes(400, fw::PS_ENDCAP_FLAT),
         flat(400)},
        {"Bezier 999, flat 700 {1,2}", Kind::Bezier, 999, userDashes(700, fw::PS_ENDCAP_FLAT),
         flat(700)},
        {"zig-zag 20 retraced, round 3 {1,2}", Kind::Retraced, 2000,
         userDashes(3, fw::PS_ENDCAP_ROUND), round(3)},
        {"zig-zag 20 retraced, round 3, opaque", Kind::Retraced, 2000,
         userDashes(3, fw::PS_ENDCAP_ROUND), round(3), fw::R2_COPYPEN, true},
        {"walk 100000, round 3 {1,2}, opaque", Kind::Walk, 100000,
         userDashes(3, fw::PS_ENDCAP_ROUND), round(3), fw::R2_COPYPEN, true},
        {"ellipses 300, one pixel, dash",
         Kind::Ellipses,
         300,
         {fw::PS_DASH, 1, RGB(160, 40, 20)},
         cosmetic},
        {"Bezier 3001, one pixel, dash",
         Kind::Bezier,
         3001,
         {fw::PS_DASH, 1, RGB(160, 40, 20)},
         cosmetic},
        {"zig-zag 1000, one pixel, dot",
         Kind::Zigzag,
         1000,
         {fw::PS_DOT, 1, RGB(160, 40, 20)},
         onePixel({3, 3})},
        {"zig-zag 1000, one pixel, alternate",
         Kind::Zigzag,
         1000,
         {fw::PS_ALTERNATE, 1, RGB(160, 40, 20)},
         onePixel({1, 1})},
        {"rectangles 3000, one pixel, dash",
         Kind::Rectangles,
         3000,
         {fw::PS_DASH, 1, RGB(160, 40, 20)},
         cosmetic},
        {"rectangles 3000, one pixel, dot",
         Kind::Rectangles,
         3000,
         {fw::PS_DOT, 1, RGB(160, 40, 20)},
         onePixel({3, 3})},
        {"zig-zag 1000, one pixel, {1/3, 2/3}",
         Kind::Zigzag,
         1000,
         {fw::PS_GEOMETRIC | fw::PS_USERSTYLE, 1, RGB(160, 40, 20), {1.0 / 3, 2.0 / 3}},
         onePixel({1.0 / 3, 2.0 / 3})},
    };
}

// The figure of a row on a surface of the given size, in device pixels:
// a zig-zag across it (x alternately at the left and right edge, y
// stepping by 377 rows modulo the height); the first 20 points of that
// zig-zag there and back again, over and over; a walk of steps of a few pixels
// to and fro across it, in x and y at rates that never meet, at whole
// pixels; ellipses shrinking inwards; rectangles scattered over it; Bezier
// arcs between points of a grid walked row by row.
struct Figure {
    std::vector<QPoint> points; // the polyline or the Bezier run
    std::vector<QRect> boxes;   // the ellipses' or rectangles' boxes
};

Figure figureOf(const Row& row, QSize size)
{
    Figure f;
    const int w = size.width() - 1, h = size.height() - 1;
    switch (row.kind) {
    case Kind::Zigzag:
        for (int i = 0; i < row.points; ++i)
            f.points.emplace_back(i % 2 ? w : 0, (377 * i) % size.height());
        break;
    case Kind::Retraced:
        for (int i = 0; i < row.points; ++i) {
            // 0, 1, ..., 19, 18, ..., 1, 0, 1, ...
            const int k = std::abs((i + 19) % 38 - 19);
            f.points.emplace_back(k % 2 ? w : 0, (377 * k) % size.height());
        }
        break;
    case Kind::Walk:
        for (int i = 0; i < row.points; ++i)
            f.points.emplace_back(int(std::lround(w / 2.0 * (1.0 + std::sin(0.013 * i)))),
                                  int(std::lround(h / 2.0 * (1.0 + std::sin(0.0171 * i)))));
        break;
    case Kind::Ellipses: {
        const int n = row.points;
        for (int i = 0; i < n; ++i)
            f.boxes.emplace_back(QPoint(i * w * 2 / (5 * n), i * h * 10 / (33 * n)),
                                 QPoint(w - i * w * 2 / (5 * n), h - i * h / (5 * n)));
        break;
    }
    case Kind::Rectangles: {
        // Scattered over the surface, 20 to 199 pixels a side.
        const int n = row.points;
        for (int i = 0; i < n; ++i) {
            const int x = (i * 97) % (w - 200), y = (i * 61) % (h - 200);
            f.boxes.emplace_back(QPoint(x, y), QSize(20 + i % 180, 20 + (i * 7) % 180));
        }
        break;
    }
    case Kind::Bezier:
        f.points.emplace_back(0, 0);
        for (int i = 1; 3 * i < row.points; ++i) {
            const int x = (i * 37) % w, y = (i * 53) % h;
            f.points.emplace_back((x + 5) % w, (y + 9) % h);
            f.points.emplace_back((x + 11) % w, (y + 2) % h);
            f.points.emplace_back(x, y);
        }
        break;
    }
    return f;
}

QPainterPath pathOf(const Figure& f, Kind kind)
{
    QPainterPath path;
    const QPointF centre(0.5, 0.5);
    if (kind == Kind::Ellipses) {
        for (const QRect& b : f.boxes)
            path.addEllipse(
                QRectF(QPointF(b.topLeft()) + centre, QPointF(b.bottomRight()) + centre));
    } else if (kind == Kind::Rectangles) {
        for (const QRect& b : f.boxes)
            path.addRect(QRectF(QPointF(b.topLeft()) + centre, QPointF(b.bottomRight()) + centre));
    } else if (!f.points.empty()) {
        path.moveTo(QPointF(f.points[0]) + centre);
        if (kind != Kind::Bezier) {
            for (std::size_t i = 1; i < f.points.size(); ++i)
                path.lineTo(QPointF(f.points[i]) + centre);
        } else {
            for (std::size_t i = 1; i + 2 < f.points.size(); i += 3)
                path.cubicTo(QPointF(f.points[i]) + centre, QPointF(f.points[i + 1]) + centre,
                             QPointF(f.points[i + 2]) + centre);
        }
    }
    return path;
}

// Ours: the figure through the device context, logical y up from device
// row 0 (logical y is minus the device row).
void drawOurs(fw::DC& dc, const Row& row, const Figure& f)
{
    dc.setYBase(0);
    dc.setROP2(row.rop2);
    dc.setBkMode(row.opaque ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
    dc.setBkColor(RGB(250, 240, 100));
    dc.selectPen(row.pen);
    dc.selectBrush(fw::Brush::null());
    std::vector<QPoint> logical;
    for (const QPoint& p : f.points)
        logical.emplace_back(p.x(), -p.y());
    switch (row.kind) {
    case Kind::Zigzag:
    case Kind::Retraced:
    case Kind::Walk: dc.polyline(logical); break;
    case Kind::Bezier: dc.polyBezier(logical, false); break;
    case Kind::Ellipses:
        for (const QRect& b : f.boxes)
            dc.ellipse(b.left(), -b.top(), b.right() + 1, -b.bottom() - 1);
        break;
    case Kind::Rectangles:
        for (const QRect& b : f.boxes)
            dc.rectangle(b.left(), -b.top(), b.right() + 1, -b.bottom() - 1);
        break;
    }
}

void drawQts(QImage& image, const Row& row, const QPainterPath& path)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (row.rop2 == fw::R2_XORPEN)
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setBrush(Qt::NoBrush);
    if (row.opaque) {
        // The gaps: the figure stroked solid in the background colour.
        QPen gaps = row.qpen;
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(QColor(250, 240, 100));
        p.setPen(gaps);
        p.drawPath(path);
    }
    p.setPen(row.qpen);
    p.drawPath(path);
}

long long markedPixels(const QImage& image)
{
    long long n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (line[x] & 0xFFFFFFu) != 0xFFFFFFu;
    }
    return n;
}

int table(int rounds, const char* filter)
{
    std::printf("%-36s %-9s %9s %9s %10s %9s %9s %9s %9s %7s\n", "figure", "surface", "dashes",
                "pixels", "ours s", "Qt s", "ours ns/d", "Qt ns/d", "ours ns/px", "ours/Qt");
    for (const QSize size : {QSize(1000, 1000), QSize(4000, 3000)})
        for (const Row& row : rows()) {
            if (filter && !std::strstr(row.name, filter))
                continue;
            const Figure f = figureOf(row, size);
            const QPainterPath path = pathOf(f, row.kind);
            double period = 0;
            for (const double d : row.pen.dashes)
                period += d;
            for (const qreal d : row.qpen.dashPattern())
                period += row.pen.dashes.empty() ? d : 0.0;
            if (period == 0)
                period = 1;
            const double dashes = path.length() / period;
            double ours = std::numeric_limits<double>::max(), qts = ours;
            long long pixels = 0;
            for (int r = 0; r < rounds; ++r) {
                {
                    fw::DC dc(size);
                    const double t = processorSeconds();
                    drawOurs(dc, row, f);
                    ours = std::min(ours, processorSeconds() - t);
                    pixels = markedPixels(*dc.image());
                }
                {
                    QImage image(size, QImage::Format_RGB32);
                    image.fill(Qt::white);
                    const double t = processorSeconds();
                    drawQts(image, row, path);
                    qts = std::min(qts, processorSeconds() - t);
                }
            }
            std::printf("%-36s %4dx%-4d %9.0f %9lld %10.4f %9.4f %9.1f %9.1f %9.2f %7.2f\n",
                        row.name, size.width(), size.height(), dashes, pixels, ours, qts,
                        ours / dashes * 1e9, qts / dashes * 1e9,
                        pixels ? ours / double(pixels) * 1e9 : 0.0, ours / qts);
            std::fflush(stdout);
        }
    return 0;
}

// The shortcuts left out one at a time, by the columns' names.
struct Column {
    const char* name;
    unsigned taken;
};
const Column kColumns[] = {
    {"-held", fw::kAllShortcuts & ~unsigned(fw::Shortcut::HeldBoxes)},
    {"-rings", fw::kAllShortcuts & ~unsigned(fw::Shortcut::SegmentRings)},
    {"-repeats", fw::kAllShortcuts & ~unsigned(fw::Shortcut::RepeatedPieces)},
    {"-strips", fw::kAllShortcuts & ~unsigned(fw::Shortcut::Strips)},
    {"-walk", fw::kAllShortcuts & ~unsigned(fw::Shortcut::RowWalk)},
    {"plain", 0},
};

void shortcutHeader()
{
    std::printf("%-36s %-9s %9s", "figure", "surface", "all s");
    for (const Column& c : kColumns)
        std::printf(" %9s", c.name);
    std::printf("\n");
}

// One line of the shortcut table: draw on a fresh surface of size with
// every setting once a round, so that what else the machine does weighs on
// all of them alike; the best of the rounds.
template <typename Draw>
void shortcutLine(const char* name, QSize size, int rounds, Draw draw)
{
    constexpr std::size_t kSettings = std::size(kColumns) + 1;
    std::array<double, kSettings> best;
    best.fill(std::numeric_limits<double>::max());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < kSettings; ++i) {
            fw::takeShortcuts(i == 0 ? fw::kAllShortcuts : kColumns[i - 1].taken);
            fw::DC dc(size);
            const double t = processorSeconds();
            draw(dc);
            best[i] = std::min(best[i], processorSeconds() - t);
        }
    fw::takeShortcuts(fw::kAllShortcuts);
    std::printf("%-36s %4dx%-4d %9.4f", name, size.width(), size.height(), best[0]);
    for (std::size_t i = 1; i < kSettings; ++i)
        std::printf(" %8.2fx", best[i] / best[0]);
    std::printf("\n");
    std::fflush(stdout);
}

const QSize kSizes[] = {QSize(1000, 1000), QSize(4000, 3000)};

int shortcutTable(int rounds, const char* filter)
{
    shortcutHeader();
    for (const QSize size : kSizes)
        for (const Row& row : rows()) {
            // A pen one pixel wide takes the one-pixel road.
            if (row.pen.width < 2 || (filter && !std::strstr(row.name, filter)))
                continue;
            const Figure f = figureOf(row, size);
            shortcutLine(row.name, size, rounds, [&](fw::DC& dc) { drawOurs(dc, row, f); });
        }
    return 0;
}

int shortcutFileTable(int rounds, const char* file, std::span<const QSize> sizes)
{
    const std::optional<QByteArray> bytes = fileBytes(file);
    if (!bytes)
        return 1;
    shortcutHeader();
    for (const QSize size : sizes)
        shortcutLine(file, size, rounds, [&](fw::DC& dc) { play(*bytes, dc, size); });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    int first = 1;
    const int rounds = benchrounds::roundsOption(argc, argv, first);
    if (argc > first && std::strcmp(argv[first], "--shortcuts") == 0) {
        const int left = argc - first - 1;
        const char* named = left >= 1 ? argv[first + 1] : nullptr;
        const bool file = named && QFile::exists(QString::fromLocal8Bit(named));
        if (left > 3 || left == 2 || (left == 3 && !file)) {
            std::fprintf(stderr,
                         "usage: bench_dashes [--rounds N] --shortcuts [FILTER]\n"
                         "       bench_dashes [--rounds N] --shortcuts FILE [WIDTH HEIGHT]\n");
            return 2;
        }
        if (!file)
            return shortcutTable(rounds, named);
        const QSize given(left == 3 ? std::atoi(argv[first + 2]) : 0,
                          left == 3 ? std::atoi(argv[first + 3]) : 0);
        return shortcutFileTable(rounds, named,
                                 left == 3 ? std::span<const QSize>(&given, 1) : kSizes);
    }
    const bool file = argc - first >= 1 && QFile::exists(QString::fromLocal8Bit(argv[first]));
    if (!file) {
        if (argc - first > 1) {
            std::fprintf(stderr, "usage: bench_dashes [--rounds N] [--shortcuts] [FILTER]\n"
                                 "       bench_dashes FILE [WIDTH HEIGHT [PICTURE.png]]\n");
            return 2;
        }
        return table(rounds, argc - first == 1 ? argv[first] : nullptr);
    }
    if (first != 1 || argc == 3 || argc > 5) {
        std::fprintf(stderr, "usage: bench_dashes FILE [WIDTH HEIGHT [PICTURE.png]]\n");
        return 2;
    }
    return playFile(argc, argv);
}
