// DTACALCPAR: the main data window.
//
// The form (DTACALCPAR_VO) with the window's state and behaviour: the
// format and ellipsoid lists, checks of edited fields, defaults, the
// settings pairs kept in the INI file and in configuration files, file
// choice, run control (busy state, status timer, cancel, the controls
// switched off during a task), language texts, colours, the text editor,
// the map service and the help and web buttons. The grid modelling engine
// (CalcEngine) is owned by the window and reaches the form through the
// CalcHost the window implements.
//
// Outside calls (messages, questions, dialogs, programs, pages, help, the
// shell) go through CalcServices.
#pragma once

#include "engine/calcengine.h"
#include "engine/calchost.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/calcwindow/dtacalcpar_vo.h"

#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DTACALCPAR : public DTACALCPAR_VO, public CalcHost {
public:
    DTACALCPAR(QWidget* owner, CalcServices& services);
    ~DTACALCPAR() override;

    CalcEngine& engine() { return engine_; }
    CalcServices& services() { return services_; }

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

    const std::vector<std::pair<std::string, int>>& aFormate() const { return aFormate_; }
    const std::vector<std::pair<std::string, int>>& aEllipsoide() const { return aEllipsoide_; }
    // The value (number) of the selected item of a combo box; 0 without one.
    int comboValue(const std::string& control) const;
    // Selects the item with this value without running the selection handler.
    void setComboValue(const std::string& control, int value);

    // ---- settings pairs and configuration files --------------------------
    std::vector<std::pair<std::string, std::string>> PROFILPRG2ARRAY();
    DTACALCPAR& PROFILARRAY2PRG(const std::vector<std::pair<std::string, std::string>>& pairs);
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
    void timer2Tick();
    bool timer2Active() const { return timer2_.isActive(); }
    bool blinkOn() const { return lBlinkAn_; }
    // The shell asks before it closes: no while a task runs.
    bool canClose() const { return !engine_.lBeschaeftigt; }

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
    bool PROMAPSERVICEGE();
    DTACALCPAR& PROMAPSERVICETESTGE();
    bool BERECHNENMAPSERVICE(double& west, double& south, double& east, double& north);
    DTACALCPAR& BUTMAPSERVICEINFO();
    DTACALCPAR& PROMAPSERVICEBED();
    DTACALCPAR& BUTMAPSERVICEHILFE();
    // Opens a KML file in the globe viewer; false when every way failed.
    bool startViewer(const std::string& file);

    // ---- help, information, web ------------------------------------------
    DTACALCPAR& BUTNTV2HILFE();
    DTACALCPAR& BUTMODELLHIL();
    DTACALCPAR& BUTFORMATHIL();
    DTACALCPAR& BUTBEGRENZUNGHIL();
    DTACALCPAR& BUTQUALITAETHIL();
    DTACALCPAR& BUTPROTOKOLLHIL();
    DTACALCPAR& BUTONLINEINFO();
    DTACALCPAR& BUTINFO();
    DTACALCPAR& BUTSCULPT();
    DTACALCPAR& BUTHONE();

    // Writes the settings pairs, stops the timers; the window stays.
    void DESTROY();

    // The page addresses.
    static std::string productPage(const std::string& language);
    static std::string companionPage(const std::string& language);
    static std::string termsPage(const std::string& language);

    // ---- CalcHost ------------------------------------------------------------
    std::string text(std::string_view control) const override;
    void setText(std::string_view control, const std::string& text) override;
    bool checked(std::string_view control) const override;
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
    void CONTROLSAUSSCHALTEN() override;
    void CONTROLSEINSCHALTEN() override;
    void INITSTATUSTIMER() override;
    void VOEVENTLOOP() override;
    CalcFiles runFiles() const override;
    void protocolCreated() override;
    CalcTime now() const override;

    // The shortest time between two runs of the pending events in the
    // event pump (default 20 ms).
    void setPumpInterval(int ms) { pumpIntervalMs_ = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const std::string& msg(int n) const { return engine_.MSG(n); }
    void applyEllipsoidPair(bool source, const std::optional<std::string>& value);
    bool ellipsoidFieldLeft(const std::string& control);
    void applyFile(int which, const std::optional<std::string>& value);
    bool chooseFile(bool source);
    void setModel(int pressed, bool on);
    void setBlinkColour(const std::string& icon, bool black);

    CalcServices& services_;
    CalcEngine engine_;
    std::vector<std::pair<std::string, int>> aFormate_;
    std::vector<std::pair<std::string, int>> aEllipsoide_;
    std::vector<QWidget*> aEditFelder_, aDateiFelder_, aComboFelder_, aHilfeKnoepfe_;
    std::map<std::string, std::string, std::less<>> gridTextAtFocus_;
    std::vector<bool> enabledBeforeTask_;
    bool controlsOff_ = false;
    bool lBlinkAn_ = false;
    bool destroyed_ = false;
    bool inPump_ = false;
    int pumpIntervalMs_ = 20;
    QElapsedTimer lastPump_;
    QTimer timer1_;
    QTimer timer2_;
    std::string viewerFolder_;
};
