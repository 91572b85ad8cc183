// Text records: EXTTEXTOUTW, EXTTEXTOUTA and SMALLTEXTOUT, each read into
// a TextRecord and then drawn.
#include "graphics/pictures/emf/player.h"

#include "lib/codepage.h"
#include "platform/fw/fw_cut.h"

#include <QFontMetrics>
#include <QString>

#include <numbers>
#include <vector>

namespace emf {

// A text record as read (EXTTEXTOUTW, EXTTEXTOUTA, SMALLTEXTOUT): what the
// drawing of it needs.
struct TextRecord {
    std::uint32_t type = 0;
    std::uint32_t options = 0;
    bool advanced = false; // written in the advanced graphics mode
    U_POINTL reference{};
    std::optional<U_RECTL> rect; // the opaque and clipping rectangle
    std::uint32_t count = 0;     // characters as the record counts them
    QString text;
    // One advance per UTF-16 unit of the text; none: the font's own.
    std::vector<std::int32_t> dx;
    bool dy = false;         // vertical advances given (drawn without)
    bool noCodePage = false; // 8-bit text in a character set without a code page
};

namespace {

// The largest font size (height or width, device pixels) drawn as it is,
// and how the play report names a font held to it.
constexpr double kMostFontPixels = 8192.0;
constexpr const char* kHeldFontText = "font size held at 8192 px";

// The code page of 8-bit text in a font's character set, as a Western
// system reads it (ANSI and DEFAULT: Windows-1252; OEM: the OEM code page
// beside it); nullopt for the character sets without one (symbol fonts,
// the Macintosh set, the ones no code page names).
std::optional<unsigned> codePageOfCharSet(int charSet)
{
    constexpr int kVietnamese = 163;
    switch (charSet) {
    case U_ANSI_CHARSET:
    case U_DEFAULT_CHARSET: return 1252;
    case U_EASTEUROPE_CHARSET: return 1250;
    case U_RUSSIAN_CHARSET: return 1251;
    case U_GREEK_CHARSET: return 1253;
    case U_TURKISH_CHARSET: return 1254;
    case U_HEBREW_CHARSET: return 1255;
    case U_ARABIC_CHARSET: return 1256;
    case U_BALTIC_CHARSET: return 1257;
    case kVietnamese: return 1258;
    case U_THAI_CHARSET: return 874;
    case U_SHIFTJIS_CHARSET: return 932;
    case U_GB2312_CHARSET: return 936;
    case U_HANGUL_CHARSET: return 949;
    case U_CHINESEBIG5_CHARSET: return 950;
    case U_JOHAB_CHARSET: return 1361;
    case U_OEM_CHARSET: return lsx::oemCodePage();
    default: return std::nullopt;
    }
}

// Bytes in a code page as UTF-16; false when the page cannot be read.
bool wideOf(std::string_view bytes, unsigned codePage, std::u16string& out)
{
    std::string wide;
    std::size_t length = 0;
    if (!CONVMULTIBYTE2UNICODE(std::string(bytes), CodePageArg(codePage), wide, length))
        return false;
    out.resize(length / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(wide[2 * i]) |
                                       (static_cast<unsigned char>(wide[2 * i + 1]) << 8));
    return true;
}

// 8-bit text in a code page: the text, and its advances (given one per
// byte) one per UTF-16 unit: a character of two bytes advances by both
// of theirs, and a second unit of a character by nothing. False when the
// page cannot be read.
bool decodeEightBit(std::string_view bytes, unsigned codePage, QString& text,
                    std::vector<std::int32_t>& dx)
{
    if (!lsx::isValidCodePage(codePage))
        return false;
    std::u16string whole;
    if (!wideOf(bytes, codePage, whole))
        return false;
    if (whole.size() == bytes.size() || dx.empty()) {
        // One unit per byte (every single-byte page), or no advances to share out.
        text = QString::fromStdU16String(whole);
        return true;
    }
    // Character by character: a lead byte alone does not decode (U+FFFD),
    // with the byte after it it makes one character.
    std::u16string out;
    std::vector<std::int32_t> perUnit;
    std::u16string one, two;
    for (std::size_t i = 0; i < bytes.size();) {
        if (!wideOf(bytes.substr(i, 1), codePage, one))
            return false;
        std::size_t used = 1;
        if (i + 1 < bytes.size() && one == u"\xFFFD" && wideOf(bytes.substr(i, 2), codePage, two) &&
            !two.empty() && two.find(u'\xFFFD') == std::u16string::npos &&
            (two.size() == 1 || (two.size() == 2 && QChar::isHighSurrogate(two[0])))) {
            one = two;
            used = 2;
        }
        std::int64_t advance = 0;
        for (std::size_t k = 0; k < used; ++k)
            advance += dx[i + k];
        for (std::size_t k = 0; k < one.size(); ++k) {
            out.push_back(one[k]);
            perUnit.push_back(k == 0 ? static_cast<std::int32_t>(
                                           std::clamp<std::int64_t>(advance, INT32_MIN, INT32_MAX))
                                     : 0);
        }
        i += used;
    }
    text = QString::fromStdU16String(out);
    dx = std::move(perUnit);
    return true;
}

// The rectangle a text record holds at `at` unless ETO_NO_RECT leaves it
// out; `at` moves past it. False when the record ends before it.
bool readTextRect(std::string_view rec, std::uint32_t options, std::size_t& at, TextRecord& t)
{
    if (options & U_ETO_NO_RECT)
        return true;
    U_RECTL rc;
    if (rec.size() < at + sizeof(rc))
        return false;
    std::memcpy(&rc, rec.data() + at, sizeof(rc));
    t.rect = rc;
    at += sizeof(rc);
    return true;
}

// How many UTF-16 units the character at i of a text takes: two for a
// surrogate pair, one otherwise (a lone surrogate is a character of its own).
qsizetype characterUnits(const QString& text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

// The font's own advance of each character of a text, one per UTF-16 unit:
// a surrogate pair advances by its character's width at once, on its first
// unit.
std::vector<double> ownAdvances(const QString& text, const QFontMetrics& fm)
{
    std::vector<double> advances;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = characterUnits(text, i);
        advances.push_back(fm.horizontalAdvance(text.mid(i, units)));
        advances.resize(advances.size() + std::size_t(units - 1), 0.0);
        i += units;
    }
    return advances;
}

} // namespace

std::optional<bool> Player::playText(std::uint32_t type, std::string_view rec)
{
    TextRecord t;
    switch (type) {
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        if (!readText(type, rec, t))
            return false;
        break;
    case U_EMR_SMALLTEXTOUT:
        if (!readSmallText(rec, t))
            return false;
        break;
    default: return std::nullopt;
    }
    drawText(t);
    return true;
}

// EXTTEXTOUTW (UTF-16) and EXTTEXTOUTA (8-bit characters in the code page
// of the selected font's character set) read: the text, its reference point,
// options, rectangle and advances. False for a broken record.
bool Player::readText(std::uint32_t type, std::string_view rec, TextRecord& t)
{
    U_EMREXTTEXTOUTW r;
    if (!readRecord(rec, r))
        return false;
    const bool wide = type == U_EMR_EXTTEXTOUTW;
    const std::uint32_t n = r.emrtext.nChars, options = r.emrtext.fOptions;
    const std::uint64_t bytes = std::uint64_t{n} * (wide ? 2 : 1);
    if (r.emrtext.offString > rec.size() || rec.size() - r.emrtext.offString < bytes)
        return false;
    t.type = type;
    t.options = options;
    t.advanced = r.iGraphicsMode == U_GM_ADVANCED;
    t.reference = r.emrtext.ptlReference;
    t.count = n;
    // After the text's fixed part: its rectangle (unless left out), then
    // where the advances are (x, or x and y with ETO_PDY).
    std::size_t at = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT);
    if (!readTextRect(rec, options, at, t))
        return false;
    std::uint32_t offDx = 0;
    if (rec.size() >= at + sizeof(offDx))
        std::memcpy(&offDx, rec.data() + at, sizeof(offDx));
    const std::size_t step = options & U_ETO_PDY ? 8 : 4;
    if (offDx != 0 && n > 0) {
        if (offDx > rec.size() || (rec.size() - offDx) / step < n)
            return false;
        t.dx.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::memcpy(&t.dx[i], rec.data() + offDx + i * step, 4);
            std::int32_t y = 0;
            if (step == 8)
                std::memcpy(&y, rec.data() + offDx + i * step + 4, 4);
            t.dy = t.dy || y != 0;
        }
    }
    if (options & U_ETO_GLYPH_INDEX)
        return true; // glyph numbers, not characters
    const std::string_view chars = rec.substr(r.emrtext.offString, bytes);
    if (wide) {
        std::u16string units(n, u'\0');
        std::memcpy(units.data(), chars.data(), bytes);
        t.text = QString::fromStdU16String(units);
    } else if (const std::optional<unsigned> page = codePageOfCharSet(dc_.font().charSet);
               !page || !decodeEightBit(chars, *page, t.text, t.dx)) {
        t.noCodePage = n > 0;
    }
    return true;
}

