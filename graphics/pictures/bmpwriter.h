// Writing a picture as a Windows bitmap file (BMP).
//
// Layout (little-endian): a 14-byte file header ("BM", file size, two zero
// words, offset of the pixel data), a 40-byte info header (size 40, width,
// positive height: rows stored bottom-up, 1 plane, bits per pixel,
// compression 0, image size, resolutions and colour counts 0), then the
// rows from the picture's bottom row upward, each padded to a multiple of
// 4 bytes. The drawing surfaces are 32 bits deep, which the format writes as
// 24 bits (blue, green, red) without a colour table: a w x h picture gives
// 54 + h * ((3w + 3) & ~3) bytes.
#pragma once

#include <QImage>

#include <string>

// The bytes of the BMP file of a picture (its first row is the top one).
// Empty for a null picture.
std::string bmpFileBytes(const QImage& picture);

// Writes the BMP file through a temporary file in the same folder that is
// renamed over the name, so a failure never leaves an empty or partial file
// in place of an earlier one. False when nothing was written.
bool writeBmpFile(const std::string& fileName, const QImage& picture);
