// The rows of a band of a coverage mask (fw_coverage.h): each pixel holding
// which kinds of piece cover it, a row kept as the runs each kind marks
// while it has few, else in bytes, with the blocks of the row that hold a
// mark; marked run by run, asked whether they hold a box, and drained run by
// run cut to a clip.
#pragma once

#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_regionrows.h"
#include "platform/fw/fw_strips.h"
#include "platform/fw/fw_work.h"

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace fw {

class MaskRows {
public:
    // What covers a pixel: the pen's ink, the background of a gap.
    static constexpr std::uint8_t kInk = 1, kGap = 2;

    // Clear rows of the pixels of band, in storage a thread keeps from
    // figure to figure.
    explicit MaskRows(const QRect& band);
    // Clears what was marked, for the next rows of the thread.
    ~MaskRows();
    MaskRows(const MaskRows&) = delete;
    MaskRows& operator=(const MaskRows&) = delete;

    // Whether every row is wholly marked with kind k (its index): a piece
    // of that kind adds nothing.
    bool whole(int k) const { return wholeRows_[k] == band_.height(); }

    // Marks kind in columns [from, to) of row y (inside the band): a run
    // of a figure's inside worked out by its own row walk.
    void markInside(int y, int from, int to, std::uint8_t kind)
    {
        long long work = 1;
        markSpan(y, from, to, kind, work);
        drawingWork += work;
    }
    // Marks kind in columns [from, to) of row y; counts the work of the
    // pixels it adds (in bytes: of those outside the row's wholly marked run).
    void markSpan(int y, int from, int to, std::uint8_t kind, long long& work);
    // Marks kind in columns [from, to) of row y, a few pixels as they come.
    void markStripRun(int y, int from, int to, std::uint8_t kind, long long& work)
    {
        if (to - from > kShortRun)
            markSpan(y, from, to, kind, work);
        else if (from < to)
            markShort(y, from, to, kind);
    }
    // Marks kind in the runs walk hands on: walk(run) hands each run of a
    // piece walked into the rows to run(y, from, to), as walkConvex() does,
    // and says whether it could. A run of up to kWordsRun pixels in a row
    // kept in bytes is marked by markWords(), the storage held at hand
    // rather than looked up again after each write; longer ones as
    // markSpan() marks and counts them.
    template <class Walk>
    bool markWalked(std::uint8_t kind, long long& work, Walk&& walk);
    // The plain road (takesPlainRoad()): each pixel's byte of the runs
    // set, the row kept in bytes.
    void markPlain(std::span<const RowSpan> runs, std::uint8_t kind);
    // Marks the tracks of strips (per kind: the ink's, the background's)
    // row by row, moving them down the band, so that a row's marks are at
    // hand for all of them.
    void markTracks(Tracks (&tracks)[2], long long& work);

    // Whether every pixel of columns [from, to) of rows top to bottom (all
    // inside the band, from < to) holds kind already, so that a piece
    // within them adds nothing; the rows looked at are added to work. Rows
    // of runs are asked of their kind's runs, rows of bytes of their
    // wholly marked run, then of their bytes eight at a time.
    bool holds(int top, int bottom, int from, int to, std::uint8_t kind, long long& work);
    // Whether every pixel of columns [from, to) of row y (inside the band,
    // from < to) holds kind (k its index), as holds() asks it of each row.
    bool rowHolds(int y, int from, int to, int k, std::uint8_t kind);

    // Hands each run of marked pixels inside clip (none: the whole band) to
    // run(y, from, to, marks, with), pixel x of the run covered by
    // marks[x] | with (marks null: by with alone, the same all along the
    // run), row by row from the top and left to right; then clears the
    // rows. Runs of a row may follow each other without a pixel between.
    // The work follows the marked rows and the pixels of each row's runs of
    // marks, or of the blocks of a row that hold a mark once it is kept in
    // bytes (and the clip's rectangles in those rows): the unmarked inside
    // of a ring costs nothing.
    //
    // With Stretches::WithUnmarked, a row kept in bytes is handed on in
    // stretches from a marked pixel to a marked pixel, unmarked ones among
    // them (marks[x] | with is 0 there): the dashes a few pixels apart
    // crossing such a row come as one stretch of its marked blocks, not
    // as hundreds of runs.
    enum class Stretches { Marked, WithUnmarked };
    template <class Run>
    void drain(const QRegion* clip, Run&& run, Stretches stretches = Stretches::Marked);

    // The blocks of columns a row's marks are kept by: block b of a row
    // holds columns left + (b << blockShift_) on, for 1 << blockShift_
    // columns (the last one cut to the band), so that one 64-bit word
    // (touched_) tells the blocks of the row that hold a mark.
    //
    // The bits of blocks first to last (first <= last < 64) in such a word:
    // table loads in place of shifts by counts held in a register, as the
    // slab loops ask them for every run.
    static constexpr std::array<std::uint64_t, 64> kBlocksFrom = [] {
        std::array<std::uint64_t, 64> bits{};
        for (int b = 0; b < 64; ++b)
            bits[std::size_t(b)] = ~std::uint64_t{0} << b;
        return bits;
    }();
    static constexpr std::array<std::uint64_t, 64> kBlocksUpTo = [] {
        std::array<std::uint64_t, 64> bits{};
        for (int b = 0; b < 64; ++b)
            bits[std::size_t(b)] = ~std::uint64_t{0} >> (63 - b);
        return bits;
    }();
    static std::uint64_t blockBits(int first, int last)
    {
        return kBlocksFrom[std::size_t(first)] & kBlocksUpTo[std::size_t(last)];
    }

private:
    // A row is kept as the runs of columns [from, to) each kind marks, in
    // order, apart and not touching, as long as the kind has at most
    // runsPerKind_ of them: a ring's row is a run or two of the background.
    // A kind with more is kept in the row's bytes from then on: the ink
    // alone (the background of its gaps still in runs), or both.
    struct Span {
        int from, to;
    };
    struct Row {
        int fullFrom[2] = {0, 0};         // in bytes, per kind: a run [from, to)
        int fullTo[2] = {0, 0};           // wholly marked with it
        int unmarked[2] = {0, 0};         // per kind: pixels not marked with it
        std::uint8_t runs[2] = {0, 0};    // per kind: its runs, while not in bytes
        bool inBytes[2] = {false, false}; // per kind; the background only with the ink
        std::uint8_t last[2] = {0, 0};    // per kind: the run met last
    };
    // The most runs a kind keeps in a row: fewer in a narrow band, so that
    // the runs take no more room than a quarter of the bytes. The ink keeps
    // fewer still: a row crossing dashes a pixel or two apart crosses
    // hundreds of them, and the background of their gaps a few runs.
    static constexpr int kRunsPerKind = 64;
    static constexpr int kInkRuns = 8;
    // The most runs kind k keeps in a row.
    std::size_t runsKept(int k) const
    {
        return k == 0 ? std::min(std::size_t(kInkRuns), runsPerKind_) : runsPerKind_;
    }
    Span* runsOf(int y, int k)
    {
        return spans_.data() + (std::size_t(y - band_.top()) * 2 + std::size_t(k)) * runsPerKind_;
    }
    // Adds [from, to) to kind k's runs of row y, merging those it meets;
    // how many pixels it added, or -1 (nothing done) when the runs would
    // be more than runsPerKind_.
    int addRun(Row& row, int y, int k, int from, int to);
    // Adds runs in order, apart and not touching, to kind's runs of row y;
    // false (nothing done) when the row holds kind in bytes or the runs
    // would be more than it keeps.
    bool addRuns(int y, std::uint8_t kind, std::span<const Span> add, long long& work);
    // Writes kind k's runs of row y into its bytes, where it is kept on.
    void toBytes(Row& row, int y, int k);
    // Takes kind k of row y (kept in runs) to bytes: the ink alone, the
    // background with the ink.
    void kindToBytes(Row& row, int y, int k);
    // Marks kind in columns [from, to) of row y, kept in bytes.
    void markBytes(Row& row, int y, int from, int to, std::uint8_t kind, long long& work);
    // Marks kind's tracks (k its index) in row y, kept in bytes: a few
    // pixels a track as they come, longer runs merged first (merged: room
    // for them).
    void markTracksInBytes(int y, int k, Tracks& tracks, std::vector<Span>& merged,
                           long long& work);
    // Marks kind's tracks (k its index) in row y, kept in runs: those that
    // meet merged into one run.
    void markTracksInRuns(int y, int k, Tracks& tracks, std::vector<Span>& merged, long long& work);
    // Hands the runs of row y (kept as runs) in [from, to) on, each run of
    // pixels holding the same to run(y, a, b, nullptr, what).
    template <class Run>
    void drainRuns(int y, int from, int to, Run&& run);
    // Hands the runs of marked bytes of row y in [from, to) on, or the
    // stretch from the first of them to the last (see drain()).
    template <class Run>
    void drainBytes(int y, int from, int to, Run&& run, Stretches stretches);
    // Hands the columns [from, to) of row y (kept as runs) that either
    // kind's runs cover to columns(from, to), in order, apart.
    template <class Columns>
    void runColumns(int y, const Row& row, Columns&& columns);
    static std::vector<Span>& spanStorage();
    static std::vector<Row>& rowStorage();
    static std::vector<std::uint64_t>& touchedStorage();

    // Runs up to this long are marked a word at a time, as they come (the
    // pixels they add counted, but no wholly marked run kept).
    static constexpr int kShortRun = 8;
    // Runs of a piece walked into rows kept in bytes up to this long are
    // marked by words as they come, as short runs are: the runs of a thin
    // pen's round-ended dashes on a printed page.
    static constexpr int kWordsRun = 3 * kShortRun;
    // Sets kind in the count bytes from at (1 to kWordsRun of them) a word
    // at a time; how many lacked it. The bytes after the run in its last
    // word are read and written back as they were: the storage holds
    // kShortRun bytes of room after its last row.
    static int markWords(std::uint8_t* at, int count, std::uint8_t kind)
    {
        const std::uint64_t pattern = 0x0101010101010101ull * kind;
        for (int added = 0;; at += 8, count -= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            const std::uint64_t fresh =
                pattern & ~word &
                (count >= 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (64 - 8 * count));
            if (fresh) {
                word |= fresh;
                std::memcpy(at, &word, 8);
                // The kind's bits moved to the bytes' lowest bit and summed.
                added += int(((fresh >> (kind >> 1)) * 0x0101010101010101ull) >> 56);
            }
            if (count <= 8)
                return added;
        }
    }
    // Marks kind in columns [from, to) of row y, at most kShortRun of them.
    void markShort(int y, int from, int to, std::uint8_t kind)
    {
        const int k = kind == kInk ? 0 : 1;
        Row& row = rows_[std::size_t(y - band_.top())];
        if (!row.inBytes[k]) {
            long long work = 0;
            markSpan(y, from, to, kind, work);
            return;
        }
        if (const int added = markWords(line(y) + (from - band_.left()), to - from, kind)) {
            row.unmarked[k] -= added;
            wholeRows_[k] += row.unmarked[k] == 0;
            touch(y, from, to);
        }
    }
    // Notes the blocks of row y that columns [from, to) lie in.
    void touch(int y, int from, int to)
    {
        touched_[std::size_t(y - band_.top())] |=
            blockBits((from - band_.left()) >> blockShift_, (to - 1 - band_.left()) >> blockShift_);
    }

    std::uint8_t* line(int y) { return bits_ + std::size_t(y - band_.top()) * stride_; }
    // The columns [from, to) of the runs of set blocks of word, in order.
    template <class Columns>
    void blockRuns(std::uint64_t word, Columns&& columns) const;
    void clear();

    QRect band_;
    std::uint8_t* bits_ = nullptr; // kShortRun bytes of room after the last row
    std::size_t stride_ = 0;
    int blockShift_ = 0;
    std::vector<Row>& rows_;
    std::vector<std::uint64_t>& touched_; // per row: its blocks holding a mark
    // Per kind: the rows wholly marked with it (all of them: a piece of
    // that kind adds nothing).
    int wholeRows_[2] = {0, 0};
    std::vector<Span>& spans_; // per row and kind: runsPerKind_ runs
    std::size_t runsPerKind_ = 1;
};

template <class Walk>
bool MaskRows::markWalked(std::uint8_t kind, long long& work, Walk&& walk)
{
    const int k = kind == kInk ? 0 : 1;
    // A run of up to three words in a row kept in bytes is marked here by
    // markWords(), the mask's storage held at hand rather than looked up
    // again after each write.
    const int top = band_.top(), left = band_.left(), shift = blockShift_;
    std::uint8_t* const bits = bits_;
    const std::size_t stride = stride_;
    Row* const rows = rows_.data();
    std::uint64_t* const touched = touched_.data();
    int whole = 0;
    const bool walked = walk([&](int y, int from, int to) {
        const std::size_t r = std::size_t(y - top);
        Row& row = rows[r];
        if (to - from > kWordsRun || !row.inBytes[k]) {
            markSpan(y, from, to, kind, work);
            return;
        }
        const int added = markWords(bits + r * stride + std::size_t(from - left), to - from, kind);
        if (!added)
            return;
        int& unmarked = row.unmarked[k];
        unmarked -= added;
        whole += unmarked == 0;
        touched[r] |= blockBits((from - left) >> shift, (to - 1 - left) >> shift);
    });
    wholeRows_[k] += whole;
    return walked;
}

template <class Columns>
void MaskRows::blockRuns(std::uint64_t word, Columns&& columns) const
{
    const int end = band_.right() + 1;
    while (word) {
        const int first = std::countr_zero(word);
        const std::uint64_t rest = ~word >> first;
        const int last = rest ? first + std::countr_zero(rest) : 64;
        columns(band_.left() + (first << blockShift_),
                std::min(end, band_.left() + (last << blockShift_)));
        word = last < 64 ? word & (~std::uint64_t{0} << last) : 0;
    }
}

template <class Columns>
void MaskRows::runColumns(int y, const Row& row, Columns&& columns)
{
    const Span* ink = runsOf(y, 0);
    const Span* const inkEnd = ink + row.runs[0];
    const Span* gap = runsOf(y, 1);
    const Span* const gapEnd = gap + row.runs[1];
    while (ink != inkEnd || gap != gapEnd) {
        const Span* first =
            gap == gapEnd || (ink != inkEnd && ink->from <= gap->from) ? ink++ : gap++;
        const int from = first->from;
        int to = first->to;
        // The runs of either kind it meets or touches join it.
        for (;;) {
            if (ink != inkEnd && ink->from <= to)
                to = std::max(to, (ink++)->to);
            else if (gap != gapEnd && gap->from <= to)
                to = std::max(to, (gap++)->to);
            else
                break;
        }
        columns(from, to);
    }
}

template <class Run>
void MaskRows::drainRuns(int y, int from, int to, Run&& run)
{
    const Row& row = rows_[std::size_t(y - band_.top())];
    const Span* ink = runsOf(y, 0);
    const Span* const inkEnd = ink + row.runs[0];
    const Span* gap = runsOf(y, 1);
    const Span* const gapEnd = gap + row.runs[1];
    int x = from;
    for (;;) {
        while (ink != inkEnd && ink->to <= x)
            ++ink;
        while (gap != gapEnd && gap->to <= x)
            ++gap;
        // The next pixel marked, and how far what covers it goes on.
        x = std::max(
            x, std::min(ink != inkEnd ? ink->from : INT_MAX, gap != gapEnd ? gap->from : INT_MAX));
        if (x >= to)
            return;
        const bool inked = ink != inkEnd && ink->from <= x;
        const bool gapped = gap != gapEnd && gap->from <= x;
        int end = to;
        if (ink != inkEnd)
            end = std::min(end, inked ? ink->to : ink->from);
        if (gap != gapEnd)
            end = std::min(end, gapped ? gap->to : gap->from);
        drawingWork += 1 + (end - x) / 64;
        run(y, x, end, static_cast<const std::uint8_t*>(nullptr),
            std::uint8_t((inked ? kInk : 0) | (gapped ? kGap : 0)));
        x = end;
    }
}

template <class Run>
void MaskRows::drainBytes(int y, int from, int to, Run&& run, Stretches stretches)
{
    const std::uint8_t* const marks = line(y) - band_.left();
    drawingWork += 1 + (to - from) / 64;
    if (stretches == Stretches::WithUnmarked) {
        // The unmarked pixels at either end passed eight at a time.
        std::uint64_t word = 0;
        while (from + 8 <= to && (std::memcpy(&word, marks + from, 8), word == 0))
            from += 8;
        while (from < to && !marks[from])
            ++from;
        while (to - 8 >= from && (std::memcpy(&word, marks + to - 8, 8), word == 0))
            to -= 8;
        while (to > from && !marks[to - 1])
            --to;
        if (from < to)
            run(y, from, to, marks, std::uint8_t{0});
        return;
    }
    while (from < to) {
        // Unmarked pixels passed eight at a time.
        std::uint64_t word = 0;
        while (from + 8 <= to && (std::memcpy(&word, marks + from, 8), word == 0))
            from += 8;
        while (from < to && !marks[from])
            ++from;
        // Marked pixels passed eight at a time: a word without a zero byte.
        int end = from;
        while (end + 8 <= to &&
               (std::memcpy(&word, marks + end, 8),
                ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) == 0))
            end += 8;
        while (end < to && marks[end])
            ++end;
        if (end > from)
            run(y, from, end, marks, std::uint8_t{0});
        from = end;
    }
}

