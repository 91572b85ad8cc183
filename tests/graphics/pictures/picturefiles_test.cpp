// Picture files written by the drawing core: BMP field by field, GIF byte by
// byte for small cases worked by hand, and GIF decoded by independent
// readers (Qt's and ImageMagick's) back to the same colours.
#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/gifwriter.h"
#include "graphics/pictures/windowpicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace {

std::uint32_t le32(const std::string& b, std::size_t at)
{
    // Little-endian read; each char goes through uint8_t first, so bytes of 0x80 and above do not
    // sign-extend into the higher bits.
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at)
{
    // The same little-endian read for two bytes.
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    // Reads the whole file in binary; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BmpWriter, TenByFiveCanvasFieldByField)
{
    QImage img(10, 5, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    img.setPixel(0, 0, qRgb(1, 2, 3)); // top-left
    img.setPixel(9, 4, qRgb(4, 5, 6)); // bottom-right
    const std::string b = bmpFileBytes(img);
    // 54 header bytes plus 160 pixel bytes.
    ASSERT_EQ(b.size(), 214u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), 214u); // file size
    EXPECT_EQ(le16(b, 6), 0);
    EXPECT_EQ(le16(b, 8), 0);
    // The 14-byte file header plus the 40-byte info header whose size is checked next.
    EXPECT_EQ(le32(b, 10), 54u); // pixel offset
    EXPECT_EQ(le32(b, 14), 40u);
    // Width 10, then height 5, one plane, 24 bits per pixel and compression 0 in the fields that
    // follow.
    EXPECT_EQ(le32(b, 18), 10u);
    EXPECT_EQ(le32(b, 22), 5u); // positive: bottom-up
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 24);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), 160u); // rows of 30 bytes padded to 32, five of them
    // The resolution and colour-count fields are all zero.
    for (std::size_t at : {38u, 42u, 46u, 50u})
        EXPECT_EQ(le32(b, at), 0u) << at;
    // The bottom row comes first: its last pixel at bytes 54 + 27 .. 29
    // (blue, green, red), then two bytes of padding.
    EXPECT_EQ(b.substr(54 + 27, 5), std::string("\x06\x05\x04\x00\x00", 5));
    // The top row's bytes sit at the file's end.
    EXPECT_EQ(b.substr(214 - 32, 3), std::string("\x03\x02\x01", 3));
    // The top row's two padding bytes end the file.
    EXPECT_EQ(b.substr(212), std::string("\x00\x00", 2));

    // Qt's reader gives the picture back.
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(b.data()), int(b.size()), "BMP"));
    // Compared after conversion, because the loaded 24-bit picture need not come back as RGB32.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
}

