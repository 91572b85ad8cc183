// Reading identical-point files (NTV2LESEKOORD) and the point block.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lib/digest.h"
#include "tests/engine/enginetest.h"

using namespace enginetest;

namespace {

using Point = std::array<double, 3>;

// The three points of each format class as the fixtures formats/fmtNN.txt
// hold them, in stored order (longitude first; DMS still packed).
const std::array<Point, 3> kCartesian = {{{4072880.0666, 536204.8331, 4862980.5487},
                                          {-4072000.5, 536000.25, 4863000.75},
                                          {6378137.0, 0.0, 0.0}}};
const std::array<Point, 3> kDegrees = {
    {{7.5, 50.25, 100.5}, {-8.125, -49.75, 0.0}, {170.0, 10.5, -5.25}}};
const std::array<Point, 3> kDms = {
    {{73015.25, 501530.5, 100.5}, {-80730.0, -494500.0, 0.0}, {1700000.0, 103000.0, -5.25}}};
const std::array<Point, 3> kUtmNorth = {
    {{32500000.0, 5540000.0, 120.0}, {60500000.5, 5000000.0, 0.0}, {33450000.25, 5400000.75, 5.0}}};
const std::array<Point, 3> kUtmSouth = {
    {{33500000.0, 4000000.0, 120.0}, {60700000.0, 6000000.0, 0.0}, {19250000.5, 7500000.0, 5.0}}};

struct FormatCase {
    int format;
    int skip;   // UEBERLESEN
    bool comma; // CHECKKOMMA
    const std::array<Point, 3>* points;
    bool height; // the format carries a height
    std::array<const char*, 3> names;
    std::array<uint32_t, 3> lines;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << "format " << c.format;
}

const FormatCase kFormats[] = {
    {1, 0, false, &kCartesian, true, {"1", "2", "3"}, {1, 2, 3}},
    {2, 0, false, &kCartesian, true, {"Point A", "Point B", "Point C"}, {1, 2, 3}},
    {3, 0, false, &kDegrees, true, {"1", "2", "3"}, {2, 3, 4}},
    {4, 0, false, &kDegrees, true, {"P1", "P2", "P3"}, {1, 2, 3}},
    {5, 0, false, &kDegrees, true, {"1", "2", "3"}, {1, 4, 6}},
    {6, 0, false, &kDegrees, true, {"P1", "A7", "X"}, {1, 2, 3}},
    {7, 0, false, &kDegrees, false, {"1", "2", "3"}, {1, 2, 3}},
    {8, 0, true, &kDegrees, false, {"P1", "P2", "P3"}, {2, 4, 5}},
    {9, 2, false, &kDegrees, false, {"1", "2", "3"}, {3, 4, 5}},
    {10, 0, false, &kDegrees, false, {"Stat..h-12", "Stat..th-7", "S3"}, {1, 2, 3}},
    {11, 0, false, &kDms, true, {"1", "2", "3"}, {1, 2, 3}},
    {12, 0, false, &kDms, true, {"D1", "D2", "D3"}, {1, 2, 3}},
    {13, 0, false, &kDms, true, {"1", "2", "3"}, {1, 2, 3}},
    {14, 0, false, &kDms, true, {"D1", "D2", "D3"}, {1, 2, 3}},
    {15, 0, false, &kDms, false, {"1", "2", "3"}, {1, 2, 3}},
    {16, 0, false, &kDms, false, {"D1", "D2", "D3"}, {1, 2, 3}},
    {17, 0, false, &kDms, false, {"1", "2", "3"}, {1, 2, 3}},
    {18, 0, false, &kDms, false, {"D1", "D2", "D3"}, {1, 2, 3}},
    {19, 0, false, &kUtmNorth, true, {"1", "2", "3"}, {1, 2, 3}},
    {20, 0, false, &kUtmNorth, true, {"U1", "U2", "U3"}, {1, 2, 3}},
    {21, 0, false, &kUtmNorth, false, {"1", "2", "3"}, {2, 3, 4}},
    {22, 0, false, &kUtmNorth, false, {"U1", "U2", "U3"}, {1, 2, 3}},
    {23, 0, false, &kUtmSouth, true, {"1", "2", "3"}, {1, 2, 3}},
    {24, 0, false, &kUtmSouth, true, {"S1", "S2", "S3"}, {1, 2, 3}},
    {25, 0, true, &kUtmSouth, false, {"1", "2", "3"}, {1, 2, 3}},
    {26, 0, false, &kUtmSouth, false, {"S1", "S2", "S3"}, {1, 2, 3}},
};

// Reads a file with the engine's reader.
struct ReadResult {
    bool ok = false;
    KOORDBLOCK block;
    PointFileRows rows;
    uint32_t count = 0;
    std::string error;
    std::optional<lsx::Digest> digest;
};

ReadResult readFile(CalcEngine& engine, const std::string& path, int format, uint16_t fileNo = 1)
{
    ReadResult r;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    EXPECT_TRUE(file) << path;
    if (!file)
        return r;
    r.ok = engine.NTV2LESEKOORD(file.get(), fileNo, static_cast<uint16_t>(format), r.block, r.rows,
                                r.count, r.error, &r.digest);
    return r;
}

class PointReaderTest : public EngineTest {
protected:
    ReadResult readText(const std::string& text, int format)
    {
        const std::string path = tmp.file("points.txt");
        writeBytes(path, text);
        return readFile(engine, path, format);
    }
};

class FormatTest : public PointReaderTest, public ::testing::WithParamInterface<FormatCase> {};

} // namespace

