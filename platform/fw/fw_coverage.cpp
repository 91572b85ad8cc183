#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_rowwalk.h"

#include <cmath>
#include <cstring>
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
    remembered_.forget();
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
    if (n <= RememberedPieces::kPoints && takes(Shortcut::RememberedPieces) &&
        remembered_.markedBefore(xs, ys, n, kind)) {
        ++drawingWork;
        return true;
    }
    if (across && takes(Shortcut::Strips))
        if (const std::optional<Strip> strip = stripOf(band_, xs, ys, n, kind)) {
            gather(*strip);
            drawingWork += static_cast<long long>(n);
            if (strips_.size() >= kStrips)
                markStrips(false);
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

void CoverageMask::gather(const Strip& strip)
{
    if (strip.twoSlopes()) {
        if (twoSlopeStrips_ == kTwoSlopeStrips)
            markStrips(true);
        ++twoSlopeStrips_;
    }
    strips_.push_back(strip);
}

void CoverageMask::markStrips(bool all)
{
    if (strips_.empty())
        return;
    long long work = static_cast<long long>(strips_.size());
    mergeStrips(strips_);
    if (all || strips_.size() > kStrips / 2) {
        work += static_cast<long long>(strips_.size()) * band_.height();
        markTracks(work);
        strips_.clear();
        twoSlopeStrips_ = 0;
    }
    drawingWork += work;
}

void CoverageMask::markTracks(long long& work)
{
    // Per kind: the ink's, the background's.
    thread_local Tracks tracks[2];
    laidAsTracks(strips_, band_, tracks, [&](int y, int from, int to, std::uint8_t kind) {
        markStripRun(y, from, to, kind, work);
    });
    // A kind's runs of a row, merged in order.
    thread_local std::vector<Span> merged;
    for (int y = band_.top(); y <= band_.bottom(); ++y)
        for (int k = 0; k < 2; ++k) {
            if (tracks[k].list.empty())
                continue;
            // A row that keeps the kind in bytes takes each run as it
            // comes: merged first they would mark the same bytes. The
            // order is mended when a row needs it.
            if (rows_[std::size_t(y - band_.top())].inBytes[k])
                markTracksInBytes(y, k, tracks[k], merged, work);
            else
                markTracksInRuns(y, k, tracks[k], merged, work);
        }
}

void CoverageMask::markTracksInBytes(int y, int k, Tracks& tracks, std::vector<Span>& merged,
                                     long long& work)
{
    // A few pixels a strip, as markShort() marks them: the row's count and
    // blocks kept at hand for all of them. Longer runs are put in order and
    // those that meet marked as one, as strips laid over each other are
    // wide ones more often than not.
    const std::uint8_t kind = k == 0 ? kInk : kGap;
    const int left = band_.left(), right = band_.right() + 1;
    Row& row = rows_[std::size_t(y - band_.top())];
    std::uint8_t* const marks = line(y) - left;
    const int shift = blockShift_; // not read again after each write
    int unmarked = row.unmarked[k];
    std::uint64_t blocks = 0;
    std::vector<Track>& list = tracks.list;
    if (tracks.inside) {
        const auto longer = [&merged](int a, int b) { merged.push_back({a, b}); };
        unmarked -= k == 0 ? markTracksRow<kInk>(list.data(), list.data() + list.size(), line(y),
                                                 left, shift, blocks, longer)
                           : markTracksRow<kGap>(list.data(), list.data() + list.size(), line(y),
                                                 left, shift, blocks, longer);
    } else
        for (Track& t : list) {
            const auto [a, b] = runOf(t, false, left, right);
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
    touched_[std::size_t(y - band_.top())] |= blocks;
    if (merged.empty())
        return;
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

void CoverageMask::markTracksInRuns(int y, int k, Tracks& tracks, std::vector<Span>& merged,
                                    long long& work)
{
    // In each row a kind's tracks by column, those that meet marked as one
    // run. A row whose order would take more swaps than it has tracks is
    // marked track by track.
    const std::uint8_t kind = k == 0 ? kInk : kGap;
    const int left = band_.left(), right = band_.right() + 1;
    const bool ordered = mendOrder(tracks.list);
    for (Track& t : tracks.list) {
        const auto [a, b] = runOf(t, tracks.inside, left, right);
        if (a >= b)
            continue;
        if (!ordered) {
            markStripRun(y, a, b, kind, work);
            continue;
        }
        if (!merged.empty() && a <= merged.back().to)
            merged.back().to = std::max(merged.back().to, b);
        else
            merged.push_back({a, b});
    }
    // The runs laid into the row's runs at once, else one by one (more of
    // them than the row keeps: the row taken to bytes first, as markSpan()
    // would after the runs it keeps).
    if (!merged.empty() && !addRuns(y, kind, merged, work)) {
        Row& row = rows_[std::size_t(y - band_.top())];
        if (!row.inBytes[k] && row.unmarked[k] != 0 && merged.size() > runsKept(k))
            kindToBytes(row, y, k);
        for (const Span& r : merged)
            markStripRun(y, r.from, r.to, kind, work);
    }
    merged.clear();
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
