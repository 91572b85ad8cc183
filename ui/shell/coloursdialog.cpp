/*
 * Runs the colour dialog. Five read-only fields show the window colours, and a click, Space,
 * Return or a Tab into a field opens the palette; the slider and the direction button set the
 * background gradient. All choices are held in aFarbenNeu, nGradientNeu and nGradDirNeu, and
 * lGeaendert records any change. PAINT draws the background from slots 3 and 4 and the gradient
 * values. FARBWEITER copies the choices into the global colour settings only when something
 * changed. After the palette closes, the focus moves to the accept button, and paletteField_ with
 * focusNextPrevChild lets Tab continue from the field that opened the palette.
 */
#include "ui/shell/coloursdialog.h"

#include "appkit/winfunc.h"
#include "graphics/context/graphics.h"
#include "graphics/windows/gtransgroupbox.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/readablecolours.h"
#include "ui/shell/shellprofile.h"
#include "ui/uimessages.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace {

QColor toQColor(const std::optional<WindowColour>& c)
{
    // A colour that is not set shows as the grey 212, 208, 200, both in its field and in the
    // painted background.
    return c ? QColor(c->red, c->green, c->blue) : QColor(212, 208, 200);
}

// A colour field in its colour, its name in a text colour that reads on it.
void paintField(QLineEdit* field, const QColor& colour)
{
    QPalette palette = field->palette();
    readable::setFieldColours(palette, colour);
    field->setPalette(palette);
}

} // namespace

DLGFARBEN::DLGFARBEN(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGFARBEN", 233, 209)
{
    // The frames: outer, inner, around the hint line, around the background
    // section; under the controls.
    const std::pair<const char*, QRect> frames[] = {{"GRUPPENFELD4", units(2, 0, 229, 207)},
                                                    {"GRUPPENFELD3", units(6, 4, 221, 178)},
                                                    {"GRUPPENFELD1", units(10, 6, 213, 20)},
                                                    {"GRUPPENFELD2", units(10, 98, 213, 82)}};
    // The frames are not put into controls_, so SPRACHE gives them no text and control() cannot
    // find them. lower() moves each frame beneath all of the dialog's other children.
    for (const auto& [name, rect] : frames) {
        auto* frame = new GTRANSGROUPBOX(this, rect);
        frame->setObjectName(QString::fromLatin1(name));
        frame->lower();
    }
    label("FESTERTEXT1", "Bitte in den gewünschten Bereich klicken", units(12, 12, 209, 12));
    for (int i = 1; i <= 3; ++i)
        colourField(i);
    label("FESTERTEXT2", "Hintergrundfarbe und Farbverlauf", units(14, 93, 180, 10));
    colourField(4);
    colourField(5);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("GRADIENTSLIDER"));
    slider_->setGeometry(units(16, 160, 140, 15));
    // A page step of 1 means a click beside the handle moves the slider one position. The tick
    // interval puts a mark at 15, the value FARBSTANDARD restores.
    slider_->setRange(0, 20);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(15);
    controls_.push_back(slider_);
    // The buttons are no tab stops; Alt and the marked letter presses one,
    // Return presses the accept button (on a colour field it opens the
    // palette, see eventFilter).
    button("FARBRICHTUNG", "&Richtung", units(160, 160, 58, 15));
    button("FARBSTANDARD", "&Standard", units(8, 186, 52, 15));
    button("FARBHILFE", "&Hilfe", units(63, 186, 52, 15));
    button("FARBABBRECHEN", "&Abbrechen", units(118, 186, 52, 15));
    button("FARBWEITER", "Ü&bernehmen", units(173, 186, 52, 15))->setDefault(true);
    // This filter only watches the button's FocusOut, which clears paletteField_ in eventFilter.
    control("FARBWEITER")->installEventFilter(this);
    buttonsFocusOnClick();
    registerCommand("FARBWEITER", [this] { FARBWEITER(); });
    registerCommand("FARBABBRECHEN", [this] { FARBABBRECHEN(); });
    registerCommand("FARBHILFE", [this] { FARBHILFE(); });
    registerCommand("FARBSTANDARD", [this] { FARBSTANDARD(); });
    registerCommand("FARBRICHTUNG", [this] { FARBRICHTUNG(); });
    // A drag is taken once, on release. Other actions are handled through a queued call, because
    // actionTriggered fires before the slider's value is updated; the queued call reads the new
    // value.
    connect(slider_, &QSlider::sliderReleased, this, [this] { HORIZONTALSLIDE(slider_->value()); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(
                this, [this] { HORIZONTALSLIDE(slider_->value()); }, Qt::QueuedConnection);
    });

    FENAUFFENZENTRIEREN(this);
    // The dialog works on copies, and the globals stay untouched until FARBWEITER.
    aFarbenNeu = gaFarben;
    // A slot counts as standard only while it equals gaFarbenStd and gcFarben is at most 44
    // characters long. FARBSTANDARD resets only the slots not counted as standard.
    for (std::size_t i = 0; i < 5; ++i)
        isDefault_[i] = gaFarben[i] == gaFarbenStd[i] && gcFarben.size() <= 44;
    nGradientNeu = gnGradient;
    nGradDirNeu = gnGradDir;
    SPRACHE();
    for (int i = 1; i <= 5; ++i) {
        auto* field = static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i)));
        field->setText(q(text(kMsgFirstColourName + i - 1)));
        paintField(field, toQColor(aFarbenNeu[static_cast<std::size_t>(i - 1)]));
    }
    // setValue emits neither actionTriggered nor sliderReleased, so it records no change. Clearing
    // lGeaendert last starts the dialog unchanged.
    slider_->setValue(std::clamp(nGradientNeu, 0, 20));
    control("FARBWEITER")->setFocus();
    lGeaendert = false;
}