// SMALLTEXTOUT read: text without advances, 8-bit (ETO_SMALL_CHARS: the
// UTF-16 units below 256, which the writer stores in one byte each) or
// UTF-16, after the rectangle unless ETO_NO_RECT leaves it out. False for
// a broken record.
bool Player::readSmallText(std::string_view rec, TextRecord& t)
{
    U_EMRSMALLTEXTOUT r;
    if (!readRecord(rec, r))
        return false;
    std::size_t at = sizeof(U_EMRSMALLTEXTOUT);
    t.type = U_EMR_SMALLTEXTOUT;
    t.options = r.fuOptions;
    t.advanced = r.iGraphicsMode == U_GM_ADVANCED;
    t.reference = r.Dest;
    t.count = r.cChars;
    if (!readTextRect(rec, r.fuOptions, at, t))
        return false;
    const bool small = r.fuOptions & U_ETO_SMALL_CHARS;
    const std::uint64_t bytes = std::uint64_t{r.cChars} * (small ? 1 : 2);
    if (rec.size() - at < bytes)
        return false;
    if (r.fuOptions & U_ETO_GLYPH_INDEX)
        return true;
    if (small) {
        t.text = QString::fromLatin1(rec.data() + at, qsizetype(bytes));
    } else {
        std::u16string units(r.cChars, u'\0');
        std::memcpy(units.data(), rec.data() + at, bytes);
        t.text = QString::fromStdU16String(units);
    }
    return true;
}