template <class Run>
void MaskRows::drain(const QRegion* clip, Run&& run, Stretches stretches)
{
    std::optional<RegionRows> clipRows;
    if (clip)
        clipRows.emplace(*clip);
    for (int y = band_.top(); y <= band_.bottom(); ++y) {
        const Row& row = rows_[std::size_t(y - band_.top())];
        std::uint64_t blocks = touched_[std::size_t(y - band_.top())];
        const Span* const gaps = runsOf(y, 1);
        const int gapRuns = row.inBytes[1] ? 0 : row.runs[1];
        if (!row.inBytes[0]) {
            if (row.runs[0] + row.runs[1] == 0)
                continue;
        } else {
            // The background's runs beside the ink's bytes: their blocks too.
            for (int i = 0; i < gapRuns; ++i)
                blocks |= blockBits((gaps[i].from - band_.left()) >> blockShift_,
                                    (gaps[i].to - 1 - band_.left()) >> blockShift_);
            if (!blocks)
                continue;
        }
        const std::uint8_t* const marks = line(y) - band_.left();
        const auto span = [&](int from, int to) {
            if (!row.inBytes[0]) {
                drainRuns(y, from, to, run);
                return;
            }
            // The ink's bytes, inside the background's runs all marked.
            for (int i = 0; i < gapRuns && from < to; ++i) {
                if (gaps[i].to <= from)
                    continue;
                if (gaps[i].from >= to)
                    break;
                if (gaps[i].from > from)
                    drainBytes(y, from, gaps[i].from, run, stretches);
                const int end = std::min(to, gaps[i].to);
                drawingWork += 1 + (end - std::max(from, gaps[i].from)) / 64;
                run(y, std::max(from, gaps[i].from), end, marks, kGap);
                from = end;
            }
            if (from < to)
                drainBytes(y, from, to, run, stretches);
        };
        // The columns of the row that may hold a mark: so that a row of a
        // few marks under a row of many rectangles of the clip costs those
        // the marks meet.
        const auto columns = [&](auto&& within) {
            if (row.inBytes[0])
                blockRuns(blocks, within);
            else
                runColumns(y, row, within);
        };
        if (!clipRows) {
            columns(span);
            continue;
        }
        // The clip's rectangles in this row the marks meet.
        columns([&](int from, int to) { clipRows->forEachWithin(y, from, to, span); });
    }
    clear();
}

} // namespace fw
