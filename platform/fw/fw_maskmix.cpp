#include "platform/fw/fw_maskmix.h"

#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dc_impl.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FW_WIDE_MIX 1
#endif

// The mask mixer's roads. Each writes a pixel once, with the ink or
// the background's mix by its mark; a long copy on a large image goes past
// the caches in whole lines of 64 bytes, its first and last pixels (to the
// lines' bounds) through the cache.

namespace fw {

BitMix::BitMix(int rop2, std::uint32_t colour)
    : keep(mixPixel(rop2, colour, 0) ^ mixPixel(rop2, colour, ~0u)), flip(mixPixel(rop2, colour, 0))
{}

namespace {

constexpr std::uint8_t kInk = CoverageMask::kInk;

// Whether count pixels from line are a copy streamed past the caches.
bool streamed(bool large, int count)
{
    return large && count >= kStreamedPixels;
}

// The pixels before the first whole line of 64 bytes from line.
int headPixels(const std::uint32_t* line)
{
    return int((64 - (reinterpret_cast<std::uintptr_t>(line) & 63)) & 63) / 4;
}

// A pixel of the surface mixed with ink where mark holds ink, with gap
// elsewhere, opaque.
std::uint32_t mixedWith(std::uint32_t surface, std::uint8_t mark, const BitMix ink,
                        const BitMix gap)
{
    // The two masks selected apart rather than the mix as a whole, which
    // keeps the select a vector one.
    const bool inked = mark & kInk;
    return 0xFF000000u |
           ((surface & (inked ? ink.keep : gap.keep)) ^ (inked ? ink.flip : gap.flip));
}

namespace baseline {

#if defined(__SSE2__)
// Sixteen byte masks (all ones or none) widened each to the four bytes of
// its pixel: the masks of pixels 0-3, 4-7, 8-11 and 12-15. A struct of its
// own, not a std::array: a template argument drops __m128i's attributes.
struct PixelMasks {
    __m128i four[4];
    const __m128i& operator[](int i) const { return four[i]; }
};

inline PixelMasks pixelMasks(__m128i bytes)
{
    const __m128i low = _mm_unpacklo_epi8(bytes, bytes), high = _mm_unpackhi_epi8(bytes, bytes);
    return {{_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
             _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)}};
}

// Writes pixels [x, count) of line (x a multiple of sixteen before count,
// from where line is aligned as Stream needs), each the background's,
// turned into the ink's where its mark holds the ink: sixteen marks
// compared at once, each widened to the four bytes of its pixel. Stream:
// past the caches, line + x aligned to 64 bytes.
template <bool Stream>
void copyByMarks(std::uint32_t* __restrict line, const std::uint8_t* __restrict marks, int x,
                 int count, std::uint32_t inkPixel, std::uint32_t gapPixel)
{
    const __m128i under = _mm_set1_epi32(int(gapPixel));
    const __m128i turn = _mm_set1_epi32(int(inkPixel ^ gapPixel));
    const __m128i inkBit = _mm_set1_epi8(char(kInk));
    const auto put = [](std::uint32_t* at, __m128i pixels) {
        if constexpr (Stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at), pixels);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
    };
    for (; x + 16 <= count; x += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + x));
        const auto inked = pixelMasks(_mm_cmpeq_epi8(_mm_and_si128(m, inkBit), inkBit));
        for (int i = 0; i < 4; ++i)
            put(line + x + 4 * i, _mm_xor_si128(under, _mm_and_si128(inked[i], turn)));
    }
    for (; x < count; ++x)
        line[x] = marks[x] & kInk ? inkPixel : gapPixel;
}
#endif