// Text at its reference point, or at the current position (which then
// moves on past it) when the alignment asks for that, with the selected
// font, text colour, alignment and background. The record's rectangle is
// filled with the background colour (opaque) and cuts the text (clipped)
// within the clip in force, which is put back whole afterwards; the
// characters are set apart by the record's advances where these are not
// the font's own. In the advanced graphics mode a world transform that
// mirrors figures mirrors the text too.
void Player::drawText(const TextRecord& t)
{
    if (pathOpen_) {
        // The characters' outlines do not become figures of the path.
        if (t.count > 0)
            skipPart(t.type, "text in a path");
        return;
    }
    const fw::DC::Clip clipBefore = dc_.clip();
    applyTextRect(t, clipBefore);
    if (t.options & U_ETO_GLYPH_INDEX) {
        // Glyph numbers of the writer's font, which is not the one drawn.
        if (t.count > 0)
            skipPart(t.type, "glyph indices");
    } else if (t.noCodePage) {
        skipPart(t.type, "character set without a code page");
    }
    if (!t.text.isEmpty()) {
        if (t.dy)
            skipPart(t.type, "vertical advances");
        setText(t);
    }
    textCut_.reset();
    turnedTextClip_.reset();
    dc_.selectClip(clipBefore);
}

// The record's rectangle: it cuts the clip the text found (clipped) and is
// filled with the background colour (opaque).
void Player::applyTextRect(const TextRecord& t, const fw::DC::Clip& clipBefore)
{
    if (!t.rect)
        return;
    if (t.options & U_ETO_CLIPPED)
        clipToText(t, clipBefore);
    if (t.options & U_ETO_OPAQUE) {
        const U_RECTL& rc = *t.rect;
        fillQuad({devicePoint(rc.left, rc.top), devicePoint(rc.right, rc.top),
                  devicePoint(rc.right, rc.bottom), devicePoint(rc.left, rc.bottom)},
                 dc_.bkColor());
    }
}

