// State records: the settings of the surface, saved and restored.
#include "graphics/pictures/emf/player.h"

namespace emf {

std::optional<bool> Player::playState(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SAVEDC: saveState(); return true;
    case U_EMR_RESTOREDC: restoreState(rec); return true;
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2:
    case U_EMR_SETPOLYFILLMODE: {
        U_EMRSETBKMODE r;
        if (!readRecord(rec, r))
            return true;
        if (type == U_EMR_SETBKMODE)
            dc_.setBkMode(r.iMode == U_OPAQUE ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
        else if (type == U_EMR_SETPOLYFILLMODE)
            dc_.setPolyFillMode(r.iMode == U_WINDING ? fw::WINDING : fw::ALTERNATE);
        else if (r.iMode >= 1 && r.iMode <= 16)
            dc_.setROP2(static_cast<int>(r.iMode));
        return true;
    }
    case U_EMR_SETARCDIRECTION: {
        U_EMRSETARCDIRECTION r;
        if (readRecord(rec, r) &&
            (r.iArcDirection == U_AD_CLOCKWISE || r.iArcDirection == U_AD_COUNTERCLOCKWISE))
            clockwise_ = r.iArcDirection == U_AD_CLOCKWISE;
        return true;
    }
    case U_EMR_SETBRUSHORGEX: {
        U_EMRSETBRUSHORGEX r;
        if (readRecord(rec, r))
            brushOrigin_ = QPoint(whole(column(r.ptlOrigin.x)), whole(row(r.ptlOrigin.y)));
        return true;
    }
    case U_EMR_SETTEXTCOLOR: {
        U_EMRSETTEXTCOLOR r;
        if (readRecord(rec, r)) {
            dc_.setTextColor(resolved(colourOf(r.crColor)));
            recolourMonoBrush();
        }
        return true;
    }
    case U_EMR_SETTEXTALIGN: {
        U_EMRSETTEXTALIGN r;
        if (readRecord(rec, r))
            dc_.setTextAlign(static_cast<int>(r.iMode & 0x1F));
        return true;
    }
    case U_EMR_SETBKCOLOR: {
        U_EMRSETBKCOLOR r;
        if (readRecord(rec, r)) {
            dc_.setBkColor(resolved(colourOf(r.crColor)));
            recolourMonoBrush();
        }
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::saveState()
{
    if (saved_.size() < 1024)
        saved_.push_back({dc_.state(), dc_.polyFillMode(), map_, clip_, clockwise_, brushOrigin_,
                          stretchMode_, palette_, monoSelected_});
}

void Player::restoreState(std::string_view rec)
{
    U_EMRRESTOREDC r;
    if (!readRecord(rec, r))
        return;
    // Negative: that many levels back; positive: that level.
    const std::int64_t level =
        r.iRelative < 0 ? std::int64_t(saved_.size()) + r.iRelative : std::int64_t{r.iRelative} - 1;
    if (level < 0 || level >= std::int64_t(saved_.size()))
        return;
    const Saved s = saved_[std::size_t(level)];
    saved_.resize(std::size_t(level));
    dc_.selectPen(s.dc.pen);
    dc_.selectBrush(s.dc.brush);
    dc_.selectFont(s.dc.font);
    dc_.setROP2(s.dc.rop2);
    dc_.setBkMode(s.dc.bkMode);
    dc_.setBkColor(s.dc.bkColor);
    dc_.setTextColor(s.dc.textColor);
    dc_.setTextAlign(s.dc.textAlign);
    dc_.moveTo(s.dc.position.x(), s.dc.position.y());
    dc_.setPolyFillMode(s.fillMode);
    map_ = s.map;
    clip_ = s.clip;
    clockwise_ = s.clockwise;
    brushOrigin_ = s.brushOrigin;
    stretchMode_ = s.stretchMode;
    palette_ = s.palette;
    monoSelected_ = s.monoSelected;
    applyClip();
}

} // namespace emf
