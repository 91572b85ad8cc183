// Device-independent bitmaps as metafile records carry them: a bitmap
// header, a colour table and the pixel rows, each found by an offset into
// the record.
//
// Read: 1, 4 and 8 bits per pixel through the colour table (uncompressed,
// and 8- and 4-bit run-length coded), 16 bits (5-5-5), 24 and 32 bits;
// rows bottom-up, or top-down for a negative height (uncompressed only).
// A colour table of 16-bit palette entry numbers is read through the
// palette given for it. Other kinds (bit fields, embedded JPEG or PNG) are
// not read. The input is outside data: every offset, size and
// count is checked against the record, and runs that reach beyond a row or
// the picture are cut.
#pragma once

#include <QImage>

#include <cstdint>
#include <string_view>
#include <vector>

struct DibRead {
    enum class Result {
        Ok,          // picture holds the bitmap, top row first
        Unsupported, // a kind of bitmap this reader does not read
        Broken,      // the record does not hold what its header says
    };
    Result result = Result::Broken;
    QImage picture; // Format_RGB32
    // For 1-bit bitmaps: the colour-table index of each pixel (Format_Indexed8
    // with indices 0 and 1), so that a monochrome brush can take other colours.
    QImage indices;
};

// Pictures above this many pixels are not decoded.
inline constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 24;

// rec: the whole record; offBmi/cbBmi: the bitmap header with its colour
// table; offBits/cbBits: the pixel rows. palette: when given, the colour
// table holds 16-bit numbers of its entries (a number beyond its end
// stands for the first entry, black when it is empty).
DibRead readDib(std::string_view rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                std::uint32_t offBits, std::uint32_t cbBits,
                const std::vector<QRgb>* palette = nullptr);
