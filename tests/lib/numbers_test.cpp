// Number formatting and rounding. Expected texts are worked out by hand from
// the exact binary values of the inputs (Python's decimal.Decimal(x) shows
// them: 2.675 is 2.67499999999999982236..., 0.15 is 0.14999999999999999444...).
#include "lib/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

namespace {

// INTEG drops the fraction toward zero, so 2.7 and -2.7 give 2 and -2, and -0.5 gives 0. NaN gives
// 0, and values beyond the range of long long are held at its largest or smallest value.
TEST(Integ, CutsTowardZero)
{
    struct Row {
        double in;
        long long out;
    };
    const Row rows[] = {{2.7, 2},
                        {-2.7, -2},
                        {-0.5, 0},
                        {3, 3},
                        {-3, -3},
                        {0.0, 0},
                        {-0.0, 0},
                        {256.05, 256},
                        {std::nan(""), 0},
                        {1e300, std::numeric_limits<long long>::max()},
                        {-1e300, std::numeric_limits<long long>::min()}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(INTEG(r.in), r.out);
    }
}

// ATAN2 ignores the sign of a zero. With y = 0 and x < 0 it gives -pi for both +0 and -0, where
// std::atan2(+0, -1) gives +pi. With x = 0 the sign of y picks +pi/2 or -pi/2.
TEST(Atan2, FollowsItsQuadrantTableNotTheSignOfZero)
{
    constexpr double pi = 3.141592653589793;
    struct Row {
        double y, x, out;
    };
    const Row rows[] = {
        {0, -1, -pi}, // x < 0, y = 0: minus pi (std::atan2 gives +pi)
        {-0.0, -1, -pi},   {1, 0, pi / 2},      {-1, 0, -pi / 2},
        {1, -0.0, pi / 2}, {0, 0, 0},           {-0.0, -0.0, 0},
        {1, 1, pi / 4},    {1, -1, 3 * pi / 4}, {-1, -1, -3 * pi / 4},
        {-1, 1, -pi / 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "y=" << r.y << " x=" << r.x);
        EXPECT_DOUBLE_EQ(ATAN2(r.y, r.x), r.out);
    }
    // EXPECT_DOUBLE_EQ allows a few ulps of error, so this exact comparison pins the result to the
    // literal value of minus pi.
    EXPECT_EQ(ATAN2(0, -1), -3.141592653589793);
    // Two zeros give +0, never -0, whichever zero y is.
    EXPECT_FALSE(std::signbit(ATAN2(-0.0, 0)));
}

// fixedText rounds the exact binary value half away from zero, so only halves that binary can hold
// exactly round up. A result that rounds to zero is written without a minus sign.
TEST(FixedText, RoundsHalvesAwayFromZeroAndNeverWritesMinusZero)
{
    struct Row {
        double v;
        int d;
        const char* out;
    };
    // 0.125 is exact in binary, so it rounds to 0.13. -0.0004 rounds to zero and prints as
    // "0.000", while -0.0005 lies just past the half and gives "-0.001".
    const Row rows[] = {
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-0.5, 0, "-1"},
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"}, // exact binary halves
        {2.675, 2, "2.67"},   // 2.67499999... lies below the half
        {1.005, 2, "1.00"},   // 1.00499999...
        {9.995, 2, "9.99"},   // 9.99499999...
        {99.5, 0, "100"},
        {999.9996, 3, "1000.000"},
        {-0.0, 3, "0.000"},
        {-0.0004, 3, "0.000"},
        {-0.0005, 3, "-0.001"}, // -0.0005 is -0.000500000000000000010...
        {6378137, 4, "6378137.0000"},
        {1e21, 0, "1000000000000000000000"},
        {0.1, 20, "0.10000000000000000555"},
        {std::numeric_limits<double>::denorm_min(), 2, "0.00"},
        {1.0 / 3.0, 6, "0.333333"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v << " to " << r.d);
        EXPECT_EQ(lsx::fixedText(r.v, r.d), r.out);
    }
    EXPECT_EQ(lsx::fixedText(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(lsx::fixedText(std::nan(""), 2), "nan");
}

// fixedWidthText pads on the left to the width. A text longer than the width becomes that many
// stars: "-3.142" is 6 characters, so width 5 gives "*****".
TEST(FixedText, FixedWidthRightAlignsOrGivesStars)
{
    EXPECT_EQ(lsx::fixedWidthText(3.14159, 10, 3), "     3.142");
    EXPECT_EQ(lsx::fixedWidthText(-3.14159, 6, 3), "-3.142");
    EXPECT_EQ(lsx::fixedWidthText(-3.14159, 5, 3), "*****");
    EXPECT_EQ(lsx::fixedWidthText(-0.00001, 8, 3), "   0.000");
    EXPECT_EQ(lsx::fixedWidthText(99.96, 4, 1), "****"); // 100.0 needs 5
    // roundDecimals also rounds halves away from zero: -1.25 is exact in binary, so it goes to
    // -1.3.
    EXPECT_DOUBLE_EQ(lsx::roundDecimals(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(lsx::roundDecimals(-1.25, 1), -1.3);
}

// The field's text without its leading blanks: what fits the width as it
// stands (a width exactly filled too), stars for what does not.
TEST(FixedText, FieldTextIsTheFieldWithoutItsLeadingBlanks)
{
    const struct {
        double v;
        int width, decimals;
        const char* out;
    } rows[] = {
        {3.14159, 10, 3, "3.142"},       {-3.14159, 6, 3, "-3.142"}, {-3.14159, 5, 3, "*****"},
        {-0.00001, 8, 3, "0.000"},       {99.995, 6, 2, "100.00"},   {999.995, 6, 2, "******"},
        {12.5, 15, 10, "12.5000000000"}, {0.0, 16, 0, "0"},
    };
    // For each row, fixedFieldText must equal fixedWidthText with the leading blanks removed. At
    // 99.995 to 2 decimals the text is "100.00", which exactly fills width 6. At 999.995 it is
    // "1000.00", 7 characters, so it becomes stars.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.out);
        EXPECT_EQ(lsx::fixedFieldText(r.v, r.width, r.decimals), r.out);
        // The w.d field is the same text right-aligned.
        const std::string field = lsx::fixedWidthText(r.v, r.width, r.decimals);
        // The padding is the field's length minus the expected text's length, filled with blanks.
        // For 3.14159 at width 10 that is 10 - 5 = 5 blanks.
        EXPECT_EQ(field, std::string(field.size() - std::strlen(r.out), ' ') + r.out);
    }
}

// readNumber skips leading blanks and tabs. It reads a sign, digits and one point, then stops at a
// comma, an 'e' or a second point. A text with no digits reads as 0.
TEST(ReadNumber, ReadsAsFarAsANumberGoesWithPointOnly)
{
    struct Row {
        const char* in;
        double out;
    };
    const Row rows[] = {{"  12.5", 12.5}, {"-3", -3}, {"+.5", 0.5},       {"7.", 7},
                        {"1,5", 1},       {"1e5", 1}, {"12.3.4", 12.3},   {"abc", 0},
                        {"", 0},          {"-", 0},   {"\t-0.25x", -0.25}};
    // Beyond the range of a double: too large reads as infinity, too small as 0.
    const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
    // Overflow does not fail: 1 followed by 400 zeros reads as infinity, and a 1 in the 401st
    // decimal place reads as 0.
    EXPECT_EQ(lsx::readNumber(huge), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lsx::readNumber("-" + huge), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(lsx::readNumber(tiny), 0.0);
    EXPECT_EQ(lsx::readNumber("-" + tiny), 0.0);
    // The tiny value has already become 0, so NORMNUM writes it with the 12 decimals it gives 0.5
    // and 0.0.
    EXPECT_EQ(NORMNUM(tiny), "0.000000000000");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_DOUBLE_EQ(lsx::readNumber(r.in), r.out);
    }
}

// The scanner under readNumber: nothing skipped, and it says where the
// number's text ends (the point-file reader goes on from there).
TEST(ScanNumber, ReadsOneNumberAndSaysWhereItEnds)
{
    struct Row {
        const char* in;
        double value;
        std::size_t length; // characters read
        bool digits;
    };
    // The scanner skips nothing, so " 5" reads 0 characters. It does not take a hex prefix or a
    // word: "0x10" stops after its "0", and "inf" reads nothing. A sign or point with no digit
    // after it counts as read, but digits stays false.
    const Row rows[] = {
        {"12.5;7", 12.5, 4, true}, {"-3 4", -3, 2, true}, {"+.5x", 0.5, 3, true},
        {"7.", 7, 2, true},        {"7..5", 7, 2, true},  {"12.3.4", 12.3, 4, true},
        {"1e5", 1, 1, true},       {"0x10", 0, 1, true},  {"-0", 0, 2, true},
        {"-", 0, 1, false},        {"-.", 0, 2, false},   {"+-5", 0, 1, false},
        {".;", 0, 1, false},       {" 5", 0, 0, false},   {"", 0, 0, false},
        {"inf", 0, 0, false},      {"-nan", 0, 1, false}, {"000123.2500", 123.25, 11, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        const std::string_view text(r.in);
        // The range is [first, last). The returned end points just past the last character that
        // belongs to the number.
        const lsx::ScannedNumber n = lsx::scanNumber(text.data(), text.data() + text.size());
        EXPECT_EQ(n.value, r.value);
        EXPECT_EQ(static_cast<std::size_t>(n.end - text.data()), r.length);
        EXPECT_EQ(n.digits, r.digits);
        // A number without digits is 0, not -0; "-0" keeps its sign.
        if (r.value == 0) {
            EXPECT_EQ(std::signbit(n.value), text == "-0");
        }
    }
    // Only the given characters are read: the number ends at `last`.
    const std::string_view longer = "123456";
    const lsx::ScannedNumber cut = lsx::scanNumber(longer.data(), longer.data() + 3);
    EXPECT_EQ(cut.value, 123.0);
    EXPECT_EQ(cut.end, longer.data() + 3);
    // Out of a double's range, with the number's whole text read.
    const std::string huge = "-1" + std::string(400, '0') + ".5;";
    // The 400-digit number still consumes its whole text up to the ';'. So end is one short of the
    // string's end, even though the value is minus infinity.
    const lsx::ScannedNumber h = lsx::scanNumber(huge.data(), huge.data() + huge.size());
    EXPECT_EQ(h.value, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(h.end, huge.data() + huge.size() - 1);
    const std::string tiny = "0." + std::string(400, '0') + "1 ";
    const lsx::ScannedNumber t = lsx::scanNumber(tiny.data(), tiny.data() + tiny.size());
    EXPECT_EQ(t.value, 0.0);
    EXPECT_EQ(t.end, tiny.data() + tiny.size() - 1);
    // readNumber of a sign alone agrees with the scanner: 0, not -0.
    for (const char* text : {"-", " -.", "\t-x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(std::signbit(lsx::readNumber(text)));
    }
}

// When no decimal count is given, NORMNUM adds as many decimals as fit the width, up to 12. For
// 6378137: 7 digits + point + 7 decimals = 15. For 298.257223563: 3 + 1 + 11 = 15. 0.5 is held at
// 12 decimals, 14 characters. With 14 integer digits, only "." would fit, so no point is written.
// 16 digits become 15 stars.
TEST(Normnum, WritesAsManyDecimalsAsFit)
{
    struct Row {
        double v;
        int width;
        bool strip, comma;
        const char* out;
    };
    // strip removes trailing zeros but keeps one decimal (123 gives "123.0"). comma writes ',' in
    // place of the point. 6356752.314140356 rounds to 7 decimals, giving .3141404.
    const Row rows[] = {
        {6378137, 15, false, false, "6378137.0000000"},
        {298.257223563, 15, false, false, "298.25722356300"},
        {0.5, 15, false, false, "0.500000000000"},
        {-2.5, 15, false, false, "-2.500000000000"},
        {12345678901234, 15, false, false,
         "12345678901234"}, // 14 integer characters: ".0" dropped again
        {1234567890123456.0, 15, false, false, "***************"},
        {123456.7, 5, false, false, "*****"},
        {123.456, 6, false, false, "123.46"},
        {123, 15, true, false, "123.0"},
        {12, 15, true, false, "12.0"},
        {0, 15, true, false, "0.0"},
        {0.1, 15, true, false, "0.1"},
        {0.1, 15, true, true, "0,1"},
        {-0.0, 15, false, false, "0.000000000000"},
        {6356752.314140356, 15, false, false, "6356752.3141404"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.v << " w" << r.width << " s" << r.strip << " c" << r.comma);
        EXPECT_EQ(NORMNUM(r.v, r.width, r.strip, r.comma), r.out);
    }
}

// The text overload also reads a decimal comma. Text with no number gives 0.
TEST(Normnum, ReadsTextsWithDecimalComma)
{
    EXPECT_EQ(NORMNUM("1,5"), "1.500000000000");
    EXPECT_EQ(NORMNUM("abc"), "0.000000000000");
    EXPECT_EQ(NORMNUM(" 6378137,0", 15, true), "6378137.0");
}

// FORMNUM rounds half away from zero to the asked decimals and drops decimals until the width
// holds the text: 123.456 with 4 decimals in width 6 gives "123.46". A result that rounds to zero
// loses its minus sign.
TEST(Formnum, RoundsToTheGivenDecimalsAndFitsTheWidth)
{
    struct Row {
        double v;
        int width, decimals;
        bool comma;
        const char* out;
    };
    const Row rows[] = {
        {9.96, 15, 2, false, "9.96"},
        {9.5, 15, 0, false, "10"},
        {-9.5, 15, 0, false, "-10"},
        {7.25, 15, 6, false, "7.250000"},
        {123.456, 6, 4, false, "123.46"},
        {-0.001, 15, 2, false, "0.00"},
        {12.3456, 15, 2, true, "12,35"},
        {5, 15, 0, true, "5"},
        {-11.4999999, 15, 6, false, "-11.500000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v << " w" << r.width << " d" << r.decimals);
        EXPECT_EQ(FORMNUM(r.v, r.width, r.decimals, r.comma), r.out);
    }
    // Without further arguments the text is read with its comma and written with a point and 2
    // decimals. This matches width 15 and 2 decimals without the comma.
    EXPECT_EQ(FORMNUM("12,3456"), "12.35");
    EXPECT_EQ(FORMNUM("12,3456", 15, 2, true), "12,35");
}

// ROUNDTRAILDECI keeps n-1 decimals past the first non-zero decimal and rounds the text's own
// digits. "-0.0456" with n = 1 keeps 2 decimals, giving -0.05. "0.000123456" with n = 2 keeps 5
// decimals. "0.15" rounds up as written, though its double lies below the half.
TEST(Roundtraildeci, RoundsFromTheFirstNonZeroDecimal)
{
    struct Row {
        const char* in;
        unsigned n;
        const char* out;
    };
    // Empty text stays empty, and text that does not begin with a number comes back unchanged. "
    // 42  " has no point, so it is only trimmed.
    const Row rows[] = {
        {"12.3456", 2, "12.35"}, {"0.000123456", 2, "0.00012"},
        {"-0.0456", 1, "-0.05"}, {"5.000", 2, "5.00000"},
        {"9.996", 2, "10.00"},   {"0.5", 0, "1"},
        {"-0.5", 0, "-1"},       {"0.05", 0, "0.1"},
        {"0.15", 1, "0.2"}, // the text's half, not its double's
        {"+.25", 1, "0.3"},      {"  7.5  ", 0, "8"},
        {"-0.001", 0, "0.00"},   {"", 2, ""},
        {"  42  ", 2, "42"},     {"  abc.5", 2, "  abc.5"},
        {"007.125", 2, "7.13"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(ROUNDTRAILDECI(r.in, static_cast<std::uint16_t>(r.n)), r.out);
    }
}

// DELTRAILZEROS trims blanks and leading zeros. It removes trailing decimal zeros but keeps one
// digit after the point, and puts a 0 before a lone point. "12.000" gives "12.0", and ".5" gives
// "0.5".
TEST(Deltrailzeros, RemovesRedundantZeros)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // Text after the number is kept (" .5x" gives "0.5x"), while text starting with a non-digit
    // other than a sign or point is left as it is.
    const Row rows[] = {
        {"12.500", "12.5"}, {"0012.340", "12.34"}, {"+.500", "0.5"},
        {"-0.000", "-0.0"}, {"00120", "120"},      {"-007", "-7"},
        {"12.", "12."},     {".5", "0.5"},         {"-12.0", "-12.0"},
        {"12.000", "12.0"}, {"12.0500", "12.05"},  {" 3.10 ", "3.1"},
        {"x1", "x1"},       {" .5x", "0.5x"},      {"", ""},
        {"000", "0"},       {".", "0."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(DELTRAILZEROS(r.in), r.out);
    }
    EXPECT_EQ(DELTRAILZEROS(" a.5"), " a.5");
}

// A program-wide locale with a decimal comma changes nothing.
TEST(NumberTexts, IgnoreTheProgramLocale)
{
    // This facet makes ',' the decimal point for any stream that uses the global locale.
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // std::locale::global returns the previous global locale, so it can be restored afterwards.
    // EXPECT failures do not leave the test early, so the restore below always runs.
    const std::locale old =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ(NORMNUM(298.257223563), "298.25722356300");
    EXPECT_EQ(FORMNUM(7.25, 15, 6), "7.250000");
    EXPECT_DOUBLE_EQ(lsx::readNumber("1.5"), 1.5);
    std::locale::global(old);
}

} // namespace
