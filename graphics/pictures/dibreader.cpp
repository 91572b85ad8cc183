/*
 * Decodes a bitmap held in a record into an RGB32 QImage. readDib checks the header copied from
 * the record and builds a colour table, either from blue-green-red quads or from 16-bit numbers
 * into a given palette. It then turns the pixel bytes into rows: run-length data goes through
 * decodeRle, whose bottom-up indices readDib flips and looks up, and other data is read as padded
 * rows. For 1-bit pictures a second Indexed8 image keeps each pixel's 0/1 index. Failures leave
 * the result Broken, except kinds it does not read, which are Unsupported.
 */
#include "graphics/pictures/dibreader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2;

struct Header {
    std::uint32_t size;
    std::int32_t width, height;
    std::uint16_t planes, bitCount;
    std::uint32_t compression, sizeImage;
    std::int32_t xPels, yPels;
    std::uint32_t clrUsed, clrImportant;
};
// The struct is filled by memcpy straight from the record bytes, so its layout must be exactly
// these 40 bytes.
static_assert(sizeof(Header) == 40);

// Run-length coded rows (always bottom-up): the colour-table index of each
// pixel, row 0 the bottom one. Pixels the code skips keep index 0.
bool decodeRle(std::string_view bits, bool four, std::int64_t w, std::int64_t h,
               std::vector<std::uint8_t>& out)
{
    out.assign(static_cast<std::size_t>(w * h), 0);
    std::size_t at = 0;
    std::int64_t x = 0, y = 0;
    auto put = [&](std::uint8_t index) {
        // x advances even past the picture, so later runs on the row stay in step; writes outside
        // it are dropped.
        if (x < w && y < h)
            out[static_cast<std::size_t>(y * w + x)] = index;
        ++x;
    };
    // A lone trailing byte is ignored, and running out of pairs without an end marker still counts
    // as success.
    while (at + 2 <= bits.size()) {
        const auto count = static_cast<std::uint8_t>(bits[at]);
        const auto value = static_cast<std::uint8_t>(bits[at + 1]);
        at += 2;
        if (count > 0) {
            // An encoded run: count pixels of one index (4 bits: two
            // indices taking turns).
            for (int i = 0; i < count && x < w; ++i)
                put(four ? ((i % 2) == 0 ? value >> 4 : value & 0xF) : value);
            continue;
        }
        if (value == 0) { // end of row
            x = 0;
            ++y;
            if (y >= h)
                return true;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // move right and up
            if (at + 2 > bits.size())
                return false;
            // Row 0 is the bottom one, so adding to y moves the position up.
            x += static_cast<std::uint8_t>(bits[at]);
            y += static_cast<std::uint8_t>(bits[at + 1]);
            at += 2;
            if (y >= h)
                return true;
        } else {
            // An absolute run of value indices, padded to a 16-bit boundary.
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (at + bytes > bits.size())
                return false;
            for (int i = 0; i < value; ++i) {
                const auto b = static_cast<std::uint8_t>(bits[at + (four ? i / 2 : i)]);
                if (x < w)
                    put(four ? ((i % 2) == 0 ? b >> 4 : b & 0xF) : b);
            }
            // Odd byte counts skip one pad byte: 3 bytes advance 4, 4 bytes advance 4.
            at += bytes + (bytes % 2);
        }
    }
    return true;
}

} // namespace