TEST_P(FormatTest, ReadsEveryFormatFromItsFixture)
{
    const FormatCase& c = GetParam();
    host.texts["UEBERLESEN"] = std::to_string(c.skip);
    host.checks["CHECKKOMMA"] = c.comma;
    char name[32];
    std::snprintf(name, sizeof name, "formats/fmt%02d.txt", c.format);

    const ReadResult r = readFile(engine, dataPath(name), c.format);

    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.count, 3u);
    ASSERT_EQ(r.block.points(), 3u);
    ASSERT_EQ(r.block.bytes(), 72u);
    ASSERT_EQ(r.rows.size(), 3u);
    for (uint32_t i = 1; i <= 3; ++i) {
        const Point& p = (*c.points)[i - 1];
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(r.rows[i - 1].name, c.names[i - 1]);
        EXPECT_EQ(r.rows[i - 1].line, c.lines[i - 1]);
        EXPECT_EQ(r.block.first(i), p[0]);
        EXPECT_EQ(r.block.second(i), p[1]);
        EXPECT_EQ(r.block.third(i), c.height ? p[2] : 0.0);
    }
    // The digest is of every byte of the file, whatever lines the format
    // passes over.
    EXPECT_EQ(r.digest, lsx::digestOf(readBytes(dataPath(name))));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) {
                             return "Format" + std::to_string(info.param.format);
                         });