TEST(BmpWriter, ReplacesWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.bmp").toStdString();
    {
        // The temporary stream closes at the end of the statement, so "earlier" is on disk before
        // the writer runs.
        std::ofstream(path) << "earlier";
    }
    EXPECT_FALSE(writeBmpFile(path, QImage())); // nothing to write
    EXPECT_EQ(readFile(QString::fromStdString(path)), "earlier");
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(writeBmpFile(path, img));
    EXPECT_EQ(readFile(QString::fromStdString(path)), bmpFileBytes(img));
    // Only p.bmp is in the folder, so nothing written beside it during the replace is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left
    // A folder that does not exist: no file, no exception.
    const std::string missing = dir.filePath("no/such/p.bmp").toStdString();
    EXPECT_FALSE(writeBmpFile(missing, img));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST(HalftonePalette, DefaultColoursCubeAndZeros)
{
    // 20 fixed colours at 0 .. 19, then from 20 a cube in which blue steps by 51 fastest (21, up
    // to 255 at 25) and green next (26), 216 entries ending white at 235, with 236 .. 255 all
    // black.
    const auto& p = FILLHALFTONEPAL();
    EXPECT_EQ(p[0], qRgb(0, 0, 0));
    EXPECT_EQ(p[1], qRgb(128, 0, 0));
    EXPECT_EQ(p[9], qRgb(166, 202, 240));
    EXPECT_EQ(p[19], qRgb(255, 255, 255));
    EXPECT_EQ(p[20], qRgb(0, 0, 0));
    EXPECT_EQ(p[21], qRgb(0, 0, 51));
    EXPECT_EQ(p[25], qRgb(0, 0, 255));
    EXPECT_EQ(p[26], qRgb(0, 51, 0));
    EXPECT_EQ(p[235], qRgb(255, 255, 255));
    for (int i = 236; i < 256; ++i)
        EXPECT_EQ(p[i], qRgb(0, 0, 0)) << i;
    EXPECT_EQ(nearestHalftoneIndex(qRgb(166, 202, 240)), 9);
    EXPECT_EQ(nearestHalftoneIndex(qRgb(250, 0, 3)), 13); // pure red, the earlier index
}

TEST(GifWriter, SixEqualPixelsWorkedByHand)
{
    // Codes clear, 9, 258, 259 in 9 bits each, least significant bit first:
    // 00 13 08 1C 08 in one sub-block of five bytes.
    QImage img(6, 1, QImage::Format_RGB32);
    // Exactly palette colour 9, the 9 among the codes above.
    img.fill(qRgb(166, 202, 240));
    const std::string b = gifFileBytes(img);
    // 13 bytes of header and 768 of colour table (256 entries of 3) reach offset 781, the 10-byte
    // image descriptor runs to 790, and 9 bytes of image data and trailer follow: 791 + 9 = 800.
    ASSERT_EQ(b.size(), 800u);
    EXPECT_EQ(b.substr(0, 6), "GIF87a");
    // Screen width 6 and height 1.
    EXPECT_EQ(le16(b, 6), 6);
    EXPECT_EQ(le16(b, 8), 1);
    EXPECT_EQ(std::uint8_t(b[10]), 0xF7);
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(b[12], 0);
    // The first two table entries, halftone colours 0 and 1, three bytes each.
    EXPECT_EQ(b.substr(13, 6), std::string("\x00\x00\x00\x80\x00\x00", 6));
    // Image separator right after the table, then left, top, width and height.
    EXPECT_EQ(std::uint8_t(b[781]), 0x2C);
    EXPECT_EQ(le16(b, 782), 0);
    EXPECT_EQ(le16(b, 784), 0);
    EXPECT_EQ(le16(b, 786), 6);
    EXPECT_EQ(le16(b, 788), 1);
    EXPECT_EQ(b[790], 0x07);
    // Minimum code size 8, one sub-block of 5 bytes holding the codes above, a zero-length block,
    // and the trailer.
    EXPECT_EQ(b.substr(791), std::string("\x08\x05\x00\x13\x08\x1C\x08\x00\x3B", 9));
}

// Decodes GIF bytes with Qt's reader.
QImage qtDecode(const std::string& bytes)
{
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "GIF");
    // A failed decode stays a null image after conversion, which then fails the caller's size
    // check.
    return img.convertToFormat(QImage::Format_RGB32);
}

// The picture with each pixel replaced by its palette colour.
QImage inPalette(const QImage& img)
{
    // The expected decoding: each pixel becomes its nearest halftone colour, and colours are
    // compared rather than indices.
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, FILLHALFTONEPAL()[nearestHalftoneIndex(out.pixel(x, y))]);
    return out;
}

QImage noise(int w, int h, unsigned seed)
{
    // A given seed gives the same picture on every run.
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
    return img;
}

