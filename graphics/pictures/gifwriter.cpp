/*
 * Turns a picture into GIF87a bytes. Every pixel becomes a palette index, either taken from an
 * 8-bit picture's own table or matched to the nearest halftone colour. The rows are then
 * LZW-coded: a Dictionary maps (prefix code, pixel) to codes, and a BitPacker collects the 9-bit
 * codes. The packed bits are wrapped in the fixed headers and in sub-blocks. SAVEIMAGEGIF writes
 * the bytes out, and gGifBusy turns away a second call made while one is still running.
 */
#include "graphics/pictures/gifwriter.h"

#include "lib/filedir.h"

#include <algorithm>
#include <climits>

namespace {

// With LZW minimum code size 8, codes 0 .. 255 are pixels, 256 clears and 257 ends. Entries use
// 258 .. 511, the largest values 9 bits hold.
constexpr int kClearCode = 256;
constexpr int kFirstEntry = 258;
constexpr int kLastEntry = 511;
constexpr int kCodeBits = 9;
// A GIF data sub-block carries at most 255 bytes after its length byte.
constexpr std::size_t kSubBlock = 255;

// The system's default palette: the 20 static colours, in order.
constexpr QRgb kDefaultPalette[20] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
    qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
    qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
};

// Packs 9-bit codes, least significant bit first.
class BitPacker {
public:
    // Starts a fresh zero byte whenever the last one is full, then sets only the 1 bits. Example:
    // the first code, 256, gives the bytes 0x00 and 0x01, leaving 7 free bits in the second byte.
    void put(int code)
    {
        for (int bit = 0; bit < kCodeBits; ++bit) {
            if (used_ == 8) {
                bytes_.push_back(0);
                used_ = 0;
            }
            if (code & (1 << bit))
                bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
            ++used_;
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int used_ = 8; // the first bit starts a new byte
};

// The dictionary of one run of codes: the code of (prefix code, pixel),
// emptied in constant time by a generation stamp.
class Dictionary {
public:
    // One slot for every prefix below 512 and every pixel below 256. Stamps start at 0 while
    // generation_ starts at 1, so a new dictionary finds nothing.
    Dictionary() : code_(512 * 256, 0), stamp_(512 * 256, 0) {}
    // Bumping the generation makes every stored stamp stale, so the 131072 slots are never
    // rewritten to empty them.
    void clear()
    {
        ++generation_;
        next_ = kFirstEntry;
    }
    // Returns -1 when the pair was not added since the last clear.
    int find(int prefix, int pixel) const
    {
        const std::size_t k = key(prefix, pixel);
        return stamp_[k] == generation_ ? code_[k] : -1;
    }
    // Adds the entry; returns its code.
    int add(int prefix, int pixel)
    {
        const std::size_t k = key(prefix, pixel);
        stamp_[k] = generation_;
        code_[k] = static_cast<std::uint16_t>(next_);
        return next_++;
    }

private:
    static std::size_t key(int prefix, int pixel)
    {
        // Prefix 511 with pixel 255 gives 131071, the last slot of the tables.
        return static_cast<std::size_t>(prefix) * 256 + static_cast<std::size_t>(pixel);
    }
    std::vector<std::uint16_t> code_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t generation_ = 1;
    int next_ = kFirstEntry;
};

// GIF numbers are 16-bit little-endian. Example: 300 is written as 0x2C 0x01.
void put16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// One writer at a time (GUI thread).
bool gGifBusy = false;

} // namespace

const std::array<QRgb, 256>& FILLHALFTONEPAL()
{
    // Built once, on the first call, and shared by every later call.
    static const std::array<QRgb, 256> palette = [] {
        std::array<QRgb, 256> p{};
        p.fill(qRgb(0, 0, 0));
        std::size_t i = 0;
        for (QRgb c : kDefaultPalette)
            p[i++] = c;
        // The cube fills indices 20 + 36r + 6g + b. Example: r = 1, g = 0, b = 0 lands at index 56
        // with the colour (51, 0, 0).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p[i++] = qRgb(r * 51, g * 51, b * 51);
        return p;
    }();
    return palette;
}

std::uint8_t nearestHalftoneIndex(QRgb colour)
{
    const auto& p = FILLHALFTONEPAL();
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 236; ++i) { // 236 .. 255 repeat black
        const int dr = qRed(colour) - qRed(p[i]);
        const int dg = qGreen(colour) - qGreen(p[i]);
        const int db = qBlue(colour) - qBlue(p[i]);
        const int d = dr * dr + dg * dg + db * db;
        // The strict less-than keeps the earlier index on equal distances.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::string gifFileBytes(int width, int height, std::span<const std::uint8_t> indices,
                         const std::array<QRgb, 256>& palette)
{
    // The product is taken in size_t, so 65535 x 65535 does not overflow an int.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        indices.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};

    BitPacker bits;
    Dictionary dictionary;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* px = indices.data() + static_cast<std::size_t>(row) * width;
        // Each row is coded on its own, so the dictionary never holds strings that cross rows.
        bits.put(kClearCode);
        dictionary.clear();
        int current = px[0];
        for (int x = 1; x < width; ++x) {
            const int p = px[x];
            // While the longer string is known, the coder only extends it and writes nothing.
            if (const int code = dictionary.find(current, p); code >= 0) {
                current = code;
                continue;
            }
            // The new entry is added first; the code of the longest known string is written after
            // it.
            const int entry = dictionary.add(current, p);
            bits.put(current);
            current = p;
            // Entry 511 uses up the 9-bit codes, so both sides go back to 258 before any further
            // entry is made.
            if (entry == kLastEntry) {
                bits.put(kClearCode);
                dictionary.clear();
            }
        }
        // Writes the string still open at the end of the row; a one-pixel row writes just its
        // pixel.
        bits.put(current);
    }

