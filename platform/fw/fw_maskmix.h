// Mixing a figure's marks into a line of a 32-bit image: each pixel the
// mix of the pen's ink or of the background with what it holds, by the
// mix mode, written opaque. On a processor with AVX2 or AVX-512 a wider
// road does it, chosen once; the baseline road (SSE2) gives the same
// pixels bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fw {

// A mix mode with one colour as a mix of each bit of the surface: as every
// mix mode works bit by bit, its result is the surface's bit kept or
// turned (keep) and then flipped or not (flip).
struct BitMix {
    std::uint32_t keep, flip;
    BitMix(int rop2, std::uint32_t colour);
    // A pixel of the surface mixed, opaque.
    std::uint32_t operator()(std::uint32_t surface) const
    {
        return 0xFF000000u | ((surface & keep) ^ flip);
    }
};

// A run of pixels this long (4 KiB) or longer that takes nothing of the
// surface, on an image of at least kStreamedImageBytes, is written past the
// caches: a printed page's figure covers tens of megabytes, which no cache
// keeps from one figure to the next, and a store through the cache first
// reads the line it writes.
constexpr int kStreamedPixels = 1024;
constexpr std::ptrdiff_t kStreamedImageBytes = std::ptrdiff_t{16} << 20;

// Mixes count pixels of line with ink where marks[x] holds the ink bit,
// with gap elsewhere (large: line is of an image of at least
// kStreamedImageBytes, so a long copy is streamed).
void mixRun(std::uint32_t* line, const std::uint8_t* marks, int count, BitMix ink, BitMix gap,
            bool large);

// As mixRun(), for a stretch of a row whose marks may be none: a pixel
// without a mark keeps what it holds (written back unchanged, or not
// written). Never streamed past the caches, as it reads what it keeps.
// Sixteen marks none of which is set cost a look at them.
void mixMarked(std::uint32_t* line, const std::uint8_t* marks, int count, BitMix ink, BitMix gap);

// Mixes count pixels of line that all take one mix (large as for
// mixRun()): a fill of one colour when nothing of the surface is kept.
void mixSame(std::uint32_t* line, int count, BitMix mix, bool large);

// Columns [from, to) of a line.
struct PixelRun {
    int from, to;
};

// Mixes each run of line as mixSame() does, the road taken once for all of
// them: a row of a fill under a clip of many rectangles is many short runs.
void mixSameRuns(std::uint32_t* line, std::span<const PixelRun> runs, BitMix mix, bool large);

// Orders the streamed stores of mixRun() and mixSame() before every store
// after it. The pixels of one figure are each written once, so streamed
// lines and lines written through the cache never meet within it; the
// mixer fences once its marks are mixed, not after each run (a fence
// waits for the streamed lines to reach memory).
void fenceStreams();

// The roads of the mixes above, from the narrowest: the baseline (SSE2),
// AVX2 (a copy and a streamed fill eight pixels an instruction, the other
// mixes as the baseline's), AVX-512 with BW and VL (all of them sixteen
// pixels an instruction, the ends of a run by masked stores).
enum class MixRoad { Baseline, Avx2, Avx512 };

// Whether the processor has road.
bool hasMixRoad(MixRoad road);
// The road the mixes take: the widest the processor has, up to the one
// limitMixRoad() allows (a test hook, for comparing the roads).
MixRoad mixRoad();
void limitMixRoad(MixRoad widest);

} // namespace fw
