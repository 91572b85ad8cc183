// Font mapping: families named explicitly, and the Qt font of a logical
// font.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

using namespace dctest;

TEST(DcFonts, FontFamiliesAreExplicit)
{
    EXPECT_EQ(fw::mapFontFamily("Arial", 0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("times new roman", 0), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("Courier New", 0), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("", 32), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("", 16), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("", 48), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("Some Face", 0), QStringLiteral("Some Face"));
    fw::LogFont lf;
    lf.height = -20;
    lf.weight = 700;
    lf.italic = true;
    const QFont f = fw::toQFont(lf);
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
