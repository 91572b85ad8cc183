// DTACALCPAR: the main data window.
//
// The form (DTACALCPAR_VO) with the window's behaviour. The window itself
// keeps what needs the widgets: language texts, colours and painting, the
// combo box lists, the run commands and the task icons' blinking. It hands
// the rest to plain parts of its own, each with its state, that work on the
// form through CalcForm and can be used without a window:
// - FormHost: the CalcHost over the form through which the grid modelling
//   engine (CalcEngine, owned here) reads and writes the form, the busy
//   state of the controls, the status timer and the event pump;
// - FormSettings: defaults, settings pairs, the INI section and the
//   configuration files;
// - FileChoice: choosing and editing the point, NTv2 and protocol files;
// - MapService: the grid's outline in the globe viewer and its terms;
// - FieldChecks: the checks of edited grid and ellipsoid fields;
// - the combo boxes' items (choices.h).
// The methods below stay the window's entry points for the form's buttons,
// the shell and the tests.
//
// Outside calls (messages, questions, dialogs, programs, pages, help, the
// shell) go through CalcServices.
#pragma once

#include "engine/calcengine.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/calcwindow/choices.h"
#include "ui/calcwindow/dtacalcpar_vo.h"
#include "ui/calcwindow/fieldchecks.h"
#include "ui/calcwindow/filechoice.h"
#include "ui/calcwindow/formhost.h"
#include "ui/calcwindow/formsettings.h"
#include "ui/calcwindow/mapservice.h"

