/*
 * Implements a push button that draws itself inside an outline form and passes clicks to a command
 * of its owner. The constructor sets colours, resolves the command name and calls SETFORM, which
 * fixes form_ and corner_ and sets the widget mask from formRegion. Mouse, key and focus events
 * set pressed_ and focused_ and ask for a repaint. render then reads style_, those flags and the
 * picture to choose the frame parts drawn by PAINTPART, the picture drawn by paintImage and the
 * caption. formRegion keeps curved regions until size, form or corner change.
 */
#include "graphics/windows/gformpushbutton.h"

#include "graphics/windows/button_image.h"
#include "platform/fw/fw_controls.h"
#include "graphics/windows/gtransfixedicon.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <span>

using gwin::OutlineBox;
using gwin::OutlineKind;

namespace {

// The colour the button's text and face start with: the system colour with
// its red component raised to at least 1.
QColor raisedRed(QColor c)
{
    // Example: a colour with red 0, green 0, blue 0 becomes red 1, green 0, blue 0; any red of 1
    // or more is kept.
    if (c.red() < 1)
        c.setRed(1);
    return c;
}

bool isBlank(const QString& s)
{
    // Whitespace-only captions count as blank, so render draws no caption for them.
    return s.trimmed().isEmpty();
}

} // namespace

GFORMPUSHBUTTON::GFORMPUSHBUTTON(QWidget* owner, const QRect& geometry, const QString& text,
                                 const std::string& symMethod, std::optional<int> form)
    : QAbstractButton(owner)
{
    setGeometry(geometry);
    // Strong focus lets both tab and click give focus, which the Return key handling needs.
    setFocusPolicy(Qt::StrongFocus);
    // The button paints everything inside its mask itself; outside the mask
    // the owner shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setCursor(GCURHAND().cursor());
    textColor_ = raisedRed(fw::sysColor(fw::COLOR_BTNTEXT));
    textColorSet_ = true;
    backBrush_ = QBrush(raisedRed(fw::sysColor(fw::COLOR_BTNFACE)));
    // The name is kept only when the owner's command target knows it; otherwise hyperLabelName_
    // stays empty and nameSym falls back to the object name.
    if (!symMethod.empty()) {
        if (fw::CommandTarget* target = fw::findCommandTarget(owner);
            target && target->hasCommand(symMethod))
            hyperLabelName_ = symMethod;
    }
    setText(text);
    // Each clicked signal, from the mouse or the space bar, calls the owner's command once.
    connect(this, &QAbstractButton::clicked, this, [this] { invokeOwnerCommand(); });
    // SETFORM runs after setGeometry, so form 2 squares the given geometry and the mask fits the
    // final size.
    SETFORM(form.value_or(0));
}

GFORMPUSHBUTTON& GFORMPUSHBUTTON::SETFORM(std::optional<int> form)
{
    const int f = form.value_or(0);
    // Example for form 2: a 100 by 60 button at (10, 20) becomes 60 by 60 at (30, 20), centred on
    // its old box.
    switch (f) {
    case 1: form_ = OutlineKind::Ellipse; break;
    case 2: {
        form_ = OutlineKind::Ellipse;
        const QRect g = geometry();
        const int side = std::min(g.width(), g.height());
        setGeometry(g.x() + (g.width() - side) / 2, g.y() + (g.height() - side) / 2, side, side);
        break;
    }
    case 5: form_ = OutlineKind::Rectangle; break;
    case 6:
        form_ = OutlineKind::RoundRect;
        // Example: a 100 by 30 button gets corner 30.
        corner_ = std::min(width(), height());
        break;
    default:
        // Every unlisted value, 0 included, gives a rounded rectangle with corner 10.
        form_ = OutlineKind::RoundRect;
        corner_ = 10;
        break;
    }
    // The mask is taken at the current size; a later resize keeps it until SETFORM runs again.
    setMask(formRegion(0, 0));
    update();
    return *this;
}

GFORMPUSHBUTTON& GFORMPUSHBUTTON::SETSTRETCH(std::optional<bool> stretch,
                                             std::optional<bool> formMargin,
                                             std::optional<bool> insideFrame)
{
    stretch_ = stretch.value_or(false);
    formMargin_ = formMargin.value_or(false);
    insideFrame_ = insideFrame.value_or(false);
    update();
    return *this;
}

GFORMPUSHBUTTON& GFORMPUSHBUTTON::SETBACKCOLOR(std::optional<QColor> colour)
{
    // A missing or invalid colour falls back to the system button face, here without the raised
    // red of the constructor.
    backBrush_ = QBrush(colour && colour->isValid() ? *colour : fw::sysColor(fw::COLOR_BTNFACE));
    update();
    return *this;
}

GFORMPUSHBUTTON& GFORMPUSHBUTTON::BACKGROUND(const QBrush& brush)
{
    // A brush with no style is ignored and the old brush stays.
    if (brush.style() == Qt::NoBrush)
        return *this;
    backBrush_ = brush;
    update();
    return *this;
}

