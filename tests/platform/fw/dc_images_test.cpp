// Rectangle fills, clips and copies, stretched pictures: the rectangle
// rule and its corners; pictures mixed with the surface pixel by pixel.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace dctest;

TEST(DcImages, RectangleRuleTakesCornersInAnyOrder)
{
    // Corners (a, b), (c, d) with a < c, b < d: columns a .. c-1, rows b+1 .. d.
    const QPoint corners[][2] = {
        {{2, 3}, {6, 9}}, {{6, 9}, {2, 3}}, {{2, 9}, {6, 3}}, {{6, 3}, {2, 9}}};
    for (const auto& c : corners) {
        fw::DC dc(QSize(12, 12));
        dc.fillRect(c[0].x(), c[0].y(), c[1].x(), c[1].y(), fw::Brush::solid(kRed));
        const QImage& img = *dc.image();
        EXPECT_EQ(probe::count(img, kRed), 4 * 6);
        EXPECT_EQ(probe::changedBox(img, kWhite), QRect(2, 4, 4, 6));
    }
}

TEST(DcImages, ClipAndCopy)
{
    fw::DC dc(QSize(40, 40));
    dc.selectClipRect(QRect(10, 10, 5, 6)); // device pixels
    dc.fillRect(0, -1, 40, 39, fw::Brush::solid(kRed));
    dc.setPixelV(0, 0, kRed);
    EXPECT_EQ(probe::count(*dc.image(), kRed), 30);
    dc.selectClipRect(std::nullopt);

    fw::DC target(QSize(40, 40));
    target.bitBlt(20, 0, 40, 40, dc, 0, 0); // right half from the left half
    EXPECT_EQ(probe::count(*target.image(), kRed), 30);
    EXPECT_EQ(
        probe::changedBox(*target.image(), kWhite),
        probe::changedBox(*dc.image(), kWhite).translated(20, 0).intersected(QRect(0, 0, 40, 40)));
}

TEST(DcImages, StretchedPictureFollowsTheRectangleRule)
{
    // A 2 x 1 picture [red green] into corners (3, 2) .. (7, 4): columns
    // 3 .. 6, rows 3 .. 4; each source pixel doubled in width.
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 255, 0));
    fw::DC dc(QSize(12, 12));
    dc.stretchImage(3, 2, 7, 4, pic);
    const QImage& img = *dc.image();
    EXPECT_EQ(probe::changedBox(img, kWhite), QRect(3, 3, 4, 2));
    EXPECT_EQ(probe::count(img, kRed), 4);
    EXPECT_EQ(probe::at(img, 4, 4), kRed);
    EXPECT_EQ(probe::at(img, 5, 3), kGreen);

    // The transparent colour leaves the destination; the clip holds; a
    // target far larger than the surface costs only the surface.
    fw::DC t(QSize(12, 12));
    t.fillRect(0, -1, 12, 11, fw::Brush::solid(kBlack));
    t.selectClipRect(QRect(0, 0, 12, 6)); // device rows 0 .. 5: logical 6 .. 11
    t.stretchImage(-1000000, -1000000, 1000012, 1000000, pic, kRed); // halves meet at x 6
    EXPECT_EQ(probe::at(*t.image(), 2, 10), kBlack);                 // red half: left as it was
    EXPECT_EQ(probe::at(*t.image(), 9, 10), kGreen);                 // green half
    EXPECT_EQ(probe::at(*t.image(), 9, 2), kBlack);                  // outside the clip
}

// A surface of many colours, so that every mix shows.
QImage varied(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x * 9, y * 7, (x ^ y) * 5));
    return img;
}

