// The protocol every shape follows: whatever a shape selects and sets on a
// DC in a pass, the DC has every setting back afterwards.
#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"
#include "testing/fake_device.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A shape that changes every setting of the DC in each pass.
class EverySetting : public OBJECTSHAPE {
public:
    using OBJECTSHAPE::OBJECTSHAPE;
    void DRAW() override
    {
        forEachPass([this](fw::DC& dc) {
            found.push_back({&dc, dc.state()});
            dc.selectPen({fw::PS_DASH, 3, fw::RGB(1, 2, 3)});
            dc.selectBrush(fw::Brush::hatched(2, fw::RGB(4, 5, 6)));
            fw::LogFont font = dc.font();
            font.height += 7;
            font.escapement = 900;
            dc.selectFont(font);
            dc.setROP2(fw::R2_XORPEN);
            dc.setBkMode(dc.bkMode() == fw::BKMODE_OPAQUE ? fw::BKMODE_TRANSPARENT
                                                          : fw::BKMODE_OPAQUE);
            dc.setBkColor(fw::RGB(7, 8, 9));
            dc.setTextColor(fw::RGB(10, 11, 12));
            dc.setTextAlign(fw::TA_RIGHT);
            dc.moveTo(13, 14);
            dc.setMiterLimit(dc.miterLimit() + 5.0);
            dc.setPolyFillMode(dc.polyFillMode() == fw::WINDING ? fw::ALTERNATE : fw::WINDING);
            dc.lineTo(20, 20);
        });
    }
    // The DC of each pass and its settings as the pass found them.
    std::vector<std::pair<fw::DC*, fw::DC::State>> found;
};

// Settings other than a new DC's, so that a shape putting back the defaults
// instead of what it found shows.
void unusualSettings(fw::DC& dc)
{
    dc.selectPen({fw::PS_DOT, 1, fw::RGB(200, 0, 0)});
    dc.selectBrush(fw::Brush::solid(fw::RGB(0, 200, 0)));
    dc.setROP2(fw::R2_NOTCOPYPEN);
    dc.setBkMode(fw::BKMODE_TRANSPARENT);
    dc.setBkColor(fw::RGB(0, 0, 200));
    dc.setTextColor(fw::RGB(50, 60, 70));
    dc.setTextAlign(fw::TA_BOTTOM);
    dc.moveTo(3, 4);
    dc.setMiterLimit(2.5);
    dc.setPolyFillMode(fw::WINDING);
}

TEST(ObjectShape, EveryPassGetsEverySettingBack)
{
    struct Case {
        const char* what;
        int type;
        std::size_t passes;
    };
    const Case cases[] = {
        {"window: its DC, then the refresh image", fw::DEVICE_WINDOW, 2},
        {"printer: its DC", fw::DEVICE_PRINTER, 1},
        {"memory bitmap: its bitmap DC", fw::DEVICE_MEMORY, 1},
        {"metafile: its recording DC", fw::DEVICE_METAFILE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDevice device(c.type, QSize(30, 30));
        GRAPHICS g(&device);
        unusualSettings(device.surface());
        if (g.state().PREFRESHMEMDC_)
            unusualSettings(*g.state().PREFRESHMEMDC_);
        EverySetting shape(g);
        device.Draw(shape);
        ASSERT_EQ(shape.found.size(), c.passes);
        for (const auto& [dc, before] : shape.found) {
            const fw::DC::State after = dc->state();
            EXPECT_EQ(after.miterLimit, before.miterLimit);
            EXPECT_EQ(after.position, before.position);
            EXPECT_EQ(after, before);
        }
    }
}

} // namespace