// Single lines and their reading: point numbers, separators, decimal comma
// and the number scanner.
TEST_F(PointReaderTest, LinesAreCutIntoNameAndNumbers)
{
    struct Case {
        const char* text;
        int format;
        bool comma;
        const char* name;
        Point values;
    };
    const Case cases[] = {
        // ";" separator, decimal comma.
        {"P1;7,5;6,5;100\n", 2, true, "P1", {7.5, 6.5, 100.0}},
        // The same without the decimal comma: the first three numbers.
        {"P1;7,5;6,5;100\n", 2, false, "P1", {7.0, 5.0, 6.0}},
        // ";" separator: a long name is shortened to 4 + ".." + 4 characters.
        {"Station-North-12;7.5;6.5;100\n", 2, false, "Stat..h-12", {7.5, 6.5, 100.0}},
        // Blank-separated (three lines examined): the "-" ends the name, and
        // the rest of the name reads as the numbers "-" (0) and -12.
        {"Station-North-12 7.5 6.5 100\nA 1 2 3\nB 1 2 3\n",
         2,
         false,
         "Station",
         {0.0, -12.0, 7.5}},
        // TAB in every examined line: the name runs up to the TAB.
        {"Pillar 12a\t7.5\t6.5\t100\n", 2, false, "Pillar 12a", {7.5, 6.5, 100.0}},
        // A sign alone is the number 0 (not -0), and so is a sign with a
        // point and no digits.
        {"- 7.5 6.5\n", 1, false, "1", {0.0, 7.5, 6.5}},
        {"-. 7.5 -0\n", 1, false, "1", {0.0, 7.5, -0.0}},
        // ".5" reads as 5; "1.5e3" as 1.5 and 3.
        {".5 1.5e3\n", 1, false, "1", {5.0, 1.5, 3.0}},
        // "+" starts a number.
        {"+7.5 +50 +1\n", 1, false, "1", {7.5, 50.0, 1.0}},
        // After a sign the point may come first: "-.5" is -0.5.
        {"-.5 +.25 -7.\n", 1, false, "1", {-0.5, 0.25, -7.0}},
        // A number counts up to its second point; the rest of it is passed
        // over.
        {"1.5.3 2..7 4\n", 1, false, "1", {1.5, 2.0, 4.0}},
        // With a point-number column, a line starting with a number gives
        // its leading digits as the name.
        {"7.5 6.5 1 2\nA 1 2 3\nB 1 2 3\n", 2, false, "7", {5.0, 6.5, 1.0}},
        // UTF-8 names stay whole, also when shortened.
        {"Zürich-Höngg-Süd 7.5 6.5 1\nA 1 2 3\nB 1 2 3\n", 2, false, "Zürich", {0.0, 0.0, 7.5}},
        {"Zürich-Höngg-Süd;7.5;6.5;1\n", 2, false, "Züri..-Süd", {7.5, 6.5, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host.checks["CHECKKOMMA"] = c.comma;
        const ReadResult r = readText(c.text, c.format);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GE(r.count, 1u);
        EXPECT_EQ(r.rows[0].name, c.name);
        EXPECT_EQ(r.block.first(1), c.values[0]);
        EXPECT_EQ(r.block.second(1), c.values[1]);
        EXPECT_EQ(r.block.third(1), c.values[2]);
        // Zeros with their sign: only "-0" itself is -0.
        EXPECT_EQ(std::signbit(r.block.first(1)), std::signbit(c.values[0]));
        EXPECT_EQ(std::signbit(r.block.second(1)), std::signbit(c.values[1]));
        EXPECT_EQ(std::signbit(r.block.third(1)), std::signbit(c.values[2]));
    }
}

TEST_F(PointReaderTest, HeaderAndNameOnlyLinesArePassedOverSilently)
{
    const ReadResult r = readText("Nr;X;Y;Z\nP1;1;2;3\nP7\n\n  \t \nP2;4;5;6\n", 2);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.count, 2u);
    EXPECT_EQ(r.rows[0].name, "P1");
    EXPECT_EQ(r.rows[0].line, 2u);
    EXPECT_EQ(r.rows[1].name, "P2");
    EXPECT_EQ(r.rows[1].line, 6u);
    EXPECT_TRUE(host.errors().empty());
}

TEST_F(PointReaderTest, FileWithoutPointsReadsAsEmpty)
{
    const ReadResult r = readText("lon lat h\n\n   \nno numbers here\n", 3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 0u);
    EXPECT_TRUE(r.block.isNull());
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.error, "");
}

