// A clip held as runs of whole bands, each run (a chunk) an immutable block
// shared between the clips made from one another, and the chunks' handles
// themselves in shared blocks (nodes): a combination with a small region
// rebuilds the chunks of the rows it reaches and the node holding them, and
// copies the handles of the nodes, not the rectangles of the whole clip.
#pragma once

#include "platform/fw/fw_regionrows.h"
#include "platform/fw/fw_work.h"

#include <QRect>
#include <QRegion>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace fw {

class BandedClip {
public:
    // The rectangles a chunk aims at, and the chunks a node aims at
    // (blockSize()): the cube root of the clip's rectangles, and these at
    // least, so that a combination rebuilds a chunk's rectangles, a node's
    // handles and the nodes' handles, each about the cube root, for a clip
    // of any size. A chunk is closed at the first band that takes it to as
    // many, and a band of more is a chunk of its own.
    static constexpr std::size_t kChunkRects = 64;
    static constexpr std::size_t kNodeChunks = 64;
    std::size_t blockSize() const { return block_; }

    struct Chunk {
        std::vector<QRect> rects; // whole bands, banded as QRegion holds them
        QRect bounds;
    };
    struct Node {
        std::vector<std::shared_ptr<const Chunk>> chunks;
        // The rectangles of the node's chunks up to each one's end.
        std::vector<long long> ends;
        QRect bounds;
    };

    BandedClip() = default;
    // The region's rectangles in chunks (counted: its rectangles).
    explicit BandedClip(const QRegion& region);

    bool isEmpty() const { return nodes_.empty(); }
    long long rectCount() const { return ends_.empty() ? 0 : ends_.back(); }
    QRect boundingRect() const { return bounds_; }

    // The whole clip as one region: its rectangles counted.
    QRegion toRegion() const;

    // This clip combined with other by op (RGN_OR, RGN_XOR, RGN_DIFF), as
    // regionCombined() combines regions, rectangle for rectangle: the chunks
    // of the rows other's box reaches combined, the rest shared. Where the
    // rows come out as they were, this clip itself is given.
    BandedClip combined(const QRegion& other, int op) const;

    // This clip within r: the nodes and chunks inside r shared, those
    // reaching beyond it cut (their rectangles counted), those outside it
    // left out. A clip of a surface's work area handed to the surface
    // costs the chunks that reach beyond the surface, not the clip.
    BandedClip cutTo(const QRect& r) const;

    // Whether both hold the same blocks (a clip given back as it stood).
    bool sameBlocks(const BandedClip& other) const { return nodes_ == other.nodes_; }

    // Hands each rectangle inside area, cut to it, to f, chunk by chunk of
    // the area's rows (f may return false to stop), as forEachRectWithin()
    // over a region does; the searches are counted.
    template <class F>
    void forEachRectWithin(const QRect& area, F&& f) const
    {
        if (area.isEmpty())
            return;
        Place at = firstReaching(area.top());
        for (; at.node < nodes_.size(); next(at)) {
            const Chunk& c = *nodes_[at.node]->chunks[at.chunk];
            if (c.bounds.top() > area.bottom())
                return;
            bool stopped = false;
            fw::forEachRectWithin(c.rects.data(), c.rects.data() + c.rects.size(), area,
                                  [&](const QRect& r) {
                                      if (handRect(f, r))
                                          return true;
                                      stopped = true;
                                      return false;
                                  });
            if (stopped)
                return;
        }
    }

    // The rectangles on rows top to bottom (whole bands reaching them), by
    // the chunks' counts; the searches counted.
    long long rectsOnRows(int top, int bottom) const;

private:
    struct Place {
        std::size_t node = 0, chunk = 0;
    };
    // The first chunk whose rows reach row y or lie below it (found by
    // halving over the nodes, then the node's chunks; counted).
    Place firstReaching(int y) const;
    void next(Place& p) const
    {
        if (++p.chunk == nodes_[p.node]->chunks.size()) {
            ++p.node;
            p.chunk = 0;
        }
    }
    // Sets the nodes and works out the counts and the bounds (counted: the
    // nodes' handles).
    void setNodes(std::vector<std::shared_ptr<const Node>> nodes);

    std::vector<std::shared_ptr<const Node>> nodes_;
    // The rectangles of the nodes up to each one's end.
    std::vector<long long> ends_;
    QRect bounds_;
    std::size_t block_ = kChunkRects;
};

// A clip of several rectangles as a surface holds it: a region, or a
// banded clip whose whole region is built only where a reader takes the
// whole (once, counted as its rectangles, and shared by the copies). The
// readers below ask a banded clip by the rows they reach.
class ClipRegion {
public:
    ClipRegion(const QRegion& region) : whole_(std::make_shared<QRegion>(region)) {}
    explicit ClipRegion(BandedClip clip) : banded_(std::move(clip)) {}

    const BandedClip* banded() const { return banded_ ? &*banded_ : nullptr; }
    // The whole region (built from the chunks the first time it is asked).
    const QRegion& whole() const;
    operator const QRegion&() const { return whole(); }

    long long rectCount() const { return banded_ ? banded_->rectCount() : whole_->rectCount(); }
    QRect boundingRect() const
    {
        return banded_ ? banded_->boundingRect() : whole_->boundingRect();
    }
    bool isEmpty() const { return banded_ ? banded_->isEmpty() : whole_->isEmpty(); }
    const QRect* begin() const { return whole().begin(); }
    const QRect* end() const { return whole().end(); }

    // Whether other holds the very rectangles this does (the same blocks,
    // or the same region shared), without a look at them.
    bool sameAs(const ClipRegion& other) const
    {
        if (banded_ || other.banded_)
            return banded_ && other.banded_ && banded_->sameBlocks(*other.banded_);
        return whole_->begin() == other.whole_->begin() &&
               whole_->rectCount() == other.whole_->rectCount();
    }

    // The same rectangles: the same blocks, or regions alike.
    bool operator==(const ClipRegion& other) const;

private:
    std::optional<BandedClip> banded_;
    mutable std::shared_ptr<QRegion> whole_;
};

// The readers of a region, for a banded clip: the part inside area as a
// region (its rectangles only, not the clip's), whether it holds p, the
// rectangles inside area, those on rows top to bottom.
QRegion regionWithin(const BandedClip& clip, const QRect& area);
bool regionHolds(const BandedClip& clip, QPoint p);
template <class F>
void forEachRectWithin(const BandedClip& clip, const QRect& area, F&& f)
{
    clip.forEachRectWithin(area, std::forward<F>(f));
}
inline long long rectsOnRows(const BandedClip& clip, int top, int bottom)
{
    return clip.rectsOnRows(top, bottom);
}

// The same for a clip a surface holds: by its chunks where it has them.
QRegion regionWithin(const ClipRegion& clip, const QRect& area);
QRegion regionAnd(const ClipRegion& clip, const QRegion& other);
bool regionHolds(const ClipRegion& clip, QPoint p);
long long rectsOnRows(const ClipRegion& clip, int top, int bottom);
template <class F>
void forEachRectWithin(const ClipRegion& clip, const QRect& area, F&& f)
{
    if (const BandedClip* b = clip.banded())
        b->forEachRectWithin(area, std::forward<F>(f));
    else
        forEachRectWithin(clip.whole(), area, std::forward<F>(f));
}

} // namespace fw