TEST(GifWriter, DecodesBackThroughQt)
{
    struct Case {
        const char* name;
        QImage picture;
    };
    // One pixel wide; a row of 300 distinct values that fills the dictionary
    // to entry 511 mid-row; palette-coloured and free-coloured noise.
    QImage narrow(1, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        narrow.setPixel(0, y, FILLHALFTONEPAL()[20 + 30 * y]);
    QImage ramp(300, 2, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x) {
        // Row 0 walks indices 0 .. 235 and starts again from 0, while row 1 steps by 7 modulo 236.
        ramp.setPixel(x, 0, FILLHALFTONEPAL()[x % 236]);
        ramp.setPixel(x, 1, FILLHALFTONEPAL()[(x * 7) % 236]);
    }
    QImage inPal(640, 480, QImage::Format_RGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            inPal.setPixel(x, y, FILLHALFTONEPAL()[20 + rng() % 216]);
    const Case cases[] = {{"narrow", narrow},
                          {"ramp", ramp},
                          {"palette noise", inPal},
                          {"noise", noise(640, 480, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage back = qtDecode(gifFileBytes(c.picture));
        ASSERT_EQ(back.size(), c.picture.size());
        EXPECT_TRUE(back == inPalette(c.picture));
    }
    // Palette colours come back unchanged, so here the decoded image must equal the input itself.
    EXPECT_TRUE(qtDecode(gifFileBytes(inPal)) == inPal); // palette colours exactly
}

TEST(GifWriter, IndexedPictureKeepsItsOwnTable)
{
    QImage img(4, 3, QImage::Format_Indexed8);
    // Two colours only, and the written table begins with them as red, green and blue bytes.
    img.setColorTable({qRgb(1, 2, 3), qRgb(250, 100, 7)});
    img.fill(0);
    img.setPixel(2, 1, 1);
    const std::string b = gifFileBytes(img);
    EXPECT_EQ(b.substr(13, 6), std::string("\x01\x02\x03\xFA\x64\x07", 6));
    const QImage back = qtDecode(b);
    EXPECT_EQ(back.pixel(2, 1), qRgb(250, 100, 7));
    EXPECT_EQ(back.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(GifWriter, ImageMagickReadsTheSameColours)
{
    const QString convert = QStringLiteral("/usr/bin/convert");
    // A fixed path, so the test is skipped rather than failed where the tool is absent.
    if (!QFile::exists(convert))
        GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir dir;
    const QImage picture = noise(640, 480, 11);
    const QString gif = dir.filePath("n.gif"), rgb = dir.filePath("n.rgb");
    ASSERT_TRUE(SAVEIMAGEGIF(gif.toStdString(), picture));
    QProcess p;
    // Asks convert for raw 8-bit RGB with no header: three bytes per pixel, rows in order.
    p.start(convert, {gif, QStringLiteral("-depth"), QStringLiteral("8"), "rgb:" + rgb});
    // Waits up to 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string raw = readFile(rgb);
    ASSERT_EQ(raw.size(), 640u * 480u * 3u);
    const QImage expected = inPalette(picture);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Byte offset of pixel (x, y) in raw rows of 640 pixels.
            const std::size_t k = (std::size_t(y) * 640 + x) * 3;
            const QRgb c =
                qRgb(std::uint8_t(raw[k]), std::uint8_t(raw[k + 1]), std::uint8_t(raw[k + 2]));
            wrong += c != expected.pixel(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(GifWriter, RefusesWhatItCannotWriteAndKeepsTheEarlierFile)
{
    EXPECT_TRUE(gifFileBytes(QImage()).empty());
    const std::uint8_t one = 0;
    // 70 000 does not fit the format's 16-bit width field, so nothing is produced even with one
    // valid pixel and a palette.
    EXPECT_TRUE(gifFileBytes(70000, 1, {&one, 1}, FILLHALFTONEPAL()).empty());
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.gif").toStdString();
    {
        std::ofstream(path) << "earlier";
    }
    EXPECT_FALSE(SAVEIMAGEGIF(path, QImage()));
    EXPECT_EQ(readFile(QString::fromStdString(path)), "earlier");
    // A folder that does not exist makes the save fail.
    EXPECT_FALSE(SAVEIMAGEGIF(dir.filePath("no/such/p.gif").toStdString(), noise(4, 4, 1)));
}

} // namespace

namespace {

TEST(WindowPicture, ClientAreaAndWholeWindowAsBmpAndGif)
{
    QWidget top;
    // A blue top-level window of 120 x 90 with a red child at (20, 10), 40 x 30; both fill their
    // own background, so each colour is known.
    top.resize(120, 90);
    top.setAutoFillBackground(true);
    QPalette pal = top.palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    top.setPalette(pal);
    QWidget child(&top);
    child.setGeometry(20, 10, 40, 30);
    child.setAutoFillBackground(true);
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
    child.setPalette(pal);

    QTemporaryDir dir;
    const std::string bmp = dir.filePath("c.bmp").toStdString();
    const std::string gif = dir.filePath("w.gif").toStdString();
    // Without the flag only the child's client area is written, 40 x 30.
    ASSERT_TRUE(SAVEWIN2BMP(child, bmp));
    const QImage client(QString::fromStdString(bmp));
    EXPECT_EQ(client.size(), QSize(40, 30));
    EXPECT_EQ(client.pixel(5, 5), qRgb(255, 0, 0));

    ASSERT_TRUE(SAVEWIN2GIF(child, gif, true)); // the whole top-level window
    const QImage whole = QImage(QString::fromStdString(gif)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(whole.size(), QSize(120, 90));
    // (2, 2) lies outside the child, and (30, 20) lies inside its span of x 20 .. 59 and y 10 ..
    // 39.
    EXPECT_EQ(whole.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(whole.pixel(30, 20), qRgb(255, 0, 0)); // the child, drawn by its own rendering
    // An empty path is refused.
    EXPECT_FALSE(SAVEWIN2BMP(child, ""));
}

} // namespace