TEST_F(PointReaderTest, BadLinesEndTheReadWithTheirMessage)
{
    struct Case {
        std::string text;
        int format;
        const char* error;
    };
    const Case cases[] = {
        // Format 1 needs three numbers; line 4 holds two.
        {"1 2 3\n4 5 6\n\n1 2\n7 8 9\n", 1, "M89 # 4"},
        // Magnitude bound: beyond zone 60's largest easting.
        {"61000000.5 5000000 0\n", 19, "M30 #"},
        {"7.5 50 -61000001\n", 3, "M30 #"},
        // A number too long for a double is not read as 0.
        {"1 2 " + std::string(400, '9') + "\n", 1, "M30 #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ReadResult r = readText(c.text, c.format);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.count, 0u);
        EXPECT_EQ(r.error, c.error);
        // A failed read leaves the block and the rows at their capacity,
        // the rows past the points read empty.
        EXPECT_EQ(r.block.points(), 5000u);
        ASSERT_EQ(r.rows.size(), 5000u);
        EXPECT_EQ(r.rows[4999].name, "");
        EXPECT_EQ(r.rows[4999].line, 0u);
    }
}

// The separator is one that occurs in every examined line; with one or two
// lines a separator that never occurs is not chosen, so the point number is
// not read as a coordinate.
TEST_F(PointReaderTest, SeparatorOccursInEveryExaminedLine)
{
    struct Case {
        const char* text;
        const char* names[2];
        Point second;
    };
    const Case cases[] = {
        {"P1 7.5 50.25 100\n", {"P1", ""}, {}},
        {"P1 7.5 50.25 100\nP2 8.5 51.25 200\n", {"P1", "P2"}, {8.5, 51.25, 200.0}},
        {"P1;7.5;50.25;100\nP2\t8.5\t51.25\t200\n", {"P1", "P2"}, {8.5, 51.25, 200.0}},
        {"P 1;7.5;50.25;100\nP 2;8.5;51.25;200\n", {"P 1", "P 2"}, {8.5, 51.25, 200.0}},
        {"P 1,7.5,50.25,100\nP 2;x,8.5,51.25,200\n", {"P 1", "P 2;x"}, {8.5, 51.25, 200.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = readText(c.text, 4);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows[0].name, c.names[0]);
        EXPECT_EQ(r.block.first(1), 7.5);
        EXPECT_EQ(r.block.second(1), 50.25);
        if (r.count < 2)
            continue;
        EXPECT_EQ(r.rows[1].name, c.names[1]);
        EXPECT_EQ(r.block.first(2), c.second[0]);
        EXPECT_EQ(r.block.second(2), c.second[1]);
        EXPECT_EQ(r.block.third(2), c.second[2]);
    }
}

// A point line beyond the examined ones that lacks the separator found in
// them gets its own message instead of made-up coordinates.
TEST_F(PointReaderTest, PointLineWithoutTheFilesSeparatorIsRefused)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "P " + std::to_string(i) + ";7.5;50.25;100\n";
    text += "Comment without separator and numbers\n";
    text += "P 61 7.5 50.25 100\n";
    const ReadResult r = readText(text, 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.error, "M189 62");
}

TEST_F(PointReaderTest, Utf16FileIsRefused)
{
    // "1 2 3" and a line end in UTF-16 LE behind its byte-order mark.
    const char bytes[] = "\xFF\xFE"
                         "1\0 \0"
                         "2\0 \0"
                         "3\0\n\0";
    const std::string text(bytes, sizeof bytes - 1);
    const ReadResult r = readText(text, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "M181 #");
}

TEST_F(PointReaderTest, ZoneSixtyEastingsAndTheBoundItselfAreAccepted)
{
    const ReadResult r = readText("60166000 5000000\n60834000 5000000\n61000000 5000000\n", 21);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.count, 3u);
    EXPECT_EQ(r.block.first(1), 60166000.0);
    EXPECT_EQ(r.block.first(2), 60834000.0);
    EXPECT_EQ(r.block.first(3), 61000000.0);
}

TEST_F(PointReaderTest, ByteOrderMarkOfAPassedOverLineGoesWithIt)
{
    host.texts["UEBERLESEN"] = "1";
    const ReadResult r = readText("\xEF\xBB\xBF"
                                  "1 2 3\n4 5 6\n",
                                  1);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.block.first(1), 4.0);
    EXPECT_EQ(r.rows[0].line, 2u);
}

TEST_F(PointReaderTest, BlockGrowsInStepsAndIsTrimmedToThePoints)
{
    for (uint32_t n : {4999u, 5000u, 5001u, 12345u}) {
        SCOPED_TRACE(n);
        std::string text;
        for (uint32_t i = 1; i <= n; ++i)
            text += std::to_string(i) + " 2.5 3.5\n";
        const ReadResult r = readText(text, 1);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.count, n);
        EXPECT_EQ(r.block.bytes(), std::size_t{24} * n);
        EXPECT_EQ(r.rows.size(), n);
        EXPECT_EQ(r.block.first(n), static_cast<double>(n));
        EXPECT_EQ(r.rows[n - 1].line, n);
        EXPECT_EQ(r.rows[n - 1].name, std::to_string(n));
    }
}

