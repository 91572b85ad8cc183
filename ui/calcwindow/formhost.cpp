/*
 * Implements the engine's view of the form over the window's widgets: each accessor finds its
 * control through named, which reports unknown names, then reads or writes it according to its
 * widget type, while messages and questions go to the services. CONTROLSAUSSCHALTEN records every
 * control's enabled state before switching controls off, and CONTROLSEINSCHALTEN gives those
 * states back, so the two are meant to be called as a pair. VOEVENTLOOP lets pending events run
 * through the services when the throttle allows, and never nested. The run's files are read from
 * the program's globals, and the status timer calls the tick given to the constructor.
 */
#include "ui/calcwindow/formhost.h"

#include "settings/globals.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// The controls that stay usable while a task runs.
constexpr const char* kDuringTask[] = {"ICONAPPCALC",  "ICONAPPANAL",   "BUTSCULPT", "BUTHONE",
                                       "BUTNTV2HILFE", "BUTONLINEINFO", "BUTINFO"};

} // namespace

FormHost::FormHost(DTACALCPAR_VO& form, CalcServices& services, std::function<void()> statusTick)
    : form_(form), services_(services)
{
    // The form is the connection's context object, so the connection ends when the form is
    // destroyed; the tick is moved into the lambda that the timer calls.
    QObject::connect(&statusTimer_, &QTimer::timeout, &form_,
                     [tick = std::move(statusTick)] { tick(); });
}

QWidget* FormHost::named(std::string_view name) const
{
    QWidget* w = form_.control(name);
    if (!w) {
        // With a handler set, only the handler hears of the name, and null is still returned.
        // Without one, Debug builds stop in qFatal, and Release builds log the name and go on with
        // null.
        if (unknownName_) {
            unknownName_(name);
        } else {
#ifndef NDEBUG
            qFatal("The form has no control named \"%.*s\"", static_cast<int>(name.size()),
                   name.data());
#else
            qCritical("The form has no control named \"%.*s\"", static_cast<int>(name.size()),
                      name.data());
#endif
        }
    }
    return w;
}

QComboBox* FormHost::namedCombo(std::string_view name) const
{
    return qobject_cast<QComboBox*>(named(name));
}

QAbstractButton* FormHost::namedButton(std::string_view name) const
{
    return qobject_cast<QAbstractButton*>(named(name));
}

int FormHost::comboValue(std::string_view name) const
{
    QComboBox* c = namedCombo(name);
    // currentIndex is -1 when nothing is selected, and that case reads as 0 rather than as the
    // data of no item.
    return c && c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
}

void FormHost::setComboValue(std::string_view name, int value)
{
    QComboBox* c = namedCombo(name);
    if (!c)
        return;
    // With signals blocked, the change does not run the combo's handlers as a user's pick would.
    // findData gives -1 for a value not in the list, which leaves the combo with no selection.
    const QSignalBlocker block(c);
    c->setCurrentIndex(c->findData(value));
}

std::string FormHost::text(std::string_view name) const
{
    QWidget* w = named(name);
    // Line edits, labels and combos give their text; any other widget, or an unknown name, gives
    // "".
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    return {};
}

void FormHost::setText(std::string_view name, const std::string& value)
{
    QWidget* w = named(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        DTACALCPAR_VO::setEditText(e, QString::fromStdString(value));
        // Putting the cursor at 0 shows the start of a text that is longer than the field.
        e->setCursorPosition(0);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(QString::fromStdString(value));
    }
}

bool FormHost::checked(std::string_view name) const
{
    auto* b = namedButton(name);
    return b && b->isChecked();
}

void FormHost::setChecked(std::string_view name, bool on)
{
    auto* b = namedButton(name);
    if (!b)
        return;
    // An auto-exclusive button that is checked cannot be unchecked. Exclusivity is turned off for
    // the change and then set back, so a radio button can be released.
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(exclusive);
}

int FormHost::selected(std::string_view name) const
{
    QComboBox* c = namedCombo(name);
    // The count starts at 1, so the first item gives 1; no selection (index -1) and an unknown
    // name both give 0.
    return c ? c->currentIndex() + 1 : 0;
}

std::string FormHost::selectedText(std::string_view name) const
{
    QComboBox* c = namedCombo(name);
    return c && c->currentIndex() >= 0 ? c->currentText().toStdString() : std::string();
}

