/*
 * Implements DTACALCPAR, the main data window. It owns the form host, the engine and four parts
 * (settings, files, map service and field checks), each built over host_ and most also over
 * engine_. Because members are initialised in declaration order, host_ and engine_ must be
 * declared before the parts. The constructor wires commands and signals, colours and labels the
 * controls, fills the lists and reads the INI settings. It also starts a 333 ms timer that blinks
 * the icon of a running analysis or calculation. DESTROY writes the settings back and stops the
 * timers, only once. Most button handlers only forward to one part or to services_.
 */
#include "ui/calcwindow/dtacalcpar.h"

#include "engine/messages.h"
#include "engine/protocol.h"
#include "settings/globals.h"
#include "graphics/windows/gformpushbutton.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"
#include "ui/calcwindow/pathfield.h"
#include "ui/maker.h"
#include "ui/readablecolours.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>

#include <filesystem>

using enum CalcMessage;

namespace {

// These name lists give the colour groups that FARBENNEU paints, each control looked up by object
// name. FARBENNEU reads each group's first member, so no list may be empty.
constexpr const char* kEditFields[] = {
    "KOM",      "HALBACHSGQ",  "HALBACHSKQ",  "HALBACHSGZ", "HALBACHSKZ", "EDITBEZQ",
    "EDITBEZZ", "FLATTENINGQ", "FLATTENINGZ", "S_LAT",      "N_LAT",      "W_LON",
    "E_LON",    "LAT_INC",     "LON_INC",     "SYSTEMQ",    "SYSTEMZ",    "GITTERNAME"};
constexpr const char* kFileFields[] = {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN",
                                       "POINTCOUNT", "MASHLAT",    "MASHLON"};
constexpr const char* kComboFields[] = {"COMFORMQ", "COMFORMZ", "COMELLQ", "COMELLZ"};
constexpr const char* kHelpButtons[] = {"BUTFORMATHIL", "BUTMODELLHIL", "BUTBEGRENZUNGHIL",
                                        "BUTQUALITAETHIL"};

} // namespace

// =========================================================================
// Construction and destruction