GFORMPUSHBUTTON& GFORMPUSHBUTTON::PAINTNEW()
{
    update();
    return *this;
}

void GFORMPUSHBUTTON::setBitmap(const QImage& bitmap)
{
    // A null image clears the kind but leaves style_ as it was.
    imageKind_ = bitmap.isNull() ? ImageKind::None : ImageKind::Bitmap;
    image_ = bitmap;
    drawnImage_ = gwin::transparentByCorner(bitmap);
    if (imageKind_ == ImageKind::Bitmap) {
        style_ |= BS_BITMAP;
        style_ &= ~BS_ICON;
    }
    update();
}

void GFORMPUSHBUTTON::setButtonStyle(unsigned bits, bool on)
{
    if (on)
        style_ |= bits;
    else
        style_ &= ~bits;
    update();
}

void GFORMPUSHBUTTON::setTextColor(const QColor& colour)
{
    textColor_ = colour;
    // An invalid colour clears textColorSet_, so render then draws the caption in the system grey
    // text colour.
    textColorSet_ = colour.isValid();
    update();
}

std::string GFORMPUSHBUTTON::nameSym() const
{
    // The command name checked in the constructor wins over the object name.
    if (!hyperLabelName_.empty())
        return hyperLabelName_;
    return objectName().toStdString();
}

QSize GFORMPUSHBUTTON::sizeHint() const
{
    return size();
}

void GFORMPUSHBUTTON::invokeOwnerCommand()
{
    // Nothing happens when the parent has no command target.
    if (fw::CommandTarget* target = fw::findCommandTarget(parentWidget()))
        target->invokeCommand(nameSym());
}

// --- state ------------------------------------------------------------------