bool FormHost::enabled(std::string_view name) const
{
    QWidget* w = named(name);
    return w && w->isEnabled();
}

void FormHost::setEnabled(std::string_view name, bool on)
{
    if (QWidget* w = named(name))
        w->setEnabled(on);
}

std::string FormHost::caption(std::string_view name) const
{
    // This call only reports an unknown name; the caption is read from the form's hyper label in
    // either case.
    named(name);
    return form_.hyperLabel(name).caption;
}

void FormHost::setCaption(std::string_view name, const std::string& value)
{
    if (!named(name))
        return;
    HyperLabel label = form_.hyperLabel(name);
    label.caption = value;
    form_.setHyperLabel(name, label);
}

void FormHost::MELDUNGFEHLER(const std::string& t)
{
    services_.error(t);
}
void FormHost::MELDUNGHINWEIS(const std::string& t)
{
    services_.hint(t, "SystemExclamation");
}
void FormHost::MELDUNGHINWEIS(const std::string& t, const std::string& sound)
{
    services_.hint(t, sound);
}
void FormHost::MELDUNGERFOLG(const std::string& t, const std::string& sound)
{
    services_.success(t, sound);
}
void FormHost::HIDEFEHLER()
{
    services_.hideError();
}
void FormHost::HIDEERFOLG()
{
    services_.hideSuccess();
}
void FormHost::HIDEHINWEIS()
{
    services_.hideHint();
}
void FormHost::TON(const std::string& sound)
{
    services_.sound(sound);
}
bool FormHost::askYesNo(const std::string& t)
{
    return services_.askYesNo(&form_, gcProgramm, t);
}

void FormHost::CONTROLSAUSSCHALTEN()
{
    const auto& controls = form_.controls();
    // The states are recorded only on the first call. A second call before switching on would
    // otherwise record the all-off states, and switching on would then leave the controls off.
    if (!controlsOff_) {
        enabledBeforeTask_.clear();
        for (QWidget* w : controls)
            enabledBeforeTask_.push_back(w->isEnabled());
        controlsOff_ = true;
    }
    // Only the controls that go off are touched: each change of state costs
    // an event and a repaint, and a control switched off and on again would
    // be painted for nothing. The control that holds the focus goes off
    // last, so that the focus moves once, straight to a control that stays
    // usable, instead of passing through every control still on and
    // ending nowhere.
    std::vector<QWidget*> stay;
    for (const char* n : kDuringTask)
        if (QWidget* w = named(n))
            stay.push_back(w);
    const QWidget* focus = form_.focusWidget();
    QWidget* holder = nullptr;
    for (QWidget* w : controls) {
        if (std::find(stay.begin(), stay.end(), w) != stay.end())
            continue;
        if (focus && (w == focus || w->isAncestorOf(focus)))
            holder = w;
        else
            w->setEnabled(false);
    }
    if (holder)
        holder->setEnabled(false);
    for (QWidget* w : stay)
        w->setEnabled(true);
    services_.setMenuEnabled(false);
}

void FormHost::CONTROLSEINSCHALTEN()
{
    const auto& controls = form_.controls();
    if (controlsOff_) {
        // States are given back by position in controls(); a control past the recorded list comes
        // on.
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->setEnabled(i < enabledBeforeTask_.size() ? enabledBeforeTask_[i] : true);
        controlsOff_ = false;
    } else {
        for (QWidget* w : controls)
            w->setEnabled(true);
    }
    services_.setMenuEnabled(true);
}

void FormHost::INITSTATUSTIMER()
{
    statusTimer_.start(20000);
}

void FormHost::VOEVENTLOOP()
{
    // inPump_ keeps a handler run by the pump from pumping again inside it, and the throttle skips
    // calls that come sooner than its interval.
    if (inPump_ || !pumpDue_.due())
        return;
    inPump_ = true;
    services_.runPendingEventsUnthrottled();
    inPump_ = false;
}

CalcFiles FormHost::runFiles() const
{
    return CalcFiles{gcDateiQuelle, gcDateiZiel, gcDateiNtv2, protocolFolder(), externalFolder()};
}

void FormHost::protocolCreated()
{
    glProtoGeschrieben = true;
}

CalcTime FormHost::now() const
{
    const QDateTime t = QDateTime::currentDateTime();
    return CalcTime{t.date().year(), t.date().month(),  t.date().day(),
                    t.time().hour(), t.time().minute(), t.time().second()};
}