// The memory set aside after the first points is judged by their lines'
// length: files whose later lines are much shorter or much longer read the
// same points.
TEST_F(PointReaderTest, LineLengthsChangingAfterTheFirstPointsReadTheSame)
{
    const std::string padding(120, 'x');
    for (const bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst ? "long lines first" : "short lines first");
        const uint32_t n = 23456;
        std::string text;
        for (uint32_t i = 1; i <= n; ++i)
            text += std::to_string(i) + " 2.5 3.5" +
                    ((i <= 6000) == longFirst ? " " + padding : "") + "\n";
        const ReadResult r = readText(text, 1);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.count, n);
        EXPECT_EQ(r.block.bytes(), std::size_t{24} * n);
        ASSERT_EQ(r.rows.size(), n);
        for (uint32_t i : {1u, 5000u, 5001u, 6000u, 6001u, 10001u, n}) {
            EXPECT_EQ(r.block.first(i), static_cast<double>(i));
            EXPECT_EQ(r.block.second(i), 2.5);
            EXPECT_EQ(r.block.third(i), 3.5);
            EXPECT_EQ(r.rows[i - 1].name, std::to_string(i));
            EXPECT_EQ(r.rows[i - 1].line, i);
        }
    }
}

TEST_F(PointReaderTest, ReadsAtMostAMillionPointsAndSaysSo)
{
    std::string text;
    text.reserve(4000008);
    for (int i = 0; i < 1000001; ++i)
        text += "1 2\n";
    text += "3 4\n5 6"; // in the digest, as every line left unread
    const ReadResult r = readText(text, 7);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.count, 1000000u);
    EXPECT_EQ(r.block.bytes(), 24000000u);
    EXPECT_EQ(host.hints().back(), "M182 1000000");
    EXPECT_EQ(r.digest, lsx::digestOf(text));
}

TEST_F(PointReaderTest, VeryLongLineIsReadWhole)
{
    // A line far longer than any read buffer stays one line: one point,
    // not several pieces that would shift the pairing of later points.
    const std::string padding(300000, ' ');
    const ReadResult r = readText("1 2 3" + padding + "4 5 6 7 8 9\n10 11 12\n", 1);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.count, 2u);
    EXPECT_EQ(r.block.first(2), 10.0);
    EXPECT_EQ(r.rows[1].line, 2u);
}

// A line far longer than any point line (here 8 MB without a line end, as
// a 2 GB one would be) is refused with the file and the line, before it is
// held in memory; lines up to the limit are read.
TEST_F(PointReaderTest, AHugeLineIsRefusedNamingFileAndLine)
{
    engine.aTexte[199] = "Line # of # is longer than # bytes.";
    const std::string path = tmp.file("points.txt");
    host.files.source = path;
    host.files.target = tmp.file("other.txt");
    for (const int format : {1, 2}) { // without and with point numbers
        SCOPED_TRACE(format);
        writeBytes(path, "P1 8 50 0\nP2 8.1 50 0\n" + std::string(8 << 20, '7'));
        const ReadResult r = readFile(engine, path, format);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.count, 0u);
        EXPECT_EQ(r.error, "Line 3 of " + path + " is longer than 1048576 bytes.");
    }
    host.files.target = path;
    writeBytes(path, "1 2 3" + std::string((1 << 20) - 20, ' ') + "4 5 6\n");
    const ReadResult r = readFile(engine, path, 1, 2);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.count, 1u);
}

TEST_F(PointReaderTest, ReadErrorEndsTheReadWithAMessage)
{
    // Reading a folder fails at the first read.
    FilePtr file(std::fopen(tmp.str().c_str(), "rb"));
    ASSERT_TRUE(file);
    KOORDBLOCK block;
    PointFileRows rows;
    uint32_t count = 7;
    std::string error;
    EXPECT_FALSE(engine.NTV2LESEKOORD(file.get(), 1, 1, block, rows, count, error));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(error, "M180 0\r\n" + std::string(std::strerror(EISDIR)));
}

TEST_F(PointReaderTest, CancelDuringTheReadStopsIt)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "1 2 3\n";
    host.onPump = [this](long call) {
        if (call == 10)
            engine.lAbbruch = true;
    };
    const ReadResult r = readText(text, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "M78 #");
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.digest, std::nullopt); // a read that failed vouches for no bytes
    EXPECT_EQ(host.pumpCalls, 10);
}