// A text as it is set on the target, character by character: its UTF-16
// units, the advance of each along the baseline (a surrogate pair advances
// by the sum of its two), where the first character's reference point lies
// and the baseline's direction (device pixels, y down; clockwise as seen).
struct TextLine {
    const QString& text;
    const std::vector<double>& advances;
    QPointF start;
    QPointF along;
    double width; // all advances together
    int align;    // the alignment the characters are set by
    bool mirrored;
};

// The text of a record with the selected font and alignment, from its
// reference point or the current position, which moves on past it. Sets
// the font and alignment back afterwards.
void Player::setText(const TextRecord& t)
{
    const QString& text = t.text;
    const int alignment = dc_.textAlign();
    const bool atPosition = alignment & U_TA_UPDATECP;
    const int align = alignment & ~U_TA_UPDATECP;
    const bool mirrored = t.advanced && map_.world.determinant() < 0.0;
    // A recording surface records text unmirrored.
    if (mirrored && dc_.recording())
        skipPart(t.type, "mirroring on a recording surface");
    const fw::LogFont logical = dc_.font();
    bool heldSize = false;
    const fw::LogFont font = fontOnTarget(logical, mirrored, &heldSize);
    if (heldSize)
        skipPart(t.type, kHeldFontText);
    dc_.selectFont(font);
    dc_.setTextAlign(align);
    const QPoint p = atPosition ? dc_.position() : map(t.reference.x, t.reference.y);
    const QPointF ref(p.x(), dc_.yBase() - p.y()); // device pixels
    const double angle = font.escapement / 10.0 * std::numbers::pi / 180.0;
    const QPointF along(std::cos(angle), std::sin(angle)); // clockwise as seen
    const QFontMetrics fm(fw::toQFont(font));

    std::vector<double> advances = advancesOnTarget(t, logical, fm);
    // A font whose cells are taller than the surface shows a character or
    // two of a text at the most: the text is set character by character at
    // the font's own advances, so that the characters off the surface can
    // be left out.
    const QSize surfaceSize = dc_.size();
    if (advances.empty() && !dc_.recording() &&
        fm.height() > std::max(surfaceSize.width(), surfaceSize.height()))
        advances = ownAdvances(text, fm);

    double width = 0;
    if (advances.empty()) {
        width = fm.horizontalAdvance(text);
    } else {
        for (double a : advances)
            width += a;
    }
    if (turnedTextClip_) {
        // The characters ink within their advances, the font's widest
        // advance and its cell height, twice over, of the baseline (as
        // setCharacters() culls them), whichever way they are aligned.
        const QRectF line = QRectF(ref - along * width, ref + along * width).normalized();
        const double r = 2.0 * (fm.height() + fm.maxWidth());
        const QRect reach = line.adjusted(-r, -r, r, r).toAlignedRect() & visibleArea();
        const TurnedTextClip c = *std::exchange(turnedTextClip_, std::nullopt);
        const auto area =
            reach.isEmpty() ? std::optional<QRegion>(QRegion()) : turnedClip(c.rect, reach);
        if (!area)
            skipPart(c.type, "clip of turned text");
        selectTextCut(area.value_or(QRegion()), c.before, c.type);
    }
    if (advances.empty()) {
        dc_.textOut(p.x(), p.y(), text.toStdString(), mirrored);
        report_.work.drawnCharacters += std::size_t(text.size());
    } else {
        QPointF start = ref;
        if ((align & fw::TA_CENTER) == fw::TA_CENTER)
            start -= along * (width / 2);
        else if (align & fw::TA_RIGHT)
            start -= along * width;
        setCharacters({text, advances, start, along, width, align, mirrored}, fm);
    }
    if (atPosition) {
        // Past the text, or back before it when it ends at the position;
        // centred text leaves the position where it was.
        QPointF to = ref;
        if ((align & fw::TA_CENTER) != fw::TA_CENTER)
            to += along * (align & fw::TA_RIGHT ? -width : width);
        fineMoveTo(QPoint(whole(held(to.x())), whole(held(dc_.yBase() - to.y()))));
    }
    dc_.setTextAlign(alignment);
    dc_.selectFont(logical);
}

