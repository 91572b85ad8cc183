// The mask mixer on lines of pixels: under every mix mode each pixel of a
// run takes the ink's or the background's mix by its mark, and nothing
// beside the run changes, on the baseline road and on each wider one the
// processor has alike (each against the mix worked out pixel by pixel):
// runs of every length up to a few vector widths and long ones streamed
// past the caches, starting anywhere in a line of 64 bytes; stretches
// whose unmarked pixels keep what they hold; and rows of runs of one mix
// taken together.
#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_maskmix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using fw::CoverageMask;

// Tries each road the processor has, the widest again afterwards; a road
// it lacks is left out (the baseline one it always has).
class Roads {
public:
    ~Roads() { fw::limitMixRoad(fw::MixRoad::Avx512); }
    template <class Try>
    void each(Try&& attempt)
    {
        for (const auto& [road, name] : {std::pair{fw::MixRoad::Baseline, "baseline road"},
                                         std::pair{fw::MixRoad::Avx2, "AVX2 road"},
                                         std::pair{fw::MixRoad::Avx512, "AVX-512 road"}}) {
            if (!fw::hasMixRoad(road))
                continue;
            SCOPED_TRACE(name);
            fw::limitMixRoad(road);
            ASSERT_EQ(fw::mixRoad(), road);
            attempt();
        }
    }
};

// A line of pixels with room around a run of count of them, whose first
// pixel lies offset pixels past a 64-byte boundary.
class Line {
public:
    static constexpr int kRoom = 48; // pixels before and after the run, whole lines

    Line(int count, int offset)
        : count_(count), start_(kRoom + offset), size_(count + 2 * kRoom + 16)
    {
        storage_.resize(std::size_t(size_ + 16));
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        base_ = int((64 - address % 64) % 64) / 4;
    }
    // The same pixels as line, of a run as long from as far past a boundary.
    Line(const Line& line) : Line(line.count_, line.start_ - kRoom)
    {
        for (int i = 0; i < size_; ++i)
            at(i) = line.at(i);
    }
    Line& operator=(const Line&) = delete;

    std::uint32_t& at(int i) { return storage_[std::size_t(base_ + i)]; }
    std::uint32_t at(int i) const { return storage_[std::size_t(base_ + i)]; }
    std::uint32_t* run() { return &at(start_); }
    int size() const { return size_; }
    int start() const { return start_; }
    int count() const { return count_; }

private:
    std::vector<std::uint32_t> storage_;
    int count_, start_, size_, base_ = 0;
};

// A line of random pixels (alpha too).
Line randomLine(int count, int offset, std::mt19937& random)
{
    Line line(count, offset);
    for (int i = 0; i < line.size(); ++i)
        line.at(i) = std::uint32_t(random());
    return line;
}

// Marks of count pixels: a shape of the kinds' runs as the mask gives them;
// or a pixel marked here and there, a few pixels and more apart (Sparse),
// and none marked (None).
enum class Shape { PerPixel, ShortRuns, LongRuns, AllInk, AllGap, Sparse, None };

std::vector<std::uint8_t> marksOf(Shape shape, int count, std::mt19937& random)
{
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(count));
    const auto kind = [&] { return std::uint8_t(random() % 4); }; // none, ink, gap, both
    for (int x = 0; x < count;) {
        int length = 1;
        std::uint8_t mark = 0;
        switch (shape) {
        case Shape::PerPixel: mark = kind(); break;
        case Shape::ShortRuns: mark = kind(), length = 1 + int(random() % 20); break;
        case Shape::LongRuns: mark = kind(), length = 16 + int(random() % 300); break;
        case Shape::AllInk: mark = CoverageMask::kInk | CoverageMask::kGap, length = count; break;
        case Shape::AllGap: mark = CoverageMask::kGap, length = count; break;
        case Shape::Sparse:
            mark = random() % 5 == 0 ? kind() : 0, length = 1 + int(random() % 24);
            break;
        case Shape::None: length = count; break;
        }
        for (int end = std::min(count, x + length); x < end; ++x)
            marks[std::size_t(x)] = mark;
    }
    return marks;
}

// The lengths of run tried: every one up to a few vector widths, then
// around the streamed length and beyond it with ragged ends.
std::vector<int> runLengths()
{
    std::vector<int> lengths;
    for (int n = 0; n <= 70; ++n)
        lengths.push_back(n);
    for (int n : {fw::kStreamedPixels - 1, fw::kStreamedPixels, fw::kStreamedPixels + 1,
                  fw::kStreamedPixels + 17, 4099})
        lengths.push_back(n);
    return lengths;
}