void GFORMPUSHBUTTON::mousePressEvent(QMouseEvent* event)
{
    // Only the left button sets the pressed look; the base class still gets every press, so
    // clicked is emitted as usual.
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        setFocus(Qt::MouseFocusReason);
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void GFORMPUSHBUTTON::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void GFORMPUSHBUTTON::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are handled here only while focused; other keys, the space bar included, go
    // to the base class.
    if (focused_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        pressed_ = true;
        update();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GFORMPUSHBUTTON::keyReleaseEvent(QKeyEvent* event)
{
    if (focused_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        // A held key repeats as release and press pairs marked as repeats;
        // only the real release calls the command.
        if (event->isAutoRepeat())
            return;
        pressed_ = false;
        // Called directly, not through clicked, so a Return release calls the command once.
        invokeOwnerCommand();
        update();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void GFORMPUSHBUTTON::focusInEvent(QFocusEvent* event)
{
    focused_ = true;
    update();
    QAbstractButton::focusInEvent(event);
}

void GFORMPUSHBUTTON::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

bool GFORMPUSHBUTTON::hitButton(const QPoint& pos) const
{
    // With a mask, only points inside the form count, so a press in a cut-off corner is no click.
    return mask().isEmpty() ? rect().contains(pos) : mask().contains(pos);
}

// --- drawing ----------------------------------------------------------------

QRegion GFORMPUSHBUTTON::formRegion(int inset, int cornerReduction) const
{
    // The box of a curved region ends one pixel further right and down than
    // a rectangular one, so both cover the same pixels.
    const int w = width();
    const int h = height();
    // Rectangles are built anew each call and never kept.
    if (form_ == OutlineKind::Rectangle)
        return gwin::outlineRegion(form_, OutlineBox{inset, inset, w - inset, h - inset}, 0);
    const auto key = std::make_tuple(size(), form_, corner_);
    // A change of size, form or corner drops every kept region, since each depends on all three.
    if (key != keptFor_) {
        keptRegions_.clear();
        keptFor_ = key;
    }
    // A linear search is enough: the shown code asks only for (0, 0), (3, 6) and (4, 8).
    for (const KeptRegion& k : keptRegions_)
        if (k.inset == inset && k.cornerReduction == cornerReduction)
            return k.region;
    // Example: a 100 by 40 button with corner 10 asked for (4, 8) gets the box 4, 4 to 97, 37 and
    // corner 2.
    QRegion region = gwin::outlineRegion(
        form_, OutlineBox{inset, inset, w - inset + 1, h - inset + 1}, corner_ - cornerReduction);
    keptRegions_.push_back({inset, cornerReduction, region});
    return region;
}

void GFORMPUSHBUTTON::PAINTPART(QPainter& painter, int colorIndex, bool fill, bool dotted,
                                int inset, int shift, int penWidth) const
{
    // Example: inset 0 and shift 1 on a 100 by 40 button give the box -1, -1 to 99, 39 and, with
    // corner 10, a corner of 12.
    const int a = inset - shift;
    const int b = inset + shift;
    const QColor colour = fw::sysColor(colorIndex);
    if (dotted) {
        painter.setPen(gwin::alternatePen(colour));
    } else {
        QPen pen(colour, penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
    }
    painter.setBrush(fill ? backBrush_ : QBrush(Qt::NoBrush));
    const OutlineBox box{a, a, width() - b, height() - b};
    gwin::drawOutline(painter, form_, box, std::max(0, corner_ - 2 * a));
}

void GFORMPUSHBUTTON::PAINTBMP(QPainter& painter, int margin) const
{
    paintImage(painter, margin, ImageKind::Bitmap);
}

void GFORMPUSHBUTTON::PAINTICON(QPainter& painter, int margin) const
{
    paintImage(painter, margin, ImageKind::Icon);
}

void GFORMPUSHBUTTON::paintImage(QPainter& painter, int margin, ImageKind kind) const
{
    // Nothing is drawn when the held picture is of the other kind or its drawn copy is null.
    if (imageKind_ != kind || drawnImage_.isNull())
        return;
    const gwin::ImagePlacement place =
        gwin::placeImage(form_, corner_, size(), drawnImage_.size(), margin, stretch_, formMargin_);
    // An empty target means the placement left no room for the picture.
    if (place.target.isEmpty())
        return;
    painter.drawImage(place.target, drawnImage_, place.source);
}

void GFORMPUSHBUTTON::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void GFORMPUSHBUTTON::render(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const bool flat = style_ & BS_FLAT;
    const bool multiLine = style_ & BS_MULTILINE;
    const bool bitmapStyle = style_ & BS_BITMAP;
    const bool iconStyle = style_ & BS_ICON;
    const QString caption = text();

    // Background, a picture under the frame, frame and focus outline, all
    // inside the outline.
    painter.setClipRegion(formRegion(0, 0));
    // The first part fills the form with the background brush under an outline one pixel up and
    // left.
    PAINTPART(painter, fw::COLOR_SCROLLBAR, true, false, 0, 1, 1);
    // A bitmap outside the frame is drawn before the frame lines, which then cover its edge.
    if (bitmapStyle && !insideFrame_ && imageKind_ == ImageKind::Bitmap)
        PAINTBMP(painter, 2);

    struct Part {
        int colour, inset, shift, width;
    };
    // Each entry holds the colour index, inset, shift and pen width for PAINTPART, drawn in order
    // so later entries cover earlier ones.
    static constexpr Part kFlatPressed[] = {{21, 0, 0, 3}};
    static constexpr Part kFlatRest[] = {{21, 0, 0, 3}, {20, 2, 0, 1}};
    static constexpr Part kRaisedPressed[] = {{21, 0, 0, 2}};
    static constexpr Part kRaisedFocused[] = {{20, 0, 0, 5}, {16, -1, 1, 5}, {21, 0, 0, 2}};
    static constexpr Part kRaisedRest[] = {{20, -2, 0, 6}, {16, -4, 2, 6}};
    std::span<const Part> frame;
    // Flat buttons look the same pressed or focused; for raised buttons the pressed look wins over
    // the focused one.
    if (flat)
        frame = (pressed_ || focused_) ? std::span<const Part>(kFlatPressed)
                                       : std::span<const Part>(kFlatRest);
    else if (pressed_)
        frame = kRaisedPressed;
    else if (focused_)
        frame = kRaisedFocused;
    else
        frame = kRaisedRest;
    for (const Part& part : frame)
        PAINTPART(painter, part.colour, false, false, part.inset, part.shift, part.width);
    // The dotted focus outline lies 3 pixels in on flat buttons and 4 on raised ones.
    if (focused_)
        PAINTPART(painter, fw::COLOR_3DDKSHADOW, false, true, flat ? 3 : 4, 0, 1);
    painter.setClipping(false);

    // A picture inside the frame, cut to the inner outline.
    if (bitmapStyle && insideFrame_ && imageKind_ == ImageKind::Bitmap) {
        // The clip is the form inset by 4 with the corner reduced by 8, keeping the picture within
        // the frame lines.
        painter.setClipRegion(formRegion(4, 8));
        PAINTBMP(painter, 6);
        painter.setClipping(false);
    } else if (iconStyle && imageKind_ == ImageKind::Icon) {
        painter.setClipRegion(formRegion(4, 8));
        PAINTICON(painter, 6);
        painter.setClipping(false);
    }

    if (isBlank(caption))
        return;
    // The caption is clipped to the form inset by 3 with its corner reduced by 6.
    painter.setClipRegion(formRegion(3, 6));
    painter.setFont(font());
    // A disabled button, or one whose text colour was cleared, draws its caption in the system
    // grey text colour.
    painter.setPen((isEnabled() && textColorSet_) ? textColor_ : fw::sysColor(fw::COLOR_GRAYTEXT));
    painter.setBrush(Qt::NoBrush);
    const gwin::CaptionPlacement place = gwin::placeCaption(QFontMetrics(font()), caption, form_,
                                                            corner_, size(), multiLine, pressed_);
    painter.drawText(place.rect, place.flags, caption);
    painter.setClipping(false);
}
