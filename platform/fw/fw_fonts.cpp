#include "platform/fw/fw_dc_impl.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace fw {

// ---------------------------------------------------------------------------
// Fonts

namespace {

struct FaceMapping {
    const char* face;
    const char* family;
};

// Face names the program and its documents ask for, and the installed
// families with the same metrics (or the closest ones).
constexpr FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
};

} // namespace

QString mapFontFamily(const std::string& faceName, int pitchAndFamily)
{
    if (!faceName.empty()) {
        const QString face = QString::fromUtf8(faceName.c_str());
        for (const auto& m : kFaces)
            if (face.compare(QLatin1String(m.face), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(m.family);
        return face;
    }
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return QStringLiteral("Liberation Serif"); // roman
    case 0x30: return QStringLiteral("Liberation Mono");  // modern
    case 0x40: return QStringLiteral("DejaVu Serif");     // script
    case 0x50: return QStringLiteral("DejaVu Sans");      // decorative
    case 0x20: return QStringLiteral("Liberation Sans");  // swiss
    default: break;
    }
    if ((pitchAndFamily & 0x3) == 1)
        return QStringLiteral("Liberation Mono"); // fixed pitch
    return QStringLiteral("Liberation Sans");
}

QFont toQFont(const LogFont& lf)
{
    QFont f(mapFontFamily(lf.faceName, lf.pitchAndFamily));
    f.setStyleStrategy(lf.quality == 3   ? QFont::NoAntialias
                       : lf.quality == 4 ? QFont::PreferAntialias
                                         : QFont::PreferDefault);
    f.setHintingPreference(QFont::PreferFullHinting);
    // A negative height is the character (em) height; a positive one the
    // cell height, which the em height is scaled to.
    int px = 13;
    if (lf.height < 0) {
        px = -lf.height;
    } else if (lf.height > 0) {
        f.setPixelSize(lf.height);
        const int cell = QFontMetrics(f).height();
        px = cell > 0
                 ? std::max(1, static_cast<int>(std::lround(double(lf.height) * lf.height / cell)))
                 : lf.height;
    }
    f.setPixelSize(std::max(1, px));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight <= 0 ? 400 : lf.weight, 1, 1000)));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    if (lf.width > 0) {
        const int avg = QFontMetrics(f).averageCharWidth();
        if (avg > 0)
            f.setStretch(
                std::clamp(static_cast<int>(std::lround(100.0 * lf.width / avg)), 1, 4000));
    }
    return f;
}

namespace {

// Text cells taller than this many pixels are filled from the glyphs'
// outlines: the painter would keep a picture of every glyph it draws.
constexpr int kLargestCachedText = 1024;

// Whether the font's metrics give the box of a text's ink: for letters
// and signs below the combining marks (U+0300), each glyph put at the
// advances of those before it, they do (and the glyphs of these keep within
// their cell but for an overhang of half its height). Marks placed over or
// under the letters they go with, and the scripts whose glyphs the layout
// moves off their advances, can reach farther.
bool metricsHoldInk(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x0300; });
}

// The box of a line of text's ink, from the start of its baseline, as laid
// out left to right: each glyph's box where the layout puts it, marks
// stacked above or below a letter included.
QRectF laidOutInk(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QRectF ink;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
            ink |= raw.boundingRect(glyphs[i]).translated(at[i]);
    }
    return ink.translated(0, -(line.y() + line.ascent()));
}

} // namespace

// ---------------------------------------------------------------------------
// Text

QSize DC::textExtent(const std::string& text) const
{
    const QFontMetrics fm(toQFont(font_));
    return {text.empty() ? 0 : fm.horizontalAdvance(QString::fromUtf8(text.c_str())), fm.height()};
}