void DLGFARBEN::colourField(int i)
{
    // Fields 1 to 3 sit 20 units apart from y 30 (30, 50, 70). Fields 4 and 5 sit at 112 and 132,
    // inside the background frame.
    const int y = i <= 3 ? 30 + (i - 1) * 20 : 112 + (i - 4) * 20;
    auto* field = edit(("FARBFELD" + std::to_string(i)).c_str(), units(16, y, 201, 15));
    field->setReadOnly(true);
    field->installEventFilter(this);
}

bool DLGFARBEN::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control("FARBWEITER")) {
        // Leaving the accept button for another control ends Tab's place by
        // the field; a visit to another window does not.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // These two reasons mean the focus went to another window or a popup and will come
            // back, so the remembered field is kept.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                paletteField_ = 0;
        }
        return ShellDialog::eventFilter(watched, event);
    }
    const QString name = watched->objectName();
    if (!isVisible() || !name.startsWith(QStringLiteral("FARBFELD")))
        return ShellDialog::eventFilter(watched, event);
    // The number follows the eight letters of FARBFELD, so FARBFELD3 gives 3.
    const int i = name.mid(8).toInt();
    switch (event->type()) {
    case QEvent::MouseButtonPress: chooseColour(i); return true;
    case QEvent::FocusIn: {
        // A field reached by the keyboard opens the palette as a click does.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(
                this, [this, i] { chooseColour(i); }, Qt::QueuedConnection);
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseColour(i);
            return true;
        }
        break;
    }
    default: break;
    }
    return ShellDialog::eventFilter(watched, event);
}

