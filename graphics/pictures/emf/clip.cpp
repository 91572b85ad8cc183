// Clip records: regions of rectangles, clip rectangles and clip paths,
// combined by their modes within the surface's own clip.
#include "graphics/pictures/emf/player.h"

namespace emf {

std::optional<bool> Player::playClip(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SELECTCLIPPATH: {
        U_EMRSELECTCLIPPATH r;
        if (readRecord(rec, r) && !pathOpen_ && !path_.empty())
            if (const auto region = pathRegion())
                combineClip(*region, r.iMode);
        path_.clear();
        return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: return selectClip(rec);
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT: {
        U_EMRINTERSECTCLIPRECT r;
        if (!readRecord(rec, r))
            return true;
        const std::uint32_t mode = type == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF;
        if (turned()) {
            // The turned rectangle, not the box around it.
            if (const auto area = turnedRects({r.rclClip}, workArea()))
                combineClip(*area, mode);
            else
                skip(type);
            return true;
        }
        QPoint c, d;
        box(r.rclClip, c, d);
        combineClip(QRegion(dc_.deviceRect(c.x(), c.y(), d.x(), d.y())), mode);
        return true;
    }
    case U_EMR_OFFSETCLIPRGN: {
        U_EMROFFSETCLIPRGN r;
        if (!readRecord(rec, r) || !clip_)
            return true;
        const QPoint o = map(r.ptlOffset.x, r.ptlOffset.y) - map(0, 0);
        clip_->translate(o.x(), -o.y());
        *clip_ &= QRegion(workArea());
        applyClip();
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::combineClip(const QRegion& r, std::uint32_t mode)
{
    QRegion base = clip_ ? *clip_ : surface();
    switch (mode) {
    case U_RGN_AND: base &= r; break;
    case U_RGN_OR: base |= r; break;
    case U_RGN_XOR: base ^= r; break;
    case U_RGN_DIFF: base -= r; break;
    case U_RGN_COPY: base = r; break;
    default: return;
    }
    // Kept within the work area: what lies farther never shows, and a clip
    // combined and moved over and over stays as large as the surface.
    clip_ = base & QRegion(workArea());
    applyClip();
}

// Sets the surface's clip from the metafile's, within the surface's own.
void Player::applyClip()
{
    pieces_.clear();
    if (!clip_) {
        dc_.selectClip(outerClip_);
        return;
    }
    // A region of several rectangles: cut against once where the surface
    // takes a region, else each figure drawn once per rectangle.
    const QRegion r = *clip_ & surface();
    if (!selectRegion(r))
        pieces_.assign(r.begin(), r.end());
}

// Makes a region in device pixels the surface's clip. False when it is of
// several rectangles and the surface takes no region: the box around it is
// the clip then.
bool Player::selectRegion(const QRegion& r)
{
    if (r.isEmpty()) {
        dc_.selectClipRect(QRect(0, 0, 0, 0));
        return true;
    }
    if (r.rectCount() > 1 && dc_.selectClipRegion(r))
        return true;
    dc_.selectClipRect(r.boundingRect());
    return r.rectCount() <= 1;
}

// A clip region (rectangles in the reference device's pixels) combined by
// its mode; no region with RGN_COPY: no clip.
bool Player::selectClip(std::string_view rec)
{
    U_EMREXTSELECTCLIPRGN r;
    const std::size_t at = offsetof(U_EMREXTSELECTCLIPRGN, RgnData);
    if (rec.size() < at)
        return false;
    std::memcpy(&r, rec.data(), at);
    if (r.cbRgnData == 0) {
        if (r.iMode == U_RGN_COPY) {
            clip_.reset();
            applyClip();
        }
        return true;
    }
    U_RGNDATAHEADER rdh;
    if (rec.size() - at < sizeof(rdh))
        return false;
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    auto pixels = [&](const U_RECTL& b) {
        const int l = whole(column(b.left)), r2 = whole(column(b.right));
        const int t = whole(row(b.top)), bb = whole(row(b.bottom));
        // The right and bottom edges stay outside.
        return QRect(QPoint(std::min(l, r2), std::min(t, bb)),
                     QPoint(std::max(l, r2) - 1, std::max(t, bb) - 1));
    };
    // The region's rectangles may overlap and be very many: their union
    // within the work area.
    std::vector<QRect> rects;
    rects.reserve(rdh.nCount);
    for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
        U_RECTL b;
        std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
        if (const QRect p = pixels(b); p.isValid())
            rects.push_back(p);
    }
    combineClip(unionWithin(rects, workArea()), r.iMode);
    return true;
}

} // namespace emf
