// The main data window's form as the engine and the window's parts see it
// (CalcForm, calcform.h), over the widgets.
//
// FormHost implements CalcForm over the window's form (DTACALCPAR_VO) and
// its services: the controls by name, the message service, the busy state
// of the controls, the status timer, the event pump, the run's files and
// the clock. It needs the form, not the window, so it can be tried on a
// bare form.
#pragma once

#include "ui/calcwindow/calcform.h"
#include "ui/calcwindow/calcservices.h"
#include "lib/eventloop.h"
#include "ui/calcwindow/dtacalcpar_vo.h"

#include <QTimer>

class QAbstractButton;
class QComboBox;

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FormHost : public CalcForm {
public:
    // The form and services must outlive the host. statusTick runs on every
    // tick of the status timer (every 20 s once started).
    FormHost(DTACALCPAR_VO& form, CalcServices& services, std::function<void()> statusTick);

    // The controls by name. A name the form does not have reads as empty
    // (0, false, "") and writing to it does nothing; no control is ever
    // looked at through it. Such a name is also reported, since it can only
    // be a caller's slip (a misspelt name would otherwise read as empty
    // unnoticed): to a handler given here, else, in Debug builds, by
    // stopping the program with the name and, in Release builds, on the
    // error output.
    using UnknownNameReport = std::function<void(std::string_view name)>;
    void setUnknownNameReport(UnknownNameReport report) { unknownName_ = std::move(report); }

    int comboValue(std::string_view control) const override;
    void setComboValue(std::string_view control, int value) override;

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, const std::string& text) override;
    bool checked(std::string_view control) const override;
    // A radio button of an exclusive set can be released too.
    void setChecked(std::string_view control, bool on) override;
    int selected(std::string_view control) const override;
    std::string selectedText(std::string_view control) const override;
    bool enabled(std::string_view control) const override;
    void setEnabled(std::string_view control, bool on) override;
    std::string caption(std::string_view control) const override;
    void setCaption(std::string_view control, const std::string& caption) override;

    void MELDUNGFEHLER(const std::string& text) override;
    void MELDUNGHINWEIS(const std::string& text) override;
    void MELDUNGHINWEIS(const std::string& text, const std::string& sound) override;
    void MELDUNGERFOLG(const std::string& text, const std::string& sound) override;
    void HIDEFEHLER() override;
    void HIDEERFOLG() override;
    void HIDEHINWEIS() override;
    void TON(const std::string& sound) override;
    bool askYesNo(const std::string& text) override;

    // Every control off except the task icons, the help and web buttons;
    // the shell's menu off. Switching on again gives each control back the
    // state it had before (the axis fields of a catalogue ellipsoid stay
    // off); without a task before, every control comes on.
    void CONTROLSAUSSCHALTEN() override;
    void CONTROLSEINSCHALTEN() override;
    void INITSTATUSTIMER() override;
    // Lets pending window events run through the services, when the pump's
    // throttle says a pump is due, never nested.
    void VOEVENTLOOP() override;

    CalcFiles runFiles() const override;
    void protocolCreated() override;
    CalcTime now() const override;

    bool statusTimerActive() const { return statusTimer_.isActive(); }
    void stopStatusTimer() { statusTimer_.stop(); }
    // The shortest time between two runs of the pending events (default
    // kEventPumpInterval; 0: every pump).
    void setPumpInterval(int ms)
    {
        pumpDue_ = PumpThrottle(std::chrono::milliseconds(ms), {}, PumpThrottle::kEveryStep);
    }

private:
    // The control of that name; null, and reported, for an unknown name.
    QWidget* named(std::string_view name) const;
    QComboBox* namedCombo(std::string_view name) const;
    QAbstractButton* namedButton(std::string_view name) const;

    DTACALCPAR_VO& form_;
    CalcServices& services_;
    std::vector<bool> enabledBeforeTask_;
    bool controlsOff_ = false;
    bool inPump_ = false;
    // The engine's loops call the pump at paces that change from loop to loop.
    PumpThrottle pumpDue_{kEventPumpInterval, {}, PumpThrottle::kEveryStep};
    QTimer statusTimer_;
    UnknownNameReport unknownName_;
};
