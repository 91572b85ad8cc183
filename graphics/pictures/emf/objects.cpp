// Object records: pens, brushes and fonts made, selected and deleted; the
// stock objects.
#include "graphics/pictures/emf/player.h"

#include "graphics/pictures/dibreader.h"

#include <QString>

namespace emf {

namespace {

QRgb rgbOf(COLORREF c)
{
    return qRgb(fw::GetRValue(c), fw::GetGValue(c), fw::GetBValue(c)) & 0x00FFFFFFu;
}

// A pattern brush from a picture (top row first), repeated whole with its
// top left pixel at the brush origin: an 8 x 8 picture as the brush's cell.
fw::Brush patternOf(const QImage& picture)
{
    if (picture.width() != 8 || picture.height() != 8)
        return fw::Brush::pattern(picture);
    // Entry k of the cell lies at column k % 8, row 7 - k / 8 from the top.
    std::array<std::uint32_t, 64> cell{};
    for (int k = 0; k < 64; ++k)
        cell[k] = picture.pixel(k % 8, 7 - k / 8) & 0x00FFFFFFu;
    return fw::Brush::pattern(cell);
}

// Pattern bitmaps are taken up to this many pixels: a brush is coloured and
// moved to the brush origin each time it is selected. A larger one is cut
// to its top left kMostPatternSide x kMostPatternSide pixels (counted).
constexpr int kMostPatternSide = 256;
constexpr qint64 kMostPatternPixels = qint64{kMostPatternSide} * kMostPatternSide;

QImage heldPattern(const QImage& picture, bool& cut)
{
    cut = qint64{picture.width()} * picture.height() > kMostPatternPixels;
    if (!cut)
        return picture;
    return picture.copy(0, 0, std::min(picture.width(), kMostPatternSide),
                        std::min(picture.height(), kMostPatternSide));
}

// The stock default palette: the twenty colours every surface has.
const std::vector<COLORREF>& defaultPalette()
{
    static const std::vector<COLORREF> colours = {
        fw::RGB(0, 0, 0),       fw::RGB(128, 0, 0),     fw::RGB(0, 128, 0),
        fw::RGB(128, 128, 0),   fw::RGB(0, 0, 128),     fw::RGB(128, 0, 128),
        fw::RGB(0, 128, 128),   fw::RGB(192, 192, 192), fw::RGB(192, 220, 192),
        fw::RGB(166, 202, 240), fw::RGB(255, 251, 240), fw::RGB(160, 160, 164),
        fw::RGB(128, 128, 128), fw::RGB(255, 0, 0),     fw::RGB(0, 255, 0),
        fw::RGB(255, 255, 0),   fw::RGB(0, 0, 255),     fw::RGB(255, 0, 255),
        fw::RGB(0, 255, 255),   fw::RGB(255, 255, 255)};
    return colours;
}

// Palette entries as records carry them: red, green, blue and flags.
std::vector<COLORREF> paletteEntries(std::string_view rec, std::size_t at, std::uint32_t n)
{
    std::vector<COLORREF> out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto* e = reinterpret_cast<const unsigned char*>(rec.data() + at + 4 * i);
        out.push_back(fw::RGB(e[0], e[1], e[2]));
    }
    return out;
}

} // namespace

// The stock fonts, in logical units like the fonts a metafile makes; all
// but the dialog font are raster fonts, drawn without smoothing.
std::optional<fw::LogFont> stockFont(std::uint32_t index)
{
    fw::LogFont f;
    f.quality = 3;
    switch (index) {
    case U_SYSTEM_FONT:
    case U_DEVICE_DEFAULT_FONT:
        f.height = 16;
        f.weight = 700;
        f.pitchAndFamily = 0x22; // swiss, variable pitch
        return f;
    case U_ANSI_VAR_FONT:
        f.height = 13;
        f.faceName = "MS Sans Serif";
        return f;
    case U_DEFAULT_GUI_FONT:
        f.height = -11;
        f.faceName = "MS Shell Dlg";
        f.quality = 0;
        return f;
    case U_OEM_FIXED_FONT:
    case U_ANSI_FIXED_FONT:
    case U_SYSTEM_FIXED_FONT:
        f.height = 12;
        f.faceName = "Courier";
        f.pitchAndFamily = 0x31; // modern, fixed pitch
        return f;
    default: return std::nullopt;
    }
}

