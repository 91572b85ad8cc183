// Text colours on the user's colours.
#include "ui/readablecolours.h"

#include <gtest/gtest.h>

namespace {

using namespace readable;

TEST(ReadableColours, LuminanceAndContrastOfKnownPairs)
{
    EXPECT_DOUBLE_EQ(luminance(Qt::black), 0.0);
    EXPECT_DOUBLE_EQ(luminance(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(contrast(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrast(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrast(QColor(10, 20, 30), QColor(10, 20, 30)), 1.0);
    // The grey of the guidelines' example: #767676 on white is 4.54:1.
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// Every background the colours dialog allows (a grid through the RGB cube,
// its corners and the greys around the black/white turning point): enabled
// text at least 4.5:1, disabled text at least 3:1 and visibly paler than
// the enabled text.
TEST(ReadableColours, EveryBackgroundKeepsTextReadable)
{
    std::vector<QColor> backgrounds;
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15)
                backgrounds.emplace_back(r, g, b);
    for (int v = 100; v <= 140; ++v)
        backgrounds.emplace_back(v, v, v);
    backgrounds.emplace_back(255, 255, 0);   // yellow fields
    backgrounds.emplace_back(220, 250, 235); // the default colours
    backgrounds.emplace_back(153, 204, 153);
    for (const QColor& background : backgrounds) {
        SCOPED_TRACE(background.name().toStdString());
        const QColor text = textColour({background});
        const QColor disabled = disabledTextColour({background});
        EXPECT_GE(contrast(text, background), 4.5);
        EXPECT_GE(contrast(disabled, background), 3.0);
        EXPECT_LT(contrast(disabled, background), contrast(text, background));
        EXPECT_NE(disabled, text);
    }
}

TEST(ReadableColours, GradientBetweenTwoColours)
{
    // Both ends light: one grey reads on both.
    const QColor light1(222, 240, 222), light2(153, 204, 153);
    const QColor grey = disabledTextColour({light1, light2});
    EXPECT_GE(contrast(grey, light1), kDisabledContrast);
    EXPECT_GE(contrast(grey, light2), kDisabledContrast);
    EXPECT_EQ(textColour({light1, light2}), QColor(Qt::black));
    // From black to white no grey reads on both: the best compromise.
    const QColor middle = disabledTextColour({Qt::black, Qt::white});
    EXPECT_GT(contrast(middle, Qt::black), 2.0);
    EXPECT_GT(contrast(middle, Qt::white), 2.0);
}

TEST(ReadableColours, FieldAndWindowPalettes)
{
    QPalette field;
    setFieldColours(field, QColor(255, 255, 0));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(field.color(group, QPalette::Base), QColor(255, 255, 0));
        EXPECT_EQ(field.color(group, QPalette::Button), QColor(255, 255, 0));
        EXPECT_GE(contrast(field.color(group, QPalette::Text), QColor(255, 255, 0)), 3.0);
        EXPECT_GE(contrast(field.color(group, QPalette::ButtonText), QColor(255, 255, 0)), 3.0);
    }
    EXPECT_EQ(field.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QPalette window;
    setWindowTextColours(window, {QColor(0, 0, 128)});
    EXPECT_EQ(window.color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    EXPECT_GE(contrast(window.color(QPalette::Disabled, QPalette::WindowText), QColor(0, 0, 128)),
              3.0);
}

} // namespace
