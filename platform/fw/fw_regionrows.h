// A walk's pixels, or a row's columns, asked of a clip region: the
// rectangle of each looked for among those near the one found last.
#pragma once

#include "platform/fw/fw_gallop.h"
#include "platform/fw/fw_work.h"

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace fw {

// The part of region (banded: rectangles in rows of equal tops, each row
// left to right, as QRegion holds them) inside area: the rows reaching
// area found by halving, and in each the rectangles reaching it, so that
// the work follows the rectangles near area, not the whole region. The
// rectangles kept are counted as work.
QRegion regionWithin(const QRegion& region, const QRect& area);

// region AND other, looked for only in the rows of region that other's box
// reaches: the work follows the rectangles of those rows and of other, not
// the whole of region (a small area cut out of a clip of millions of
// rectangles).
QRegion regionAnd(const QRegion& region, const QRegion& other);

// region combined with other by op (OR, XOR or DIFF as
// RGN_OR, RGN_XOR, RGN_DIFF): only region's rows that other's box reaches
// are combined; the rows above and below are copied as they stand (two
// runs of rectangles found by halving, a flat copy counted as work), where
// a combination of the whole regions would walk and rebuild every band of
// both. Where the combined rows come out as they were, region itself is
// given (shared, not copied): the work is then those rows' alone.
QRegion regionCombined(const QRegion& region, const QRegion& other, int op);

// Whether a banded region holds pixel p: its row found by halving, then
// its rectangle in the row; counted as the steps of the search.
bool regionHolds(const QRegion& region, QPoint p);

// Hands r to f, a walk's callback: whether the walk goes on (an f that
// returns nothing always lets it).
template <class F>
bool handRect(F& f, const QRect& r)
{
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const QRect&>, bool>)
        return f(r);
    else {
        f(r);
        return true;
    }
}

// Hands each rectangle of region (banded) inside area, cut to it, to f,
// found as regionWithin() finds them, without a copy; an f that returns
// false stops the walk there (a caller that needs only the first few). The
// searches are counted as work (each rectangle f is handed is the caller's
// to count).
template <class F>
void forEachRectWithin(const QRect* begin, const QRect* end, const QRect& area, F&& f)
{
    const auto handOn = [&](const QRect& r) { return handRect(f, r); };
    const QRect* r =
        std::partition_point(begin, end, [&](const QRect& q) { return q.bottom() < area.top(); });
    drawingWork += std::bit_width(std::size_t(end - begin));
    while (r != end && r->top() <= area.bottom()) {
        const int top = r->top();
        // The row's end by galloping from its start, and the first
        // rectangle reaching area in it by halving: each costs the
        // logarithm of the row's rectangles, not of the region's.
        const QRect* const rowEnd =
            gallopFrom(r, end, [&](const QRect& q) { return q.top() == top; });
        drawingWork += 2 * std::bit_width(std::size_t(rowEnd - r));
        r = std::partition_point(r, rowEnd,
                                 [&](const QRect& q) { return q.right() < area.left(); });
        for (; r != rowEnd && r->left() <= area.right(); ++r)
            if (!handOn(*r & area))
                return;
        r = rowEnd;
    }
}

// The same over a region's rectangles.
template <class F>
void forEachRectWithin(const QRegion& region, const QRect& area, F&& f)
{
    forEachRectWithin(region.begin(), region.end(), area, std::forward<F>(f));
}

// Whether a banded region holds pixel after pixel of a walk. The region's
// rectangles are one run ordered by band and, within a band, by column, so
// that the rectangle a pixel lies in, or the first after it, is one
// partition point of them all, found by galloping: from the one found last
// while the walk stays near it in its band, or from the one before that
// (a ring's other side); else, in the next band (or the
// one before) or far along the band, from where the walk met the band
// before nearest to it, as far on as that band was long (the bands of a
// region are much alike, and the rows of a walk meet much the same
// rectangles: a ring's outline both its sides). So a walk costs its pixels
// and a look among the rectangles near them, not the region; each look
// beyond the rectangles beside the last is counted as work.
class RegionRows {
public:
    explicit RegionRows(const QRegion& region)
        : begin_(region.begin()), end_(region.end()), at_(begin_)
    {}

    [[gnu::always_inline]] bool holds(int x, int y)
    {
        seek(x, y);
        return at_ != end_ && at_->top() <= y && at_->left() <= x;
    }

    // The rectangles of the region in row y that meet the columns
    // [from, to), left to right (the first and last may reach beyond).
    std::span<const QRect> within(int y, int from, int to)
    {
        seek(from, y);
        const QRect* q = at_;
        while (q != end_ && q->top() <= y && q->left() < to)
            ++q;
        return {at_, q};
    }

    // Hands the columns [a, b) of row y the region holds within [from, to)
    // to f(a, b), left to right.
    template <class F>
    void forEachWithin(int y, int from, int to, F&& f)
    {
        for (const QRect& q : within(y, from, to))
            f(std::max(q.left(), from), std::min(q.right() + 1, to));
    }

private:
    // Where the walk met a band: the column, and the rectangle found there.
    struct Met {
        int x;
        const QRect* at;
    };
    // How far along a band a pixel is looked for from the one before it.
    static constexpr int kNear = 64;
    // The most places of meeting a band kept.
    static constexpr int kMostMet = 8;

    // Whether a rectangle lies before the one seek(x, y) looks for (both
    // sides worked out, without a branch between them).
    struct Before {
        int x, y;
        bool operator()(const QRect& q) const
        {
            return (int(q.bottom() < y) | (int(q.top() <= y) & int(q.right() < x))) != 0;
        }
    };