// The record's advances on the target, one per UTF-16 unit along the
// baseline; none when they are the font's own (the text is then drawn as
// one piece) or the record gives none.
std::vector<double> Player::advancesOnTarget(const TextRecord& t, const fw::LogFont& logical,
                                             const QFontMetrics& fm) const
{
    std::vector<double> advances;
    if (t.dx.empty())
        return advances;
    const double e = logical.escapement / 10.0 * std::numbers::pi / 180.0;
    const QPointF unit = deviceVector(std::cos(e), -std::sin(e));
    const double perUnit = std::hypot(unit.x(), unit.y());
    bool own = true;
    for (qsizetype i = 0; i < t.text.size(); ++i) {
        advances.push_back(held(t.dx[std::size_t(i)] * perUnit));
        own = own && whole(advances.back()) == std::max(0, fm.horizontalAdvance(t.text.at(i)));
    }
    if (own)
        advances.clear();
    return advances;
}

// Sets the characters of a line one by one, each at its own place, behind
// one background for all of them when the background is opaque. A character
// that cannot put ink on the visible area is left out.
void Player::setCharacters(const TextLine& line, const QFontMetrics& fm)
{
    if (dc_.bkMode() == fw::BKMODE_OPAQUE) {
        // From the top of the cell (by the vertical alignment) down; a
        // mirrored cell lies on the other side of the baseline.
        int top = 0;
        if ((line.align & fw::TA_BASELINE) == fw::TA_BASELINE)
            top = -fm.ascent();
        else if (line.align & fw::TA_BOTTOM)
            top = -(fm.ascent() + fm.descent());
        const QPointF along = line.along;
        const QPointF down =
            line.mirrored ? QPointF(along.y(), -along.x()) : QPointF(-along.y(), along.x());
        const QPointF a = line.start + down * top, b = a + down * (fm.ascent() + fm.descent());
        fillQuad({a, a + along * line.width, b + along * line.width, b}, dc_.bkColor());
    }
    // Whether a character set from q (device pixels) with its advance can
    // put ink on the visible area: its ink lies within its advance, the
    // font's widest advance and its cell height, twice over, of q. A
    // recording surface takes every character.
    const bool cull = !dc_.recording();
    const QRectF visible = QRectF(visibleArea()).adjusted(-1, -1, 1, 1);
    const double reach = 2.0 * (fm.height() + fm.maxWidth());
    const auto showable = [&](QPointF q, double advance) {
        const double r = reach + std::abs(advance);
        return !cull || QRectF(q.x() - r, q.y() - r, 2 * r, 2 * r).intersects(visible);
    };
    const int bkMode = dc_.setBkMode(fw::BKMODE_TRANSPARENT);
    dc_.setTextAlign(line.align & ~fw::TA_CENTER);
    const QString& text = line.text;
    double from = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = characterUnits(text, i);
        const QPointF q = line.start + line.along * from;
        double advance = 0;
        for (qsizetype k = 0; k < units; ++k)
            advance += line.advances[std::size_t(i + k)];
        if (showable(q, advance)) {
            dc_.textOut(whole(held(q.x())), whole(held(dc_.yBase() - q.y())),
                        text.mid(i, units).toStdString(), line.mirrored);
            ++report_.work.drawnCharacters;
        }
        from += advance;
        i += units;
    }
    dc_.setBkMode(bkMode);
}

