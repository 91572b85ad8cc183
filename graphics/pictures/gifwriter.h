// Writing a picture as a GIF file of version "GIF87a".
//
// File layout (little-endian): "GIF87a"; the logical screen descriptor
// (width, height, packed byte 0xF7: a global table of 256 colours with 8
// bits per primary, background index 0, aspect 0); the 768-byte global
// colour table (red, green, blue); the image descriptor (0x2C, left 0, top
// 0, width, height, packed byte 0x07: no local table, not interlaced); the
// LZW minimum code size 8; the data sub-blocks (255 data bytes each but the
// last); the block terminator 0x00 and the trailer 0x3B. No extension blocks.
//
// LZW coding: every code has exactly 9 bits, packed least significant bit
// first. Each row starts with the clear code 256 and an empty dictionary;
// entries get the codes 258 and up; when entry 511 is made the clear code
// follows at once. The end-of-information code 257 is never written. The
// dictionary thus never needs 10-bit codes on the reader's side.
//
// Colours: an 8-bit indexed picture keeps its own colour table (padded with
// black to 256 entries) and indices; any other picture is reduced to the
// halftone palette below, each pixel to the nearest colour (squared
// distance in RGB, ties to the lower index), without dithering.
#pragma once

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The halftone palette: entries 0 .. 19 the 20 colours of the system's
// default palette in its order, entries 20 .. 235 the 6 x 6 x 6 cube of the
// levels 0, 51, .., 255 (red outermost, blue innermost), entries 236 .. 255
// black (written as zeros, so that files are reproducible).
const std::array<QRgb, 256>& FILLHALFTONEPAL();

// Index of the palette colour nearest to a colour (ties: the lower index).
std::uint8_t nearestHalftoneIndex(QRgb colour);

// The GIF bytes of a width x height picture given as palette indices, rows
// from the top, width bytes each. Empty when a side is 0 or above 65535 or
// the indices are fewer than width x height.
std::string gifFileBytes(int width, int height, std::span<const std::uint8_t> indices,
                         const std::array<QRgb, 256>& palette);

// The GIF bytes of a picture (first row on top), coloured as described above.
std::string gifFileBytes(const QImage& picture);

// SAVEIMAGEGIF: writes the picture as a GIF file through a temporary file
// renamed over the name (a failure leaves an earlier file whole). False when
// nothing was written, and at once when another call is still running.
bool SAVEIMAGEGIF(const std::string& fileName, const QImage& picture);