std::optional<bool> Player::playObject(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_CREATEPEN: {
        U_EMRCREATEPEN r;
        if (readRecord(rec, r) && !(r.ihPen & U_STOCK_OBJECT))
            objects_[r.ihPen] = createdPen(r.lopn);
        return true;
    }
    case U_EMR_EXTCREATEPEN: return extCreatePen(rec);
    case U_EMR_CREATEBRUSHINDIRECT: createBrush(rec); return true;
    case U_EMR_CREATEDIBPATTERNBRUSHPT: return patternBrush(rec, false);
    case U_EMR_CREATEMONOBRUSH: return patternBrush(rec, true);
    case U_EMR_EXTCREATEFONTINDIRECTW: return createFont(rec);
    case U_EMR_CREATEPALETTE:
    case U_EMR_SELECTPALETTE:
    case U_EMR_SETPALETTEENTRIES:
    case U_EMR_RESIZEPALETTE: return paletteRecord(type, rec);
    case U_EMR_SELECTOBJECT: {
        U_EMRSELECTOBJECT r;
        if (readRecord(rec, r))
            select(r.ihObject);
        return true;
    }
    case U_EMR_DELETEOBJECT: {
        U_EMRDELETEOBJECT r;
        if (readRecord(rec, r))
            objects_.erase(r.ihObject);
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::createBrush(std::string_view rec)
{
    U_EMRCREATEBRUSHINDIRECT r;
    if (!readRecord(rec, r) || (r.ihBrush & U_STOCK_OBJECT))
        return;
    fw::Brush brush = fw::Brush::null();
    if (r.lb.lbStyle == U_BS_SOLID)
        brush = fw::Brush::solid(colourOf(r.lb.lbColor));
    else if (r.lb.lbStyle == U_BS_HATCHED && r.lb.lbHatch <= U_HS_DIAGCROSS)
        brush = fw::Brush::hatched(static_cast<int>(r.lb.lbHatch), colourOf(r.lb.lbColor));
    else if (r.lb.lbStyle != U_BS_NULL)
        skip(U_EMR_CREATEBRUSHINDIRECT); // a style this record cannot carry: fills nothing
    objects_[r.ihBrush] = brush;
}

void Player::select(std::uint32_t index)
{
    if (const auto brush = brushOf(index)) {
        const auto it = objects_.find(index);
        const auto* mono = it == objects_.end() ? nullptr : std::get_if<MonoBrush>(&it->second);
        monoSelected_ = mono ? std::optional<MonoBrush>(*mono) : std::nullopt;
        const auto* given = it == objects_.end() ? nullptr : std::get_if<fw::Brush>(&it->second);
        given_.brush = given ? std::optional<COLORREF>(given->colour) : std::nullopt;
        dc_.selectBrush(atBrushOrigin(*brush));
        return;
    }
    if (index & U_STOCK_OBJECT) {
        switch (index) {
        case U_WHITE_PEN:
        case U_BLACK_PEN:
        case U_NULL_PEN: given_.pen.reset(); break;
        default: break;
        }
        switch (index) {
        case U_WHITE_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(255, 255, 255)}); break;
        case U_BLACK_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 0)}); break;
        case U_NULL_PEN: dc_.selectPen({fw::PS_NULL, 1, 0}); break;
        default:
            if (const std::optional<fw::LogFont> font = stockFont(index))
                dc_.selectFont(*font);
            break;
        }
        return;
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return;
    if (const auto* pen = std::get_if<fw::Pen>(&it->second)) {
        given_.pen = *pen;
        dc_.selectPen(resolved(*pen));
    } else if (const auto* font = std::get_if<fw::LogFont>(&it->second))
        dc_.selectFont(*font);
}