void DC::textOut(int x, int y, const std::string& text, bool mirrored)
{
    if (recorder_) {
        recorder_->textOut(*this, x, y, text);
        return;
    }
    if (text.empty())
        return;
    const QFont font = toQFont(font_);
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.c_str());
    const int width = fm.horizontalAdvance(s);
    const int ascent = fm.ascent(), descent = fm.descent();
    // Offsets of the cell's top-left corner from the reference point,
    // before the rotation.
    int left = 0;
    if ((textAlign_ & TA_CENTER) == TA_CENTER)
        left = -width / 2;
    else if (textAlign_ & TA_RIGHT)
        left = -width;
    int top = 0;
    if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if (textAlign_ & TA_BOTTOM)
        top = -(ascent + descent);
    const QPoint ref = toDevice(x, y);
    const double angle = font_.escapement / 10.0; // clockwise as seen
    const int height = ascent + descent;
    const QRect cell(left, top, width, height);
    QTransform placed;
    placed.translate(ref.x(), ref.y());
    placed.rotate(angle);
    if (mirrored)
        placed.scale(1.0, -1.0);
    // The corners of the glyphs' ink and of the cell where it is filled or
    // lined, placed on the device, a pixel or two either way for the
    // glyphs' hinting (a layout of the text: worked out only where needed).
    const bool metricsHold = metricsHoldInk(s);
    const auto inkCorners = [&] {
        QRect ink = (metricsHold ? QRectF(fm.boundingRect(s)) : laidOutInk(s, font))
                        .translated(left, top + ascent)
                        .toAlignedRect();
        if (bkMode_ == BKMODE_OPAQUE || font.underline() || font.strikeOut())
            ink |= cell;
        return placed.map(QPolygonF(QRectF(ink.adjusted(-2, -2, 2, 2))));
    };
    // How far the text can reach: its cell with room for the glyphs beyond
    // it (a slanted face past its advance, a bearing before its start, an
    // accent above its ascent), which costs no layout; its ink's box where
    // marks may reach farther, and through a layer of its box (which its
    // work follows).
    QRect bounds(ref + QPoint(left, mirrored ? -(top + height) : top), QSize(width, height));
    if (angle != 0.0) {
        const int r = static_cast<int>(std::ceil(std::hypot(width, height))) + 2;
        bounds = QRect(ref - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
    }
    const int overhang = height / 2 + 2;
    QRect reach = bounds.adjusted(-overhang, -overhang, overhang, overhang);
    if (!metricsHold || copiesThroughLayer(false, reach))
        reach = inkCorners().boundingRect().toAlignedRect();
    // Under a clip path narrowed to a rectangle or a turned one (the text's
    // own) that the text's ink may reach beyond, the cell and the glyphs'
    // outlines are cut to it: the path is not handed on again for it.
    // Likewise under a region a document holds, narrowed to the text's
    // rectangle: the region is not written again for it.
    const bool narrowed = pathClipNarrowed() || (regionNarrowing_ && holdsRegion());
    bool cut = false;
    if (narrowed) {
        const QPolygonF corners = inkCorners();
        cut = !std::all_of(corners.begin(), corners.end(), [&](const QPointF& c) {
            return narrowedHolds(
                QRect(QPoint(int(std::floor(c.x())), int(std::floor(c.y()))), QSize(2, 2)));
        });
        // Either way it stays within the rectangle.
        reach &= *clip_;
        if (reach.isEmpty())
            return;
    }
    // Cut to the narrowed clip itself, whatever its shape.
    figureCutsItself_ = narrowed;
    paintOn(
        reach, false,
        [&](QPainter& p) {
            p.translate(ref);
            if (angle != 0.0)
                p.rotate(angle);
            if (mirrored)
                p.scale(1.0, -1.0);
            if (cut) {
                const QPainterPath keep = narrowedArea();
                const QTransform toDevice = p.transform();
                p.resetTransform();
                // Cut by a turned rectangle, curves become lines as fine as
                // the figures are large: cut at a size of the text's own
                // (its cell 128 units high), so that the lines follow the
                // text rather than the resolution.
                QTransform down;
                if (narrowing_) {
                    const double unit = 128.0 / std::max(height, 1);
                    down.scale(unit, unit);
                }
                const QTransform up = down.inverted();
                const auto cutToKeep = [&](const QPainterPath& shape) {
                    return up.map(down.map(toDevice.map(shape)).intersected(down.map(keep)));
                };
                if (bkMode_ == BKMODE_OPAQUE) {
                    QPainterPath back;
                    back.addRect(QRectF(cell));
                    p.fillPath(cutToKeep(back), toQColor(bkColor_));
                }
                QPainterPath outline;
                outline.addText(QPointF(left, top + ascent), font, s);
                p.fillPath(cutToKeep(outline), toQColor(textColor_));
                return;
            }
            if (bkMode_ == BKMODE_OPAQUE)
                p.fillRect(cell, toQColor(bkColor_));
            if (height > kLargestCachedText && !Impl::drawsFigures(p)) {
                // The painter would keep a picture of each glyph at this size,
                // turned: megapixels a character whatever the surface shows.
                // Their outlines, filled, cost what the surface shows.
                QPainterPath outline;
                outline.addText(QPointF(left, top + ascent), font, s);
                p.fillPath(outline, toQColor(textColor_));
                return;
            }
            p.setFont(font);
            p.setPen(toQColor(textColor_));
            p.setBackgroundMode(Qt::TransparentMode);
            p.drawText(QPoint(left, top + ascent), s);
        },
        Reach::Bounds);
    figureCutsItself_ = false;
}

} // namespace fw
