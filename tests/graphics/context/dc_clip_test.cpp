// The device context's clip taken as a value and put back: the clip comes
// back whole, a region of several rectangles as that region and not as the
// box around it.
#include "platform/fw/fw_dc.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(DeviceContextClip, TheWholeClipComesBackRegionIncluded)
{
    // Two strips with a gap between them, one rectangle, no clip.
    QRegion strips;
    strips += QRect(10, 10, 20, 60);
    strips += QRect(50, 10, 20, 60);
    const struct {
        const char* name;
        std::optional<QRegion> region; // selected as a region
        std::optional<QRect> rect;     // else selected as a rectangle
        QRegion painted;               // where a fill of the surface lands
    } rows[] = {
        {"a region of two strips", strips, std::nullopt, strips},
        {"one rectangle", std::nullopt, QRect(5, 5, 30, 30), QRegion(5, 5, 30, 30)},
        {"no clip", std::nullopt, std::nullopt, QRegion(0, 0, 80, 80)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fw::DC dc(QSize(80, 80));
        if (row.region)
            ASSERT_TRUE(dc.selectClipRegion(*row.region));
        else
            dc.selectClipRect(row.rect);
        const fw::DC::Clip saved = dc.clip();
        // Something else meanwhile, then the saved clip again.
        dc.selectClipRect(QRect(0, 0, 3, 3));
        dc.selectClip(saved);
        EXPECT_TRUE(dc.clip() == saved);
        dc.fillRect(0, 79, 80, -1, fw::Brush::solid(fw::RGB(255, 0, 0)));
        int wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                wrong += (dc.image()->pixel(x, y) == qRgb(255, 0, 0)) !=
                         row.painted.contains(QPoint(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