// A copy by copyByMarks(); any other mix sixteen pixels at a time, a
// select of the two mixes the compiler makes with vector instructions.
void mixRun(std::uint32_t* __restrict line, const std::uint8_t* __restrict marks, int count,
            const BitMix ink, const BitMix gap, bool large)
{
    int x = 0;
    if (ink.keep == 0 && gap.keep == 0) {
        // Nothing of the surface kept (a copy): the pixels are written
        // without being read.
        const std::uint32_t inkPixel = ink(0), gapPixel = gap(0);
#if defined(__SSE2__)
        if (streamed(large, count)) {
            // A long run from the first pixel on a line of 64 bytes.
            for (const int head = headPixels(line); x < head; ++x)
                line[x] = marks[x] & kInk ? inkPixel : gapPixel;
            copyByMarks<true>(line, marks, x, count, inkPixel, gapPixel);
        } else {
            copyByMarks<false>(line, marks, x, count, inkPixel, gapPixel);
        }
#else
        for (; x < count; ++x)
            line[x] = marks[x] & kInk ? inkPixel : gapPixel;
#endif
        return;
    }
    for (; x + 16 <= count; x += 16)
        for (int i = 0; i < 16; ++i)
            line[x + i] = mixedWith(line[x + i], marks[x + i], ink, gap);
    for (; x < count; ++x)
        line[x] = mixedWith(line[x], marks[x], ink, gap);
}

void mixMarked(std::uint32_t* __restrict line, const std::uint8_t* __restrict marks, int count,
               const BitMix ink, const BitMix gap)
{
    int x = 0;
#if defined(__SSE2__)
    // Sixteen marks at a time, each widened to its pixel's four bytes: the
    // mix's masks selected by the ink's mark, the mix kept where there is
    // no mark.
    const __m128i inkKeep = _mm_set1_epi32(int(ink.keep)), gapKeep = _mm_set1_epi32(int(gap.keep));
    const __m128i inkFlip = _mm_set1_epi32(int(ink.flip)), gapFlip = _mm_set1_epi32(int(gap.flip));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i inkBit = _mm_set1_epi8(char(kInk));
    const auto mixFour = [&](std::uint32_t* at, __m128i inked, __m128i none) {
        const __m128i surface = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i keep =
            _mm_or_si128(_mm_and_si128(inked, inkKeep), _mm_andnot_si128(inked, gapKeep));
        const __m128i flip =
            _mm_or_si128(_mm_and_si128(inked, inkFlip), _mm_andnot_si128(inked, gapFlip));
        const __m128i mixed =
            _mm_or_si128(opaque, _mm_xor_si128(_mm_and_si128(surface, keep), flip));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_or_si128(_mm_and_si128(none, surface), _mm_andnot_si128(none, mixed)));
    };
    for (; x + 16 <= count; x += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + x));
        const __m128i none = _mm_cmpeq_epi8(m, _mm_setzero_si128());
        if (_mm_movemask_epi8(none) == 0xFFFF)
            continue;
        const auto inked = pixelMasks(_mm_cmpeq_epi8(_mm_and_si128(m, inkBit), inkBit));
        const auto unmarked = pixelMasks(none);
        for (int i = 0; i < 4; ++i)
            mixFour(line + x + 4 * i, inked[i], unmarked[i]);
    }
#endif
    for (; x < count; ++x)
        if (marks[x])
            line[x] = mixedWith(line[x], marks[x], ink, gap);
}

// Fills count pixels of line with colour through the cache: four a store,
// the last store overlapping the one before (the pixels are all alike), so
// that a short run costs a store or two rather than one a pixel.
void fillCached(std::uint32_t* line, int count, std::uint32_t colour)
{
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128i four = _mm_set1_epi32(int(colour));
        for (int x = 0; x + 4 < count; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + count - 4), four);
        return;
    }
#endif
    std::fill_n(line, count, colour);
}

void mixSame(std::uint32_t* __restrict line, int count, const BitMix mix, bool large)
{
    if (mix.keep == 0) {
        const std::uint32_t colour = mix(0);
#if defined(__SSE2__)
        if (streamed(large, count)) {
            int x = headPixels(line);
            fillCached(line, x, colour);
            const __m128i four = _mm_set1_epi32(int(colour));
            for (; x + 16 <= count; x += 16) {
                auto* const at = reinterpret_cast<__m128i*>(line + x);
                for (int i = 0; i < 4; ++i)
                    _mm_stream_si128(at + i, four);
            }
            fillCached(line + x, count - x, colour);
            return;
        }
#endif
        fillCached(line, count, colour);
        return;
    }
    for (int x = 0; x < count; ++x)
        line[x] = mix(line[x]);
}

} // namespace baseline