TEST(DcImages, StretchedPicturesMixEachPixelWithTheSourcePixelLandingOnIt)
{
    // A 7 x 5 picture stretched (nearest pixel: device column x of a
    // target at left l, w wide, takes source column (x - l) * 7 / w) over
    // targets larger, smaller and reaching beyond the surface, by each mix,
    // under no clip, a rectangle and a region of several rectangles: each
    // pixel inside the clip is the mix of the source pixel landing on it
    // with the one beneath; every other pixel stays.
    const QSize size(40, 30);
    QImage pic(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            pic.setPixel(x, y, qRgb(40 * x + 3, 50 * y + 1, 255 - 30 * x - 11 * y));
    const QRgb key = pic.pixel(3, 2);
    using Mix = std::function<QRgb(QRgb s, QRgb d)>;
    struct Way {
        const char* name;
        std::function<void(fw::DC&, QRect)> draw; // onto a device rectangle
        Mix mix;
    };
    const auto mixed = [&](fw::ImageMix mix) {
        return [&, mix](fw::DC& dc, QRect r) {
            dc.mixImage(r.left(), -r.top(), r.left() + r.width(), -r.top() - r.height(), pic, mix);
        };
    };
    const std::vector<Way> ways = {
        {"copied",
         [&](fw::DC& dc, QRect r) {
             dc.stretchImage(r.left(), -r.top(), r.left() + r.width(), -r.top() - r.height(), pic);
         },
         [](QRgb s, QRgb) { return s; }},
        {"copied but the transparent colour",
         [&](fw::DC& dc, QRect r) {
             dc.stretchImage(r.left(), -r.top(), r.left() + r.width(), -r.top() - r.height(), pic,
                             RGB(qRed(key), qGreen(key), qBlue(key)));
         },
         [&](QRgb s, QRgb d) { return s == key ? d : s; }},
        {"over, opaque", mixed(fw::ImageMix::AlphaOver), [](QRgb s, QRgb) { return s; }},
        {"and", mixed(fw::ImageMix::And), [](QRgb s, QRgb d) { return s & d; }},
        {"or", mixed(fw::ImageMix::Or), [](QRgb s, QRgb d) { return s | d; }},
        {"xor", mixed(fw::ImageMix::Xor), [](QRgb s, QRgb d) { return s ^ d; }},
        {"not source or destination", mixed(fw::ImageMix::NotSourceOrDestination),
         [](QRgb s, QRgb d) { return ~s | d; }},
        {"source and not destination", mixed(fw::ImageMix::SourceAndNotDestination),
         [](QRgb s, QRgb d) { return s & ~d; }},
        {"not source and not destination", mixed(fw::ImageMix::NotSourceAndNotDestination),
         [](QRgb s, QRgb d) { return ~s & ~d; }},
    };
    const std::vector<QRect> targets = {QRect(3, 2, 23, 17), QRect(10, 8, 3, 2),
                                        QRect(-9, -4, 61, 43), QRect(30, 20, 7, 5)};
    QRegion cells;
    for (int i = 0; i < 6; ++i)
        cells += QRect(2 + 6 * i, 1 + 5 * (i % 3), 4, 9 + i);
    const std::vector<std::optional<QRegion>> clips = {std::nullopt, QRegion(QRect(5, 4, 20, 15)),
                                                       cells};
    for (const Way& way : ways)
        for (const QRect& target : targets)
            for (const auto& clip : clips) {
                SCOPED_TRACE(::testing::Message()
                             << way.name << ", target " << target.x() << "," << target.y() << " "
                             << target.width() << "x" << target.height() << ", clip "
                             << (clip ? clip->rectCount() : 0));
                fw::DC dc(varied(size));
                dc.setYBase(0);
                if (clip)
                    dc.selectClipRegion(*clip);
                way.draw(dc, target);
                const QImage before = varied(size);
                int wrong = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb d = before.pixel(x, y);
                        QRgb want = d;
                        if (target.contains(x, y) && (!clip || clip->contains(QPoint(x, y)))) {
                            const QRgb s = pic.pixel((x - target.left()) * 7 / target.width(),
                                                     (y - target.top()) * 5 / target.height());
                            want = 0xFF000000u | way.mix(s, d);
                        }
                        wrong += dc.image()->pixel(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

} // namespace