// Cuts the clip the text found (before) to the text's rectangle: the
// rectangle on the target, or the four-cornered area a turning world
// transform makes of it.
void Player::clipToText(const TextRecord& t, const fw::DC::Clip& before)
{
    QRegion area;
    if (!turned()) {
        QPoint a, b;
        box(*t.rect, a, b);
        area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    } else {
        // Within a clip path on a surface that writes figures: the path
        // stays as it was handed on, cut by the turned rectangle beside it,
        // so that a text costs its own size rather than the path's.
        const QPolygonF corners = turnedCorners(*t.rect);
        if (clipShape_ && before.path && !before.narrowing && dc_.narrowClipPath(corners)) {
            textCut_ = TextCut{corners, before};
            return;
        }
        if (clipToTurnedText(corners, before))
            return;
        // On a surface of pixels the clip lasts for this record alone, so
        // it is worked out within the visible area and only where the
        // record inks: over the rows its background fills there (opaque),
        // or else where the characters can ink, once they are placed
        // (setText()).
        const bool pixels = !dc_.writesFigures() && !dc_.recording();
        if (pixels && !(t.options & U_ETO_OPAQUE)) {
            turnedTextClip_ = TurnedTextClip{*t.rect, before, t.type};
            return;
        }
        // Elsewhere over the work area, so that its cost follows the
        // surface however far the rectangle reaches.
        const auto turnedArea = pixels ? turnedClip(*t.rect, visibleArea()) : turnedClip(*t.rect);
        if (!turnedArea)
            skipPart(t.type, "clip of turned text");
        area = turnedArea.value_or(QRegion());
    }
    // On a document holding a clip of several rectangles: the rectangle
    // narrows it in place, so that a text keeping within it costs the
    // document no rewriting of the region.
    if (!turned() && before.region && !clipShape_ && dc_.narrowClipRegion(area.boundingRect()))
        return;
    selectTextCut(area, before, t.type);
}

// The clip a text found cut to area: the clip's rectangles on the rows the
// area reaches (a clip held in chunks is not built whole for it).
void Player::selectTextCut(const QRegion& area, const fw::DC::Clip& before, std::uint32_t type)
{
    const QRegion cut = before.region
                            ? fw::regionAnd(*before.region, area)
                            : QRegion(before.rect.value_or(QRect(QPoint(0, 0), dc_.size()))) & area;
    // A surface that takes no region (a recording one) gets the box around
    // the cut, which can let the text out of a turned rectangle.
    if (!selectRegion(cut))
        skipPart(type, "clip of turned text");
}

// On a surface that writes figures: a turned text's rectangle handed on as a
// path, so that the text costs the corners and the clip's rectangles on the
// rows it reaches, never the rows of the page its rectangle spans. A clip
// path already narrowed by a polygon is narrowed by the part of it inside
// the rectangle as well; a clip of several rectangles cuts the rectangle
// by its own rectangles on those rows. False on another surface.
bool Player::clipToTurnedText(const QPolygonF& corners, const fw::DC::Clip& before)
{
    if (!dc_.writesFigures() || dc_.recording())
        return false;
    if (before.path) {
        if (!clipShape_ || !before.narrowing)
            return false;
        const QPolygonF both = fw::cutRingByConvex(corners, *before.narrowing);
        fw::drawingWork += corners.size() * (before.narrowing->size() + 1);
        if (both.size() >= 3 && dc_.narrowClipPath(both)) {
            textCut_ = TextCut{both, before};
            return true;
        }
        // The two polygons share no area: nothing of the text shows.
        selectRegion(QRegion());
        return true;
    }
    const QRect within = before.rect.value_or(QRect(QPoint(0, 0), dc_.size()));
    // The pixels whose centres the rectangle can hold: a point names a centre.
    const QRect reach = within & corners.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1);
    const QRegion near = reach.isEmpty() || !before.region
                             ? QRegion(reach)
                             : fw::regionWithin(*before.region, reach);
    if (near.isEmpty()) {
        selectRegion(QRegion());
        return true;
    }
    QPainterPath turnedRect;
    turnedRect.addPolygon(corners);
    turnedRect.closeSubpath();
    if (!before.region)
        return dc_.selectClipPath(turnedRect, within);
    // The region's rectangles on the rows the rectangle reaches cut it
    // beside (as the changes between their rows where those are fewer):
    // the clip's rectangles on the rows the record touches, as a figure's
    // are.
    fw::drawingClipRects += std::min(fw::rectsOnRows(*before.region, reach.top(), reach.bottom()),
                                     static_cast<long long>(reach.width()) * reach.height());
    QPainterPath cells;
    if (auto changes = fw::rowChangesPath(near)) {
        cells = std::move(*changes);
    } else {
        for (const QRect& r : near)
            cells.addRect(QRectF(r));
        fw::drawingWork += near.rectCount();
    }
    return dc_.selectClipPath(turnedRect, within, {}, {cells.translated(-0.5, -0.5)});
}