#if defined(FW_WIDE_MIX)
namespace avx512 {

#define FW_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

// The lanes of sixteen pixels from x up to count.
FW_AVX512 inline __mmask16 lanes(int x, int count)
{
    return count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1u);
}

// The pixels of the lanes k from at: the background's, the ink's where the
// mark holds the ink (the marks of the other lanes not read).
FW_AVX512 inline __m512i copied(const std::uint8_t* at, __mmask16 k, __m512i ink, __m512i gap)
{
    const __mmask16 inked =
        _mm_mask_test_epi8_mask(k, _mm_maskz_loadu_epi8(k, at), _mm_set1_epi8(char(kInk)));
    return _mm512_mask_blend_epi32(inked, gap, ink);
}

// The mixes of ink and background sixteen pixels an instruction.
struct LaneMix {
    __m512i inkKeep, gapKeep, inkFlip, gapFlip;

    FW_AVX512 LaneMix(const BitMix ink, const BitMix gap)
        : inkKeep(_mm512_set1_epi32(int(ink.keep))), gapKeep(_mm512_set1_epi32(int(gap.keep))),
          inkFlip(_mm512_set1_epi32(int(ink.flip))), gapFlip(_mm512_set1_epi32(int(gap.flip)))
    {}
    // Mixes the pixels of the lanes k from at, those of the lanes inked
    // with the ink, the others with the background, opaque; the pixels of
    // the other lanes are neither read nor written.
    FW_AVX512 void operator()(std::uint32_t* at, __mmask16 k, __mmask16 inked) const
    {
        const __m512i surface = _mm512_maskz_loadu_epi32(k, at);
        const __m512i keep = _mm512_mask_blend_epi32(inked, gapKeep, inkKeep);
        const __m512i flip = _mm512_mask_blend_epi32(inked, gapFlip, inkFlip);
        _mm512_mask_storeu_epi32(
            at, k,
            _mm512_or_si512(_mm512_set1_epi32(int(0xFF000000u)),
                            _mm512_xor_si512(_mm512_and_si512(surface, keep), flip)));
    }
};

// Pixels [x, to) of a copy through the cache, sixteen a store, the last
// ones masked.
FW_AVX512 void copyCached(std::uint32_t* line, const std::uint8_t* marks, int x, int to,
                          __m512i ink, __m512i gap)
{
    for (; x < to; x += 16) {
        const __mmask16 k = lanes(x, to);
        _mm512_mask_storeu_epi32(line + x, k, copied(marks + x, k, ink, gap));
    }
}

FW_AVX512 void mixRun(std::uint32_t* line, const std::uint8_t* marks, int count, const BitMix ink,
                      const BitMix gap, bool large)
{
    if (ink.keep == 0 && gap.keep == 0) {
        const __m512i inkPixels = _mm512_set1_epi32(int(ink(0)));
        const __m512i gapPixels = _mm512_set1_epi32(int(gap(0)));
        if (!streamed(large, count)) {
            copyCached(line, marks, 0, count, inkPixels, gapPixels);
            return;
        }
        // Whole lines of 64 bytes (sixteen pixels) streamed, a store each.
        int x = headPixels(line);
        copyCached(line, marks, 0, x, inkPixels, gapPixels);
        for (; x + 16 <= count; x += 16)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(line + x),
                                copied(marks + x, 0xFFFF, inkPixels, gapPixels));
        copyCached(line, marks, x, count, inkPixels, gapPixels);
        return;
    }
    const LaneMix mix(ink, gap);
    for (int x = 0; x < count; x += 16) {
        const __mmask16 k = lanes(x, count);
        mix(line + x, k,
            _mm_mask_test_epi8_mask(k, _mm_maskz_loadu_epi8(k, marks + x),
                                    _mm_set1_epi8(char(kInk))));
    }
}