    // To the first rectangle (at_) whose band lies below row y or holds it
    // and whose right reaches x: from at_ while the walk stays near it in
    // its band, or from the place it left last in the band.
    [[gnu::always_inline]] void seek(int x, int y)
    {
        if (y >= top_ && y <= bottom_) {
            if (std::abs(std::int64_t{x} - lastX_) > kNear && altAt_ &&
                std::abs(std::int64_t{x} - altX_) <= kNear) {
                std::swap(at_, altAt_);
                std::swap(lastX_, altX_);
            }
            if (std::abs(std::int64_t{x} - lastX_) <= kNear) {
                moveTo(Before{x, y});
                lastX_ = x;
                return;
            }
        }
        seekFar(x, y);
    }

    // seek() into another band or far along this one: from where the walk
    // met this band or the band before nearest to x.
    [[gnu::noinline]] void seekFar(int x, int y)
    {
        const bool inBand = y >= top_ && y <= bottom_;
        altAt_ = inBand ? at_ : nullptr;
        altX_ = lastX_;
        // The places of meeting a band looked through, counted with the move.
        drawingWork += 1 + metCount_ + beforeCount_;
        if (!inBand) {
            leaveBand(std::int64_t{top_} - y == 1 || y - std::int64_t{bottom_} == 1);
            down_ = y > bottom_;
        }
        const Met* const met = lookFrom(x);
        moveTo(Before{x, y});
        if (met && !inBand)
            bandSize_ = std::abs(at_ - met->at);
        if (metCount_ < kMostMet)
            met_[here_][std::size_t(metCount_++)] = {x, at_};
        lastX_ = x;
        if (!inBand)
            findBand(y);
        // Where the walk will look in the next band from here: fetched now,
        // so that the row between pays for the wait.
        const std::ptrdiff_t next = (at_ - begin_) + (down_ ? bandSize_ : -bandSize_);
        if (next >= 0 && next < end_ - begin_) {
            __builtin_prefetch(begin_ + next);
            __builtin_prefetch(begin_ + next + 4);
        }
    }

    // The places the walk met the band it leaves, and the last, kept for
    // the next one; none when the next is not beside it (step).
    void leaveBand(bool step)
    {
        if (metCount_ < kMostMet)
            met_[here_][std::size_t(metCount_++)] = {lastX_, at_};
        beforeCount_ = step ? metCount_ : 0;
        metCount_ = 0;
        here_ ^= 1;
    }

    // at_ to where the walk met this band nearest column x, or the band
    // before, as far on as that band was long; the place in the band
    // before it looks from, if one.
    const Met* lookFrom(int x)
    {
        const auto distance = [x](const Met& m) { return std::abs(std::int64_t{m.x} - x); };
        const auto nearest = [&](const Met* first, int count) {
            return std::min_element(first, first + count, [&](const Met& a, const Met& b) {
                return distance(a) < distance(b);
            });
        };
        const Met* const here = nearest(met_[here_].data(), metCount_);
        const Met* const before = nearest(met_[here_ ^ 1].data(), beforeCount_);
        if (before == met_[here_ ^ 1].data() + beforeCount_ ||
            (here != met_[here_].data() + metCount_ && distance(*here) <= distance(*before))) {
            if (here != met_[here_].data() + metCount_)
                at_ = here->at;
            return nullptr;
        }
        at_ = begin_ +
              std::clamp<std::ptrdiff_t>((before->at - begin_) + (down_ ? bandSize_ : -bandSize_),
                                         0, end_ - begin_);
        return before;
    }

    // To the partition point of before (at_) from where at_ is: a look at
    // the rectangles beside it, then by galloping.
    // The steps of a gallop are counted as work: the logarithm of how far
    // it went.
    void moveTo(Before before)
    {
        if (at_ != end_ && before(*at_)) {
            ++at_;
            if (at_ != end_ && before(*at_))
                counted(gallopFrom(at_, end_, before));
        } else if (at_ != begin_ && !before(at_[-1])) {
            --at_;
            if (at_ != begin_ && !before(at_[-1]))
                counted(gallopBack(begin_, at_, before));
        }
    }

    void counted(const QRect* to)
    {
        drawingWork += 2 * std::bit_width(std::size_t(std::abs(to - at_)));
        at_ = to;
    }

    // The rows of the band holding row y, or of the gap between bands it
    // lies in (top_ to bottom_), from at_.
    void findBand(int y)
    {
        if (at_ != end_ && at_->top() <= y) {
            top_ = at_->top();
            bottom_ = at_->bottom();
        } else if (at_ != begin_ && at_[-1].bottom() >= y) {
            top_ = at_[-1].top();
            bottom_ = at_[-1].bottom();
        } else {
            top_ = at_ == begin_ ? INT_MIN : at_[-1].bottom() + 1;
            bottom_ = at_ == end_ ? INT_MAX : at_->top() - 1;
        }
    }

    const QRect *begin_, *end_, *at_;
    // The rows of the band (or of the gap between bands) walked last, none
    // at first; the column looked for last.
    int top_ = INT_MAX, bottom_ = INT_MIN;
    int lastX_ = 0;
    // The place in this band the walk was at before it went far along it
    // (none at first): where a ring's other side looks from.
    const QRect* altAt_ = nullptr;
    int altX_ = 0;
    // Where the walk met the band walked last (met_[here_], far apart
    // along it), and the band before it, beside it; how many rectangles
    // lay from the one to the other, and whether the walk stepped down to
    // it.
    std::array<Met, kMostMet> met_[2]{};
    int here_ = 0, metCount_ = 0, beforeCount_ = 0;
    std::ptrdiff_t bandSize_ = 0;
    bool down_ = true;
};

} // namespace fw