// A logical font as the target draws it: sizes scaled like the picture (held
// to kMostFontPixels either way; held, when given, tells whether a size was); the
// escapement turns counter-clockwise as seen when the metafile's y axis runs
// down the page (as on the reference device) and clockwise when its mapping
// turns y up; a turning world transform turns the text with the figures, and
// so does one that mirrors it (mirrored: the text runs where the mapping
// takes the escapement's direction).
fw::LogFont Player::fontOnTarget(const fw::LogFont& logical, bool mirrored, bool* held) const
{
    double sx, sy;
    scales(sx, sy);
    const double m22 = map_.world.m22();
    const bool yUp = sy * (m22 == 0.0 ? 1.0 : m22) < 0.0;
    const double world = std::sqrt(std::abs(map_.world.determinant()));
    const double worldScale = world > 0 ? world : 1.0;
    // Held to sizes the font engine measures: its cell metrics overflow
    // once the ascent reaches 16 384 pixels, and a face's ascent may take
    // up to twice its em. Within the hold a glyph keeps its own size; a
    // larger one is drawn at the hold, and the play report names it.
    bool beyond = false;
    auto size = [&beyond](double v) {
        if (!std::isfinite(v))
            return 0;
        beyond = beyond || std::abs(v) > kMostFontPixels;
        return whole(std::clamp(v, -kMostFontPixels, kMostFontPixels));
    };
    fw::LogFont f = logical;
    f.height = size(logical.height * std::abs(sy * scaleY_) * worldScale);
    f.width = size(logical.width * std::abs(sx * scaleX_) * worldScale);
    if (held)
        *held = beyond;
    // Upright unless the world transform turns the x axis away from itself:
    // a half turn keeps the axes' lines but points both back (a mirror that
    // points x back is not a turn; it mirrors the text where it may).
    const bool upright = !turned() && (map_.world.m11() > 0.0 || map_.world.determinant() < 0.0);
    if (upright && !mirrored) {
        f.escapement = yUp ? logical.escapement : -logical.escapement;
        f.orientation = yUp ? logical.orientation : -logical.orientation;
        return f;
    }
    // The direction the angle names on the target (clockwise as seen).
    auto seen = [&](int tenths) {
        const double a = tenths / 10.0 * std::numbers::pi / 180.0;
        const QPointF v = deviceVector(std::cos(a), -std::sin(a));
        if (v.isNull())
            return 0;
        return whole(std::atan2(v.y(), v.x()) * 1800.0 / std::numbers::pi) % 3600;
    };
    f.escapement = seen(logical.escapement);
    f.orientation = seen(logical.orientation);
    return f;
}

// Fills a four-cornered area given in target device pixels with a colour,
// whatever the mix mode: a rectangle when its sides run along the axes.
void Player::fillQuad(const std::array<QPointF, 4>& corners, COLORREF colour)
{
    QPolygonF shape(QList<QPointF>(corners.begin(), corners.end()));
    // Under a turned text's rectangle cutting a clip path on a document:
    // the area cut to the rectangle here and filled within the path alone,
    // which the document holds already. A recording records the rectangle
    // beside the path and cuts the fill by it itself.
    const bool cutHere = textCut_ && !dc_.recording();
    if (cutHere) {
        shape = fw::cutRingByConvex(shape, textCut_->corners);
        if (shape.size() < 3)
            return;
        dc_.selectClip(textCut_->found);
    }
    std::vector<QPoint> pts;
    for (const QPointF& c : shape)
        pts.emplace_back(whole(held(c.x())), whole(held(dc_.yBase() - c.y())));
    const bool upright = pts.size() == 4 && pts[0].y() == pts[1].y() && pts[1].x() == pts[2].x() &&
                         pts[2].y() == pts[3].y() && pts[3].x() == pts[0].x();
    if (upright) {
        dc_.fillRect(pts[0].x(), pts[0].y(), pts[2].x(), pts[2].y(), fw::Brush::solid(colour));
    } else {
        const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
        const fw::Brush brush = dc_.selectBrush(fw::Brush::solid(colour));
        const int rop = dc_.setROP2(fw::R2_COPYPEN);
        dc_.polygon(pts);
        dc_.setROP2(rop);
        dc_.selectBrush(brush);
        dc_.selectPen(pen);
    }
    if (cutHere)
        dc_.narrowClipPath(textCut_->corners);
}

} // namespace emf
