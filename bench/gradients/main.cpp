// Gradient-fill benchmark: metafiles of gradient shapes played onto a
// 1000 x 1000 memory surface, against a plain fill of the same surface.
//
// It prints, each the best of five rounds, the time of a play, the time a
// pixel of the surface it covers, and the play report's work counters:
//  - plain: the surface filled with a solid brush by the device context;
//  - rectangles: 60 gradient rectangles across, each over the surface;
//  - tiles: 60 gradient triangles tiling the surface (a 6 x 5 grid of
//    cells, each cut along a diagonal), every pixel covered once or so;
//  - covering: 60 gradient triangles each just covering the surface, rows
//    of a thousand pixels (the cost a pixel, beyond a row's);
//  - far: 60 gradient triangles reaching 10^6 pixels beyond the surface,
//    each covering all of it;
//  - farthest: the same reaching 2^28 pixels beyond it (areas too large
//    for the colours' remainders to be worked out in 64 bits);
//  - slivers: 60 thin triangles across the surface's diagonal, a pixel or
//    two a row (the cost of a row beyond its pixels);
//  - record: a record of about 3.7 kB, 306 triangles on three corners
//    around the surface, each covering all of it (a record's work against
//    its size and the surface's).
//
// Usage: bench_gradients
#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"

extern "C" {
#include <uemf.h>
}

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 1000;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

using Append = std::function<void(char*)>;

// A metafile whose units are the surface's pixels; body appends records.
std::string metafile(const std::function<void(const Append&)>& body)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("bench.emf")).toStdString();
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    if (emf_start(file.c_str(), 1 << 20, 1 << 20, &et) || htable_create(32, 32, &eht))
        return {};
    const Append append = [&](char* rec) {
        if (rec)
            emf_append(reinterpret_cast<PU_ENHMETARECORD>(rec), et, U_REC_FREE);
    };
    append(U_EMRHEADER_set(rectl_set(pointl_set(0, 0), pointl_set(kSide - 1, kSide - 1)),
                           rectl_set(pointl_set(0, 0), pointl_set(25400, 25400)), nullptr, 0,
                           nullptr, sizel_set(kSide, kSide), sizel_set(254, 254), 0));
    append(selectobject_set(U_NULL_PEN, eht));
    body(append);
    append(U_EMREOF_set(0, nullptr, et));
    emf_finish(et, eht);
    emf_free(&et);
    htable_free(&eht);
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

U_TRIVERTEX corner(int x, int y, std::mt19937& random)
{
    std::uniform_int_distribution<int> part(0, 0xffff);
    return {x,
            y,
            static_cast<uint16_t>(part(random)),
            static_cast<uint16_t>(part(random)),
            static_cast<uint16_t>(part(random)),
            0};
}

// One GRADIENTFILL record of the shapes (corners, in order, 2 or 3 a shape).
void gradient(const Append& append, uint32_t mode, const std::vector<U_TRIVERTEX>& corners)
{
    const std::size_t each = mode == U_GRADIENT_FILL_TRIANGLE ? 3 : 2;
    std::vector<uint32_t> index(corners.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<uint32_t>(i);
    std::vector<U_TRIVERTEX> v = corners;
    append(U_EMRGRADIENTFILL_set(
        rectl_set(pointl_set(0, 0), pointl_set(kSide, kSide)), static_cast<uint32_t>(v.size()),
        static_cast<uint32_t>(v.size() / each), mode, v.data(), index.data()));
}

std::string rectangles()
{
    std::mt19937 random(1);
    std::vector<U_TRIVERTEX> v;
    for (int i = 0; i < 60; ++i) {
        v.push_back(corner(0, 0, random));
        v.push_back(corner(kSide, kSide, random));
    }
    return metafile([&](const Append& a) { gradient(a, U_GRADIENT_FILL_RECT_H, v); });
}

std::string tiles()
{
    std::mt19937 random(2);
    std::vector<U_TRIVERTEX> v;
    const int w = kSide / 6, h = kSide / 5;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col) {
            const int l = col * w, t = row * h, r = col == 5 ? kSide : l + w, b = t + h;
            for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {l, b}, {r, t}, {r, b}, {l, b}})
                v.push_back(corner(x, y, random));
        }
    return metafile([&](const Append& a) { gradient(a, U_GRADIENT_FILL_TRIANGLE, v); });
}