// Checks line after a mix against before: the run's pixel x mixed with
// colourAt(x) by rop2, opaque, unless keptAt(x); every other pixel as it
// was.
template <class ColourAt, class KeptAt>
void expectMixed(const Line& before, const Line& after, int rop2, ColourAt&& colourAt,
                 KeptAt&& keptAt)
{
    int wrong = 0;
    for (int i = 0; i < before.size(); ++i) {
        const int x = i - before.start();
        const std::uint32_t want = x >= 0 && x < before.count() && !keptAt(x)
                                       ? 0xFF000000u | fw::mixPixel(rop2, colourAt(x), before.at(i))
                                       : before.at(i);
        if (after.at(i) != want && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << " of " << before.count() << ": " << std::hex
                          << after.at(i) << ", expected " << want;
    }
}

template <class ColourAt>
void expectMixed(const Line& before, const Line& after, int rop2, ColourAt&& colourAt)
{
    expectMixed(before, after, rop2, colourAt, [](int) { return false; });
}

// On each road the processor has, under every mode, for each run length,
// start in a line and shape of marks (and large or not, when largeToo):
// attempt(rop2, ink, gap, marks, before, large) with random colours, marks
// and pixels.
template <class Try>
void eachMarkedRun(std::uint32_t seed, std::initializer_list<Shape> shapes, bool largeToo,
                   Try&& attempt)
{
    std::mt19937 random(seed);
    Roads roads;
    roads.each([&] {
        for (int rop2 = fw::R2_BLACK; rop2 <= fw::R2_WHITE; ++rop2)
            for (int count : runLengths())
                for (int offset : {0, 1, 7, 15})
                    for (Shape shape : shapes)
                        for (bool large : {false, true}) {
                            if (large && !largeToo)
                                continue;
                            SCOPED_TRACE("mode " + std::to_string(rop2) + ", " +
                                         std::to_string(count) + " pixels from " +
                                         std::to_string(offset) + ", shape " +
                                         std::to_string(int(shape)) + (large ? ", large" : ""));
                            const std::uint32_t ink = std::uint32_t(random());
                            const std::uint32_t gap = std::uint32_t(random());
                            const std::vector<std::uint8_t> marks = marksOf(shape, count, random);
                            attempt(rop2, ink, gap, marks, randomLine(count, offset, random),
                                    large);
                        }
    });
}

TEST(MaskMix, RunsByTheirMarksUnderEveryMode)
{
    eachMarkedRun(
        20261215,
        {Shape::PerPixel, Shape::ShortRuns, Shape::LongRuns, Shape::AllInk, Shape::AllGap}, true,
        [](int rop2, std::uint32_t ink, std::uint32_t gap, const std::vector<std::uint8_t>& marks,
           const Line& before, bool large) {
            Line after(before);
            fw::mixRun(after.run(), marks.data(), before.count(), fw::BitMix(rop2, ink),
                       fw::BitMix(rop2, gap), large);
            fw::fenceStreams();
            expectMixed(before, after, rop2, [&](int x) {
                return marks[std::size_t(x)] & CoverageMask::kInk ? ink : gap;
            });
        });
}

TEST(MaskMix, StretchesKeepTheirUnmarkedPixelsUnderEveryMode)
{
    // A stretch of a row's marks, unmarked pixels among them: those keep
    // what they hold, the others mix as a run's do.
    eachMarkedRun(
        202612152,
        {Shape::PerPixel, Shape::ShortRuns, Shape::LongRuns, Shape::AllInk, Shape::AllGap,
         Shape::Sparse, Shape::None},
        false,
        [](int rop2, std::uint32_t ink, std::uint32_t gap, const std::vector<std::uint8_t>& marks,
           const Line& before, bool) {
            Line after(before);
            fw::mixMarked(after.run(), marks.data(), before.count(), fw::BitMix(rop2, ink),
                          fw::BitMix(rop2, gap));
            expectMixed(
                before, after, rop2,
                [&](int x) { return marks[std::size_t(x)] & CoverageMask::kInk ? ink : gap; },
                [&](int x) { return marks[std::size_t(x)] == 0; });
        });
}

TEST(MaskMix, RunsOfOneMixUnderEveryMode)
{
    std::mt19937 random(1215);
    Roads roads;
    roads.each([&] {
        for (int rop2 = fw::R2_BLACK; rop2 <= fw::R2_WHITE; ++rop2)
            for (int count : runLengths())
                for (int offset : {0, 1, 7, 15})
                    for (bool large : {false, true}) {
                        SCOPED_TRACE("mode " + std::to_string(rop2) + ", " + std::to_string(count) +
                                     " pixels from " + std::to_string(offset) +
                                     (large ? ", large" : ""));
                        const std::uint32_t colour = std::uint32_t(random());
                        const Line before = randomLine(count, offset, random);
                        Line after(before);
                        fw::mixSame(after.run(), count, fw::BitMix(rop2, colour), large);
                        fw::fenceStreams();
                        expectMixed(before, after, rop2, [&](int) { return colour; });
                    }
    });
}

TEST(MaskMix, RowsOfRunsOfOneMixUnderEveryMode)
{
    // The parts of a row within a clip, mixed together: runs of every
    // length up to a few vector widths (and a long one, streamed), apart by
    // a pixel or more; the pixels between them keep what they hold.
    std::mt19937 random(1216);
    Roads roads;
    roads.each([&] {
        for (int rop2 = fw::R2_BLACK; rop2 <= fw::R2_WHITE; ++rop2)
            for (int offset : {0, 1, 7, 15})
                for (bool large : {false, true}) {
                    SCOPED_TRACE("mode " + std::to_string(rop2) + " from " +
                                 std::to_string(offset) + (large ? ", large" : ""));
                    std::vector<fw::PixelRun> runs;
                    int at = 0;
                    for (int length = 0; length <= 40; ++length) {
                        runs.push_back({at, at + length});
                        at += length + 1 + int(random() % 20);
                    }
                    runs.push_back({at, at + fw::kStreamedPixels + 3});
                    const int count = runs.back().to;
                    const auto kept = [&](int x) {
                        return std::none_of(runs.begin(), runs.end(), [x](fw::PixelRun r) {
                            return r.from <= x && x < r.to;
                        });
                    };
                    const std::uint32_t colour = std::uint32_t(random());
                    const Line before = randomLine(count, offset, random);
                    Line after(before);
                    fw::mixSameRuns(after.run(), runs, fw::BitMix(rop2, colour), large);
                    fw::fenceStreams();
                    expectMixed(
                        before, after, rop2, [&](int) { return colour; }, kept);
                }
    });
}

} // namespace
