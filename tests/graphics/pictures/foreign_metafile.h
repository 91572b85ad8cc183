// Metafiles as other programs write them, built record by record with
// libUEMF's writers (not through our recorder), and played onto a 100 x 100
// surface at scale 1: the helpers the foreign-metafile tests share.
#pragma once

#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"

extern "C" {
#include <uemf.h>
}

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace foreign_emf {

using Append = std::function<void(char*)>;

// A metafile of size reference-device pixels (1000 pixels over 254 mm, the
// frame as large): played onto a surface of that size, each metafile unit is
// one pixel of the surface in the text mapping mode. body appends the
// records; the handle table is given for objects.
inline std::string metafileOf(QSize size,
                              const std::function<void(const Append&, EMFHANDLES*)>& body)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("foreign.emf")).toStdString();
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    if (emf_start(file.c_str(), 4096, 4096, &et) || htable_create(32, 32, &eht))
        return {};
    const Append append = [&](char* rec) {
        if (rec)
            emf_append(reinterpret_cast<PU_ENHMETARECORD>(rec), et, U_REC_FREE);
    };
    const int w = size.width(), h = size.height();
    append(U_EMRHEADER_set(rectl_set(pointl_set(0, 0), pointl_set(w - 1, h - 1)),
                           rectl_set(pointl_set(0, 0), pointl_set(w * 254 / 10, h * 254 / 10)),
                           nullptr, 0, nullptr, sizel_set(1000, 1000), sizel_set(254, 254), 0));
    append(selectobject_set(U_NULL_PEN, eht));
    body(append, eht);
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

// A metafile of 100 x 100 reference-device pixels (frame 25.4 mm).
inline std::string metafile(const std::function<void(const Append&, EMFHANDLES*)>& body)
{
    return metafileOf(QSize(100, 100), body);
}

inline U_RECTL box(int l, int t, int r, int b)
{
    return rectl_set(pointl_set(l, t), pointl_set(r, b));
}

inline const U_XFORM kIdentity = xform_set(1, 0, 0, 1, 0, 0);

// An 8 x 8 bitmap of four 4 x 4 squares: red, blue (top row of squares),
// green, black; 8 bits per pixel.
struct Squares {
    std::vector<U_RGBQUAD> palette = {rgbquad_set(255, 0, 0, 0), rgbquad_set(0, 0, 255, 0),
                                      rgbquad_set(0, 255, 0, 0), rgbquad_set(0, 0, 0, 0)};
    std::vector<char> bits = std::vector<char>(64);
    PU_BITMAPINFO bmi;
    Squares()
    {
        for (int row = 0; row < 8; ++row) // bottom-up
            for (int x = 0; x < 8; ++x)
                bits[row * 8 + x] = static_cast<char>((row < 4 ? 2 : 0) + (x < 4 ? 0 : 1));
        bmi = bitmapinfo_set(bitmapinfoheader_set(8, 8, 1, 8, U_BI_RGB, 64, 0, 0, 4, 0),
                             palette.data());
    }
    ~Squares() { std::free(bmi); }
    Squares(const Squares&) = delete;
    Squares& operator=(const Squares&) = delete;
};

// A one-pixel 24-bit bitmap (its row padded to four bytes).
struct Pixel {
    std::vector<char> bits;
    PU_BITMAPINFO bmi;
    explicit Pixel(int r, int g, int b)
        : bits{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), 0},
          bmi(bitmapinfo_set(bitmapinfoheader_set(1, 1, 1, 24, U_BI_RGB, 4, 0, 0, 0, 0), nullptr))
    {}
    ~Pixel() { std::free(bmi); }
    Pixel(const Pixel&) = delete;
    Pixel& operator=(const Pixel&) = delete;
};