#include <QTimer>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DTACALCPAR : public DTACALCPAR_VO {
public:
    DTACALCPAR(QWidget* owner, CalcServices& services);
    ~DTACALCPAR() override;

    CalcEngine& engine() { return engine_; }
    CalcServices& services() { return services_; }
    // The engine's view of the form.
    FormHost& host() { return host_; }

    // ---- language, colours, painting ----------------------------------
    DTACALCPAR& SPRACHE();
    DTACALCPAR& FARBENNEU();
    DTACALCPAR& TOOLTIPNEU();
    void PAINT() override;
    // Places the window in its owner's canvas of this size.
    DTACALCPAR& GROESSENEU(const QSize& canvas);

    // ---- lists, checks, defaults ---------------------------------------
    DTACALCPAR& DATEN();
    // Refills the four combo boxes from the lists.
    void fillLists();
    DTACALCPAR& LISTBOXSELECT(const std::string& control);
    DTACALCPAR& EDITFOCUSCHANGE(const std::string& control, bool gained);
    DTACALCPAR& GRUNDEINSTELLUNG(const std::string& combination = {});
    DTACALCPAR& BUTSTANDARD();

    const Choices& aFormate() const { return aFormate_; }
    const Choices& aEllipsoide() const { return aEllipsoide_; }
    // The value (number) of the selected item of a combo box; 0 without one.
    int comboValue(const std::string& control) const { return host_.comboValue(control); }
    // Selects the item with this value without running the selection handler.
    void setComboValue(const std::string& control, int value)
    {
        host_.setComboValue(control, value);
    }

    // ---- settings pairs and configuration files --------------------------
    SettingsPairs PROFILPRG2ARRAY() { return settings_.pairs(); }
    DTACALCPAR& PROFILARRAY2PRG(const SettingsPairs& pairs);
    DTACALCPAR& PROFILINI2PRG();
    DTACALCPAR& PROFILPRG2INI();
    DTACALCPAR& BUTKONFSICHERN();
    DTACALCPAR& BUTKONFLADEN(const std::optional<std::string>& file = std::nullopt);

    // ---- run control -------------------------------------------------------
    DTACALCPAR& BUTBERECHNEN();
    DTACALCPAR& BUTANALYSIEREN();
    DTACALCPAR& BUTTONCLICK(const std::string& control);
    DTACALCPAR& BUTBEENDEN();
    // The two timers' ticks (timer 1 every 333 ms, timer 2 every 20 s).
    void timer1Tick();
    void timer2Tick() { engine_.lStatusTakt = true; }
    bool timer2Active() const { return host_.statusTimerActive(); }
    bool blinkOn() const { return lBlinkAn_; }
    // The shell asks before it closes: no while a task runs.
    bool canClose() const { return !engine_.lBeschaeftigt; }
    // The shortest time between two runs of the pending events in the
    // event pump (default kEventPumpInterval).
    void setPumpInterval(int ms) { host_.setPumpInterval(ms); }

    // ---- files -------------------------------------------------------------
    DTACALCPAR& BUTDATEIOEFFNENQ();
    DTACALCPAR& BUTDATEIOEFFNENZ();
    DTACALCPAR& BUTDATEIOEFFNENN();
    DTACALCPAR& BUTDATEIEDITQ();
    DTACALCPAR& BUTDATEIEDITZ();
    DTACALCPAR& BUTDATEIEDITN();
    DTACALCPAR& BUTEDITPROTODATEI();

    // ---- map service ---------------------------------------------------------
    DTACALCPAR& BUTMAPSERVICEGE();
    bool PROMAPSERVICEGE() { return map_.showGrid(); }
    DTACALCPAR& PROMAPSERVICETESTGE();
    bool BERECHNENMAPSERVICE(double& west, double& south, double& east, double& north)
    {
        return map_.gridCorners(west, south, east, north);
    }
    DTACALCPAR& BUTMAPSERVICEINFO();
    DTACALCPAR& PROMAPSERVICEBED();
    DTACALCPAR& BUTMAPSERVICEHILFE();
    // Opens a KML file in the globe viewer; false when every way failed.
    bool startViewer(const std::string& file) { return map_.startViewer(file); }

    // ---- help, information, web ------------------------------------------
    DTACALCPAR& BUTNTV2HILFE() { return help("a_ntv2erzeugen"); }
    // The "?" buttons: the shell shows the topic of their group.
    DTACALCPAR& BUTMODELLHIL() { return groupHelp(HelpGroup::Models); }
    DTACALCPAR& BUTFORMATHIL() { return groupHelp(HelpGroup::Formats); }
    DTACALCPAR& BUTBEGRENZUNGHIL() { return groupHelp(HelpGroup::Limits); }
    DTACALCPAR& BUTQUALITAETHIL() { return groupHelp(HelpGroup::Quality); }
    DTACALCPAR& BUTPROTOKOLLHIL() { return groupHelp(HelpGroup::Protocol); }
    DTACALCPAR& BUTONLINEINFO() { return page(productPage); }
    DTACALCPAR& BUTINFO();
    DTACALCPAR& BUTSCULPT() { return page(productPage); }
    DTACALCPAR& BUTHONE() { return page(companionPage); }

    // Writes the settings pairs, stops the timers; the window stays.
    void DESTROY();

    // The page addresses.
    static std::string productPage(const std::string& language);
    static std::string companionPage(const std::string& language);
    static std::string termsPage(const std::string& language)
    {
        return MapService::termsPage(language);
    }

    // ---- the form as the engine sees it (FormHost) --------------------------
    std::string text(std::string_view control) const { return host_.text(control); }
    void setText(std::string_view control, const std::string& text)
    {
        host_.setText(control, text);
    }
    bool checked(std::string_view control) const { return host_.checked(control); }
    void setChecked(std::string_view control, bool on) { host_.setChecked(control, on); }
    int selected(std::string_view control) const { return host_.selected(control); }
    std::string selectedText(std::string_view control) const { return host_.selectedText(control); }
    bool enabled(std::string_view control) const { return host_.enabled(control); }
    void setEnabled(std::string_view control, bool on) { host_.setEnabled(control, on); }
    std::string caption(std::string_view control) const { return host_.caption(control); }
    void setCaption(std::string_view control, const std::string& caption)
    {
        host_.setCaption(control, caption);
    }
    void MELDUNGFEHLER(const std::string& text) { host_.MELDUNGFEHLER(text); }
    void MELDUNGHINWEIS(const std::string& text) { host_.MELDUNGHINWEIS(text); }
    void MELDUNGHINWEIS(const std::string& text, const std::string& sound)
    {
        host_.MELDUNGHINWEIS(text, sound);
    }
    void MELDUNGERFOLG(const std::string& text, const std::string& sound)
    {
        host_.MELDUNGERFOLG(text, sound);
    }
    void HIDEFEHLER() { host_.HIDEFEHLER(); }
    void HIDEERFOLG() { host_.HIDEERFOLG(); }
    void HIDEHINWEIS() { host_.HIDEHINWEIS(); }
    void TON(const std::string& sound) { host_.TON(sound); }
    void CONTROLSAUSSCHALTEN() { host_.CONTROLSAUSSCHALTEN(); }
    void CONTROLSEINSCHALTEN() { host_.CONTROLSEINSCHALTEN(); }
    void INITSTATUSTIMER() { host_.INITSTATUSTIMER(); }
    void VOEVENTLOOP() { host_.VOEVENTLOOP(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const std::string& msg(CalcMessage n) const { return engine_.message(n); }
    DTACALCPAR& help(const char* topic);
    DTACALCPAR& groupHelp(HelpGroup group);
    // Opens the page of this address in the current language.
    DTACALCPAR& page(std::string (*address)(const std::string& language));
    DTACALCPAR& openPointFile(bool source, const char* button);
    DTACALCPAR& editFile(const std::string& file);
    void setBlinkColour(const std::string& icon, bool black);

    CalcServices& services_;
    Choices aFormate_;
    Choices aEllipsoide_;
    FormHost host_;
    CalcEngine engine_;
    FormSettings settings_;
    FileChoice files_;
    MapService map_;
    FieldChecks checks_;
    std::vector<QWidget*> aEditFelder_, aDateiFelder_, aComboFelder_, aHilfeKnoepfe_;
    bool lBlinkAn_ = false;
    bool destroyed_ = false;
    // The control whose description the status bar was last given (the
    // mouse entered it): after a change of language its new text is sent.
    std::string statusControl_;
    QTimer timer1_;
};