TEST_F(PointReaderTest, ShowsReadingHintsAndProgressOnTheTick)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "1 2 3\n";
    host.onPump = [this](long call) {
        if (call == 4)
            engine.lStatusTakt = true;
    };
    engine.lStatusTakt = true; // cleared when the status timer starts
    const ReadResult r = readText(text, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(host.statusTimerStarts, 1);
    EXPECT_FALSE(engine.lStatusTakt);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "M137 #");
    EXPECT_EQ(host.messages[0].sound, "");
    EXPECT_EQ(host.messages[1].text, "M139 4");
    EXPECT_EQ(host.messages[1].sound, "");

    // The target file's messages.
    host.messages.clear();
    host.pumpCalls = 0;
    writeBytes(tmp.file("t.txt"), text);
    host.onPump = [this](long call) { engine.lStatusTakt = call == 5; };
    readFile(engine, tmp.file("t.txt"), 1, 2);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "M138 #");
    EXPECT_EQ(host.messages[1].text, "M140 5");
}

TEST(KoordBlock, Memrealloc2)
{
    KOORDBLOCK none;
    EXPECT_FALSE(MEMREALLOC2(none, 48));
    EXPECT_TRUE(none.isNull());

    KOORDBLOCK block(3);
    block.first(1) = 1.0;
    block.third(3) = 9.0;
    EXPECT_TRUE(MEMREALLOC2(block, 72));
    EXPECT_TRUE(MEMREALLOC2(block, 120));
    EXPECT_EQ(block.points(), 5u);
    EXPECT_EQ(block.third(3), 9.0);
    EXPECT_EQ(block.third(5), 0.0);
    EXPECT_TRUE(MEMREALLOC2(block, 24));
    EXPECT_EQ(block.points(), 1u);
    EXPECT_EQ(block.at(1), 1.0);
    EXPECT_FALSE(MEMREALLOC2(block, 0));
    EXPECT_TRUE(block.isNull());
}

// Rows named by their running number keep no name until one is asked for;
// whatever happens to the rows afterwards, every row keeps its own name.
TEST(PointFileRows, RunningNumbersStayWithTheirRows)
{
    PointFileRows rows;
    for (uint32_t n = 1; n <= 5; ++n)
        rows.addNumbered(n, n + 2);
    rows.moveRow(1, 2);
    rows.moveRow(2, 4);
    rows.resize(3);
    rows.addNumbered(4, 9); // no longer the row's running number
    rows.add("Q7", 11);
    rows.add("", 12);
    rows.resize(8);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"1", 3}, {"3", 5}, {"5", 7}, {"4", 9}, {"Q7", 11}, {"", 12}, {"", 0}, {"", 0}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, expected[i].first);
        EXPECT_EQ(rows[i].line, expected[i].second);
    }

    // Lines with gaps, cut and added to.
    PointFileRows gaps;
    for (const uint32_t line : {1u, 2u, 5u, 6u})
        gaps.addNumbered(static_cast<uint32_t>(gaps.size() + 1), line);
    gaps.resize(3);
    gaps.addNumbered(4, 9);
    gaps.addNumbered(5, 10);
    const uint32_t lines[] = {1, 2, 5, 9, 10};
    ASSERT_EQ(gaps.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(gaps[i].line, lines[i]);
        EXPECT_EQ(gaps[i].name, std::to_string(i + 1));
    }

    // Empty rows added to no rows have no name either.
    PointFileRows padded;
    padded.resize(2);
    EXPECT_EQ(padded[1].name, "");
    EXPECT_EQ(padded[1].line, 0u);
    padded.clear();
    padded.addNumbered(1, 4);
    EXPECT_EQ(padded[0].name, "1");
}

TEST(PointName, KeepsShortAndLongNamesThroughCopiesAndMoves)
{
    // In place up to 11 bytes, on the heap from 12.
    const std::string names[] = {
        "", "7", "12345678901", "123456789012", "Züri..-Süd", "Zürich-Höngg-Süd-Station-Nord"};
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            SCOPED_TRACE(a + " / " + b);
            PointName x(a);
            EXPECT_EQ(x, a);
            EXPECT_EQ(x.empty(), a.empty());
            EXPECT_EQ(static_cast<std::string>(x), a);
            PointName y(b);
            y = x;
            EXPECT_EQ(y, a);
            EXPECT_EQ(x, a);
            PointName z(std::move(y));
            EXPECT_EQ(z, a);
            EXPECT_TRUE(y.empty());
            PointName w(b);
            w = std::move(z);
            EXPECT_EQ(w, a);
            w.assign(w.view().substr(w.view().size() / 2));
            EXPECT_EQ(w, a.substr(a.size() / 2));
            const PointName& self = w;
            w = self;
            EXPECT_EQ(w, a.substr(a.size() / 2));
        }
    }
}