    std::string out = "GIF87a";
    put16(out, width);
    put16(out, height);
    out.push_back(static_cast<char>(0xF7));
    out.push_back(0); // background colour index
    out.push_back(0); // aspect ratio
    for (QRgb c : palette) {
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qBlue(c)));
    }
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.push_back(0x07);
    out.push_back(8); // LZW minimum code size
    const std::string& data = bits.bytes();
    // Example: 600 data bytes become blocks of 255, 255 and 90 bytes, each preceded by its length.
    for (std::size_t at = 0; at < data.size(); at += kSubBlock) {
        const std::size_t n = std::min(kSubBlock, data.size() - at);
        out.push_back(static_cast<char>(n));
        out.append(data, at, n);
    }
    out.push_back(0x00);
    out.push_back(0x3B);
    return out;
}

std::string gifFileBytes(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
    std::array<QRgb, 256> palette{};
    palette.fill(qRgb(0, 0, 0));
    // Indices are copied row by row because scanlines may be padded past w bytes. An index beyond
    // a short table points at black padding.
    if (picture.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = picture.colorTable();
        for (qsizetype i = 0; i < table.size() && i < 256; ++i)
            palette[i] = table[i] | 0xFF000000u;
        for (int y = 0; y < h; ++y)
            std::copy_n(picture.constScanLine(y), w, indices.begin() + std::size_t(y) * w);
    } else {
        palette = FILLHALFTONEPAL();
        const QImage img = picture.convertToFormat(QImage::Format_RGB32);
        // Neighbouring pixels often repeat: remember the last colour.
        QRgb lastColour = 0;
        // Seeds the cache with black, so a picture that starts black needs no search.
        std::uint8_t lastIndex = nearestHalftoneIndex(lastColour);
        for (int y = 0; y < h; ++y) {
            const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // Alpha is masked off, so pixels that differ only in alpha share the cached index.
                const QRgb c = px[x] & 0x00FFFFFFu;
                if (c != lastColour) {
                    lastColour = c;
                    lastIndex = nearestHalftoneIndex(c);
                }
                indices[std::size_t(y) * w + x] = lastIndex;
            }
        }
    }
    return gifFileBytes(w, h, indices, palette);
}

bool SAVEIMAGEGIF(const std::string& fileName, const QImage& picture)
{
    if (gGifBusy)
        return false;
    // The flag is set before encoding and cleared after writing, whatever the result.
    gGifBusy = true;
    const std::string bytes = gifFileBytes(picture);
    // An empty encoding, for a null picture or a rejected size, writes no file.
    const bool written = !bytes.empty() && lsx::replaceFileContents(fileName, bytes);
    gGifBusy = false;
    return written;
}
