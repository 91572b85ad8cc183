#include "platform/fw/fw_bandedclip.h"

#include "platform/fw/fw_dc.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

namespace fw {

namespace {

using ChunkRef = std::shared_ptr<const BandedClip::Chunk>;
using NodeRef = std::shared_ptr<const BandedClip::Node>;

// The rectangles from begin to end (whole bands) in chunks: a chunk closed
// at the end of the first band that takes it to block rectangles. Counted:
// the rectangles copied.
void chunksOf(const QRect* begin, const QRect* end, std::size_t block, std::vector<ChunkRef>& into)
{
    drawingWork += end - begin;
    while (begin != end) {
        const QRect* to = begin;
        while (to != end && std::size_t(to - begin) < block) {
            const int top = to->top();
            while (to != end && to->top() == top)
                ++to;
        }
        auto chunk = std::make_shared<BandedClip::Chunk>();
        chunk->rects.assign(begin, to);
        int left = begin->left(), right = begin->right();
        for (const QRect* q = begin; q != to; ++q) {
            left = std::min(left, q->left());
            right = std::max(right, q->right());
        }
        chunk->bounds = QRect(QPoint(left, begin->top()), QPoint(right, (to - 1)->bottom()));
        into.push_back(std::move(chunk));
        begin = to;
    }
}

// Chunks in nodes of block chunks (the last taking a remnant under half of
// it). Counted: the handles copied.
void nodesOf(const std::vector<ChunkRef>& chunks, std::size_t block, std::vector<NodeRef>& into)
{
    drawingWork += std::ssize(chunks);
    for (std::size_t from = 0; from < chunks.size();) {
        std::size_t to = std::min(chunks.size(), from + block);
        if (chunks.size() - to < block / 2)
            to = chunks.size();
        auto node = std::make_shared<BandedClip::Node>();
        long long count = 0;
        QRect bounds;
        for (std::size_t i = from; i < to; ++i) {
            node->chunks.push_back(chunks[i]);
            count += std::ssize(chunks[i]->rects);
            node->ends.push_back(count);
            bounds |= chunks[i]->bounds;
        }
        node->bounds = bounds;
        into.push_back(std::move(node));
        from = to;
    }
}

// The size of the blocks for a clip of count rectangles: the cube root,
// kChunkRects at least.
std::size_t blockFor(long long count)
{
    std::size_t block = BandedClip::kChunkRects;
    while (std::int64_t(block) * std::int64_t(block) * std::int64_t(block) < count)
        block *= 2;
    return block;
}

} // namespace

BandedClip::BandedClip(const QRegion& region) : block_(blockFor(region.rectCount()))
{
    std::vector<ChunkRef> chunks;
    chunksOf(region.begin(), region.end(), block_, chunks);
    std::vector<NodeRef> nodes;
    nodesOf(chunks, block_, nodes);
    setNodes(std::move(nodes));
}

void BandedClip::setNodes(std::vector<NodeRef> nodes)
{
    nodes_ = std::move(nodes);
    ends_.clear();
    bounds_ = QRect();
    long long count = 0;
    for (const NodeRef& n : nodes_) {
        count += n->ends.back();
        ends_.push_back(count);
        bounds_ |= n->bounds;
    }
    drawingWork += std::ssize(nodes_);
}

QRegion BandedClip::toRegion() const
{
    std::vector<QRect> rects;
    rects.reserve(std::size_t(rectCount()));
    for (const NodeRef& n : nodes_)
        for (const ChunkRef& c : n->chunks)
            rects.insert(rects.end(), c->rects.begin(), c->rects.end());
    drawingWork += std::ssize(rects) + std::ssize(nodes_);
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

BandedClip::Place BandedClip::firstReaching(int y) const
{
    const auto node = std::partition_point(
        nodes_.begin(), nodes_.end(), [&](const NodeRef& n) { return n->bounds.bottom() < y; });
    drawingWork += std::bit_width(nodes_.size());
    if (node == nodes_.end())
        return {nodes_.size(), 0};
    const auto& chunks = (*node)->chunks;
    const auto chunk = std::partition_point(
        chunks.begin(), chunks.end(), [&](const ChunkRef& c) { return c->bounds.bottom() < y; });
    drawingWork += std::bit_width(chunks.size());
    return {std::size_t(node - nodes_.begin()), std::size_t(chunk - chunks.begin())};
}

long long BandedClip::rectsOnRows(int top, int bottom) const
{
    if (top > bottom || isEmpty())
        return 0;
    // The rectangles before the first chunk reaching top and before the
    // first below bottom, by the counts, and within those two chunks by
    // halving.
    const auto before = [&](int y, bool below) {
        const auto node = std::partition_point(nodes_.begin(), nodes_.end(), [&](const NodeRef& n) {
            return below ? n->bounds.top() <= y : n->bounds.bottom() < y;
        });
        drawingWork += std::bit_width(nodes_.size());
        const long long start =
            node == nodes_.begin() ? 0 : ends_[std::size_t(node - nodes_.begin()) - 1];
        // Within the node before (for below: the last one starting on or
        // above y), the rectangles before y.
        const auto in = below ? node - (node == nodes_.begin() ? 0 : 1) : node;
        if (in == nodes_.end() || (below && node == nodes_.begin()))
            return start;
        const Node& n = **in;
        const long long nodeStart =
            in == nodes_.begin() ? 0 : ends_[std::size_t(in - nodes_.begin()) - 1];
        const auto chunk =
            std::partition_point(n.chunks.begin(), n.chunks.end(), [&](const ChunkRef& c) {
                return below ? c->bounds.top() <= y : c->bounds.bottom() < y;
            });
        drawingWork += std::bit_width(n.chunks.size());
        const auto inChunk = below ? chunk - (chunk == n.chunks.begin() ? 0 : 1) : chunk;
        const std::size_t ci = std::size_t(inChunk - n.chunks.begin());
        long long count = nodeStart + (ci == 0 ? 0 : n.ends[ci - 1]);
        if (inChunk == n.chunks.end() || (below && chunk == n.chunks.begin()))
            return count;
        const auto& rects = (*inChunk)->rects;
        const auto q = std::partition_point(rects.begin(), rects.end(), [&](const QRect& r) {
            return below ? r.top() <= y : r.bottom() < y;
        });
        drawingWork += std::bit_width(rects.size());
        return count + (q - rects.begin());
    };
    return std::max(0LL, before(bottom, true) - before(top, false));
}

BandedClip BandedClip::combined(const QRegion& other, int op) const
{
    if (other.isEmpty() || isEmpty()) {
        // Nothing to combine with, or nothing to keep: the region alone.
        if (other.isEmpty())
            return *this;
        drawingWork += 1 + other.rectCount();
        return op == RGN_DIFF ? BandedClip() : BandedClip(other);
    }
    const QRect box = other.boundingRect();
    // The chunks whose rows reach other's box, by halving: from the first
    // reaching its top to the last starting on or above its bottom (at
    // least one, the nearest, so that a region in a gap between chunks has
    // one to join).
    Place first = firstReaching(box.top());
    if (first.node == nodes_.size()) {
        first.node = nodes_.size() - 1;
        first.chunk = nodes_.back()->chunks.size() - 1;
    }
    Place past = first;
    std::vector<const Chunk*> near;
    for (; past.node < nodes_.size(); next(past)) {
        const Chunk& c = *nodes_[past.node]->chunks[past.chunk];
        if (!near.empty() && c.bounds.top() > box.bottom())
            break;
        near.push_back(&c);
    }
    std::vector<QRect> rects;
    for (const Chunk* c : near)
        rects.insert(rects.end(), c->rects.begin(), c->rects.end());
    drawingWork += std::ssize(rects) + std::ssize(near);
    QRegion piece;
    piece.setRects(rects.data(), int(rects.size()));
    const QRegion changed = regionCombined(piece, other, op);
    if (changed.begin() == piece.begin() && changed.rectCount() == piece.rectCount())
        return *this;
    // The node holding the first chunk up to the one holding the last
    // rebuilt: their chunks before and after those combined kept (shared),
    // the combined rows in new chunks; the other nodes shared.
    const std::size_t lastNode = past.chunk == 0 ? past.node - 1 : past.node;
    std::vector<ChunkRef> chunks;
    const auto& firstChunks = nodes_[first.node]->chunks;
    chunks.insert(chunks.end(), firstChunks.begin(),
                  firstChunks.begin() + std::ptrdiff_t(first.chunk));
    chunksOf(changed.begin(), changed.end(), block_, chunks);
    if (past.chunk != 0) {
        const auto& lastChunks = nodes_[past.node]->chunks;
        chunks.insert(chunks.end(), lastChunks.begin() + std::ptrdiff_t(past.chunk),
                      lastChunks.end());
    }
    std::vector<NodeRef> nodes(nodes_.begin(), nodes_.begin() + std::ptrdiff_t(first.node));
    nodesOf(chunks, block_, nodes);
    nodes.insert(nodes.end(), nodes_.begin() + std::ptrdiff_t(lastNode) + 1, nodes_.end());
    BandedClip result;
    result.block_ = block_;
    result.setNodes(std::move(nodes));
    // A clip grown past eight times the rectangles its blocks were sized
    // for (by regions of as many combined with it) is put in larger ones.
    if (blockFor(result.rectCount()) > 2 * block_)
        return BandedClip(result.toRegion());
    return result;
}

BandedClip BandedClip::cutTo(const QRect& r) const
{
    if (r.contains(bounds_) || isEmpty())
        return *this;
    std::vector<NodeRef> nodes;
    drawingWork += std::ssize(nodes_);
    for (const NodeRef& node : nodes_) {
        if (r.contains(node->bounds)) {
            nodes.push_back(node);
            continue;
        }
        if (!r.intersects(node->bounds))
            continue;
        std::vector<ChunkRef> chunks;
        drawingWork += std::ssize(node->chunks);
        for (const ChunkRef& chunk : node->chunks) {
            if (r.contains(chunk->bounds)) {
                chunks.push_back(chunk);
                continue;
            }
            if (!r.intersects(chunk->bounds))
                continue;
            std::vector<QRect> cut;
            for (const QRect& q : chunk->rects)
                if (const QRect c = q & r; !c.isEmpty())
                    cut.push_back(c);
            drawingWork += std::ssize(chunk->rects);
            if (cut.empty())
                continue;
            // Cut to the same columns, bands alike above one another stay
            // apart: the rectangles are the same either way.
            chunksOf(cut.data(), cut.data() + cut.size(), block_, chunks);
        }
        if (!chunks.empty())
            nodesOf(chunks, block_, nodes);
    }
    BandedClip result;
    result.block_ = block_;
    result.setNodes(std::move(nodes));
    return result;
}

QRegion regionWithin(const BandedClip& clip, const QRect& area)
{
    if (area.isEmpty() || clip.isEmpty())
        return {};
    std::vector<QRect> kept;
    clip.forEachRectWithin(area, [&](const QRect& r) { kept.push_back(r); });
    drawingWork += std::ssize(kept);
    QRegion within;
    if (!kept.empty())
        within.setRects(kept.data(), int(kept.size()));
    return within;
}

bool regionHolds(const BandedClip& clip, QPoint p)
{
    bool held = false;
    clip.forEachRectWithin(QRect(p, QSize(1, 1)), [&](const QRect&) {
        held = true;
        return false;
    });
    return held;
}

const QRegion& ClipRegion::whole() const
{
    if (!whole_)
        whole_ = std::make_shared<QRegion>(banded_->toRegion());
    return *whole_;
}

bool ClipRegion::operator==(const ClipRegion& other) const
{
    if (banded_ && other.banded_ && banded_->sameBlocks(*other.banded_))
        return true;
    if (rectCount() != other.rectCount() || boundingRect() != other.boundingRect())
        return false;
    return whole() == other.whole();
}

QRegion regionWithin(const ClipRegion& clip, const QRect& area)
{
    if (const BandedClip* b = clip.banded())
        return regionWithin(*b, area);
    return regionWithin(clip.whole(), area);
}

QRegion regionAnd(const ClipRegion& clip, const QRegion& other)
{
    const QRegion near = regionWithin(clip, other.boundingRect());
    drawingWork += other.rectCount() + near.rectCount();
    return near & other;
}

bool regionHolds(const ClipRegion& clip, QPoint p)
{
    if (const BandedClip* b = clip.banded())
        return regionHolds(*b, p);
    return regionHolds(clip.whole(), p);
}

long long rectsOnRows(const ClipRegion& clip, int top, int bottom)
{
    if (const BandedClip* b = clip.banded())
        return b->rectsOnRows(top, bottom);
    return rectsOnRows(clip.whole(), top, bottom);
}

} // namespace fw
