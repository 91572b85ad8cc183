#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_rowwalk.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace fw {

namespace {

// A thread's mask storage, clear between masks, and its rows.
std::vector<std::uint8_t>& storage()
{
    thread_local std::vector<std::uint8_t> bytes;
    return bytes;
}

// The eight bytes of sums added (each at most 255, as the loops below
// keep them): in four 16-bit lanes, those summed.
int byteSum(std::uint64_t sums)
{
    constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
    return int((((sums & kEven) + ((sums >> 8) & kEven)) * 0x0001000100010001ull) >> 48);
}

// Sets kind in count bytes of marks; how many lacked it. Eight bytes at a
// time, the last eight cut to the run by a mask (the bytes beyond it read
// and written back as they were: the storage holds kShortRun bytes of room
// after its last row). The kind's bit of each byte is moved to the byte's
// lowest bit and added bytewise, the sums gathered before a byte could
// overflow.
int markRun(std::uint8_t* marks, int count, std::uint8_t kind)
{
    const std::uint64_t bits = 0x0101010101010101ull * kind;
    const int shift = kind >> 1;
    int held = 0, x = 0;
    while (x + 8 <= count) {
        std::uint64_t sums = 0;
        for (const int stop = std::min(count & ~7, x + 8 * 255); x < stop; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, marks + x, 8);
            sums += (word & bits) >> shift;
            word |= bits;
            std::memcpy(marks + x, &word, 8);
        }
        held += byteSum(sums);
    }
    if (x < count) {
        const std::uint64_t cut = bits & (~std::uint64_t{0} >> (64 - 8 * (count - x)));
        std::uint64_t word;
        std::memcpy(&word, marks + x, 8);
        held += int((((word & cut) >> shift) * 0x0101010101010101ull) >> 56);
        word |= cut;
        std::memcpy(marks + x, &word, 8);
    }
    return count - held;
}

// A strip walked down the band's rows: its sides' crossings of the next
// row (16.16 times 64) and their steps from row to row, its low side left
// of its high side in every row.
struct Track {
    std::int64_t lo, hi, loStep, hiStep;
};

// The runs of one row of bytes that tracks t to end give it, every
// crossing of theirs inside the band's columns and counted from its left
// column (so that no crossing is negative and none needs cutting), the
// tracks moved on to the next row; how many pixels they added. A run of
// up to eight pixels is set in one word, as markWords() sets it (marks,
// the row's first byte, has a word of room after the band's last one),
// and its blocks (of 1 << shift columns) noted in blocks whether it added
// a pixel or not: the pixels it held already lie in blocks noted. Longer
// runs go to longer(from, to), in the band's columns. The count of pixels
// each word added is kept bytewise, those sums gathered every 255 words.
template <std::uint8_t kKind, class Longer>
int markTracksRow(Track* t, Track* const end, std::uint8_t* const marks, const int left,
                  const int shift, std::uint64_t& blocks, Longer&& longer)
{
    static constexpr std::uint64_t kFirst[9] = {0,
                                                0xFFull,
                                                0xFFFFull,
                                                0xFFFFFFull,
                                                0xFFFFFFFFull,
                                                0xFFFFFFFFFFull,
                                                0xFFFFFFFFFFFFull,
                                                0xFFFFFFFFFFFFFFull,
                                                ~std::uint64_t{0}};
    constexpr std::uint64_t kPattern = 0x0101010101010101ull * kKind;
    constexpr int kLowest = kKind >> 1;
    std::uint64_t noted = 0;
    int added = 0;
    while (t != end) {
        Track* const stop = end - t > 255 ? t + 255 : end;
        std::uint64_t sums = 0;
        for (; t != stop; ++t) {
            const int a = int(t->lo >> 22), b = int(t->hi >> 22);
            t->lo += t->loStep;
            t->hi += t->hiStep;
            if (unsigned(b - a - 1) >= 8u) {
                if (b > a)
                    longer(a + left, b + left);
                continue;
            }
            std::uint64_t word;
            std::memcpy(&word, marks + a, 8);
            const std::uint64_t fresh = kPattern & ~word & kFirst[b - a];
            word |= fresh;
            std::memcpy(marks + a, &word, 8);
            sums += fresh >> kLowest;
            noted |= CoverageMask::blockBits(a >> shift, (b - 1) >> shift);
        }
        added += byteSum(sums);
    }
    blocks |= noted;
    return added;
}

} // namespace

