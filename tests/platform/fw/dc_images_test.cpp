// Rectangle fills, clips and copies, stretched pictures: the rectangle
// rule and its corners.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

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

} // namespace
