#include "platform/fw/fw_maskrows.h"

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
            const int a = int(rowwalk::fineColumn(t->lo)), b = int(rowwalk::fineColumn(t->hi));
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
            noted |= MaskRows::blockBits(a >> shift, (b - 1) >> shift);
        }
        added += byteSum(sums);
    }
    blocks |= noted;
    return added;
}

} // namespace

MaskRows::MaskRows(const QRect& band)
    : band_(band.isEmpty() ? QRect() : band), rows_(rowStorage()), touched_(touchedStorage()),
      spans_(spanStorage())
{
    if (band_.isEmpty())
        return;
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

MaskRows::~MaskRows()
{
    clear();
}

void MaskRows::clear()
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
}

bool MaskRows::rowHolds(int y, int from, int to, int k, std::uint8_t kind)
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

bool MaskRows::holds(int top, int bottom, int from, int to, std::uint8_t kind, long long& work)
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

void MaskRows::markPlain(std::span<const RowSpan> runs, std::uint8_t kind)
{
    const int k = kind == kInk ? 0 : 1;
    for (const RowSpan& s : runs) {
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
}

void MaskRows::markSpan(int y, int from, int to, std::uint8_t kind, long long& work)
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

int MaskRows::addRun(Row& row, int y, int k, int from, int to)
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

bool MaskRows::addRuns(int y, std::uint8_t kind, std::span<const Span> add, long long& work)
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

void MaskRows::kindToBytes(Row& row, int y, int k)
{
    // The ink goes to bytes alone, the background with the ink.
    if (!row.inBytes[0])
        toBytes(row, y, 0);
    if (k == 1)
        toBytes(row, y, 1);
}

void MaskRows::toBytes(Row& row, int y, int k)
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

void MaskRows::markBytes(Row& row, int y, int from, int to, std::uint8_t kind, long long& work)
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

void MaskRows::markTracks(Tracks (&tracks)[2], long long& work)
{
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

void MaskRows::markTracksInBytes(int y, int k, Tracks& tracks, std::vector<Span>& merged,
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

void MaskRows::markTracksInRuns(int y, int k, Tracks& tracks, std::vector<Span>& merged,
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

std::vector<MaskRows::Row>& MaskRows::rowStorage()
{
    thread_local std::vector<Row> rows;
    return rows;
}

std::vector<std::uint64_t>& MaskRows::touchedStorage()
{
    thread_local std::vector<std::uint64_t> blocks;
    return blocks;
}

std::vector<MaskRows::Span>& MaskRows::spanStorage()
{
    thread_local std::vector<Span> spans;
    return spans;
}

} // namespace fw