// A brush object or stock brush, its palette entries looked up (a
// monochrome brush in the text and background colours in force); nullopt
// for other objects.
std::optional<fw::Brush> Player::brushOf(std::uint32_t index) const
{
    if (index & U_STOCK_OBJECT) {
        switch (index) {
        case U_WHITE_BRUSH: return fw::Brush::solid(fw::RGB(255, 255, 255));
        case U_LTGRAY_BRUSH: return fw::Brush::solid(fw::RGB(192, 192, 192));
        case U_GRAY_BRUSH: return fw::Brush::solid(fw::RGB(128, 128, 128));
        case U_DKGRAY_BRUSH: return fw::Brush::solid(fw::RGB(64, 64, 64));
        case U_BLACK_BRUSH: return fw::Brush::solid(fw::RGB(0, 0, 0));
        case U_NULL_BRUSH: return fw::Brush::null();
        default: return std::nullopt;
        }
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return std::nullopt;
    if (const auto* brush = std::get_if<fw::Brush>(&it->second))
        return resolved(*brush);
    if (const auto* mono = std::get_if<MonoBrush>(&it->second))
        return monoBrush(*mono);
    return std::nullopt;
}

fw::Brush Player::monoBrush(const MonoBrush& mono) const
{
    QImage coloured = mono.bits;
    coloured.setColorCount(2);
    coloured.setColor(0, 0xFF000000u | rgbOf(dc_.textColor()));
    coloured.setColor(1, 0xFF000000u | rgbOf(dc_.bkColor()));
    return patternOf(coloured.convertToFormat(QImage::Format_RGB32));
}

// A monochrome brush draws in the text and background colours of the
// moment it draws: the selected one follows their changes.
void Player::recolourMonoBrush()
{
    if (monoSelected_)
        dc_.selectBrush(atBrushOrigin(monoBrush(*monoSelected_)));
}

// A pattern brush from a device-independent bitmap (DIB pattern brush) or
// a monochrome bitmap (mono brush).
bool Player::patternBrush(std::string_view rec, bool mono)
{
    U_EMRCREATEDIBPATTERNBRUSHPT r;
    if (!readRecord(rec, r))
        return false;
    if (r.ihBrush & U_STOCK_OBJECT)
        return true;
    // A monochrome brush takes its colours from the surface; a pattern
    // brush's colour table holds colours or entries of the palette.
    const std::uint32_t usage = mono ? U_DIB_RGB_COLORS : r.iUsage;
    const DibRead dib = readBitmap(rec, usage, r.offBmi, r.cbBmi, r.offBits, r.cbBits);
    if (dib.result == DibRead::Result::Broken)
        return false;
    if (dib.result != DibRead::Result::Ok ||
        (usage != U_DIB_RGB_COLORS && usage != U_DIB_PAL_COLORS)) {
        skip(mono ? U_EMR_CREATEMONOBRUSH : U_EMR_CREATEDIBPATTERNBRUSHPT);
        return true;
    }
    bool cut = false;
    if (mono && !dib.indices.isNull())
        objects_[r.ihBrush] = MonoBrush{heldPattern(dib.indices, cut)};
    else
        objects_[r.ihBrush] = patternOf(heldPattern(dib.picture, cut));
    if (cut)
        skipPart(mono ? U_EMR_CREATEMONOBRUSH : U_EMR_CREATEDIBPATTERNBRUSHPT,
                 "pattern cut to 256 x 256 pixels");
    return true;
}

// A pen of CREATEPEN. One wider than a pixel on the surface is drawn as
// the reference device draws it: a geometric pen with round ends and round
// joins, solid whatever its dash style (a null or inside-frame pen keeps
// its style).
fw::Pen Player::createdPen(const U_LOGPEN& lp) const
{
    fw::Pen pen{static_cast<int>(lp.lopnStyle & 0xF), mapWidth(lp.lopnWidth.x),
                colourOf(lp.lopnColor)};
    if (pen.width > 1 && pen.style != fw::PS_NULL) {
        const int kept = pen.style == fw::PS_INSIDEFRAME ? fw::PS_INSIDEFRAME : fw::PS_SOLID;
        pen.style = fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND | fw::PS_JOIN_ROUND | kept;
    }
    return pen;
}

// An extended pen: its style entries (a user style: logical units for a
// geometric pen, pixels for a cosmetic one) and its brush (a hatch or a
// pattern bitmap filling a geometric pen's stroke).
bool Player::extCreatePen(std::string_view rec)
{
    constexpr std::size_t fixed = offsetof(U_EMREXTCREATEPEN, elp) + U_SIZE_EXTLOGPEN;
    U_EMREXTCREATEPEN r{};
    if (rec.size() < fixed)
        return true;
    std::memcpy(&r, rec.data(), fixed);
    if (r.ihPen & U_STOCK_OBJECT)
        return true;
    const U_EXTLOGPEN& e = r.elp;
    const bool geometric = (e.elpPenStyle & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
    const int style = static_cast<int>(e.elpPenStyle);
    // The width is held in device pixels (mapWidth, then the drawing
    // layer), not in logical units: under a mapping that shrinks, a width
    // of many logical units is a few pixels.
    fw::Pen pen{e.elpBrushStyle == U_BS_NULL ? fw::PS_NULL : style, mapWidth(e.elpWidth),
                colourOf(e.elpColor)};
    if ((style & fw::PS_STYLE_MASK) == fw::PS_USERSTYLE) {
        if (e.elpNumEntries > (rec.size() - fixed) / 4)
            return false;
        // At most 16 entries are taken, as the reference device does.
        if (e.elpNumEntries == 0 || e.elpNumEntries > 16) {
            skip(U_EMR_EXTCREATEPEN);
            pen.style = style & ~fw::PS_STYLE_MASK;
        } else {
            const double scale = geometric ? lengthScale() : 1.0;
            for (std::uint32_t i = 0; i < e.elpNumEntries; ++i) {
                std::uint32_t entry = 0;
                std::memcpy(&entry, rec.data() + fixed + 4 * i, 4);
                pen.dashes.push_back(std::clamp(double(entry) * scale, 0.0, double(1 << 16)));
            }
            // An odd count: the second round has on and off swapped.
            if (pen.dashes.size() % 2 != 0)
                pen.dashes.insert(pen.dashes.end(), pen.dashes.begin(), pen.dashes.end());
        }
    }
    switch (e.elpBrushStyle) {
    case U_BS_SOLID:
    case U_BS_NULL: break;
    case U_BS_HATCHED:
        if (e.elpHatch <= U_HS_DIAGCROSS)
            pen.brush = fw::Brush::hatched(static_cast<int>(e.elpHatch), pen.colour);
        break;
    case U_BS_PATTERN:
    case U_BS_DIBPATTERN:
    case U_BS_DIBPATTERNPT: {
        // A DIB pattern's colour word names its colour table's kind.
        const std::uint32_t usage = e.elpBrushStyle == U_BS_PATTERN
                                        ? U_DIB_RGB_COLORS
                                        : std::uint32_t(e.elpColor.Red | e.elpColor.Green << 8);
        const DibRead dib = readBitmap(rec, usage, r.offBmi, r.cbBmi, r.offBits, r.cbBits);
        if (dib.result == DibRead::Result::Broken)
            return false;
        if (dib.result != DibRead::Result::Ok ||
            (usage != U_DIB_RGB_COLORS && usage != U_DIB_PAL_COLORS))
            skip(U_EMR_EXTCREATEPEN);
        else {
            bool cut = false;
            pen.brush = patternOf(heldPattern(dib.picture, cut));
            if (cut)
                skipPart(U_EMR_EXTCREATEPEN, "pattern cut to 256 x 256 pixels");
        }
        break;
    }
    default: skip(U_EMR_EXTCREATEPEN); break;
    }
    objects_[r.ihPen] = pen;
    return true;
}

// A brush moved to the brush origin the file set: a pattern's cell turned
// round; a hatch keeps its phase (counted when it differs).
fw::Brush Player::atBrushOrigin(const fw::Brush& brush)
{
    if (!brushOrigin_)
        return brush;
    if (brush.kind == fw::Brush::Kind::Pattern && !brush.picture.isNull()) {
        // A picture turned round by the origin within its own size.
        const int w = brush.picture.width(), h = brush.picture.height();
        const int ox = ((brushOrigin_->x() % w) + w) % w, oy = ((brushOrigin_->y() % h) + h) % h;
        if (ox == 0 && oy == 0)
            return brush;
        QImage moved(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const auto* from =
                reinterpret_cast<const QRgb*>(brush.picture.constScanLine(((y - oy) % h + h) % h));
            auto* to = reinterpret_cast<QRgb*>(moved.scanLine(y));
            for (int x = 0; x < w; ++x)
                to[x] = from[((x - ox) % w + w) % w];
        }
        return fw::Brush::pattern(moved);
    }
    const int ox = brushOrigin_->x() & 7, oy = brushOrigin_->y() & 7;
    if (ox == 0 && oy == 0)
        return brush;
    if (brush.kind == fw::Brush::Kind::Hatch)
        skip(U_EMR_SETBRUSHORGEX);
    if (brush.kind != fw::Brush::Kind::Pattern)
        return brush;
    // Entry k lies at column k % 8, row 7 - k / 8 counted from the top.
    std::array<std::uint32_t, 64> cell{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell[(7 - y) * 8 + x] = brush.cell[(7 - ((y - oy) & 7)) * 8 + ((x - ox) & 7)];
    return fw::Brush::pattern(cell);
}

// ---------------------------------------------------------------------------
// Text

// A logical font, kept in the metafile's logical units and angles: the
// mapping in force when it draws sizes and turns it (fontOnTarget).
bool Player::createFont(std::string_view rec)
{
    constexpr std::size_t at = sizeof(U_EMR) + sizeof(std::uint32_t);
    std::uint32_t ih = 0;
    U_LOGFONT lf;
    if (rec.size() < at + sizeof(lf))
        return false;
    std::memcpy(&ih, rec.data() + sizeof(U_EMR), sizeof(ih));
    std::memcpy(&lf, rec.data() + at, sizeof(lf));
    if (ih & U_STOCK_OBJECT)
        return true;
    fw::LogFont f;
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    // Angles in tenths of a degree, taken within one turn.
    f.escapement = lf.lfEscapement % 3600;
    f.orientation = lf.lfOrientation % 3600;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.charSet = lf.lfCharSet;
    f.outPrecision = lf.lfOutPrecision;
    f.clipPrecision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    std::u16string face;
    for (std::uint16_t c : lf.lfFaceName) {
        if (c == 0)
            break;
        face.push_back(static_cast<char16_t>(c));
    }
    f.faceName = QString::fromStdU16String(face).toStdString();
    objects_[ih] = f;
    return true;
}

// ---------------------------------------------------------------------------
// Palettes

bool Player::paletteRecord(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_CREATEPALETTE: {
        constexpr std::size_t at = offsetof(U_EMRCREATEPALETTE, lgpl) + U_SIZE_LOGPALETTE;
        U_EMRCREATEPALETTE r;
        if (rec.size() < at)
            return false;
        std::memcpy(&r, rec.data(), at);
        if (r.lgpl.palNumEntries > (rec.size() - at) / 4)
            return false;
        if (!(r.ihPal & U_STOCK_OBJECT))
            objects_[r.ihPal] = Palette{paletteEntries(rec, at, r.lgpl.palNumEntries)};
        return true;
    }
    case U_EMR_SETPALETTEENTRIES: {
        constexpr std::size_t at = offsetof(U_EMRSETPALETTEENTRIES, aPalEntries);
        U_EMRSETPALETTEENTRIES r;
        if (rec.size() < at)
            return false;
        std::memcpy(&r, rec.data(), at);
        if (r.cEntries > (rec.size() - at) / 4)
            return false;
        Palette* pal = paletteObject(r.ihPal);
        // Entries beyond the palette's end are not set.
        if (pal && r.iStart < pal->entries.size()) {
            const auto entries = paletteEntries(rec, at, r.cEntries);
            const std::size_t n =
                std::min<std::size_t>(entries.size(), pal->entries.size() - r.iStart);
            std::copy_n(entries.begin(), n, pal->entries.begin() + r.iStart);
            if (r.ihPal == palette_)
                resolveAgain();
        }
        return true;
    }
    case U_EMR_RESIZEPALETTE: {
        U_EMRRESIZEPALETTE r;
        if (!readRecord(rec, r))
            return false;
        // A palette holds as many entries as its record can count; new
        // ones are black.
        if (Palette* pal = paletteObject(r.ihPal)) {
            if (r.cEntries <= 0xFFFF)
                pal->entries.resize(r.cEntries, fw::RGB(0, 0, 0));
            else
                skip(type);
            if (r.ihPal == palette_)
                resolveAgain();
        }
        return true;
    }
    case U_EMR_SELECTPALETTE: {
        U_EMRSELECTPALETTE r;
        if (!readRecord(rec, r))
            return false;
        if (r.ihPal == U_DEFAULT_PALETTE || paletteObject(r.ihPal)) {
            palette_ = r.ihPal;
            resolveAgain();
        }
        return true;
    }
    default: return true;
    }
}

Palette* Player::paletteObject(std::uint32_t handle)
{
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : std::get_if<Palette>(&it->second);
}

const std::vector<COLORREF>& Player::palette() const
{
    if (const Palette* pal = paletteObject(palette_))
        return pal->entries;
    return defaultPalette();
}

std::vector<QRgb> Player::paletteColours() const
{
    std::vector<QRgb> out;
    for (const COLORREF c : palette())
        out.push_back(qRgb(fw::GetRValue(c), fw::GetGValue(c), fw::GetBValue(c)));
    return out;
}

// An entry beyond the palette's end stands for its first one (black when
// the palette is empty).
DibRead Player::readBitmap(std::string_view rec, std::uint32_t usage, std::uint32_t offBmi,
                           std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits) const
{
    if (usage != U_DIB_PAL_COLORS)
        return readDib(rec, offBmi, cbBmi, offBits, cbBits);
    const std::vector<QRgb> colours = paletteColours();
    return readDib(rec, offBmi, cbBmi, offBits, cbBits, &colours);
}

COLORREF Player::resolved(COLORREF c) const
{
    if ((c & 0xFF000000u) != kPaletteIndex)
        return c & 0x00FFFFFFu;
    const std::vector<COLORREF>& entries = palette();
    const std::size_t i = c & 0xFFFFu;
    if (entries.empty())
        return fw::RGB(0, 0, 0);
    return entries[i < entries.size() ? i : 0];
}

void Player::resolveAgain()
{
    if (given_.pen) {
        fw::Pen pen = dc_.pen();
        pen.colour = resolved(given_.pen->colour);
        pen.brush.colour = resolved(given_.pen->brush.colour);
        dc_.selectPen(pen);
    }
    if (given_.brush) {
        fw::Brush brush = dc_.brush();
        brush.colour = resolved(*given_.brush);
        dc_.selectBrush(brush);
    }
    dc_.setTextColor(resolved(given_.text));
    dc_.setBkColor(resolved(given_.background));
    recolourMonoBrush();
}

fw::Pen Player::resolved(fw::Pen pen) const
{
    pen.colour = resolved(pen.colour);
    pen.brush.colour = resolved(pen.brush.colour);
    return pen;
}

fw::Brush Player::resolved(fw::Brush brush) const
{
    brush.colour = resolved(brush.colour);
    return brush;
}

} // namespace emf