DTACALCPAR::DTACALCPAR(QWidget* owner, CalcServices& services)
    : DTACALCPAR_VO(owner), services_(services), host_(*this, services, [this] { timer2Tick(); }),
      engine_(host_), settings_(host_, engine_, services, this, aFormate_, aEllipsoide_),
      files_(host_, engine_, services, this), map_(host_, engine_, services, this),
      checks_(host_, engine_)
{
    // Registers this window in the global goCalcPar; the destructor clears it only while it still
    // points to this window.
    goCalcPar = this;
    for (const char* n : kEditFields)
        aEditFelder_.push_back(control(n));
    for (const char* n : kFileFields)
        aDateiFelder_.push_back(control(n));
    for (const char* n : kComboFields)
        aComboFelder_.push_back(control(n));
    for (const char* n : kHelpButtons)
        aHilfeKnoepfe_.push_back(control(n));

    // Commands of the push buttons.
    const std::pair<const char*, DTACALCPAR& (DTACALCPAR::*)()> commands[] = {
        {"BUTDATEIOEFFNENQ", &DTACALCPAR::BUTDATEIOEFFNENQ},
        {"BUTDATEIOEFFNENZ", &DTACALCPAR::BUTDATEIOEFFNENZ},
        {"BUTDATEIOEFFNENN", &DTACALCPAR::BUTDATEIOEFFNENN},
        {"BUTDATEIEDITQ", &DTACALCPAR::BUTDATEIEDITQ},
        {"BUTDATEIEDITZ", &DTACALCPAR::BUTDATEIEDITZ},
        {"BUTDATEIEDITN", &DTACALCPAR::BUTDATEIEDITN},
        {"BUTEDITPROTODATEI", &DTACALCPAR::BUTEDITPROTODATEI},
        {"BUTANALYSIEREN", &DTACALCPAR::BUTANALYSIEREN},
        {"BUTBERECHNEN", &DTACALCPAR::BUTBERECHNEN},
        {"BUTKONFSICHERN", &DTACALCPAR::BUTKONFSICHERN},
        {"BUTSTANDARD", &DTACALCPAR::BUTSTANDARD},
        {"BUTMAPSERVICEGE", &DTACALCPAR::BUTMAPSERVICEGE},
        {"BUTMAPSERVICEINFO", &DTACALCPAR::BUTMAPSERVICEINFO},
        {"BUTNTV2HILFE", &DTACALCPAR::BUTNTV2HILFE},
        {"BUTMODELLHIL", &DTACALCPAR::BUTMODELLHIL},
        {"BUTFORMATHIL", &DTACALCPAR::BUTFORMATHIL},
        {"BUTBEGRENZUNGHIL", &DTACALCPAR::BUTBEGRENZUNGHIL},
        {"BUTQUALITAETHIL", &DTACALCPAR::BUTQUALITAETHIL},
        {"BUTPROTOKOLLHIL", &DTACALCPAR::BUTPROTOKOLLHIL},
        {"BUTONLINEINFO", &DTACALCPAR::BUTONLINEINFO},
        {"BUTINFO", &DTACALCPAR::BUTINFO},
        {"BUTSCULPT", &DTACALCPAR::BUTSCULPT},
        {"BUTHONE", &DTACALCPAR::BUTHONE},
        {"BUTBEENDEN", &DTACALCPAR::BUTBEENDEN},
    };
    // Each lambda copies its method pointer and calls it on this window when the button's command
    // fires.
    for (const auto& [name, method] : commands)
        registerCommand(name, [this, m = method] { (this->*m)(); });
    // BUTKONFLADEN takes an optional file, so it does not fit the table of methods without
    // arguments; its button calls it without a file.
    registerCommand("BUTKONFLADEN", [this] { BUTKONFLADEN(); });

    // User actions only: applying settings runs no handler.
    for (QWidget* w : controls()) {
        const std::string name = w->objectName().toStdString();
        // QAbstractButton::clicked and QComboBox::activated fire only on user input, not on
        // setChecked or setCurrentIndex, so settings applied by code never run BUTTONCLICK or
        // LISTBOXSELECT.
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                             [this, name] { BUTTONCLICK(name); });
        else if (auto* c = qobject_cast<QComboBox*>(w))
            QObject::connect(c, &QComboBox::activated, c, [this, name] { LISTBOXSELECT(name); });
        // Focus changes of the edits (checks) and the mouse entering any
        // control (its description in the status bar).
        w->installEventFilter(this);
    }

    // The window is not yet visible here, so SPRACHE skips DATEN and fillLists, which run just
    // below.
    FARBENNEU();
    TOOLTIPNEU();
    SPRACHE();
    for (QWidget* w : aHilfeKnoepfe_)
        static_cast<GFORMPUSHBUTTON*>(w)->SETFORM(2);
    for (const char* n : {"BUTPROTOKOLLHIL", "BUTMAPSERVICEINFO", "BUTINFO"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->SETFORM(2);
    for (const char* n : {"BUTANALYSIEREN", "BUTBERECHNEN"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->SETFORM(6).SETSTRETCH(false, false, false);

    // The lists must be filled before PROFILINI2PRG, because reading the settings selects combo
    // items by value, and no item can be selected in an empty box.
    DATEN();
    fillLists();
    // All run and validity flags start false, so nothing blinks and no earlier analysis counts as
    // valid.
    engine_.lBeschaeftigt = engine_.lAnalyseLaeuft = engine_.lBerechnungLaeuft = false;
    engine_.lBreiteGueltig = engine_.lLaengeGueltig = engine_.lAnalyseGueltig = false;

    PROFILINI2PRG();
    // When glIniNeu is set, test1.vlx from the UserData folder is loaded and the user is told so.
    if (glIniNeu) {
        BUTKONFLADEN(gcPfadDaten + "UserData/test1.vlx");
        services_.hint(engine_.message(kMsgSampleLoaded, {"test1.vlx"}), "SystemExclamation");
    }
    std::error_code ec;
    // The protocol file is removed at start. The error_code overload turns a missing file or a
    // failed removal into silence instead of an exception.
    std::filesystem::remove(protocolFolder() + kProtocolFileName, ec);

    SETTRANSPARENT(true, false);
    // The timer toggles the blink on every tick, so a running icon goes through about 1.5
    // black/normal cycles a second.
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { timer1Tick(); });
    timer1_.start(333);
    // This is paired with seteventloop(0) in DESTROY.
    terrakit::seteventloop(1);
}

DTACALCPAR::~DTACALCPAR()
{
    // destroyed_ makes DESTROY run only once, so a window deleted without an explicit DESTROY
    // still has its settings written.
    if (!destroyed_)
        DESTROY();
    if (goCalcPar == this)
        goCalcPar = nullptr;
}

void DTACALCPAR::DESTROY()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // The settings are written first, while the controls still hold their values, and only then
    // are the event loop setting and the timers stopped.
    PROFILPRG2INI();
    terrakit::seteventloop(0);
    timer1_.stop();
    host_.stopStatusTimer();
}

DTACALCPAR& DTACALCPAR::GROESSENEU(const QSize& canvas)
{
    // The shell's status bar lies outside its central area, so the window
    // fills the whole area. Within a scroll area (WINSHELL::hostForm) the
    // area takes the canvas and fits the window to its view.
    QWidget* view = parentWidget();
    // A scroll area counts only when it is the grandparent (the parent being its viewport) and
    // holds this window as its widget; then the area, not the window, takes the canvas size.
    if (auto* area = qobject_cast<QScrollArea*>(view ? view->parentWidget() : nullptr);
        area && area->widget() == this) {
        area->setGeometry(0, 0, canvas.width(), canvas.height());
        return *this;
    }
    setGeometry(0, 0, canvas.width(), canvas.height());
    return *this;
}

void DTACALCPAR::closeEvent(QCloseEvent* event)
{
    // When canClose refuses, the event is ignored and the window stays open.
    if (!canClose())
        event->ignore();
    else
        DTACALCPAR_VO::closeEvent(event);
}

// =========================================================================
// Language, colours, painting

DTACALCPAR& DTACALCPAR::SPRACHE()
{
    // An empty run-title message is taken to mean the text table has not been loaded yet, so no
    // field can show an old placeholder.
    const bool first = engine_.message(kMsgRunTitle).empty();
    // Records which description fields still show the old language's "no description" placeholder;
    // after the switch only those get the new language's placeholder, and text the user typed
    // stays.
    std::map<std::string, bool> placeholder;
    if (!first)
        for (const char* n : {"EDITBEZQ", "EDITBEZZ", "KOM"})
            placeholder[n] =
                lsx::trimmed(text(n), lsx::kBlanksAndLineEnds) == msg(kMsgNoDescription);
    std::vector<std::string> names;
    for (QWidget* w : controls())
        names.push_back(w->objectName().toStdString());
    const std::vector<ControlText> texts = GETSPRACHFILECONTROL("DTACALCPAR", names);
    const std::vector<std::string> table = GETSPRACHFILETEXT("DTACALCPAR");
    // aTexte is 1-based: slot 0 is left alone, slot n takes table line n-1, and missing lines
    // become "-". For example, with 5 slots and a 3-line table, slots 1..3 get the three lines and
    // slot 4 gets "-".
    for (std::size_t n = 1; n < engine_.aTexte.size(); ++n)
        engine_.aTexte[n] = n - 1 < table.size() ? table[n - 1] : "-";
    // Texts are matched to control names by position. An entry with neither caption nor
    // description leaves the label as it is, and an empty caption or description leaves that half
    // unchanged.
    for (std::size_t i = 0; i < names.size() && i < texts.size(); ++i) {
        if (texts[i].caption.empty() && texts[i].description.empty())
            continue;
        HyperLabel label = hyperLabel(names[i]);
        if (!texts[i].caption.empty())
            label.caption = texts[i].caption;
        if (!texts[i].description.empty())
            label.description = texts[i].description;
        setHyperLabel(names[i], label);
    }
    TOOLTIPNEU();
    PAINTNEW();
    // The lists are rebuilt only when the window is visible, since the constructor calls DATEN and
    // fillLists itself afterwards.
    if (isVisible()) {
        DATEN();
        fillLists();
    }
    for (const auto& [n, was] : placeholder)
        if (was)
            setText(n, msg(kMsgNoDescription));
    // The status bar shows the new language at once, not at the next hover.
    if (!statusControl_.empty())
        if (const std::string d = hyperLabel(statusControl_).description; !d.empty())
            services_.statusText(d);
    return *this;
}

void DTACALCPAR::fillLists()
{
    // Each box is refilled from the current lists and its selection restored by value, not by
    // index, so the same ellipsoid stays selected after the list is re-sorted for a new language.
    for (const char* box : {"COMFORMQ", "COMFORMZ", "COMELLQ", "COMELLZ"}) {
        const bool formats = std::string_view(box).starts_with("COMFORM");
        const auto& list = formats ? aFormate_ : aEllipsoide_;
        const int value = comboValue(box);
        QComboBox* c = combo(box);
        // The blocker keeps the clear, the adds and the reselection from emitting any signals.
        const QSignalBlocker block(c);
        c->clear();
        for (const auto& [name, number] : list)
            c->addItem(QString::fromStdString(name), number);
        // With no earlier selection the value is 0 and nothing is reselected; QComboBox then
        // leaves its first added item current.
        if (value != 0)
            setComboValue(box, value);
    }
}

DTACALCPAR& DTACALCPAR::FARBENNEU()
{
    // Colour number i comes from entry i-1 of gaFarbPinsel, and an empty entry falls back to a
    // fixed default. Number 4 is the window background, number 5 the gradient, and numbers 1..4
    // also serve the four control groups.
    const auto colour = [](int i) {
        const auto& c = gaFarbPinsel[static_cast<std::size_t>(i - 1)];
        if (!c) {
            static const QColor defaults[] = {Qt::white, QColor(255, 255, 225), Qt::white,
                                              QColor(212, 208, 200), Qt::white};
            return defaults[i - 1];
        }
        return QColor(c->red, c->green, c->blue);
    };
    const auto paint = [](QWidget* w, QPalette::ColorRole role, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(role, c);
        w->setPalette(p);
    };
    const QColor window = colour(4);
    {
        // Texts, check boxes and radio buttons stand on the background and
        // its gradient: their text colours read on both colours.
        QPalette p = palette();
        p.setColor(QPalette::Window, window);
        if (gnGradient > 0)
            readable::setWindowTextColours(p, {window, colour(5)});
        else
            readable::setWindowTextColours(p, {window});
        // The palette is set, and the window repainted, only when something changed.
        if (p != palette()) {
            setPalette(p);
            update();
        }
    }
    const std::pair<std::vector<QWidget*>*, int> groups[] = {
        {&aEditFelder_, 1}, {&aDateiFelder_, 2}, {&aComboFelder_, 3}, {&aHilfeKnoepfe_, 4}};
    for (const auto& [group, i] : groups) {
        const QColor c = colour(i);
        const bool button = i == 4;
        QWidget* first = group->front();
        const QColor now = button ? static_cast<GFORMPUSHBUTTON*>(first)->BACKGROUND().color()
                                  : first->palette().color(QPalette::Base);
        const QColor text = first->palette().color(QPalette::Disabled, QPalette::Text);
        // A group is skipped when its first member already has the colour and, for fields, the
        // matching disabled text colour. This assumes a group is always painted as a whole.
        if (now == c && (button || text == readable::disabledTextColour({c})))
            continue;
        for (QWidget* w : *group) {
            if (button) {
                static_cast<GFORMPUSHBUTTON*>(w)->BACKGROUND(QBrush(c));
            } else {
                // The field's colour and text colours that read on it, also
                // when the field is disabled.
                QPalette p = w->palette();
                readable::setFieldColours(p, c);
                w->setPalette(p);
            }
        }
    }
    // The run buttons and icons always take the window colour; setBlinkColour restores the icons
    // to this colour when a blink ends.
    for (const char* n : {"BUTBERECHNEN", "BUTANALYSIEREN"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->BACKGROUND(QBrush(window));
    for (const char* n : {"ICONAPPCALC", "ICONAPPANAL"})
        paint(control(n), QPalette::Window, window);
    PAINTNEW();
    return *this;
}

DTACALCPAR& DTACALCPAR::TOOLTIPNEU()
{
    for (QWidget* w : controls()) {
        // With tooltips off, each tooltip is set to an empty string, which Qt shows as no tooltip.
        w->setToolTip(glTooltip ? QString::fromStdString(
                                      hyperLabel(w->objectName().toStdString()).description)
                                : QString());
        // The file fields' whole path is a tooltip too.
        if (auto* path = dynamic_cast<PathField*>(w))
            path->setTipShown(glTooltip);
    }
    return *this;
}

void DTACALCPAR::PAINT()
{
    // Nothing is painted while minimised or hidden, or before OGRAPHICS_ exists.
    if (isMinimized() || !isVisible() || !OGRAPHICS_)
        return;
    const auto colour = [](int i) {
        // This reads gaFarben, not the gaFarbPinsel that FARBENNEU uses, with its own fallback
        // colours.
        const auto& c = gaFarben[static_cast<std::size_t>(i - 1)];
        return c ? QColor(c->red, c->green, c->blue) : QColor(212, 208, 200);
    };
    OGRAPHICS_->SETBACKGROUNDCOLOR(colour(4));
    OGRAPHICS_->SETGRADIENTCOLOR(gaFarben[4] ? colour(5) : QColor(Qt::white));
    OGRAPHICS_->PAINTSPOTCANVAS(gnGradient, gnGradDir);
}

bool DTACALCPAR::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        qobject_cast<QLineEdit*>(w)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus changes caused by a popup or by a change of active window are ignored, so opening
        // a combo list or moving to another application does not run the field checks.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            EDITFOCUSCHANGE(w->objectName().toStdString(), event->type() == QEvent::FocusIn);
    } else if (w && event->type() == QEvent::Enter) {
        // The control under the mouse is remembered so that SPRACHE can show its description again
        // in the new language. A control without a description leaves the status text unchanged.
        const std::string name = w->objectName().toStdString();
        const std::string d = hyperLabel(name).description;
        if (!d.empty()) {
            services_.statusText(d);
            statusControl_ = name;
        }
    }
    // The event is never consumed here; the base class's filter decides.
    return DTACALCPAR_VO::eventFilter(watched, event);
}

// =========================================================================
// Lists

DTACALCPAR& DTACALCPAR::DATEN()
{
    const bool german = gcSprache == "ger";
    aFormate_ = coordinateFormats(german);
    // The terrakit language is set before the ellipsoid list is read, because ellipsoidChoices
    // takes the names in terrakit's current language: 1 for German, 2 otherwise.
    terrakit::setlanguage(german ? 1 : 2);
    aEllipsoide_ = ellipsoidChoices();
    // One row per entry, every time: no stale rows after a change of list.
    const std::size_t n = aEllipsoide_.size();
    // aEllQuelle and aEllZiel are parallel to aEllipsoide_: row i holds the axes of item i, which
    // the combo box numbers i+1.
    engine_.aEllQuelle.assign(n, {0.0, 0.0});
    engine_.aEllZiel.assign(n, {0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i) {
        const int number = aEllipsoide_[i].second;
        catalogueAxes(true, number, engine_.aEllQuelle[i][0], engine_.aEllQuelle[i][1]);
        catalogueAxes(false, number, engine_.aEllZiel[i][0], engine_.aEllZiel[i][1]);
    }
    return *this;
}

DTACALCPAR& DTACALCPAR::LISTBOXSELECT(const std::string& name)
{
    // The side comes from the control name's last letter: Q means source, any other letter target.
    const bool source = name.back() == 'Q';
    const std::string s = source ? "Q" : "Z";
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    // Choosing a format shows the ellipsoid fields and enables the ellipsoid box. The axis fields
    // are enabled only when the last item, the user ellipsoid, is selected.
    if (name == "COMFORM" + s) {
        for (const std::string n : {"COMELL", "HALBACHSG", "HALBACHSK", "FLATTENING"})
            control(n + s)->setVisible(true);
        setEnabled("COMELL" + s, true);
        if (selected("COMELL" + s) == static_cast<int>(rows.size()))
            for (const std::string n : {"HALBACHSG", "HALBACHSK", "FLATTENING"})
                setEnabled(n + s, true);
    } else if (name == "COMELL" + s) {
        const int i = selected(name);
        // selected counts from 1; with no selection, or an index beyond the rows, the fields are
        // left alone.
        if (i < 1 || i > static_cast<int>(rows.size()))
            return *this;
        const auto [a, b] = rows[static_cast<std::size_t>(i - 1)];
        setText("HALBACHSG" + s, NORMNUM(a));
        setText("HALBACHSK" + s, NORMNUM(b));
        double f = 0.0;
        // The flattening field is emptied when CALCFLATT reports failure.
        setText("FLATTENING" + s, engine_.CALCFLATT(a, b, f, false) ? NORMNUM(f) : "");
        // Only the last row, the user ellipsoid, unlocks the axis fields. For example, with 30
        // rows, selecting item 30 enables them and selecting item 12 disables them.
        const bool user = i == static_cast<int>(rows.size());
        for (const std::string n : {"HALBACHSG", "HALBACHSK", "FLATTENING"})
            setEnabled(n + s, user);
        (source ? engine_.lEllUserQuelle : engine_.lEllUserZiel) = true;
    }
    return *this;
}

// =========================================================================
// Checks of edited fields

DTACALCPAR& DTACALCPAR::EDITFOCUSCHANGE(const std::string& name, bool gained)
{
    // While the window is hidden, focus changes run no checks.
    if (isVisible())
        checks_.focusChanged(name, gained);
    return *this;
}

// =========================================================================
// Run control

DTACALCPAR& DTACALCPAR::BUTBERECHNEN()
{
    // lAbbruch takes the busy state at the moment of the press: true when a run is already going,
    // false when idle, before NTV2BERECHNEN is called.
    engine_.lAbbruch = engine_.lBeschaeftigt;
    engine_.NTV2BERECHNEN();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTANALYSIEREN()
{
    engine_.BUTANALYSIEREN();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTTONCLICK(const std::string& name)
{
    // Keeps two pairs of boxes consistent. Unchecking CHECKERZEUGEGSB unchecks CHECKPRUEFEGSB, and
    // checking CHECKPRUEFEGSB checks CHECKERZEUGEGSB; CHECKAUSREISTEST and CHECKAUSREISOHNE work
    // the same way. setChecked emits no clicked signal, so these changes do not start this handler
    // again.
    if (name == "CHECKERZEUGEGSB" && !checked(name))
        setChecked("CHECKPRUEFEGSB", false);
    else if (name == "CHECKPRUEFEGSB" && checked(name))
        setChecked("CHECKERZEUGEGSB", true);
    else if (name == "CHECKAUSREISTEST" && !checked(name))
        setChecked("CHECKAUSREISOHNE", false);
    else if (name == "CHECKAUSREISOHNE" && checked(name))
        setChecked("CHECKAUSREISTEST", true);
    else if (name == "RADIOHELM" || name == "RADIOPOLY" || name == "RADIOZWANG")
        engine_.lAnalyseGueltig = false;
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTBEENDEN()
{
    // With QtCalcServices, whose endProgram is empty, this button has no effect.
    services_.endProgram();
    return *this;
}

void DTACALCPAR::setBlinkColour(const std::string& icon, bool black)
{
    QWidget* w = control(icon);
    QPalette p = w->palette();
    // Switching off restores the window's own background colour, the one FARBENNEU gave the icons.
    p.setColor(QPalette::Window, black ? QColor(Qt::black) : palette().color(QPalette::Window));
    w->setPalette(p);
}

void DTACALCPAR::timer1Tick()
{
    // When both run flags are set, the analysis icon blinks.
    const char* icon = engine_.lAnalyseLaeuft      ? "ICONAPPANAL"
                       : engine_.lBerechnungLaeuft ? "ICONAPPCALC"
                                                   : nullptr;
    if (icon) {
        lBlinkAn_ = !lBlinkAn_;
        setBlinkColour(icon, lBlinkAn_);
    } else if (lBlinkAn_) {
        setBlinkColour("ICONAPPCALC", false);
        setBlinkColour("ICONAPPANAL", false);
        lBlinkAn_ = false;
    }
}

// =========================================================================
// Defaults, settings and configuration files (FormSettings)

DTACALCPAR& DTACALCPAR::GRUNDEINSTELLUNG(const std::string& combination)
{
    // The settings handlers below only forward to FormSettings, which works on the form and the
    // engine.
    settings_.applyDefaults(combination);
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTSTANDARD()
{
    settings_.resetToStandard();
    return *this;
}

DTACALCPAR& DTACALCPAR::PROFILARRAY2PRG(const SettingsPairs& pairs)
{
    settings_.apply(pairs);
    return *this;
}

DTACALCPAR& DTACALCPAR::PROFILINI2PRG()
{
    settings_.readIni();
    return *this;
}

DTACALCPAR& DTACALCPAR::PROFILPRG2INI()
{
    settings_.writeIni();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTKONFSICHERN()
{
    settings_.saveConfiguration();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTKONFLADEN(const std::optional<std::string>& file)
{
    // Loaded settings start afresh: the next grid run reads the point
    // files they name, even where those are the analysed ones.
    if (settings_.loadConfiguration(file))
        engine_.lAnalyseGueltig = false;
    return *this;
}

// =========================================================================
// Files (FileChoice)

DTACALCPAR& DTACALCPAR::openPointFile(bool source, const char* button)
{
    // While lBeschaeftigt is set the button does nothing. The flag stays set during the dialog, so
    // a second press cannot open another one, and it is cleared after focus returns to the button.
    if (engine_.lBeschaeftigt)
        return *this;
    engine_.lBeschaeftigt = true;
    files_.choosePointFile(source);
    control(button)->setFocus();
    engine_.lBeschaeftigt = false;
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENQ()
{
    return openPointFile(true, "BUTDATEIOEFFNENQ");
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENZ()
{
    return openPointFile(false, "BUTDATEIOEFFNENZ");
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENN()
{
    // The grid-file choice goes straight to FileChoice.
    files_.chooseGridFile();
    return *this;
}

DTACALCPAR& DTACALCPAR::editFile(const std::string& file)
{
    files_.editFile(file);
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITQ()
{
    // Each edit button passes the current global file name of its side, read at the time of the
    // press.
    return editFile(gcDateiQuelle);
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITZ()
{
    return editFile(gcDateiZiel);
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITN()
{
    return editFile(gcDateiNtv2);
}

DTACALCPAR& DTACALCPAR::BUTEDITPROTODATEI()
{
    files_.editProtocol();
    return *this;
}

// =========================================================================
// Map service (MapService)

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEGE()
{
    map_.showGrid();
    return *this;
}

DTACALCPAR& DTACALCPAR::PROMAPSERVICETESTGE()
{
    map_.showTest();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEINFO()
{
    map_.askTerms();
    return *this;
}

DTACALCPAR& DTACALCPAR::PROMAPSERVICEBED()
{
    map_.openTerms();
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEHILFE()
{
    map_.showHelp();
    return *this;
}

// =========================================================================
// Help, information, web

DTACALCPAR& DTACALCPAR::help(const char* topic)
{
    // The topic is passed on as the anchor name in the help file.
    services_.showHelp(topic);
    return *this;
}

DTACALCPAR& DTACALCPAR::groupHelp(HelpGroup group)
{
    // The topic of each group is chosen by the services, not by this window.
    services_.groupHelp(group);
    return *this;
}

DTACALCPAR& DTACALCPAR::page(std::string (*address)(const std::string& language))
{
    // address turns the language code into a page, for example companionPage("ger") gives the page
    // for meshhone_d.html.
    maker::open(services_, address(gcSprache), maker::kWebKey);
    return *this;
}

std::string DTACALCPAR::productPage(const std::string& language)
{
    // Only "ger" selects the German page; every other language gets the English one.
    return maker::page(language == "ger" ? "lattisculpt_d.html" : "lattisculpt_e.html");
}

std::string DTACALCPAR::companionPage(const std::string& language)
{
    return maker::page(language == "ger" ? "meshhone_d.html" : "meshhone_e.html");
}

DTACALCPAR& DTACALCPAR::BUTINFO()
{
    // With QtCalcServices, whose aboutBox is empty, this button has no effect.
    services_.aboutBox();
    return *this;
}