FW_AVX512 void mixMarked(std::uint32_t* line, const std::uint8_t* marks, int count,
                         const BitMix ink, const BitMix gap)
{
    // The lanes of the pixels with a mark, each stored by a masked store.
    const __m128i inkBit = _mm_set1_epi8(char(kInk));
    if (ink.keep == 0 && gap.keep == 0) {
        const __m512i inkPixels = _mm512_set1_epi32(int(ink(0)));
        const __m512i gapPixels = _mm512_set1_epi32(int(gap(0)));
        for (int x = 0; x < count; x += 16) {
            const __m128i m = _mm_maskz_loadu_epi8(lanes(x, count), marks + x);
            const __mmask16 marked = _mm_test_epi8_mask(m, m);
            if (marked)
                _mm512_mask_storeu_epi32(
                    line + x, marked,
                    _mm512_mask_blend_epi32(_mm_test_epi8_mask(m, inkBit), gapPixels, inkPixels));
        }
        return;
    }
    const LaneMix mix(ink, gap);
    for (int x = 0; x < count; x += 16) {
        const __m128i m = _mm_maskz_loadu_epi8(lanes(x, count), marks + x);
        if (const __mmask16 marked = _mm_test_epi8_mask(m, m))
            mix(line + x, marked, _mm_test_epi8_mask(m, inkBit));
    }
}

// Pixels [x, to) of a fill through the cache, sixteen a store, the last
// ones masked.
FW_AVX512 void fillCached(std::uint32_t* line, int x, int to, __m512i pixels)
{
    for (; x < to; x += 16)
        _mm512_mask_storeu_epi32(line + x, lanes(x, to), pixels);
}

FW_AVX512 void mixSame(std::uint32_t* line, int count, const BitMix mix, bool large)
{
    if (mix.keep == 0) {
        const __m512i pixels = _mm512_set1_epi32(int(mix(0)));
        if (!streamed(large, count)) {
            fillCached(line, 0, count, pixels);
            return;
        }
        int x = headPixels(line);
        fillCached(line, 0, x, pixels);
        for (; x + 16 <= count; x += 16)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(line + x), pixels);
        fillCached(line, x, count, pixels);
        return;
    }
    const __m512i keep = _mm512_set1_epi32(int(mix.keep));
    const __m512i flip = _mm512_set1_epi32(int(mix.flip));
    const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
    for (int x = 0; x < count; x += 16) {
        const __mmask16 k = lanes(x, count);
        const __m512i surface = _mm512_maskz_loadu_epi32(k, line + x);
        _mm512_mask_storeu_epi32(
            line + x, k,
            _mm512_or_si512(opaque, _mm512_xor_si512(_mm512_and_si512(surface, keep), flip)));
    }
}

#undef FW_AVX512

} // namespace avx512

namespace avx2 {

#define FW_AVX2 __attribute__((target("avx2")))

// Eight pixels from at: the background's, the ink's where the mark holds
// the ink (one mark widened to each pixel's four bytes, compared there).
FW_AVX2 inline __m256i copied8(const std::uint8_t* at, __m256i ink, __m256i gap)
{
    const __m256i inkBit = _mm256_set1_epi32(kInk);
    const __m256i marks =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    return _mm256_blendv_epi8(gap, ink,
                              _mm256_cmpeq_epi32(_mm256_and_si256(marks, inkBit), inkBit));
}

FW_AVX2 void mixRun(std::uint32_t* line, const std::uint8_t* marks, int count, const BitMix ink,
                    const BitMix gap, bool large)
{
    if (ink.keep != 0 || gap.keep != 0) {
        baseline::mixRun(line, marks, count, ink, gap, large);
        return;
    }
    const std::uint32_t inkPixel = ink(0), gapPixel = gap(0);
    const __m256i inkPixels = _mm256_set1_epi32(int(inkPixel));
    const __m256i gapPixels = _mm256_set1_epi32(int(gapPixel));
    int x = 0;
    if (streamed(large, count)) {
        // Whole lines of 64 bytes streamed, two stores each.
        for (const int head = headPixels(line); x < head; ++x)
            line[x] = marks[x] & kInk ? inkPixel : gapPixel;
        for (; x + 16 <= count; x += 16) {
            auto* const at = reinterpret_cast<__m256i*>(line + x);
            _mm256_stream_si256(at, copied8(marks + x, inkPixels, gapPixels));
            _mm256_stream_si256(at + 1, copied8(marks + x + 8, inkPixels, gapPixels));
        }
    } else {
        for (; x + 8 <= count; x += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x),
                                copied8(marks + x, inkPixels, gapPixels));
    }
    for (; x < count; ++x)
        line[x] = marks[x] & kInk ? inkPixel : gapPixel;
}