std::string far(int reach)
{
    std::mt19937 random(3);
    std::vector<U_TRIVERTEX> v;
    const int mid = kSide / 2;
    for (int i = 0; i < 60; ++i) {
        v.push_back(corner(mid + i, mid - reach, random));
        v.push_back(corner(mid + reach, mid + reach - i, random));
        v.push_back(corner(mid - reach, mid + reach + i, random));
    }
    return metafile([&](const Append& a) { gradient(a, U_GRADIENT_FILL_TRIANGLE, v); });
}

std::string covering()
{
    std::mt19937 random(5);
    std::vector<U_TRIVERTEX> v;
    for (int i = 0; i < 60; ++i) {
        v.push_back(corner(-i, -i, random));
        v.push_back(corner(2 * kSide + i, -i, random));
        v.push_back(corner(-i, 2 * kSide + i, random));
    }
    return metafile([&](const Append& a) { gradient(a, U_GRADIENT_FILL_TRIANGLE, v); });
}

std::string slivers()
{
    std::mt19937 random(4);
    std::vector<U_TRIVERTEX> v;
    for (int i = 0; i < 60; ++i) {
        v.push_back(corner(0, 0, random));
        v.push_back(corner(kSide - 1, kSide - 1, random));
        v.push_back(corner(kSide - 1, kSide - 3, random));
    }
    return metafile([&](const Append& a) { gradient(a, U_GRADIENT_FILL_TRIANGLE, v); });
}

std::string record()
{
    std::mt19937 random(6);
    const std::vector<U_TRIVERTEX> v = {corner(-10, -10, random), corner(3 * kSide, -10, random),
                                        corner(-10, 3 * kSide, random)};
    std::vector<uint32_t> index;
    for (int i = 0; i < 306; ++i)
        for (uint32_t k = 0; k < 3; ++k)
            index.push_back((k + static_cast<uint32_t>(i)) % 3);
    std::vector<U_TRIVERTEX> corners = v;
    return metafile([&](const Append& a) {
        a(U_EMRGRADIENTFILL_set(rectl_set(pointl_set(0, 0), pointl_set(kSide, kSide)),
                                static_cast<uint32_t>(corners.size()),
                                static_cast<uint32_t>(index.size() / 3), U_GRADIENT_FILL_TRIANGLE,
                                corners.data(), index.data()));
    });
}

void report(const char* name, double seconds, double pixels, const MetafilePlayReport::Work& w)
{
    std::printf("%-11s %9.3f ms %8.2f ns/pixel %12llu %10llu\n", name, seconds * 1e3,
                seconds * 1e9 / pixels, static_cast<unsigned long long>(w.shadedPixels),
                static_cast<unsigned long long>(w.shadedRows));
}

// Best of the rounds: a fresh surface each, the file played over it whole.
void play(const char* name, const std::string& bytes, double pixels)
{
    double best = 1e9;
    MetafilePlayReport last;
    for (int round = 0; round < kRounds; ++round) {
        fw::DC dc(QSize(kSide, kSide));
        MetafilePlayReport r;
        const auto t = Clock::now();
        playEnhancedMetafile(bytes, dc, QRect(0, 0, kSide, kSide), &r);
        best = std::min(best, since(t));
        last = r;
    }
    report(name, best, pixels, last.work);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double surface = double(kSide) * kSide;
    std::printf("%-11s %12s %17s %12s %10s\n", "", "time", "", "shaded px", "rows");
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        fw::DC dc(QSize(kSide, kSide));
        const auto t = Clock::now();
        dc.fillRect(0, kSide - 1, kSide, -1, fw::Brush::solid(fw::RGB(10, 20, 30)));
        best = std::min(best, since(t));
    }
    report("plain", best, surface, {});
    play("rectangles", rectangles(), 60 * surface);
    play("tiles", tiles(), surface);
    play("covering", covering(), 60 * surface);
    play("far", far(1000000), 60 * surface);
    play("farthest", far(1 << 28), 60 * surface);
    play("slivers", slivers(), 60 * 3 * kSide);
    play("record", record(), 306 * surface);
    return 0;
}
