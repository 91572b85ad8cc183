/*
 * Builds a whole BMP file in memory: both headers, then 24-bit rows from the bottom up in blue,
 * green, red order with zero padding. writeBmpFile passes those bytes to lsx::replaceFileContents.
 */
#include "graphics/pictures/bmpwriter.h"

#include "lib/filedir.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitsPerPixel = 24;

// Little-endian: the low byte comes first.
void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

std::string bmpFileBytes(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Converted so each scan line can be read as QRgb values; alpha is not written.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const auto w = static_cast<std::uint32_t>(img.width());
    const auto h = static_cast<std::uint32_t>(img.height());
    // Rows are rounded up to 4 bytes: width 5 needs 15 bytes and takes 16, one byte of padding.
    const std::uint32_t stride = (3 * w + 3) & ~3u;
    const std::uint32_t imageSize = stride * h;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

    std::string out;
    out.reserve(offset + imageSize);
    out += "BM";
    // A 5 x 2 picture gives 54 + 2 × 16 = 86 bytes.
    put32(out, offset + imageSize); // file size
    put16(out, 0);
    put16(out, 0);
    put32(out, offset); // pixel data
    put32(out, kInfoHeaderSize);
    put32(out, w);
    put32(out, h); // positive: bottom-up rows
    put16(out, 1); // planes
    put16(out, kBitsPerPixel);
    put32(out, 0); // no compression
    put32(out, imageSize);
    put32(out, 0); // resolutions
    put32(out, 0);
    put32(out, 0); // colours used, important colours
    put32(out, 0);
    // A positive height means the last row is stored first.
    for (int row = img.height() - 1; row >= 0; --row) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(row));
        for (int x = 0; x < img.width(); ++x) {
            out.push_back(static_cast<char>(qBlue(px[x])));
            out.push_back(static_cast<char>(qGreen(px[x])));
            out.push_back(static_cast<char>(qRed(px[x])));
        }
        out.append(stride - 3 * w, '\0');
    }
    return out;
}

bool writeBmpFile(const std::string& fileName, const QImage& picture)
{
    const std::string bytes = bmpFileBytes(picture);
    // A null picture gives no bytes, so the result is false and the file is left untouched.
    return !bytes.empty() && lsx::replaceFileContents(fileName, bytes);
}