FW_AVX2 void mixSame(std::uint32_t* line, int count, const BitMix mix, bool large)
{
    if (mix.keep != 0 || !streamed(large, count)) {
        baseline::mixSame(line, count, mix, large);
        return;
    }
    const std::uint32_t colour = mix(0);
    const __m256i pixels = _mm256_set1_epi32(int(colour));
    int x = headPixels(line);
    baseline::fillCached(line, x, colour);
    for (; x + 16 <= count; x += 16) {
        auto* const at = reinterpret_cast<__m256i*>(line + x);
        _mm256_stream_si256(at, pixels);
        _mm256_stream_si256(at + 1, pixels);
    }
    baseline::fillCached(line + x, count - x, colour);
}

#undef FW_AVX2

} // namespace avx2
#endif

// The widest road the processor has, found once.
MixRoad widestRoad()
{
#if defined(FW_WIDE_MIX)
    static const MixRoad widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            return MixRoad::Avx512;
        return __builtin_cpu_supports("avx2") ? MixRoad::Avx2 : MixRoad::Baseline;
    }();
    return widest;
#else
    return MixRoad::Baseline;
#endif
}

std::atomic<MixRoad> roadLimit{MixRoad::Avx512};

} // namespace

void mixRun(std::uint32_t* line, const std::uint8_t* marks, int count, const BitMix ink,
            const BitMix gap, bool large)
{
    switch (mixRoad()) {
#if defined(FW_WIDE_MIX)
    case MixRoad::Avx512: avx512::mixRun(line, marks, count, ink, gap, large); return;
    case MixRoad::Avx2: avx2::mixRun(line, marks, count, ink, gap, large); return;
#endif
    default: baseline::mixRun(line, marks, count, ink, gap, large); return;
    }
}

void mixMarked(std::uint32_t* line, const std::uint8_t* marks, int count, const BitMix ink,
               const BitMix gap)
{
    // The AVX2 road takes the baseline's, as its mixes other than a copy do.
#if defined(FW_WIDE_MIX)
    if (mixRoad() == MixRoad::Avx512) {
        avx512::mixMarked(line, marks, count, ink, gap);
        return;
    }
#endif
    baseline::mixMarked(line, marks, count, ink, gap);
}

void mixSame(std::uint32_t* line, int count, const BitMix mix, bool large)
{
    switch (mixRoad()) {
#if defined(FW_WIDE_MIX)
    case MixRoad::Avx512: avx512::mixSame(line, count, mix, large); return;
    case MixRoad::Avx2: avx2::mixSame(line, count, mix, large); return;
#endif
    default: baseline::mixSame(line, count, mix, large); return;
    }
}

void mixSameRuns(std::uint32_t* line, std::span<const PixelRun> runs, const BitMix mix, bool large)
{
    const auto onEach = [&](auto same) {
        for (const PixelRun& r : runs)
            same(line + r.from, r.to - r.from, mix, large);
    };
    switch (mixRoad()) {
#if defined(FW_WIDE_MIX)
    case MixRoad::Avx512: onEach(avx512::mixSame); return;
    case MixRoad::Avx2: onEach(avx2::mixSame); return;
#endif
    default: onEach(baseline::mixSame); return;
    }
}

void fenceStreams()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

bool hasMixRoad(MixRoad road)
{
    return road <= widestRoad();
}

MixRoad mixRoad()
{
    return std::min(widestRoad(), roadLimit.load(std::memory_order_relaxed));
}

void limitMixRoad(MixRoad widest)
{
    roadLimit.store(widest, std::memory_order_relaxed);
}

} // namespace fw