bool DLGFARBEN::focusNextPrevChild(bool next)
{
    // The remembered field is used at most once: it is cleared in every case. It applies only
    // while the accept button still holds the focus.
    QWidget* from = paletteField_ ? control("FARBFELD" + std::to_string(paletteField_)) : nullptr;
    paletteField_ = 0;
    if (!from || QApplication::focusWidget() != control("FARBWEITER"))
        return ShellDialog::focusNextPrevChild(next);
    // The control Tab (or Shift+Tab) would reach from the field.
    for (QWidget* w = from;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == from)
            return ShellDialog::focusNextPrevChild(next);
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() &&
            isAncestorOf(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void DLGFARBEN::PAINT()
{
    // Nothing is drawn before the dialog is shown or when there is no graphics object.
    if (!isVisible() || !OGRAPHICS_)
        return;
    OGRAPHICS_->SETBACKGROUNDCOLOR(toQColor(aFarbenNeu[3]));
    OGRAPHICS_->SETGRADIENTCOLOR(toQColor(aFarbenNeu[4]));
    OGRAPHICS_->PAINTSPOTCANVAS(nGradientNeu, nGradDirNeu);
}

bool DLGFARBEN::chooseColour(int i)
{
    if (i < 1 || i > 5)
        return false;
    const std::size_t slot = static_cast<std::size_t>(i - 1);
    const QColor start = toQColor(aFarbenNeu[slot]);
    const QColor chosen = services_.chooseColour(this, start);
    // As the palette closes the focus goes to the accept button: a colour
    // field never keeps it, and a second click on the same field opens the
    // palette again.
    if (isVisible()) {
        // Skipped when the dialog was closed while the palette was open.
        control("FARBWEITER")->setFocus(Qt::OtherFocusReason);
        paletteField_ = i;
    }
    // An invalid result and a colour equal to the start colour both count as no choice. Either way
    // the slot, the field and lGeaendert stay as they were.
    if (!chosen.isValid() || chosen.rgb() == start.rgb())
        return false;
    lGeaendert = true;
    aFarbenNeu[slot] = WindowColour{static_cast<std::uint8_t>(chosen.red()),
                                    static_cast<std::uint8_t>(chosen.green()),
                                    static_cast<std::uint8_t>(chosen.blue())};
    isDefault_[slot] = false;
    paintField(static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i))), chosen);
    // Only fields 4 and 5 feed the painted background, so only they trigger a repaint.
    if (i >= 4)
        PAINTNEW();
    return true;
}

void DLGFARBEN::HORIZONTALSLIDE(int position)
{
    if (position == nGradientNeu)
        return;
    nGradientNeu = position;
    lGeaendert = true;
    PAINTNEW();
}

void DLGFARBEN::FARBRICHTUNG()
{
    // Cycles through all eight values, from the standard 7 to 0, 4, 2, 5, 1, 6, 3 and back to 7. A
    // value outside 0 to 7 is kept as it is, but still counts as a change.
    static const int next[8] = {4, 6, 5, 7, 2, 1, 3, 0};
    if (nGradDirNeu >= 0 && nGradDirNeu <= 7)
        nGradDirNeu = next[nGradDirNeu];
    lGeaendert = true;
    PAINTNEW();
}

void DLGFARBEN::FARBSTANDARD()
{
    for (int i = 1; i <= 5; ++i) {
        const std::size_t slot = static_cast<std::size_t>(i - 1);
        if (!isDefault_[slot]) {
            aFarbenNeu[slot] = gaFarbenStd[slot];
            isDefault_[slot] = true;
            paintField(static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i))),
                       toQColor(aFarbenNeu[slot]));
            lGeaendert = true;
        }
    }
    // setValue does not emit the signals connected in the constructor, so nGradientNeu is set here
    // directly.
    if (slider_->value() != 15) {
        nGradientNeu = 15;
        slider_->setValue(15);
        lGeaendert = true;
    }
    if (nGradDirNeu != 7) {
        nGradDirNeu = 7;
        lGeaendert = true;
    }
    // lGeaendert may already be true from earlier choices, so this also repaints when the reset
    // itself changed nothing.
    if (lGeaendert)
        PAINTNEW();
}

void DLGFARBEN::FARBWEITER()
{
    if (lGeaendert) {
        std::string text;
        // Each colour becomes three groups from profileDigits with width 3, for red, green and
        // blue in that order. A slot that is not set is written as a default WindowColour.
        for (const auto& stored : aFarbenNeu) {
            const WindowColour colour = stored.value_or(WindowColour{});
            text += profileDigits(colour.red, 3) + profileDigits(colour.green, 3) +
                    profileDigits(colour.blue, 3);
        }
        gcFarben = text;
        gaFarben = aFarbenNeu;
        gaFarbPinsel = aFarbenNeu;
        gnGradient = nGradientNeu;
        gnGradDir = nGradDirNeu;
        if (goCalcPar)
            goCalcPar->FARBENNEU();
    }
    // Returns 1 even when nothing changed; only FARBABBRECHEN returns 0.
    done(1);
}
