#include "platform/fw/fw_coverage.h"

#include <cstring>

namespace fw {

namespace {

// A thread's mask storage, clear between masks, and its rows.
std::vector<std::uint8_t>& storage()
{
    thread_local std::vector<std::uint8_t> bytes;
    return bytes;
}

} // namespace

CoverageMask::CoverageMask(const QRect& band)
    : band_(band.isEmpty() ? QRect() : band), rows_(rowStorage())
{
    if (band_.isEmpty())
        return;
    band_.setHeight(std::max(1, std::min(band_.height(), bandRows(band_.width()))));
    stride_ = std::size_t(band_.width());
    auto& bytes = storage();
    const std::size_t size = stride_ * std::size_t(band_.height());
    if (bytes.size() < size)
        bytes.resize(size, 0);
    bits_ = bytes.data();
    rows_.assign(std::size_t(band_.height()), Row{});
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
        Row& row = rows_[std::size_t(y - band_.top())];
        if (row.first <= row.last)
            std::memset(line(y) + (row.first - band_.left()), 0,
                        std::size_t(row.last - row.first + 1));
        row = Row{};
    }
}

bool CoverageMask::mark(std::span<const QPointF> piece, std::uint8_t kind)
{
    if (!bits_)
        return true;
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    const int k = kind == kInk ? 0 : 1;
    long long work = static_cast<long long>(piece.size() + spans.size());
    for (const RowSpan& s : spans) {
        Row& row = rows_[std::size_t(s.row - band_.top())];
        int& fullFrom = row.fullFrom[k];
        int& fullTo = row.fullTo[k];
        if (s.from >= fullFrom && s.to <= fullTo)
            continue;
        std::uint8_t* const marks = line(s.row) - band_.left();
        const auto markRun = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                marks[x] |= kind;
            if (from < to)
                work += to - from;
        };
        if (s.to <= fullFrom || s.from >= fullTo) {
            markRun(s.from, s.to);
        } else {
            markRun(s.from, fullFrom);
            markRun(fullTo, s.to);
        }
        // The run wholly marked with kind: grown by a run it meets, else
        // the longer of the two.
        if (s.from <= fullTo && s.to >= fullFrom && fullFrom < fullTo)
            fullFrom = std::min(fullFrom, s.from), fullTo = std::max(fullTo, s.to);
        else if (s.to - s.from > fullTo - fullFrom)
            fullFrom = s.from, fullTo = s.to;
        row.first = std::min(row.first, s.from);
        row.last = std::max(row.last, s.to - 1);
    }
    drawingWork += work;
    return true;
}

std::vector<CoverageMask::Row>& CoverageMask::rowStorage()
{
    thread_local std::vector<Row> rows;
    return rows;
}

} // namespace fw
