// A walk's pixels, or a row's columns, asked of a clip region: the
// rectangle of each looked for among those near the one found last.
#pragma once

#include "platform/fw/fw_gallop.h"
#include "platform/fw/fw_work.h"

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace fw {

// Whether a banded region holds pixel after pixel of a walk. The region's
// rectangles are one run ordered by band and, within a band, by column, so
// that the rectangle a pixel lies in, or the first after it, is one
// partition point of them all: found by galloping from the one found last
// within the band the walk stays in; in the next band (or the one before),
// from as far on from where the walk met the band it leaves as that band
// was long (the bands of a region are much alike, and the rows of a walk
// meet much the same rectangles), so that a walk costs its pixels and a
// look among the rectangles near them, not the region.
class RegionRows {
public:
    explicit RegionRows(const QRegion& region)
        : begin_(region.begin()), end_(region.end()), at_(begin_), met_(begin_)
    {}

    bool holds(int x, int y)
    {
        seek(x, y);
        return at_ != end_ && at_->top() <= y && at_->left() <= x;
    }

    // Hands the columns [a, b) of row y the region holds within [from, to)
    // to f(a, b), left to right.
    template <class F>
    void forEachWithin(int y, int from, int to, F&& f)
    {
        seek(from, y);
        for (const QRect* q = at_; q != end_ && q->top() <= y && q->left() < to; ++q)
            f(std::max(q->left(), from), std::min(q->right() + 1, to));
    }

private:
    // To the first rectangle (at_) whose band lies below row y or holds it
    // and whose right reaches x.
    void seek(int x, int y)
    {
        const auto before = [x, y](const QRect& q) {
            return q.bottom() < y || (q.top() <= y && q.right() < x);
        };
        if (y >= top_ && y <= bottom_) {
            moveTo(before);
            return;
        }
        ++drawingWork;
        // A step to the next band or the one before: from as far on from
        // where the walk met the band it leaves as that band was long.
        const bool step = std::int64_t{top_} - y == 1 || y - std::int64_t{bottom_} == 1;
        if (step)
            at_ = begin_ +
                  std::clamp<std::ptrdiff_t>(
                      (met_ - begin_) + (y > bottom_ ? bandSize_ : -bandSize_), 0, end_ - begin_);
        moveTo(before);
        if (step)
            bandSize_ = std::abs(at_ - met_);
        met_ = at_;
        findBand(y);
    }

    // To the partition point of before (at_) from where at_ is: a look at
    // the rectangles beside it, then by galloping.
    template <class Before>
    void moveTo(Before before)
    {
        if (at_ != end_ && before(*at_)) {
            ++at_;
            if (at_ != end_ && before(*at_))
                at_ = gallopFrom(at_, end_, before);
        } else if (at_ != begin_ && !before(at_[-1])) {
            --at_;
            if (at_ != begin_ && !before(at_[-1]))
                at_ = gallopBack(begin_, at_, before);
        }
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

    // The rectangle found last, and the first found in its band.
    const QRect *begin_, *end_, *at_, *met_;
    // The rows of the band (or of the gap between bands) walked last, none
    // at first, and how many rectangles lay from where the walk met the
    // band before it to where it met this one.
    int top_ = INT_MAX, bottom_ = INT_MIN;
    std::ptrdiff_t bandSize_ = 0;
};

} // namespace fw