DibRead readDib(std::string_view rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                std::uint32_t offBits, std::uint32_t cbBits, const std::vector<QRgb>* palette)
{
    DibRead r;
    Header h;
    // offBmi is checked against the size first, so the subtraction after it cannot wrap.
    if (offBmi > rec.size() || rec.size() - offBmi < sizeof(h) || cbBmi < sizeof(h))
        return r;
    std::memcpy(&h, rec.data() + offBmi, sizeof(h));
    // The header may be longer than these 40 bytes; the colour table starts h.size bytes in.
    if (h.size < sizeof(h) || h.size > cbBmi || h.size > rec.size() - offBmi)
        return r;
    const std::uint16_t bpp = h.bitCount;
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    if (h.compression == kBiRle8 && bpp != 8)
        return r;
    if (h.compression == kBiRle4 && bpp != 4)
        return r;
    if ((h.compression != kBiRgb && !rle) ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
        r.result = DibRead::Result::Unsupported;
        return r;
    }
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || (rle && h.height < 0))
        return r;
    const std::int64_t w = h.width, rows = h.height < 0 ? -std::int64_t{h.height} : h.height;
    // Both sides fit in int for QImage, and w * h stays within kMaxDibPixels for the index buffer.
    if (w > 65535 || rows > 65535 || w * rows > kMaxDibPixels) {
        r.result = DibRead::Result::Unsupported;
        return r;
    }

    // The colour table: clrUsed entries, or all the bit depth can name.
    std::vector<QRgb> table;
    if (bpp <= 8) {
        const std::uint32_t full = 1u << bpp;
        // Entries beyond the header's part of the record are not read (a
        // shorter table leaves the others black).
        const std::uint64_t room = std::min<std::uint64_t>(cbBmi, rec.size() - offBmi) - h.size;
        const std::uint64_t entrySize = palette ? 2 : 4;
        // For example, 8 bits, clrUsed 0 and room 600 with 4-byte entries give n = min(256, 150) =
        // 150.
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            h.clrUsed == 0 ? full : std::min(h.clrUsed, full), room / entrySize));
        const std::uint64_t tableAt = std::uint64_t{offBmi} + h.size;
        // The table always has 2^bpp entries, so any index the pixel data holds is in range.
        table.resize(full, qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto* q =
                reinterpret_cast<const unsigned char*>(rec.data() + tableAt + i * entrySize);
            if (!palette) {
                table[i] = qRgb(q[2], q[1], q[0]);
            } else if (!palette->empty()) {
                // Little-endian number; one beyond the palette takes entry 0, and an empty palette
                // leaves black.
                const std::size_t entry = q[0] | q[1] << 8;
                table[i] = (*palette)[entry < palette->size() ? entry : 0];
            }
        }
    }
    if (offBits > rec.size() || cbBits > rec.size() - offBits)
        return r;
    const std::string_view bits = rec.substr(offBits, cbBits);

    QImage img(static_cast<int>(w), static_cast<int>(rows), QImage::Format_RGB32);
    QImage indices;
    if (bpp == 1) {
        indices = QImage(img.size(), QImage::Format_Indexed8);
        indices.setColorCount(2);
        indices.setColor(0, qRgb(0, 0, 0));
        indices.setColor(1, qRgb(255, 255, 255));
    }
    if (rle) {
        std::vector<std::uint8_t> idx;
        if (!decodeRle(bits, h.compression == kBiRle4, w, rows, idx))
            return r;
        for (std::int64_t y = 0; y < rows; ++y) {
            // Index row 0 is the bottom row, so it goes to the picture's last scan line.
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(rows - 1 - y)));
            for (std::int64_t x = 0; x < w; ++x)
                dst[x] = table[idx[static_cast<std::size_t>(y * w + x)] % table.size()];
        }
    } else {
        // Rows are padded to 4 bytes: w 3 at 24 bits is 72 bits, giving (72 + 31) / 32 = 3 words,
        // or 12 bytes.
        const std::int64_t stride = ((w * bpp + 31) / 32) * 4;
        if (static_cast<std::int64_t>(bits.size()) < stride * rows)
            return r;
        for (std::int64_t row = 0; row < rows; ++row) {
            // Bottom-up rows unless the height is negative.
            const std::int64_t fileRow = h.height > 0 ? rows - 1 - row : row;
            const auto* from =
                reinterpret_cast<const unsigned char*>(bits.data() + fileRow * stride);
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(row)));
            uchar* index = bpp == 1 ? indices.scanLine(static_cast<int>(row)) : nullptr;
            for (std::int64_t x = 0; x < w; ++x) {
                switch (bpp) {
                case 1: {
                    // The leftmost pixel is the byte's most significant bit.
                    const int i = (from[x / 8] >> (7 - x % 8)) & 1;
                    dst[x] = table[i];
                    index[x] = static_cast<uchar>(i);
                    break;
                }
                case 4: dst[x] = table[(from[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF]; break;
                case 8: dst[x] = table[from[x]]; break;
                case 16: {
                    const int v = from[2 * x] | (from[2 * x + 1] << 8);
                    const auto five = [](int c) { return (c << 3) | (c >> 2); };
                    // Bits 10–14 are red and bit 15 is not read; five widens 5 bits to 8: 31
                    // becomes 248 | 7 = 255, and 16 becomes 132.
                    dst[x] = qRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
                    break;
                }
                default: {
                    // Pixels are stored blue, green, red; the fourth byte of 32-bit pixels is not
                    // read.
                    const unsigned char* px = from + x * (bpp / 8);
                    dst[x] = qRgb(px[2], px[1], px[0]);
                    break;
                }
                }
            }
        }
    }
    r.result = DibRead::Result::Ok;
    r.picture = std::move(img);
    r.indices = std::move(indices);
    return r;
}