// A bitmap of 24 bits per pixel, pixel(x, y) with y counted from the top;
// its rows stored bottom-up, or top-down (a negative height in the header).
struct RgbBitmap {
    std::vector<char> bits;
    PU_BITMAPINFO bmi;
    RgbBitmap(int w, int h, const std::function<QColor(int, int)>& pixel, bool topDown = false)
    {
        const int stride = (w * 3 + 3) / 4 * 4;
        bits.assign(static_cast<std::size_t>(stride * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QColor c = pixel(x, y);
                char* px = bits.data() + (topDown ? y : h - 1 - y) * stride + 3 * x;
                px[0] = static_cast<char>(c.blue());
                px[1] = static_cast<char>(c.green());
                px[2] = static_cast<char>(c.red());
            }
        bmi = bitmapinfo_set(bitmapinfoheader_set(w, topDown ? -h : h, 1, 24, U_BI_RGB,
                                                  static_cast<uint32_t>(bits.size()), 0, 0, 0, 0),
                             nullptr);
    }
    ~RgbBitmap() { std::free(bmi); }
    RgbBitmap(const RgbBitmap&) = delete;
    RgbBitmap& operator=(const RgbBitmap&) = delete;
    uint32_t size() const { return static_cast<uint32_t>(bits.size()); }
    char* data() { return bits.data(); }
};

// The squares stretched onto (x, y) .. (x + size, y + size) by STRETCHDIBITS.
inline void squares(const Append& append, int x, int y, int size, uint32_t rop = U_SRCCOPY)
{
    Squares sq;
    append(U_EMRSTRETCHDIBITS_set(box(x, y, x + size - 1, y + size - 1), pointl_set(x, y),
                                  pointl_set(size, size), pointl_set(0, 0), pointl_set(8, 8),
                                  U_DIB_RGB_COLORS, rop, sq.bmi, 64, sq.bits.data()));
}

// A pixel stretched onto (x, y) .. (x + size, y + size) by STRETCHBLT.
inline void pixel(const Append& append, const Pixel& px, int x, int y, int size,
                  uint32_t rop = U_SRCCOPY)
{
    append(U_EMRSTRETCHBLT_set(box(x, y, x + size - 1, y + size - 1), pointl_set(x, y),
                               pointl_set(size, size), pointl_set(0, 0), pointl_set(1, 1),
                               kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, rop, px.bmi, 4,
                               const_cast<char*>(px.bits.data())));
}

inline void solid(const Append& append, EMFHANDLES* eht, int r, int g, int b)
{
    uint32_t ih = 0;
    append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(r, g, b), 0)));
    append(selectobject_set(ih, eht));
}

// A pen made by CREATEPEN, selected.
inline void selectPen(const Append& append, EMFHANDLES* eht, uint32_t style, int32_t width,
                      U_COLORREF colour)
{
    uint32_t ih = 0;
    append(createpen_set(&ih, eht, logpen_set(style, point_set(width, 0), colour)));
    append(selectobject_set(ih, eht));
}

// A solid geometric pen made by EXTCREATEPEN, selected.
inline void selectGeometricPen(const Append& append, EMFHANDLES* eht, uint32_t style,
                               uint32_t width, U_COLORREF colour)
{
    PU_EXTLOGPEN elp =
        extlogpen_set(U_PS_GEOMETRIC | style, width, U_BS_SOLID, colour, 0, 0, nullptr);
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// A monochrome brush of w x 8 whose left half is bits 0, its right half
// bits 1 (w 8 or 16), made and selected.
inline void monoBrush(const Append& append, EMFHANDLES* eht, int w)
{
    std::vector<U_RGBQUAD> table = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
    std::vector<char> bits(32);
    for (int row = 0; row < 8; ++row) {
        bits[row * 4] = static_cast<char>(w == 8 ? 0x0F : 0x00);
        bits[row * 4 + 1] = static_cast<char>(w == 8 ? 0x00 : 0xFF);
    }
    PU_BITMAPINFO bmi =
        bitmapinfo_set(bitmapinfoheader_set(w, 8, 1, 1, U_BI_RGB, 32, 0, 0, 2, 0), table.data());
    uint32_t ih = 0;
    append(createmonobrush_set(&ih, eht, U_DIB_PAL_COLORS, bmi, 32, bits.data()));
    append(selectobject_set(ih, eht));
    std::free(bmi);
}

// The whole surface painted with the selected brush (BITBLT without a
// bitmap, PATCOPY).
inline void paintSurface(const Append& append)
{
    append(U_EMRBITBLT_set(box(0, 0, 99, 99), pointl_set(0, 0), pointl_set(100, 100),
                           pointl_set(0, 0), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, U_PATCOPY,
                           nullptr, 0, nullptr));
}

struct Play {
    QImage img;
    MetafilePlayReport report;
    bool played = false;
    QColor at(int x, int y) const { return QColor(img.pixel(x, y)); }
};

inline Play play(const std::string& bytes)
{
    Play p;
    fw::DC dc(QSize(100, 100));
    p.played = playEnhancedMetafile(bytes, dc, QRect(0, 0, 100, 100), &p.report);
    p.img = *dc.image();
    return p;
}

inline const QColor kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0),
    kGreen(0, 255, 0);

