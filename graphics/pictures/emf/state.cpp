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
            given_.text = colourOf(r.crColor);
            dc_.setTextColor(resolved(given_.text));
            recolourMonoBrush();
        }
        return true;
    }
    case U_EMR_SETMITERLIMIT: {
        // A whole number of pen widths; one below 1 is refused, as the
        // reference device refuses it.
        U_EMRSETMITERLIMIT r;
        if (readRecord(rec, r))
            dc_.setMiterLimit(double(r.eMiterLimit));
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
            given_.background = colourOf(r.crColor);
            dc_.setBkColor(resolved(given_.background));
            recolourMonoBrush();
        }
        return true;
    }
    default: return std::nullopt;
    }
}

// At most kMostSaved levels are kept; a level saved beyond them is not
// (counted), but still counts in the depth, so that a level restored by
// its number or relatively below it lands where the file means. A kept
// level or the start is restored as it was; a level not kept cannot be
// (counted, the state stays).
void Player::saveState()
{
    if (saved_.size() < kMostSaved && droppedSaves_ == 0) {
        saved_.push_back({dc_.state(), map_, clip_, handedClip_, clockwise_, brushOrigin_,
                          stretchMode_, palette_, given_, monoSelected_, clipShape_});
        return;
    }
    ++droppedSaves_;
    skip(U_EMR_SAVEDC);
}

void Player::restoreState(std::string_view rec)
{
    U_EMRRESTOREDC r;
    if (!readRecord(rec, r))
        return;
    // Negative: that many levels back; positive: that level (1 the first
    // saved). The depth counts the levels not kept.
    const std::int64_t depth = std::int64_t(saved_.size()) + std::int64_t(droppedSaves_);
    const std::int64_t level =
        r.iRelative < 0 ? depth + r.iRelative : std::int64_t{r.iRelative} - 1;
    if (level < 0 || level >= depth)
        return;
    if (level >= std::int64_t(saved_.size())) {
        // A level not kept: the depth goes back to it, the state stays.
        droppedSaves_ = std::uint64_t(level - std::int64_t(saved_.size()));
        skip(U_EMR_RESTOREDC);
        return;
    }
    droppedSaves_ = 0;
    const Saved s = saved_[std::size_t(level)];
    saved_.resize(std::size_t(level));
    dc_.setState(s.dc);
    map_ = s.map;
    clip_ = s.clip;
    clipShape_ = s.clipShape;
    clockwise_ = s.clockwise;
    brushOrigin_ = s.brushOrigin;
    stretchMode_ = s.stretchMode;
    palette_ = s.palette;
    given_ = s.given;
    monoSelected_ = s.monoSelected;
    handedClip_ = s.handedClip;
    applyClip();
}

} // namespace emf