CoverageMask::CoverageMask(const QRect& band)
    : band_(band.isEmpty() ? QRect() : band), rows_(rowStorage()), touched_(touchedStorage()),
      spans_(spanStorage())
{
    if (band_.isEmpty())
        return;
    band_.setHeight(std::max(1, std::min(band_.height(), bandRows(band_.width()))));
    stride_ = std::size_t(band_.width());
    while ((std::int64_t{band_.width()} + (std::int64_t{1} << blockShift_) - 1) >> blockShift_ > 64)
        ++blockShift_;
    auto& bytes = storage();
    const std::size_t size = stride_ * std::size_t(band_.height()) + kShortRun;
    if (bytes.size() < size)
        bytes.resize(size, 0);
    bits_ = bytes.data();
    rows_.assign(std::size_t(band_.height()), Row{});
    for (Row& row : rows_)
        row.unmarked[0] = row.unmarked[1] = band_.width();
    touched_.assign(std::size_t(band_.height()), 0);
    runsPerKind_ = std::size_t(std::clamp(band_.width() / 64, 1, kRunsPerKind));
    const std::size_t spans = std::size_t(band_.height()) * 2 * runsPerKind_;
    if (spans_.size() < spans)
        spans_.resize(spans);
}

CoverageMask::~CoverageMask()
{
    clear();
}

std::vector<std::pair<std::uint64_t, CoverageMask::Remembered>>& CoverageMask::remembered()
{
    thread_local std::vector<std::pair<std::uint64_t, Remembered>> kept =
        std::vector<std::pair<std::uint64_t, Remembered>>(kRememberedPieces);
    return kept;
}

std::uint64_t CoverageMask::freshStamp()
{
    thread_local std::uint64_t last = 0;
    return ++last;
}

void CoverageMask::clear()
{
    if (!bits_)
        return;
    for (int y = band_.top(); y <= band_.bottom(); ++y) {
        std::uint64_t& blocks = touched_[std::size_t(y - band_.top())];
        if (blocks) {
            std::uint8_t* const marks = line(y) - band_.left();
            blockRuns(blocks, [&](int from, int to) {
                std::memset(marks + from, 0, std::size_t(to - from));
            });
            blocks = 0;
        }
        Row& row = rows_[std::size_t(y - band_.top())];
        row = Row{};
        row.unmarked[0] = row.unmarked[1] = band_.width();
    }
    wholeRows_[0] = wholeRows_[1] = 0;
    strips_.clear();
    // The pieces remembered belong to the marks cleared.
    stamp_ = freshStamp();
}

