// Mapping records: the mapping mode, window and viewport origins and
// extents, and the world transform; and the mapping of logical points and
// lengths onto the target by them.
#include "graphics/pictures/emf/player.h"

namespace emf {

// Returns true for every mapping record it recognizes, even when the record is unreadable or its
// values are refused. It returns nullopt for any other type, so the caller can hand that record
// elsewhere.
std::optional<bool> Player::playMapping(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SETMAPMODE: {
        U_EMRSETMAPMODE r;
        // An unreadable record or a mode outside U_MM_MIN..U_MM_MAX leaves the earlier mode in
        // force.
        if (readRecord(rec, r) && r.iMode >= U_MM_MIN && r.iMode <= U_MM_MAX)
            map_.mode = r.iMode;
        return true;
    }
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: {
        // Both origin records are read through one layout; the record type decides which origin
        // receives the point.
        U_EMRSETWINDOWORGEX r;
        if (readRecord(rec, r))
            (type == U_EMR_SETWINDOWORGEX ? map_.winOrg : map_.vpOrg) =
                QPointF(r.ptlOrigin.x, r.ptlOrigin.y);
        return true;
    }
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
        U_EMRSETWINDOWEXTEX r;
        // A zero extent is refused because scales divides by the window extent.
        if (readRecord(rec, r) && r.szlExtent.cx != 0 && r.szlExtent.cy != 0)
            (type == U_EMR_SETWINDOWEXTEX ? map_.winExt : map_.vpExt) =
                QSizeF(r.szlExtent.cx, r.szlExtent.cy);
        return true;
    }
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: scaleExtent(type, rec); return true;
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: worldTransform(type, rec); return true;
    default: return std::nullopt;
    }
}

void Player::scaleExtent(std::uint32_t type, std::string_view rec)
{
    U_EMRSCALEVIEWPORTEXTEX r;
    // A zero numerator or denominator leaves the extent unchanged.
    if (!readRecord(rec, r) || r.xNum == 0 || r.xDenom == 0 || r.yNum == 0 || r.yDenom == 0)
        return;
    QSizeF& ext = type == U_EMR_SCALEVIEWPORTEXTEX ? map_.vpExt : map_.winExt;
    // Example: an extent of 100 x 50 scaled by 3/2 and 1/4 becomes 150 x 12.5.
    const double w = ext.width() * r.xNum / r.xDenom, h = ext.height() * r.yNum / r.yDenom;
    // A result smaller than 1e-6 or of 1e12 or more in magnitude is dropped, so the later division
    // in scales stays finite.
    if (std::abs(w) >= 1e-6 && std::abs(h) >= 1e-6 && std::abs(w) < 1e12 && std::abs(h) < 1e12)
        ext = QSizeF(w, h);
}

void Player::worldTransform(std::uint32_t type, std::string_view rec)
{
    U_EMRMODIFYWORLDTRANSFORM r{};
    if (type == U_EMR_SETWORLDTRANSFORM) {
        U_EMRSETWORLDTRANSFORM s;
        if (!readRecord(rec, s))
            return;
        r.xform = s.xform;
        // Mode 4 is the "set" case in setWorld: the record's transform replaces the world
        // transform outright.
        r.iMode = 4;
    } else if (!readRecord(rec, r)) {
        return;
    }
    if (!setWorld(r.xform, r.iMode))
        skip(type);
}

bool Player::setWorld(const U_XFORM& x, std::uint32_t mode)
{
    // Each of the six entries must be finite and at most 1e9 in magnitude; otherwise false is
    // returned and the world transform is kept.
    const double v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    for (double e : v)
        if (!std::isfinite(e) || std::abs(e) > 1e9)
            return false;
    const QTransform t(v[0], v[1], v[2], v[3], v[4], v[5]);
    QTransform world;
    switch (mode) {
    case U_MWT_IDENTITY: break;
    // With QTransform's row-vector order, t * world applies t first and then the old world
    // transform.
    case U_MWT_LEFTMULTIPLY: world = t * map_.world; break;
    case U_MWT_RIGHTMULTIPLY: world = map_.world * t; break;
    case 4: world = t; break; // set
    default: return false;
    }
    // A transform that folds the plane onto a line is refused, as the
    // reference device refuses it: the one before stays.
    const double det = world.determinant();
    if (!std::isfinite(det) || det == 0.0)
        return false;
    map_.world = world;
    return true;
}