// The peak memory of the process so far, in MiB.
inline long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A file played onto a white surface of size, with the drawing work it
// counted and the growth of the process's peak memory while it played (the
// surface made first).
struct CountedPlay {
    Play play;
    long long work = 0;
    long peakGrowth = 0; // MiB
};

inline CountedPlay countedPlay(const std::string& bytes, QSize size)
{
    CountedPlay c;
    fw::DC dc(size);
    dc.image()->fill(Qt::white);
    const long before = peakMiB();
    fw::resetFigureWork();
    c.play.played = playEnhancedMetafile(bytes, dc, QRect(QPoint(0, 0), size), &c.play.report);
    c.work = fw::figureWork();
    c.peakGrowth = peakMiB() - before;
    c.play.img = *dc.image();
    return c;
}

// Every file plays whole: nothing passed over, no broken record.
inline void expectWhole(const Play& p, const char* what)
{
    EXPECT_TRUE(p.played) << what;
    EXPECT_FALSE(p.report.stoppedAtBrokenRecord) << what;
    EXPECT_TRUE(p.report.complete()) << what << ": " << p.report.skippedText();
}

// The box of the pixels of one colour (empty when there are none).
inline QRect inkBox(const Play& p, const QColor& colour)
{
    QRect box;
    for (int y = 0; y < p.img.height(); ++y)
        for (int x = 0; x < p.img.width(); ++x)
            if (p.at(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// An Arial font of the given height in logical units and character set,
// made and selected.
inline void arial(const Append& append, EMFHANDLES* eht, int height, bool select = true,
                  uint8_t charSet = U_ANSI_CHARSET)
{
    uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
    const U_LOGFONT lf = logfont_set(height, 0, 0, 0, 400, 0, 0, 0, charSet, 0, 0, 3, 0, face);
    uint32_t ih = 0;
    append(extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
    if (select)
        append(selectobject_set(ih, eht));
}

// EXTTEXTOUTW of s at (x, y) with its options, rectangle and advances (one
// per character), written in a graphics mode.
inline void text(const Append& append, int x, int y, const std::u16string& s,
                 std::vector<uint32_t> dx, uint32_t options = U_ETO_NONE,
                 U_RECTL rect = box(0, 0, -1, -1), uint32_t graphicsMode = U_GM_COMPATIBLE)
{
    std::vector<uint16_t> chars(s.begin(), s.end());
    chars.push_back(0);
    dx.push_back(0); // the writer wants advances also for no characters
    char* et = emrtext_set(pointl_set(x, y), static_cast<U_NUM_STR>(s.size()), 2, chars.data(),
                           options, rect, dx.data());
    append(U_EMREXTTEXTOUTW_set(box(0, 0, 100, 100), graphicsMode, 1, 1,
                                reinterpret_cast<PU_EMRTEXT>(et)));
    std::free(et);
}

// EXTTEXTOUTA of the bytes s at (x, y) with advances (one per byte).
inline void narrowText(const Append& append, int x, int y, const std::string& s,
                       std::vector<uint32_t> dx, uint32_t options = U_ETO_NONE,
                       U_RECTL rect = box(0, 0, -1, -1))
{
    std::vector<char> chars(s.begin(), s.end());
    chars.push_back(0);
    dx.push_back(0);
    char* et = emrtext_set(pointl_set(x, y), static_cast<U_NUM_STR>(s.size()), 1, chars.data(),
                           options, rect, dx.data());
    append(U_EMREXTTEXTOUTA_set(box(0, 0, 100, 100), U_GM_COMPATIBLE, 1, 1,
                                reinterpret_cast<PU_EMRTEXT>(et)));
    std::free(et);
}

// Blue text on a transparent background.
inline void blueText(const Append& append)
{
    append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
    append(U_EMRSETBKMODE_set(U_TRANSPARENT));
}

} // namespace foreign_emf