bool CoverageMask::mark(std::span<const QPointF> piece, std::uint8_t kind, bool askHolds)
{
    if (!bits_)
        return true;
    if (takesPlainRoad())
        return markPlain(piece, kind);
    const int k = kind == kInk ? 0 : 1;
    if (wholeRows_[k] == band_.height()) {
        ++drawingWork;
        return true;
    }
    const std::size_t n = piece.size();
    if (n > kConvexMarkPoints)
        return markRows(piece, kind);
    // The points as the row walk rounds them, in sixty-fourths of a pixel.
    std::int64_t xs[kConvexMarkPoints], ys[kConvexMarkPoints];
    if (!rowwalk::sixtyFourths(piece, xs, ys))
        return false;
    // A narrow piece over pixels all marked with its kind already adds
    // nothing: figures laid over themselves many times, as a thin pen's
    // dashes going back and forth are, mostly lay such pieces.
    // Whether the piece may cross every row of the band, as a strip does.
    bool across = true;
    if (n >= 3) {
        std::int64_t xMin = xs[0], xMax = xs[0], yMin = ys[0], yMax = ys[0];
        for (std::size_t i = 1; i < n; ++i) {
            xMin = std::min(xMin, xs[i]), xMax = std::max(xMax, xs[i]);
            yMin = std::min(yMin, ys[i]), yMax = std::max(yMax, ys[i]);
        }
        const rowwalk::Cells cells = rowwalk::cellsWithin(band_, xMin, xMax, yMin, yMax);
        // A piece beside the band, or between two rows' centres, fills
        // none of its pixels.
        if (cells.empty()) {
            drawingWork += static_cast<long long>(n);
            return true;
        }
        across = rowwalk::firstRow(yMin) <= band_.top() && rowwalk::lastRow(yMax) >= band_.bottom();
        // Each row looked at counts, the piece's points too if it is
        // passed over.
        if (askHolds && cells.to - cells.from <= kNarrowest && takes(Shortcut::HeldBoxes)) {
            long long looked = 0;
            const bool held = holds(int(cells.top), int(cells.bottom), int(cells.from),
                                    int(cells.to), kind, looked);
            drawingWork += looked;
            if (held) {
                drawingWork += static_cast<long long>(n);
                return true;
            }
        }
    }
    // A small piece marked before with the same points marks nothing new:
    // figures going back and forth over themselves lay the same pieces
    // again and again.
    if (n <= kRememberedPoints && takes(Shortcut::RememberedPieces)) {
        Remembered key;
        key.kind = kind;
        key.count = std::uint8_t(n);
        std::uint64_t hash = kind * 0x9E3779B97F4A7C15ull + n;
        for (std::size_t i = 0; i < n; ++i) {
            key.points[i] = {xs[i], ys[i]};
            hash = (hash ^ std::uint64_t(xs[i])) * 0x100000001B3ull;
            hash = (hash ^ std::uint64_t(ys[i])) * 0x100000001B3ull;
        }
        // The high bits of a last multiply, which all the points stir.
        auto& slot = remembered()[std::size_t((hash * 0x9E3779B97F4A7C15ull) >> 52)];
        if (slot.first == stamp_ && slot.second == key) {
            ++drawingWork;
            return true;
        }
        slot = {stamp_, key};
    }
    if (across && takes(Shortcut::Strips) && gatherStrip(xs, ys, n, kind)) {
        drawingWork += static_cast<long long>(n);
        if (strips_.size() >= kStrips)
            mergeStrips(false);
        return true;
    }
    if (!takes(Shortcut::RowWalk))
        return markRows(piece, kind);
    // Each row walked, and the runs longer than a few pixels as markSpan()
    // counts them.
    long long work = static_cast<long long>(n);
    // A run of up to three words in a row kept in bytes is marked here by
    // markWords(), the mask's storage held at hand rather than looked up
    // again after each write.
    const int top = band_.top(), left = band_.left(), shift = blockShift_;
    std::uint8_t* const bits = bits_;
    const std::size_t stride = stride_;
    Row* const rows = rows_.data();
    std::uint64_t* const touched = touched_.data();
    int whole = 0;
    const bool walked = walkConvex(band_, xs, ys, n, work, [&](int y, int from, int to) {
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
    if (!walked)
        return markRows(piece, kind);
    drawingWork += work;
    return true;
}

bool CoverageMask::holdsBox(const QRectF& box, std::uint8_t kind)
{
    if (!bits_)
        return true;
    if (!takes(Shortcut::HeldBoxes))
        return false;
    const int k = kind == kInk ? 0 : 1;
    if (wholeRows_[k] == band_.height())
        return true;
    const double x0 = box.left(), x1 = box.right(), y0 = box.top(), y1 = box.bottom();
    if (!(std::abs(x0) <= kConvexReach && std::abs(x1) <= kConvexReach &&
          std::abs(y0) <= kConvexReach && std::abs(y1) <= kConvexReach))
        return false;
    // The box's ends in sixty-fourths, outward: every point within it
    // rounds to one within them, so that the pixels a piece within them
    // may fill hold all of the piece's.
    const rowwalk::Cells cells = rowwalk::cellsWithin(
        band_, std::int64_t(std::floor(x0 * 64.0)), std::int64_t(std::ceil(x1 * 64.0)),
        std::int64_t(std::floor(y0 * 64.0)), std::int64_t(std::ceil(y1 * 64.0)));
    if (cells.empty())
        return true;
    if (cells.to - cells.from > kNarrowest)
        return false;
    long long looked = 0;
    const bool held =
        holds(int(cells.top), int(cells.bottom), int(cells.from), int(cells.to), kind, looked);
    drawingWork += looked;
    return held;
}

bool CoverageMask::holdsPiece(std::span<const QPointF> piece, std::uint8_t kind)
{
    if (!bits_)
        return true;
    if (!takes(Shortcut::SegmentRings))
        return false;
    const int k = kind == kInk ? 0 : 1;
    if (wholeRows_[k] == band_.height())
        return true;
    const std::size_t n = piece.size();
    std::int64_t xs[kConvexMarkPoints], ys[kConvexMarkPoints];
    if (n < 3 || n > kConvexMarkPoints || !rowwalk::sixtyFourths(piece, xs, ys))
        return false;
    // The runs mark() would hand on, by the same walk; the walk ends at
    // the first not held.
    bool held = true;
    long long rows = 0;
    const bool walked = walkConvex(band_, xs, ys, n, rows, [&](int y, int from, int to) {
        return held = rowHolds(y, from, to, k, kind);
    });
    drawingWork += rows + static_cast<long long>(n);
    return walked && held;
}

bool CoverageMask::rowHolds(int y, int from, int to, int k, std::uint8_t kind)
{
    const Row& row = rows_[std::size_t(y - band_.top())];
    if (row.unmarked[k] == 0)
        return true;
    if (!row.inBytes[k]) {
        // The one run that may hold [from, to): the first reaching to.
        const Span* const runs = runsOf(y, k);
        const Span* const end = runs + row.runs[k];
        const Span* const r =
            std::partition_point(runs, end, [&](const Span& s) { return s.to < to; });
        return r != end && r->from <= from;
    }
    if (from >= row.fullFrom[k] && to <= row.fullTo[k])
        return true;
    // Eight bytes at a time, those after the last column masked off (the
    // storage holds room for a word after its last row).
    const std::uint64_t pattern = 0x0101010101010101ull * kind;
    const std::uint8_t* at = line(y) + (from - band_.left());
    std::uint64_t word;
    for (int count = to - from; count > 0; count -= 8, at += 8) {
        std::memcpy(&word, at, 8);
        const std::uint64_t want =
            count >= 8 ? pattern : pattern & (~std::uint64_t{0} >> (64 - 8 * count));
        if ((word & want) != want)
            return false;
    }
    return true;
}

bool CoverageMask::holds(int top, int bottom, int from, int to, std::uint8_t kind, long long& work)
{
    const int k = kind == kInk ? 0 : 1;
    const std::uint64_t pattern = 0x0101010101010101ull * kind;
    // The whole words of [from, to) and the bits of the few columns after
    // them, alike in every row (the bytes after those masked off: the
    // storage holds room for a word after its last row).
    const int words = (to - from) >> 3, rest = (to - from) & 7;
    const std::uint64_t restBits = rest ? pattern & (~std::uint64_t{0} >> (64 - 8 * rest)) : 0;
    const Row* row = rows_.data() + (top - band_.top());
    const std::uint8_t* at = line(top) + (from - band_.left());
    // The rows looked at, counted here (work may lie anywhere, the bytes
    // read too).
    long long looked = 0;
    const auto done = [&](bool held) {
        work += looked;
        return held;
    };
    for (int y = top; y <= bottom; ++y, ++row, at += stride_) {
        ++looked;
        if (row->unmarked[k] == 0)
            continue;
        if (!row->inBytes[k]) {
            // The one run that may hold [from, to): the first reaching to.
            const Span* const runs = runsOf(y, k);
            const Span* const end = runs + row->runs[k];
            const Span* const r =
                std::partition_point(runs, end, [&](const Span& s) { return s.to < to; });
            if (r == end || r->from > from)
                return done(false);
            continue;
        }
        if (from >= row->fullFrom[k] && to <= row->fullTo[k])
            continue;
        std::uint64_t word;
        for (int i = 0; i < words; ++i) {
            std::memcpy(&word, at + 8 * i, 8);
            if ((word & pattern) != pattern)
                return done(false);
        }
        if (rest) {
            std::memcpy(&word, at + 8 * words, 8);
            if ((word & restBits) != restBits)
                return done(false);
        }
    }
    return done(true);
}

bool CoverageMask::markRows(std::span<const QPointF> piece, std::uint8_t kind)
{
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    long long work = static_cast<long long>(piece.size() + spans.size());
    for (const RowSpan& s : spans)
        markSpan(s.row, s.from, s.to, kind, work);
    drawingWork += work;
    return true;
}

bool CoverageMask::markPlain(std::span<const QPointF> piece, std::uint8_t kind)
{
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    const int k = kind == kInk ? 0 : 1;
    for (const RowSpan& s : spans) {
        if (s.from >= s.to)
            continue;
        Row& row = rows_[std::size_t(s.row - band_.top())];
        if (!row.inBytes[k])
            kindToBytes(row, s.row, k);
        std::uint8_t* const marks = line(s.row) - band_.left();
        for (int x = s.from; x < s.to; ++x)
            marks[x] |= kind;
        touch(s.row, s.from, s.to);
    }
    drawingWork += static_cast<long long>(piece.size() + spans.size());
    return true;
}

void CoverageMask::markSpan(int y, int from, int to, std::uint8_t kind, long long& work)
{
    const int k = kind == kInk ? 0 : 1;
    Row& row = rows_[std::size_t(y - band_.top())];
    if (row.unmarked[k] == 0)
        return;
    if (!row.inBytes[k]) {
        const int added = addRun(row, y, k, from, to);
        if (added >= 0) {
            if (added > 0) {
                work += 1 + added / 64;
                row.unmarked[k] -= added;
                if (row.unmarked[k] == 0)
                    ++wholeRows_[k];
            }
            return;
        }
        kindToBytes(row, y, k);
    }
    markBytes(row, y, from, to, kind, work);
}

int CoverageMask::addRun(Row& row, int y, int k, int from, int to)
{
    Span* const runs = runsOf(y, k);
    const int n = row.runs[k];
    // The runs before [from, to), then those it meets or touches: most
    // often the first it meets is the run met last or one beside it, as
    // pieces along a figure come along its rows.
    const auto first = [&](int at) {
        return at >= 0 && at <= n && (at == n || runs[at].to >= from) &&
               (at == 0 || runs[at - 1].to < from);
    };
    const int last = row.last[k];
    const int i =
        first(last)       ? last
        : first(last + 1) ? last + 1
        : first(last - 1)
            ? last - 1
            : int(std::partition_point(runs, runs + n, [&](const Span& r) { return r.to < from; }) -
                  runs);
    row.last[k] = std::uint8_t(i);
    int j = i, held = 0, lo = from, hi = to;
    for (; j < n && runs[j].from <= to; ++j) {
        held += runs[j].to - runs[j].from;
        lo = std::min(lo, runs[j].from);
        hi = std::max(hi, runs[j].to);
    }
    if (j == i) {
        if (std::size_t(n) == runsKept(k))
            return -1;
        std::memmove(runs + i + 1, runs + i, std::size_t(n - i) * sizeof(Span));
        runs[i] = {from, to};
        ++row.runs[k];
        return to - from;
    }
    runs[i] = {lo, hi};
    if (j > i + 1) {
        std::memmove(runs + i + 1, runs + j, std::size_t(n - j) * sizeof(Span));
        row.runs[k] = std::uint8_t(n - (j - i - 1));
    }
    return hi - lo - held;
}

bool CoverageMask::addRuns(int y, std::uint8_t kind, std::span<const Span> add, long long& work)
{
    const int k = kind == kInk ? 0 : 1;
    Row& row = rows_[std::size_t(y - band_.top())];
    if (row.unmarked[k] == 0)
        return true;
    if (row.inBytes[k])
        return false;
    Span* const runs = runsOf(y, k);
    const int n = row.runs[k];
    const int most = int(runsKept(k));
    // The two lists merged in order, those that meet or touch joined.
    Span out[kRunsPerKind];
    int count = 0, held = 0, covered = 0;
    for (std::size_t i = 0, j = 0; i < std::size_t(n) || j < add.size();) {
        const bool kept = j == add.size() || (i < std::size_t(n) && runs[i].from <= add[j].from);
        const Span next = kept ? runs[i++] : add[j++];
        held += kept ? next.to - next.from : 0;
        if (count > 0 && next.from <= out[count - 1].to) {
            out[count - 1].to = std::max(out[count - 1].to, next.to);
            continue;
        }
        if (count == most)
            return false;
        out[count++] = next;
    }
    for (int i = 0; i < count; ++i) {
        runs[i] = out[i];
        covered += out[i].to - out[i].from;
    }
    row.runs[k] = std::uint8_t(count);
    row.last[k] = 0;
    if (const int added = covered - held; added > 0) {
        work += 1 + added / 64;
        row.unmarked[k] -= added;
        if (row.unmarked[k] == 0)
            ++wholeRows_[k];
    }
    return true;
}

void CoverageMask::kindToBytes(Row& row, int y, int k)
{
    // The ink goes to bytes alone, the background with the ink.
    if (!row.inBytes[0])
        toBytes(row, y, 0);
    if (k == 1)
        toBytes(row, y, 1);
}

void CoverageMask::toBytes(Row& row, int y, int k)
{
    std::uint8_t* const marks = line(y) - band_.left();
    const std::uint8_t kind = k == 0 ? kInk : kGap;
    const Span* const runs = runsOf(y, k);
    for (int i = 0; i < row.runs[k]; ++i) {
        markRun(marks + runs[i].from, runs[i].to - runs[i].from, kind);
        touch(y, runs[i].from, runs[i].to);
        if (runs[i].to - runs[i].from > row.fullTo[k] - row.fullFrom[k])
            row.fullFrom[k] = runs[i].from, row.fullTo[k] = runs[i].to;
    }
    row.runs[k] = 0;
    row.inBytes[k] = true;
}

void CoverageMask::markBytes(Row& row, int y, int from, int to, std::uint8_t kind, long long& work)
{
    const int k = kind == kInk ? 0 : 1;
    int& fullFrom = row.fullFrom[k];
    int& fullTo = row.fullTo[k];
    int& unmarked = row.unmarked[k];
    if (from >= fullFrom && to <= fullTo)
        return;
    std::uint8_t* const marks = line(y) - band_.left();
    const auto mark = [&](int a, int b) {
        if (a >= b)
            return;
        work += 1 + (b - a) / 64;
        unmarked -= markRun(marks + a, b - a, kind);
    };
    if (to <= fullFrom || from >= fullTo) {
        mark(from, to);
    } else {
        mark(from, fullFrom);
        mark(fullTo, to);
    }
    // The run wholly marked with kind: grown by a run it meets, else the
    // longer of the two.
    if (from <= fullTo && to >= fullFrom && fullFrom < fullTo)
        fullFrom = std::min(fullFrom, from), fullTo = std::max(fullTo, to);
    else if (to - from > fullTo - fullFrom)
        fullFrom = from, fullTo = to;
    if (unmarked == 0)
        ++wholeRows_[k];
    touch(y, from, to);
}

bool CoverageMask::gatherStrip(const std::int64_t* px, const std::int64_t* py, std::size_t n,
                               std::uint8_t kind)
{
    // The edges as the row walk takes them: an edge crossing the rows whose
    // centres lie below its upper end and not below its lower one.
    if (n < 3)
        return false;
    struct Side {
        std::int64_t slope;
        __int128 at;
    } sides[2];
    int found = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t ax = px[i], ay = py[i];
        std::int64_t bx = px[(i + 1) % n], by = py[(i + 1) % n];
        if (ay == by)
            continue;
        if (ay > by)
            std::swap(ax, bx), std::swap(ay, by);
        const std::int64_t r0 = rowwalk::firstRow(ay), r1 = rowwalk::lastRow(by);
        if (r1 < band_.top() || r0 > band_.bottom())
            continue;
        if (r0 > band_.top() || r1 < band_.bottom() || found == 2)
            return false;
        // The walk crosses row y at (ax << 10) + 2^15 + floor(slope * (64 y
        // + 32 - ay) / 64) in 16.16, which is floor((at + slope * (64 y +
        // 32)) / 64): in every row the same order for all sides of a slope.
        const std::int64_t slope = rowwalk::slope(ax, ay, bx, by);
        sides[found++] = {slope, ((__int128(ax) << 10) + (1 << 15)) * 64 - __int128(slope) * ay};
    }
    if (found != 2)
        return false;
    // The walk's run of a row lies between its two sides' crossings,
    // whichever comes first.
    if (sides[0].slope == sides[1].slope)
        strips_.push_back({kind, sides[0].slope, sides[0].slope, std::min(sides[0].at, sides[1].at),
                           std::max(sides[0].at, sides[1].at)});
    else {
        if (twoSlopeStrips_ == kTwoSlopeStrips)
            mergeStrips(true);
        strips_.push_back({kind, sides[0].slope, sides[1].slope, sides[0].at, sides[1].at});
        ++twoSlopeStrips_;
    }
    return true;
}

void CoverageMask::mergeStrips(bool markAll)
{
    if (strips_.empty())
        return;
    const auto key = [](const Strip& s) { return std::tuple(s.kind, s.slope, s.hiSlope); };
    std::sort(strips_.begin(), strips_.end(), [&](const Strip& a, const Strip& b) {
        return key(a) != key(b) ? key(a) < key(b) : a.lo < b.lo;
    });
    long long work = static_cast<long long>(strips_.size());
    // Strips of one kind and slope (both sides) that meet in their
    // intercepts meet in every row: their union is the strip from the first
    // one's low side to the highest side.
    std::size_t kept = 0;
    for (const Strip& s : strips_) {
        Strip& last = strips_[kept - (kept > 0)];
        if (kept > 0 && key(last) == key(s) && s.slope == s.hiSlope && s.lo <= last.hi)
            last.hi = std::max(last.hi, s.hi);
        else
            strips_[kept++] = s;
    }
    strips_.resize(kept);
    if (markAll || kept > kStrips / 2) {
        const int top = band_.top(), bottom = band_.bottom();
        const int left = band_.left(), right = band_.right() + 1;
        // Each row's run, a few pixels marked as they come.
        const auto markRow = [&](int y, int from, int to, std::uint8_t kind) {
            if (to - from > kShortRun)
                markSpan(y, from, to, kind, work);
            else if (from < to)
                markShort(y, from, to, kind);
        };
        // The strips whose crossings fit in 64 bits in the first and last
        // rows (and so in those between), marked row by row, so that a
        // row's marks are at hand for all of them; the others strip by
        // strip.
        // Per kind: the ink's, the background's.
        thread_local std::vector<Track> tracks[2];
        tracks[0].clear();
        tracks[1].clear();
        // Per kind: whether every track's sides cross every row inside the
        // band's columns, so that none of its crossings needs cutting to them.
        bool inside[2] = {true, true};
        for (const Strip& s : strips_) {
            work += bottom - top + 1;
            // The sides' crossings of the first row and their steps, in
            // 16.16 times 64.
            const std::int64_t centre = std::int64_t{top} * 64 + 32;
            __int128 lo = s.lo + __int128(s.slope) * centre;
            __int128 hi = s.hi + __int128(s.hiSlope) * centre;
            __int128 loStep = __int128(s.slope) * 64, hiStep = __int128(s.hiSlope) * 64;
            __int128 loLast = lo + loStep * (bottom - top), hiLast = hi + hiStep * (bottom - top);
            // Sides of two slopes: the one on the left in the first and
            // last rows (and so in those between) taken as the low one.
            if (lo > hi && loLast > hiLast) {
                std::swap(lo, hi), std::swap(loStep, hiStep), std::swap(loLast, hiLast);
            }
            constexpr __int128 kFits = __int128{1} << 62;
            const auto fits = [&](__int128 v) { return v > -kFits && v < kFits; };
            if (lo <= hi && loLast <= hiLast && fits(loStep) && fits(hiStep) && fits(lo) &&
                fits(hi) && fits(loLast) && fits(hiLast)) {
                const int k = s.kind == kInk ? 0 : 1;
                tracks[k].push_back({static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi),
                                     static_cast<std::int64_t>(loStep),
                                     static_cast<std::int64_t>(hiStep)});
                // A side's crossing moves one way from row to row: inside
                // the columns in the first and last rows, inside in all.
                const auto within = [&](__int128 x) {
                    return (x >> 22) >= left && (x >> 22) <= right;
                };
                inside[k] =
                    inside[k] && within(lo) && within(hi) && within(loLast) && within(hiLast);
                continue;
            }
            // Sides crossing in the band, or crossings beyond 64 bits.
            const auto column = [&](__int128 x) {
                return static_cast<int>(std::clamp<__int128>(x >> 22, left, __int128{right}));
            };
            for (int y = top; y <= bottom; ++y, lo += loStep, hi += hiStep) {
                const int a = column(lo), b = column(hi);
                markRow(y, std::min(a, b), std::max(a, b), s.kind);
            }
        }
        // The tracks of a kind all inside the columns counted from the
        // band's left one (a whole number of columns, 2^22 each, off every
        // crossing): none of them negative.
        for (int k = 0; k < 2; ++k)
            if (inside[k])
                for (Track& t : tracks[k]) {
                    t.lo -= std::int64_t{left} << 22;
                    t.hi -= std::int64_t{left} << 22;
                }
        const auto column = [&](std::int64_t x) {
            return static_cast<int>(std::clamp<std::int64_t>(x >> 22, left, right));
        };
        // A strip's run of this row, the strip moved on to the next.
        const auto runOf = [&](Track& t, int k) {
            const Span run = inside[k] ? Span{int(t.lo >> 22) + left, int(t.hi >> 22) + left}
                                       : Span{column(t.lo), column(t.hi)};
            t.lo += t.loStep;
            t.hi += t.hiStep;
            return run;
        };
        // In each row a kind's strips by column (the order of the row above
        // mended: strips cross each other now and then), those that meet
        // marked as one run. A row whose order would take more swaps than
        // it has strips is marked strip by strip.
        const auto mend = [](std::vector<Track>& list) {
            std::size_t swaps = 0;
            for (std::size_t i = 1; i < list.size(); ++i)
                for (std::size_t j = i; j > 0 && list[j].lo < list[j - 1].lo; --j) {
                    if (++swaps > list.size())
                        return false;
                    std::swap(list[j], list[j - 1]);
                }
            return true;
        };
        // A kind's runs of a row, merged in order: laid into the row's runs
        // at once, else one by one (more of them than the row keeps: the
        // row taken to bytes first, as markSpan() would after the runs it
        // keeps).
        thread_local std::vector<Span> merged;
        const auto flush = [&](int y, int k) {
            const std::uint8_t kind = k == 0 ? kInk : kGap;
            if (!merged.empty() && !addRuns(y, kind, merged, work)) {
                Row& row = rows_[std::size_t(y - top)];
                if (!row.inBytes[k] && row.unmarked[k] != 0 && merged.size() > runsKept(k))
                    kindToBytes(row, y, k);
                for (const Span& r : merged)
                    markRow(y, r.from, r.to, kind);
            }
            merged.clear();
        };
        for (int y = top; y <= bottom; ++y) {
            for (int k = 0; k < 2; ++k) {
                std::vector<Track>& list = tracks[k];
                if (list.empty())
                    continue;
                const std::uint8_t kind = k == 0 ? kInk : kGap;
                // A row that keeps the kind in bytes takes each run as it
                // comes: merged first they would mark the same bytes. The
                // order is mended when a row needs it.
                Row& row = rows_[std::size_t(y - top)];
                if (row.inBytes[k]) {
                    // A few pixels a strip, as markShort() marks them: the
                    // row's count and blocks kept at hand for all of them.
                    // Longer runs are put in order and those that meet
                    // marked as one, as strips laid over each other are
                    // wide ones more often than not.
                    std::uint8_t* const marks = line(y) - left;
                    const int shift = blockShift_; // not read again after each write
                    int unmarked = row.unmarked[k];
                    std::uint64_t blocks = 0;
                    if (inside[k]) {
                        const auto longer = [](int a, int b) { merged.push_back({a, b}); };
                        unmarked -=
                            k == 0 ? markTracksRow<kInk>(list.data(), list.data() + list.size(),
                                                         line(y), left, shift, blocks, longer)
                                   : markTracksRow<kGap>(list.data(), list.data() + list.size(),
                                                         line(y), left, shift, blocks, longer);
                    } else
                        for (Track& t : list) {
                            const auto [a, b] = runOf(t, k);
                            if (a >= b)
                                continue;
                            if (b - a > kShortRun) {
                                merged.push_back({a, b});
                                continue;
                            }
                            const int added = markWords(marks + a, b - a, kind);
                            if (!added)
                                continue;
                            unmarked -= added;
                            blocks |= blockBits((a - left) >> shift, (b - 1 - left) >> shift);
                        }
                    if (unmarked == 0 && row.unmarked[k] != 0)
                        ++wholeRows_[k];
                    row.unmarked[k] = unmarked;
                    touched_[std::size_t(y - top)] |= blocks;
                    if (!merged.empty()) {
                        std::sort(merged.begin(), merged.end(),
                                  [](const Span& l, const Span& r) { return l.from < r.from; });
                        Span run = merged.front();
                        for (const Span& next : merged) {
                            if (next.from > run.to) {
                                markSpan(y, run.from, run.to, kind, work);
                                run = next;
                            }
                            run.to = std::max(run.to, next.to);
                        }
                        markSpan(y, run.from, run.to, kind, work);
                        merged.clear();
                    }
                    continue;
                }
                const bool ordered = mend(list);
                for (Track& t : list) {
                    const auto [a, b] = runOf(t, k);
                    if (a >= b)
                        continue;
                    if (!ordered) {
                        markRow(y, a, b, kind);
                        continue;
                    }
                    if (!merged.empty() && a <= merged.back().to)
                        merged.back().to = std::max(merged.back().to, b);
                    else
                        merged.push_back({a, b});
                }
                flush(y, k);
            }
        }
        strips_.clear();
        twoSlopeStrips_ = 0;
    }
    drawingWork += work;
}

std::vector<CoverageMask::Row>& CoverageMask::rowStorage()
{
    thread_local std::vector<Row> rows;
    return rows;
}

std::vector<std::uint64_t>& CoverageMask::touchedStorage()
{
    thread_local std::vector<std::uint64_t> blocks;
    return blocks;
}

std::vector<CoverageMask::Span>& CoverageMask::spanStorage()
{
    thread_local std::vector<Span> spans;
    return spans;
}

} // namespace fw