// ---------------------------------------------------------------------------
// Logical units to target pixels

void Player::scales(double& sx, double& sy) const
{
    // Millimetres per logical unit for the fixed modes; for example, twips give 25.4 / 1440 mm.
    double mm = 0.0;
    switch (map_.mode) {
    case U_MM_LOMETRIC: mm = 0.1; break;
    case U_MM_HIMETRIC: mm = 0.01; break;
    case U_MM_LOENGLISH: mm = 0.254; break;
    case U_MM_HIENGLISH: mm = 0.0254; break;
    case U_MM_TWIPS: mm = 25.4 / 1440.0; break;
    case U_MM_ISOTROPIC:
    case U_MM_ANISOTROPIC: {
        sx = map_.vpExt.width() / map_.winExt.width();
        sy = map_.vpExt.height() / map_.winExt.height();
        if (map_.mode == U_MM_ISOTROPIC) {
            // The smaller magnitude is used on both axes and each sign is kept; for example, sx 2
            // and sy -0.5 become 0.5 and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        return;
    }
    default: sx = sy = 1.0; return; // MM_TEXT
    }
    // The fixed modes: y grows upwards.
    sx = mm * pxPerMmX_;
    sy = -mm * pxPerMmY_;
}

QPointF Player::toReference(double x, double y) const
{
    // The order is world transform, then subtract the window origin, scale, and add the viewport
    // origin.
    const QPointF w = map_.world.map(QPointF(x, y));
    double sx, sy;
    scales(sx, sy);
    return {(w.x() - map_.winOrg.x()) * sx + map_.vpOrg.x(),
            (w.y() - map_.winOrg.y()) * sy + map_.vpOrg.y()};
}

double Player::column(double x) const
{
    return held(target_.left() + held((x - frameLeft_) * scaleX_));
}

double Player::row(double y) const
{
    return held(target_.top() + held((y - frameTop_) * scaleY_));
}

QPointF Player::devicePoint(double x, double y) const
{
    const QPointF r = toReference(x, y);
    return {column(r.x()), row(r.y())};
}

QPointF Player::deviceVector(double dx, double dy) const
{
    // Subtracting the mapped origin cancels every translation, so only scale and rotation act on
    // the vector.
    const QPointF a = toReference(0, 0), b = toReference(dx, dy);
    return {held((b.x() - a.x()) * scaleX_), held((b.y() - a.y()) * scaleY_)};
}

QPointF Player::fineMap(double x, double y) const
{
    const QPointF r = toReference(x, y);
    // The y value is given as dc_.yBase() minus the row.
    return {column(r.x()), held(dc_.yBase() - row(r.y()))};
}

QPoint Player::map(double x, double y) const
{
    const QPointF p = fineMap(x, y);
    return {whole(p.x()), whole(p.y())};
}

double Player::lengthScale() const
{
    double sx, sy;
    scales(sx, sy);
    // The square root of the world determinant is its length factor; a singular world transform
    // counts as 1.
    const double world = std::sqrt(std::abs(map_.world.determinant()));
    // This is the geometric mean of the two axis scales. Example: sx*scaleX_ = 4, sy*scaleY_ = -1
    // and an identity world transform give 2.
    return std::sqrt(std::abs(sx * scaleX_ * sy * scaleY_)) * (world > 0 ? world : 1.0);
}

int Player::mapWidth(double w) const
{
    // A width of zero or less maps to 1 pixel, and any mapped width is at least 1.
    return w <= 0 ? 1 : std::max(1, whole(held(w * lengthScale())));
}

void Player::box(const U_RECTL& r, QPoint& a, QPoint& b) const
{
    a = map(r.left, r.top);
    b = map(r.right, r.bottom);
    // When the mapping is not turned, two opposite corners already bound the box.
    if (!turned())
        return;
    // When it is turned, all four corners are mapped and their bounds taken; a gets the largest y
    // and b the smallest.
    const QPoint c = map(r.right, r.top), d = map(r.left, r.bottom);
    const int l = std::min({a.x(), b.x(), c.x(), d.x()}),
              rr = std::max({a.x(), b.x(), c.x(), d.x()});
    const int t = std::max({a.y(), b.y(), c.y(), d.y()}),
              bb = std::min({a.y(), b.y(), c.y(), d.y()});
    a = {l, t};
    b = {rr, bb};
}

} // namespace emf
