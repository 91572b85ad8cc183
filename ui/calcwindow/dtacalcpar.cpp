#include "ui/calcwindow/dtacalcpar.h"

#include "settings/globals.h"
#include "graphics/windows/gformpushbutton.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"
#include "ui/calcwindow/kml.h"
#include "ui/calcwindow/launcher.h"
#include "ui/calcwindow/settingspairs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* kFormats[26][2] = {
    {"Kartesische Koordinaten (X,Y,Z)", "Cartesian Coordinates (X,Y,Z)"},
    {"Kartesische Koordinaten (Nr,X,Y,Z)", "Cartesian Coordinates (No,X,Y,Z)"},
    {"Geographische Koord. [Grad] (L,B,H)", "Geographic Coordinates [deg] (lon,lat,hgt)"},
    {"Geographische Koord. [Grad] (Nr,L,B,H)", "Geographic Coordinates [deg] (No,lon,lat,hgt)"},
    {"Geographische Koord. [Grad] (B,L,H)", "Geographic Coordinates [deg] (lat,lon,hgt)"},
    {"Geographische Koord. [Grad] (Nr,B,L,H)", "Geographic Coordinates [deg] (No,lat,lon,hgt)"},
    {"Geographische Koord. [Grad] (L,B)", "Geographic Coordinates [deg] (lon,lat)"},
    {"Geographische Koord. [Grad] (Nr,L,B)", "Geographic Coordinates [deg] (No,lon,lat)"},
    {"Geographische Koord. [Grad] (B,L)", "Geographic Coordinates [deg] (lat,lon)"},
    {"Geographische Koord. [Grad] (Nr,B,L)", "Geographic Coordinates [deg] (No,lat,lon)"},
    {"Geogr. Koord. [Grad,Min,Sek] (L,B,H)", "Geogr. Coord. [deg,min,sec] (lon,lat,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,L,B,H)", "Geogr. Coord. [deg,min,sec] (No,lon,lat,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (B,L,H)", "Geogr. Coord. [deg,min,sec] (lat,lon,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,B,L,H)", "Geogr. Coord. [deg,min,sec] (No,lat,lon,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (L,B)", "Geogr. Coord. [deg,min,sec] (lon,lat)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,L,B)", "Geogr. Coord. [deg,min,sec] (No,lon,lat)"},
    {"Geogr. Koord. [Grad,Min,Sek] (B,L)", "Geogr. Coord. [deg,min,sec] (lat,lon)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,B,L)", "Geogr. Coord. [deg,min,sec] (No,lat,lon)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (E,N,H)",
     "UTM Coordinates (north) [8/7 digits] (E,N,hgt)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (Nr,E,N,H)",
     "UTM Coordinates (north) [8/7 digits] (No,E,N,hgt)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (E,N)", "UTM Coordinates (north) [8/7 digits] (E,N)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (Nr,E,N)",
     "UTM Coordinates (north) [8/7 digits] (No,E,N)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (E,N,H)",
     "UTM Coordinates (south) [8/7 digits] (E,N,hgt)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (Nr,E,N,H)",
     "UTM Coordinates (south) [8/7 digits] (No,E,N,hgt)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (E,N)", "UTM Coordinates (south) [8/7 digits] (E,N)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (Nr,E,N)",
     "UTM Coordinates (south) [8/7 digits] (No,E,N)"},
};

constexpr const char* kEditFelder[] = {
    "KOM",      "HALBACHSGQ",  "HALBACHSKQ",  "HALBACHSGZ", "HALBACHSKZ", "EDITBEZQ",
    "EDITBEZZ", "FLATTENINGQ", "FLATTENINGZ", "S_LAT",      "N_LAT",      "W_LON",
    "E_LON",    "LAT_INC",     "LON_INC",     "SYSTEMQ",    "SYSTEMZ",    "GITTERNAME"};
constexpr const char* kDateiFelder[] = {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN",
                                        "POINTCOUNT", "MASHLAT",    "MASHLON"};
constexpr const char* kComboFelder[] = {"COMFORMQ", "COMFORMZ", "COMELLQ", "COMELLZ"};
constexpr const char* kHilfeKnoepfe[] = {"BUTFORMATHIL", "BUTMODELLHIL", "BUTBEGRENZUNGHIL",
                                         "BUTQUALITAETHIL"};
// The controls that stay usable while a task runs.
constexpr const char* kDuringTask[] = {"ICONAPPCALC",  "ICONAPPANAL",   "BUTSCULPT", "BUTHONE",
                                       "BUTNTV2HILFE", "BUTONLINEINFO", "BUTINFO"};
constexpr const char* kGridFields[] = {"S_LAT", "N_LAT", "LAT_INC", "W_LON", "E_LON", "LON_INC"};
constexpr const char* kEllipsoidFields[] = {"HALBACHSGQ", "HALBACHSKQ", "FLATTENINGQ",
                                            "HALBACHSGZ", "HALBACHSKZ", "FLATTENINGZ"};

std::string iniFile()
{
    return gcPfadDaten + "lattisculpt.ini";
}

std::string folderOf(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString() + "/";
}

using lsx::isBlank;

// Fallback editors when neither the configured editor nor the file's
// default application opens a file.
constexpr const char* kFallbackEditors[] = {"gnome-text-editor", "gedit",   "kate",
                                            "mousepad",          "xed",     "pluma",
                                            "featherpad",        "leafpad", "kwrite"};

} // namespace

// =========================================================================
// Construction and destruction

DTACALCPAR::DTACALCPAR(QWidget* owner, CalcServices& services)
    : DTACALCPAR_VO(owner), services_(services), engine_(*this)
{
    goCalcPar = this;
    for (const char* n : kEditFelder)
        aEditFelder_.push_back(control(n));
    for (const char* n : kDateiFelder)
        aDateiFelder_.push_back(control(n));
    for (const char* n : kComboFelder)
        aComboFelder_.push_back(control(n));
    for (const char* n : kHilfeKnoepfe)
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
    for (const auto& [name, method] : commands)
        registerCommand(name, [this, m = method] { (this->*m)(); });
    registerCommand("BUTKONFLADEN", [this] { BUTKONFLADEN(); });

    // User actions only: applying settings runs no handler.
    for (QWidget* w : controls()) {
        const std::string name = w->objectName().toStdString();
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                             [this, name] { BUTTONCLICK(name); });
        else if (auto* c = qobject_cast<QComboBox*>(w))
            QObject::connect(c, &QComboBox::activated, c, [this, name] { LISTBOXSELECT(name); });
        // Focus changes of the edits (checks) and the mouse entering any
        // control (its description in the status bar).
        w->installEventFilter(this);
    }

    FARBENNEU();
    TOOLTIPNEU();
    SPRACHE();
    for (QWidget* w : aHilfeKnoepfe_)
        static_cast<GFORMPUSHBUTTON*>(w)->SETFORM(2);
    for (const char* n : {"BUTPROTOKOLLHIL", "BUTMAPSERVICEINFO", "BUTINFO"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->SETFORM(2);
    for (const char* n : {"BUTANALYSIEREN", "BUTBERECHNEN"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->SETFORM(6).SETSTRETCH(false, false, false);

    DATEN();
    fillLists();
    engine_.lBeschaeftigt = engine_.lAnalyseLaeuft = engine_.lBerechnungLaeuft = false;
    engine_.lBreiteGueltig = engine_.lLaengeGueltig = engine_.lAnalyseGueltig = false;

    PROFILINI2PRG();
    if (glIniNeu) {
        BUTKONFLADEN(gcPfadDaten + "UserData/test1.vlx");
        services_.hint(engine_.MSG(69, {"test1.vlx"}), "SystemExclamation");
    }
    std::error_code ec;
    std::filesystem::remove(gcPfadProto + "protocol_lsx.log", ec);

    SETTRANSPARENT(true, false);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { timer1Tick(); });
    QObject::connect(&timer2_, &QTimer::timeout, this, [this] { timer2Tick(); });
    timer1_.start(333);
    terrakit::seteventloop(1);
    lastPump_.start();
}

DTACALCPAR::~DTACALCPAR()
{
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
    PROFILPRG2INI();
    terrakit::seteventloop(0);
    timer1_.stop();
    timer2_.stop();
}

DTACALCPAR& DTACALCPAR::GROESSENEU(const QSize& canvas)
{
    // The shell's status bar lies outside its central area, so the window
    // fills the whole area.
    setGeometry(0, 0, canvas.width(), canvas.height());
    return *this;
}

void DTACALCPAR::closeEvent(QCloseEvent* event)
{
    if (!canClose())
        event->ignore();
    else
        DTACALCPAR_VO::closeEvent(event);
}

// =========================================================================
// Language, colours, painting

DTACALCPAR& DTACALCPAR::SPRACHE()
{
    const bool first = engine_.MSG(1).empty();
    std::map<std::string, bool> placeholder;
    if (!first)
        for (const char* n : {"EDITBEZQ", "EDITBEZZ", "KOM"})
            placeholder[n] = lsx::trimmed(text(n), lsx::kBlanksAndLineEnds) == msg(56);
    std::vector<std::string> names;
    for (QWidget* w : controls())
        names.push_back(w->objectName().toStdString());
    const std::vector<ControlText> texts = GETSPRACHFILECONTROL("DTACALCPAR", names);
    const std::vector<std::string> table = GETSPRACHFILETEXT("DTACALCPAR");
    for (std::size_t n = 1; n <= 200; ++n)
        engine_.aTexte[n] = n - 1 < table.size() ? table[n - 1] : "-";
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
    if (isVisible()) {
        DATEN();
        fillLists();
    }
    for (const auto& [n, was] : placeholder)
        if (was)
            setText(n, msg(56));
    return *this;
}

void DTACALCPAR::fillLists()
{
    for (const char* box : {"COMFORMQ", "COMFORMZ", "COMELLQ", "COMELLZ"}) {
        const bool formats = std::string_view(box).starts_with("COMFORM");
        const auto& list = formats ? aFormate_ : aEllipsoide_;
        const int value = comboValue(box);
        QComboBox* c = combo(box);
        const QSignalBlocker block(c);
        c->clear();
        for (const auto& [name, number] : list)
            c->addItem(QString::fromStdString(name), number);
        if (value != 0)
            setComboValue(box, value);
    }
}

DTACALCPAR& DTACALCPAR::FARBENNEU()
{
    const auto colour = [](int i) {
        const auto& c = gaFarbPinsel[static_cast<std::size_t>(i - 1)];
        if (!c) {
            static const QColor defaults[] = {Qt::white, QColor(255, 255, 225), Qt::white,
                                              QColor(212, 208, 200), Qt::white};
            return defaults[i - 1];
        }
        return QColor(c->rot, c->gruen, c->blau);
    };
    const auto paint = [](QWidget* w, QPalette::ColorRole role, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(role, c);
        w->setPalette(p);
    };
    const QColor window = colour(4);
    if (palette().color(QPalette::Window) != window) {
        paint(this, QPalette::Window, window);
        update();
    }
    const std::pair<std::vector<QWidget*>*, int> groups[] = {
        {&aEditFelder_, 1}, {&aDateiFelder_, 2}, {&aComboFelder_, 3}, {&aHilfeKnoepfe_, 4}};
    for (const auto& [group, i] : groups) {
        const QColor c = colour(i);
        const bool button = i == 4;
        QWidget* first = group->front();
        const QColor now = button ? static_cast<GFORMPUSHBUTTON*>(first)->BACKGROUND().color()
                                  : first->palette().color(QPalette::Base);
        if (now == c)
            continue;
        for (QWidget* w : *group) {
            if (button)
                static_cast<GFORMPUSHBUTTON*>(w)->BACKGROUND(QBrush(c));
            else
                paint(w, QPalette::Base, c), paint(w, QPalette::Button, c);
        }
    }
    for (const char* n : {"BUTBERECHNEN", "BUTANALYSIEREN"})
        static_cast<GFORMPUSHBUTTON*>(control(n))->BACKGROUND(QBrush(window));
    for (const char* n : {"ICONAPPCALC", "ICONAPPANAL"})
        paint(control(n), QPalette::Window, window);
    PAINTNEW();
    return *this;
}

DTACALCPAR& DTACALCPAR::TOOLTIPNEU()
{
    for (QWidget* w : controls())
        w->setToolTip(glTooltip ? QString::fromStdString(
                                      hyperLabel(w->objectName().toStdString()).description)
                                : QString());
    return *this;
}

void DTACALCPAR::PAINT()
{
    if (isMinimized() || !isVisible() || !OGRAPHICS_)
        return;
    const auto colour = [](int i) {
        const auto& c = gaFarben[static_cast<std::size_t>(i - 1)];
        return c ? QColor(c->rot, c->gruen, c->blau) : QColor(212, 208, 200);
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
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            EDITFOCUSCHANGE(w->objectName().toStdString(), event->type() == QEvent::FocusIn);
    } else if (w && event->type() == QEvent::Enter) {
        const std::string d = hyperLabel(w->objectName().toStdString()).description;
        if (!d.empty())
            services_.statusText(d);
    }
    return DTACALCPAR_VO::eventFilter(watched, event);
}

// =========================================================================
// Lists

int DTACALCPAR::comboValue(const std::string& control) const
{
    QComboBox* c = combo(control);
    return c && c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
}

void DTACALCPAR::setComboValue(const std::string& control, int value)
{
    QComboBox* c = combo(control);
    const QSignalBlocker block(c);
    c->setCurrentIndex(c->findData(value));
}

DTACALCPAR& DTACALCPAR::DATEN()
{
    const bool german = gcSprache == "ger";
    aFormate_.clear();
    for (int i = 0; i < 26; ++i)
        aFormate_.emplace_back(kFormats[i][german ? 0 : 1], i + 1);
    terrakit::setlanguage(german ? 1 : 2);
    aEllipsoide_.clear();
    std::string name;
    for (uint16_t n = 1; n < 1000 && terrakit::getellname(static_cast<int16_t>(n), name); ++n) {
        if (std::any_of(aEllipsoide_.begin(), aEllipsoide_.end(),
                        [&](const auto& e) { return e.first == name; }))
            continue;
        if (lsx::asciiLower(name).find("ntv2") != std::string::npos)
            continue;
        aEllipsoide_.emplace_back(name, n);
    }
    std::stable_sort(aEllipsoide_.begin(), aEllipsoide_.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    terrakit::getellname(1000, name);
    aEllipsoide_.emplace_back(name, 1000);
    // One row per entry, every time: no stale rows after a change of list.
    const std::size_t n = aEllipsoide_.size();
    engine_.aEllQuelle.assign(n, ELLACHSEN{0.0, 0.0});
    engine_.aEllZiel.assign(n, ELLACHSEN{0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i) {
        const auto nr = static_cast<int16_t>(aEllipsoide_[i].second);
        terrakit::getellsource(nr, engine_.aEllQuelle[i][0], engine_.aEllQuelle[i][1]);
        terrakit::getelltarget(nr, engine_.aEllZiel[i][0], engine_.aEllZiel[i][1]);
    }
    return *this;
}

DTACALCPAR& DTACALCPAR::LISTBOXSELECT(const std::string& name)
{
    const bool source = name.back() == 'Q';
    const std::string s = source ? "Q" : "Z";
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    if (name == "COMFORM" + s) {
        for (const std::string n : {"COMELL", "HALBACHSG", "HALBACHSK", "FLATTENING"})
            control(n + s)->setVisible(true);
        setEnabled("COMELL" + s, true);
        if (selected("COMELL" + s) == static_cast<int>(rows.size()))
            for (const std::string n : {"HALBACHSG", "HALBACHSK", "FLATTENING"})
                setEnabled(n + s, true);
    } else if (name == "COMELL" + s) {
        const int i = selected(name);
        if (i < 1 || i > static_cast<int>(rows.size()))
            return *this;
        const auto [a, b] = rows[static_cast<std::size_t>(i - 1)];
        setText("HALBACHSG" + s, NORMNUM(a));
        setText("HALBACHSK" + s, NORMNUM(b));
        double f = 0.0;
        setText("FLATTENING" + s, engine_.CALCFLATT(a, b, f, false) ? NORMNUM(f) : "");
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
    if (!isVisible())
        return *this;
    const bool grid =
        std::find(std::begin(kGridFields), std::end(kGridFields), name) != std::end(kGridFields);
    const bool ellipsoid = std::find(std::begin(kEllipsoidFields), std::end(kEllipsoidFields),
                                     name) != std::end(kEllipsoidFields);
    if (gained) {
        if (grid)
            gridTextAtFocus_[name] = text(name);
        return *this;
    }
    if (!grid && !ellipsoid)
        return *this;
    std::string t = text(name);
    if (const auto comma = t.find(','); comma != std::string::npos) {
        t[comma] = '.';
        setText(name, t);
    }
    if (ellipsoid) {
        ellipsoidFieldLeft(name);
        return *this;
    }
    const auto it = gridTextAtFocus_.find(name);
    if (it != gridTextAtFocus_.end() && it->second == t)
        return *this;
    if (name == "S_LAT" || name == "N_LAT" || name == "LAT_INC")
        engine_.NTV2LATCALC(name);
    else
        engine_.NTV2LONCALC(name);
    gridTextAtFocus_[name] = text(name);
    return *this;
}

bool DTACALCPAR::ellipsoidFieldLeft(const std::string& name)
{
    const bool source = name.back() == 'Q';
    const std::string s = source ? "Q" : "Z";
    bool& flag = source ? engine_.lEllUserQuelle : engine_.lEllUserZiel;
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    const auto setUser = [source](double a, double b) {
        if (source)
            terrakit::setuserellsource(1000, a, b);
        else
            terrakit::setuserelltarget(1000, a, b);
    };
    const double v = leadingNumber(text(name));
    const bool major = name.starts_with("HALBACHSG"), minor = name.starts_with("HALBACHSK");
    bool ok;
    if (major)
        ok = v >= 6000000.0 && v <= 6700000.0 && v >= leadingNumber(text("HALBACHSK" + s));
    else if (minor)
        ok = v >= 6000000.0 && v <= 6700000.0 && v <= leadingNumber(text("HALBACHSG" + s));
    else
        ok = v >= 0.0 && v <= 10000.0;
    if (!ok) {
        MELDUNGFEHLER(msg(major || minor ? (source ? 52 : 54) : (source ? 53 : 55)));
        flag = false;
        return false;
    }
    flag = true;
    if (comboValue("COMELL" + s) != 1000 || rows.empty())
        return true;
    ELLACHSEN& last = rows.back();
    if (major || minor) {
        (major ? last[0] : last[1]) = v;
        setText(name, NORMNUM(v));
        const std::string other = major ? "HALBACHSK" + s : "HALBACHSG" + s;
        if (isBlank(text(other)))
            return true;
        const double a = major ? v : leadingNumber(text(other));
        const double b = major ? leadingNumber(text(other)) : v;
        double f = 0.0;
        if (engine_.CALCFLATT(a, b, f, true))
            setText("FLATTENING" + s, NORMNUM(f));
        setUser(a, b);
    } else {
        setText(name, NORMNUM(v));
        if (isBlank(text("HALBACHSG" + s)))
            return true;
        const double a = leadingNumber(text("HALBACHSG" + s));
        double b = 0.0;
        if (engine_.CALCELLAXIS(a, b, v, true)) {
            setText("HALBACHSK" + s, NORMNUM(b));
            last[1] = b;
        }
        setUser(a, b);
    }
    return true;
}

// =========================================================================
// Defaults

DTACALCPAR& DTACALCPAR::GRUNDEINSTELLUNG(const std::string& combination)
{
    std::string c = combination;
    if (isBlank(c) || c.size() != 16)
        c = kDefaultCombination;
    const auto number = [&](std::size_t at) {
        return static_cast<int>(leadingNumber(std::string_view(c).substr(at, 4)));
    };
    const auto hasFormat = [&](int n) {
        return std::any_of(aFormate_.begin(), aFormate_.end(),
                           [&](const auto& e) { return e.second == n; });
    };
    const auto hasEllipsoid = [&](int n) {
        return std::any_of(aEllipsoide_.begin(), aEllipsoide_.end(),
                           [&](const auto& e) { return e.second == n; });
    };
    for (const auto& [side, at] : {std::pair{std::string("Q"), 0u}, {std::string("Z"), 8u}}) {
        int f = number(at);
        if (!hasFormat(f))
            f = 1;
        setComboValue("COMFORM" + side, f);
        int e = number(at + 4);
        if (!hasEllipsoid(e))
            e = 1000;
        setComboValue("COMELL" + side, e);
        setEnabled("COMELL" + side, true);
        for (const std::string n : {"HALBACHSG", "HALBACHSK", "FLATTENING"})
            setEnabled(n + side, e == 1000);
    }
    for (const auto& [field, folder, file] :
         {std::tuple{"DATEINAMEQ", &gcPfadQuelle, &gcDateiQuelle},
          std::tuple{"DATEINAMEZ", &gcPfadZiel, &gcDateiZiel},
          std::tuple{"DATEINAMEN", &gcPfadNtv2, &gcDateiNtv2}}) {
        setText(field, "");
        folder->clear();
        file->clear();
    }
    setText("EDITBEZQ", msg(56));
    setText("EDITBEZZ", msg(56));
    for (const char* n : {"S_LAT", "N_LAT", "LAT_INC", "W_LON", "E_LON", "LON_INC", "POINTCOUNT",
                          "MASHLAT", "MASHLON"})
        setText(n, "");
    setChecked("CHECKAUSREISTEST", false);
    setChecked("CHECKAUSREISOHNE", false);
    setModel(1, true);
    setModel(2, false);
    setModel(3, false);
    setChecked("CHECKQUALITAET", false);
    setChecked("CHECKKLAFFUNGEN", false);
    for (const char* n : {"SYSTEMQ", "SYSTEMZ", "GITTERNAME"})
        setText(n, "");
    setChecked("CHECKKOMMA", false);
    setText("UEBERLESEN", "0");
    for (const char* n :
         {"CHECKORGOUT", "CHECKGEOOUT", "CHECKELLPAR", "CHECKERZEUGEGSB", "CHECKPRUEFEGSB"})
        setChecked(n, false);
    setText("KOM", msg(56));
    return *this;
}

void DTACALCPAR::setModel(int pressed, bool on)
{
    static const char* radios[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    setChecked(radios[pressed - 1], on);
}

DTACALCPAR& DTACALCPAR::BUTSTANDARD()
{
    if (!services_.askYesNo(this, gcProgramm, msg(50)))
        return *this;
    for (const bool source : {true, false}) {
        double a = 0.0, b = 0.0;
        if (source)
            terrakit::getellsource(1000, a, b);
        else
            terrakit::getelltarget(1000, a, b);
        const std::string s = source ? "Q" : "Z";
        setText("HALBACHSG" + s, fixedNumber(a, 15, 7, ' '));
        setText("HALBACHSK" + s, fixedNumber(b, 15, 7, ' '));
        auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
        if (!rows.empty())
            rows.back() = {a, b};
    }
    GRUNDEINSTELLUNG();
    return *this;
}

// =========================================================================
// Settings pairs

SettingsPairs DTACALCPAR::PROFILPRG2ARRAY()
{
    SettingsPairs p;
    p.emplace_back("ParaLesPfadQ", gcPfadQuelle);
    p.emplace_back("ParaLesNamQ", gcDateiQuelle);
    p.emplace_back("ParaLesPfadZ", gcPfadZiel);
    p.emplace_back("ParaLesNamZ", gcDateiZiel);
    p.emplace_back("ParaSchrPfadN", gcPfadNtv2);
    p.emplace_back("ParaSchrNamN", gcDateiNtv2);
    for (const bool source : {true, false}) {
        const std::string s = source ? "Q" : "Z";
        double a = 0.0, b = 0.0;
        if (source ? engine_.lEllUserQuelle : engine_.lEllUserZiel) {
            a = leadingNumber(text("HALBACHSG" + s));
            b = leadingNumber(text("HALBACHSK" + s));
        } else {
            if (source)
                terrakit::getellsource(1000, a, b);
            else
                terrakit::getelltarget(1000, a, b);
            setComboValue("COMELL" + s, 1000);
        }
        p.emplace_back(source ? "ParaEllQ" : "ParaEllZ", axesValue(a, b));
    }
    std::string combination;
    for (const char* box : {"COMFORMQ", "COMELLQ", "COMFORMZ", "COMELLZ"})
        combination += fixedNumber(comboValue(box), 4, 0, '0');
    p.emplace_back("ParaCombo", combination);
    const auto flag = [this](const char* n) { return std::string(checked(n) ? "T" : "F"); };
    p.emplace_back("ParaBezQ", text("EDITBEZQ"));
    p.emplace_back("ParaBezZ", text("EDITBEZZ"));
    p.emplace_back("ParaS_LAT", text("S_LAT"));
    p.emplace_back("ParaN_LAT", text("N_LAT"));
    p.emplace_back("ParaLAT_INC", text("LAT_INC"));
    p.emplace_back("ParaW_LON", text("W_LON"));
    p.emplace_back("ParaE_LON", text("E_LON"));
    p.emplace_back("ParaLON_INC", text("LON_INC"));
    p.emplace_back("ParaAusreis", flag("CHECKAUSREISTEST"));
    p.emplace_back("ParaAusOhne", flag("CHECKAUSREISOHNE"));
    p.emplace_back("ParaModel", flag("RADIOHELM") + flag("RADIOPOLY") + flag("RADIOZWANG"));
    p.emplace_back("ParaQuality", flag("CHECKQUALITAET"));
    p.emplace_back("ParaKlaffungen", flag("CHECKKLAFFUNGEN"));
    p.emplace_back("ParaSystemF", text("SYSTEMQ"));
    p.emplace_back("ParaSystemT", text("SYSTEMZ"));
    p.emplace_back("ParaSubName", text("GITTERNAME"));
    p.emplace_back("ParaKomma", flag("CHECKKOMMA"));
    p.emplace_back("ParaUeberLes", text("UEBERLESEN"));
    p.emplace_back("ParaSchrOrg", flag("CHECKORGOUT"));
    p.emplace_back("ParaSchrGeo", flag("CHECKGEOOUT"));
    p.emplace_back("ParaSchrEll", flag("CHECKELLPAR"));
    p.emplace_back("ParaBinary", flag("CHECKERZEUGEGSB"));
    p.emplace_back("ParaNtv2Qual", flag("CHECKPRUEFEGSB"));
    p.emplace_back("ParaKom", text("KOM"));
    return p;
}

void DTACALCPAR::applyFile(int which, const std::optional<std::string>& value)
{
    static const char* fields[] = {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN"};
    std::string* files[] = {&gcDateiQuelle, &gcDateiZiel, &gcDateiNtv2};
    std::string name;
    if (value) {
        if (lsx::isFile(*value)) {
            name = *value;
        } else if (which < 2) {
            // A name stored elsewhere (also a Windows path) is looked for
            // among the user's data.
            const std::size_t cut = value->find_last_of("/\\");
            const std::string base = cut == std::string::npos ? *value : value->substr(cut + 1);
            const std::string there = gcPfadDaten + "UserData/" + base;
            if (!base.empty() && lsx::isFile(there))
                name = there;
        }
    }
    *files[which] = name;
    setText(fields[which], name);
}

void DTACALCPAR::applyEllipsoidPair(bool source, const std::optional<std::string>& value)
{
    const std::string s = source ? "Q" : "Z";
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    bool& flag = source ? engine_.lEllUserQuelle : engine_.lEllUserZiel;
    const auto setUser = [source](double a, double b) {
        if (source)
            terrakit::setuserellsource(1000, a, b);
        else
            terrakit::setuserelltarget(1000, a, b);
    };
    if (value) {
        setText("HALBACHSG" + s, value->substr(0, 15));
        setText("HALBACHSK" + s, value->size() > 15 ? value->substr(value->size() - 15) : "");
    } else {
        double a = 0.0, b = 0.0;
        if (source)
            terrakit::getellsource(1000, a, b);
        else
            terrakit::getelltarget(1000, a, b);
        setText("HALBACHSG" + s, fixedNumber(a, 15, 7, ' '));
        setText("HALBACHSK" + s, fixedNumber(b, 15, 7, ' '));
        setComboValue("COMELL" + s, 1000);
    }
    const double a = leadingNumber(text("HALBACHSG" + s));
    const double b = leadingNumber(text("HALBACHSK" + s));
    // Stored axes are held to the ranges of typed ones; refused axes never
    // reach the run, which then asks for usable ones.
    const bool usable =
        a >= 6000000.0 && a <= 6700000.0 && b >= 6000000.0 && b <= 6700000.0 && b <= a;
    flag = usable;
    double f = 0.0;
    if (usable && engine_.CALCFLATT(a, b, f, false))
        setText("FLATTENING" + s, NORMNUM(f));
    else
        setText("FLATTENING" + s, "");
    if (comboValue("COMELL" + s) == 1000) {
        if (usable) {
            setUser(a, b);
            if (!rows.empty())
                rows.back() = {a, b}; // the run takes the axes shown
        }
    } else {
        double a10 = 0.0, b10 = 0.0;
        if (source)
            terrakit::getellsource(10, a10, b10);
        else
            terrakit::getelltarget(10, a10, b10);
        setUser(a10, b10);
        if (!rows.empty())
            rows.back() = {a10, b10};
    }
}

DTACALCPAR& DTACALCPAR::PROFILARRAY2PRG(const SettingsPairs& pairs)
{
    const auto value = [&](const char* key) { return pairValue(pairs, key); };
    GRUNDEINSTELLUNG(value("ParaCombo").value_or(""));
    const auto folder = [&](const char* key, std::string& global) {
        const auto v = value(key);
        global = v && ISDIR(*v) ? *v : gcPfadDaten + "UserData/";
    };
    folder("ParaLesPfadQ", gcPfadQuelle);
    applyFile(0, value("ParaLesNamQ"));
    folder("ParaLesPfadZ", gcPfadZiel);
    applyFile(1, value("ParaLesNamZ"));
    folder("ParaSchrPfadN", gcPfadNtv2);
    applyFile(2, value("ParaSchrNamN"));
    applyEllipsoidPair(true, value("ParaEllQ"));
    applyEllipsoidPair(false, value("ParaEllZ"));
    setText("EDITBEZQ", value("ParaBezQ").value_or(msg(56)));
    setText("EDITBEZZ", value("ParaBezZ").value_or(msg(56)));
    for (const char* f : {"S_LAT", "N_LAT", "LAT_INC"})
        if (const auto v = value((std::string("Para") + f).c_str()))
            setText(f, *v);
    engine_.NTV2LATCALC("S_LAT");
    for (const char* f : {"W_LON", "E_LON", "LON_INC"})
        if (const auto v = value((std::string("Para") + f).c_str()))
            setText(f, *v);
    engine_.NTV2LONCALC("W_LON");
    const std::pair<const char*, const char*> flags[] = {{"ParaAusreis", "CHECKAUSREISTEST"},
                                                         {"ParaAusOhne", "CHECKAUSREISOHNE"}};
    for (const auto& [k, box] : flags)
        setChecked(box, flagValue(value(k).value_or("F")));
    const std::string model = value("ParaModel").value_or("TFF");
    for (int i = 0; i < 3; ++i)
        setModel(i + 1,
                 i < static_cast<int>(model.size()) && model[static_cast<std::size_t>(i)] == 'T');
    setChecked("CHECKQUALITAET", flagValue(value("ParaQuality").value_or("F")));
    setChecked("CHECKKLAFFUNGEN", flagValue(value("ParaKlaffungen").value_or("F")));
    setText("SYSTEMQ", value("ParaSystemF").value_or(""));
    setText("SYSTEMZ", value("ParaSystemT").value_or(""));
    setText("GITTERNAME", value("ParaSubName").value_or(""));
    setChecked("CHECKKOMMA", flagValue(value("ParaKomma").value_or("F")));
    setText("UEBERLESEN", value("ParaUeberLes").value_or("0"));
    const std::pair<const char*, const char*> more[] = {{"ParaSchrOrg", "CHECKORGOUT"},
                                                        {"ParaSchrGeo", "CHECKGEOOUT"},
                                                        {"ParaSchrEll", "CHECKELLPAR"},
                                                        {"ParaBinary", "CHECKERZEUGEGSB"},
                                                        {"ParaNtv2Qual", "CHECKPRUEFEGSB"}};
    for (const auto& [k, box] : more)
        setChecked(box, flagValue(value(k).value_or("F")));
    setText("KOM", value("ParaKom").value_or(msg(56)));
    return *this;
}

DTACALCPAR& DTACALCPAR::PROFILINI2PRG()
{
    SettingsPairs pairs;
    for (const char* key : kSettingsReadOrder)
        pairs.emplace_back(key, GETINISTRING("ProgrammFen", key, iniFile()));
    return PROFILARRAY2PRG(pairs);
}

DTACALCPAR& DTACALCPAR::PROFILPRG2INI()
{
    bool ok = true;
    for (const auto& [k, v] : PROFILPRG2ARRAY())
        ok = WRITEINISTRING("ProgrammFen", k, v, iniFile()) && ok;
    if (!ok)
        MELDUNGFEHLER(iniFile() + ": " + msg(47));
    return *this;
}

// =========================================================================
// Configuration files

DTACALCPAR& DTACALCPAR::BUTKONFSICHERN()
{
    CalcServices::FileDialog d;
    d.save = true;
    d.overwritePrompt = true;
    d.caption = gcProgramm + " -- " + msg(49);
    d.folder = gcPfadKonfig;
    d.filters = {{"*.vlx", msg(46)}};
    std::string name = services_.chooseFile(this, d);
    if (name.empty())
        return *this;
    gcPfadKonfig = folderOf(name);
    // Written whole through a temporary file: a failed or partial save
    // leaves the old file and is reported.
    if (!lsx::replaceFileContents(name, vlxText(PROFILPRG2ARRAY())))
        MELDUNGFEHLER(name + ": " + msg(47));
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTKONFLADEN(const std::optional<std::string>& file)
{
    std::string name;
    if (file) {
        name = *file;
    } else {
        CalcServices::FileDialog d;
        d.caption = gcProgramm + " -- " + msg(45);
        d.folder = gcPfadKonfig;
        d.filters = {{"*.vlx", msg(46)}, {"*.*", msg(33)}};
        name = services_.chooseFile(this, d);
    }
    if (name.empty())
        return *this;
    gcPfadKonfig = folderOf(name);
    std::string bytes;
    if (!lsx::readWholeFile(name, bytes)) {
        MELDUNGFEHLER(name + ": " + msg(47));
        return *this;
    }
    const auto pairs = parseVlx(bytes);
    if (!pairs) {
        MELDUNGFEHLER(name + ": " + msg(48));
        return *this;
    }
    return PROFILARRAY2PRG(*pairs);
}

// =========================================================================
// Run control

DTACALCPAR& DTACALCPAR::BUTBERECHNEN()
{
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
    services_.endProgram();
    return *this;
}

void DTACALCPAR::CONTROLSAUSSCHALTEN()
{
    if (!controlsOff_) {
        enabledBeforeTask_.clear();
        for (QWidget* w : controls())
            enabledBeforeTask_.push_back(w->isEnabled());
        controlsOff_ = true;
    }
    for (QWidget* w : controls())
        w->setEnabled(false);
    for (const char* n : kDuringTask)
        control(n)->setEnabled(true);
    services_.setMenuEnabled(false);
}

void DTACALCPAR::CONTROLSEINSCHALTEN()
{
    // Each control gets back the state it had before the task: the axis
    // fields of a catalogue ellipsoid stay disabled.
    if (controlsOff_) {
        for (std::size_t i = 0; i < controls().size(); ++i)
            controls()[i]->setEnabled(i < enabledBeforeTask_.size() ? enabledBeforeTask_[i] : true);
        controlsOff_ = false;
    } else {
        for (QWidget* w : controls())
            w->setEnabled(true);
    }
    services_.setMenuEnabled(true);
}

void DTACALCPAR::INITSTATUSTIMER()
{
    timer2_.start(20000);
}

void DTACALCPAR::timer2Tick()
{
    engine_.lStatusTakt = true;
}

void DTACALCPAR::setBlinkColour(const std::string& icon, bool black)
{
    QWidget* w = control(icon);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, black ? QColor(Qt::black) : palette().color(QPalette::Window));
    w->setPalette(p);
}

void DTACALCPAR::timer1Tick()
{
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

void DTACALCPAR::VOEVENTLOOP()
{
    if (inPump_ || lastPump_.elapsed() < pumpIntervalMs_)
        return;
    inPump_ = true;
    QCoreApplication::processEvents();
    inPump_ = false;
    lastPump_.restart();
}

// =========================================================================
// File choice

bool DTACALCPAR::chooseFile(bool source)
{
    const std::string s = source ? "Q" : "Z";
    std::string& folder = source ? gcPfadQuelle : gcPfadZiel;
    std::string& file = source ? gcDateiQuelle : gcDateiZiel;
    const std::string& other = source ? gcDateiZiel : gcDateiQuelle;
    if (!isBlank(text("DATEINAME" + s)) && !services_.askYesNo(this, gcProgramm, msg(31)))
        return false;
    CalcServices::FileDialog d;
    d.caption = gcProgramm + " -- " + msg(32);
    d.folder = folder;
    d.filters = {{"*.*", msg(33)}};
    const std::string chosen = services_.chooseFile(this, d);
    if (chosen.empty())
        return false;
    const std::string n =
        QFileInfo(QString::fromStdString(chosen)).absoluteFilePath().toStdString();
    int refusal = 0;
    if (!isBlank(text(source ? "DATEINAMEZ" : "DATEINAMEQ")) && lsx::sameFile(n, other))
        refusal = source ? 34 : 37;
    else if (lsx::endsWithIgnoringCase(n, ".gsa") || lsx::endsWithIgnoringCase(n, ".gsb"))
        refusal = 35;
    else if (lsx::sameFile(n, gcPfadProto + "protocol_lsx.log"))
        refusal = 36;
    if (refusal) {
        // A refused name never becomes the run's file.
        MELDUNGFEHLER(msg(refusal));
        folder.clear();
        file.clear();
        setText("DATEINAME" + s, "");
        return false;
    }
    folder = folderOf(n);
    file = n;
    setText("DATEINAME" + s, n);
    return true;
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENQ()
{
    if (engine_.lBeschaeftigt)
        return *this;
    engine_.lBeschaeftigt = true;
    chooseFile(true);
    control("BUTDATEIOEFFNENQ")->setFocus();
    engine_.lBeschaeftigt = false;
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENZ()
{
    if (engine_.lBeschaeftigt)
        return *this;
    engine_.lBeschaeftigt = true;
    chooseFile(false);
    control("BUTDATEIOEFFNENZ")->setFocus();
    engine_.lBeschaeftigt = false;
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTDATEIOEFFNENN()
{
    if (!isBlank(text("DATEINAMEN")) && !services_.askYesNo(this, gcProgramm, msg(31)))
        return *this;
    CalcServices::FileDialog d;
    d.save = true;
    d.overwritePrompt = true;
    d.caption = gcProgramm + " -- " + msg(38);
    d.folder = gcPfadNtv2;
    d.filters = {{"*.gsa", msg(39)}};
    const std::string chosen = services_.chooseFile(this, d);
    if (chosen.empty())
        return *this;
    const std::string n =
        QFileInfo(QString::fromStdString(chosen)).absoluteFilePath().toStdString();
    if (!lsx::endsWithIgnoringCase(n, ".gsa")) {
        // The run keeps the file shown.
        MELDUNGFEHLER(msg(40));
        return *this;
    }
    gcPfadNtv2 = folderOf(n);
    gcDateiNtv2 = n;
    setText("DATEINAMEN", n);
    return *this;
}

// =========================================================================
// Text editor

namespace {

bool startEditor(CalcServices& s, const std::string& editor, const std::string& file)
{
    return !editor.empty() && s.startProgram(editor, {file});
}

bool startDefault(CalcServices& s, const std::string& file)
{
    const auto cmd = defaultCommandFor(file);
    if (!cmd)
        return false;
    std::vector<std::string> args(cmd->arguments.begin() + 1, cmd->arguments.end());
    return s.startProgram(cmd->arguments.front(), args);
}

bool startFallback(CalcServices& s, const std::string& file)
{
    for (const char* e : kFallbackEditors) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(e));
        if (!path.isEmpty())
            return s.startProgram(path.toStdString(), {file});
    }
    return false;
}

} // namespace

static DTACALCPAR& editFile(DTACALCPAR& w, const std::string& file)
{
    if (w.engine().lBeschaeftigt)
        return w;
    if (file.empty()) {
        w.MELDUNGFEHLER(w.engine().MSG(41));
        return w;
    }
    if (!lsx::isFile(file)) {
        w.MELDUNGFEHLER(w.engine().MSG(42));
        return w;
    }
    CalcServices& s = w.services();
    if (startEditor(s, gcTextEditor, file) || startDefault(s, file) || startFallback(s, file))
        return w;
    w.MELDUNGFEHLER(w.engine().MSG(43));
    return w;
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITQ()
{
    return editFile(*this, gcDateiQuelle);
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITZ()
{
    return editFile(*this, gcDateiZiel);
}

DTACALCPAR& DTACALCPAR::BUTDATEIEDITN()
{
    return editFile(*this, gcDateiNtv2);
}

DTACALCPAR& DTACALCPAR::BUTEDITPROTODATEI()
{
    if (!glProtoGeschrieben) {
        MELDUNGFEHLER(msg(44));
        return *this;
    }
    const std::string p = gcPfadProto + "protocol_lsx.log";
    const std::string editor = GETINISTRING("Config", "TextEditor", iniFile());
    if (startEditor(services_, editor, p) || startFallback(services_, p) ||
        startDefault(services_, p))
        return *this;
    MELDUNGFEHLER(msg(43));
    return *this;
}

// =========================================================================
// Map service

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEGE()
{
    PROMAPSERVICEGE();
    return *this;
}

bool DTACALCPAR::BERECHNENMAPSERVICE(double& west, double& south, double& east, double& north)
{
    for (const char* f : {"S_LAT", "N_LAT", "W_LON", "E_LON"})
        if (isBlank(text(f))) {
            MELDUNGFEHLER(msg(135));
            return false;
        }
    const double s = leadingNumber(text("S_LAT")), n = leadingNumber(text("N_LAT"));
    const double w = leadingNumber(text("W_LON")), e = leadingNumber(text("E_LON"));
    if (w >= e || s >= n || w < -180.0 || e > 180.0 || s < -90.0 || n > 90.0) {
        MELDUNGFEHLER(msg(66));
        return false;
    }
    const int rq = selected("COMELLQ"), rz = selected("COMELLZ");
    if (rq < 1 || rz < 1 || rq > static_cast<int>(engine_.aEllQuelle.size()) ||
        rz > static_cast<int>(engine_.aEllZiel.size())) {
        MELDUNGFEHLER(msg(135));
        return false;
    }
    const ELLACHSEN src = engine_.aEllQuelle[static_cast<std::size_t>(rq - 1)];
    const ELLACHSEN tgt = engine_.aEllZiel[static_cast<std::size_t>(rz - 1)];
    bool ok = terrakit::setuserellsource(1000, src[0], src[1]) != 0;
    ok = ok && terrakit::setuserelltarget(1000, 6378137.0, 6356752.31425) != 0;
    double x = 0.0, y = 0.0;
    ok = ok && terrakit::coordtrans4(w, s, 6, 1150, &x, &y, 6, 1150, 0) != 0;
    if (ok)
        west = x, south = y;
    ok = ok && terrakit::coordtrans4(e, n, 6, 1150, &x, &y, 6, 1150, 0) != 0;
    if (ok)
        east = x, north = y;
    if (!ok) {
        std::string error;
        terrakit::geterrorcode(error);
        MELDUNGFEHLER(error);
    }
    terrakit::setuserelltarget(1000, tgt[0], tgt[1]);
    return ok;
}

bool DTACALCPAR::PROMAPSERVICEGE()
{
    const auto accepted = [] {
        return lsx::asciiLower(GETINISTRING("Copyright", "MapServerAccept", iniFile())) == "yes";
    };
    if (!accepted()) {
        BUTMAPSERVICEINFO();
        if (!accepted())
            return false;
    }
    KmlGrid g;
    if (!BERECHNENMAPSERVICE(g.west, g.south, g.east, g.north))
        return true;
    g.german = gcSprache == "ger";
    g.description = kmlDescription(g.german, text("EDITBEZQ"), text("GITTERNAME"));
    g.westText = text("W_LON");
    g.southText = text("S_LAT");
    g.eastText = text("E_LON");
    g.northText = text("N_LAT");
    g.ellipsoidName = selectedText("COMELLQ");
    const std::string file = gcPfadProto + "lattisculpt.kml";
    // Written whole or not at all: the viewer never gets a broken file.
    if (!lsx::replaceFileContents(file, kmlGridText(g))) {
        MELDUNGFEHLER(msg(108));
        return true;
    }
    if (!startViewer(file))
        MELDUNGFEHLER(msg(130));
    return true;
}

DTACALCPAR& DTACALCPAR::PROMAPSERVICETESTGE()
{
    // One file name for the test and the grid (the test replaces the grid's).
    const std::string file = gcPfadProto + "lattisculpt.kml";
    if (!lsx::replaceFileContents(file, kmlTestText(8.68333333, 50.11666667))) {
        MELDUNGFEHLER(msg(108) + ": " + file);
        return *this;
    }
    if (!startViewer(file))
        MELDUNGFEHLER(msg(130));
    return *this;
}

bool DTACALCPAR::startViewer(const std::string& file)
{
    const auto cmd = defaultCommandFor(file, "application/vnd.google-earth.kml+xml");
    const auto start = [this](const DesktopCommand& c) {
        return services_.startProgram(
            c.arguments.front(),
            std::vector<std::string>(c.arguments.begin() + 1, c.arguments.end()));
    };
    if (cmd) {
        const std::string id = lsx::asciiLower(cmd->desktopId);
        if ((id.find("googleearth") != std::string::npos ||
             id.find("google-earth") != std::string::npos) &&
            start(*cmd))
            return true;
    }
    if (viewerFolder_.empty())
        viewerFolder_ = GETAPPPATH("google-earth-pro", "google/earth/pro");
    if (!viewerFolder_.empty() &&
        services_.startProgram(viewerFolder_ + "google-earth-pro", {file}))
        return true;
    return cmd && start(*cmd);
}

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEINFO()
{
    const int r = services_.choose(this, msg(131), msg(132), {6, 7, msg(133), msg(134), 9});
    const auto write = [](const char* v) {
        WRITEINISTRING("Copyright", "MapServerAccept", v, iniFile());
    };
    switch (r) {
    case 1: write("Yes"); break;
    case 2: write("No"); break;
    case 3:
        if (GETINISTRING("Copyright", "MapServerAccept", iniFile()).empty())
            write("No");
        PROMAPSERVICEBED();
        break;
    case 4: PROMAPSERVICETESTGE(); break;
    case 5: BUTMAPSERVICEHILFE(); break;
    default: break;
    }
    return *this;
}

std::string DTACALCPAR::termsPage(const std::string& language)
{
    const std::string hl = language == "ger" ? "de" : language == "bos" ? "bs" : "en";
    return "https://www.google.com/help/terms_maps/?hl=" + hl;
}

std::string DTACALCPAR::productPage(const std::string& language)
{
    return std::string("https://www.varnholtsoft.de/") +
           (language == "ger" ? "lattisculpt_d.html" : "lattisculpt_e.html");
}

std::string DTACALCPAR::companionPage(const std::string& language)
{
    return std::string("https://www.varnholtsoft.de/") +
           (language == "ger" ? "meshhone_d.html" : "meshhone_e.html");
}

DTACALCPAR& DTACALCPAR::PROMAPSERVICEBED()
{
    services_.openUrl(termsPage(gcSprache));
    return *this;
}

DTACALCPAR& DTACALCPAR::BUTMAPSERVICEHILFE()
{
    services_.showHelp("a_kartendienst");
    return *this;
}

// =========================================================================
// Help, information, web

DTACALCPAR& DTACALCPAR::BUTNTV2HILFE()
{
    services_.showHelp("a_ntv2erzeugen");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTMODELLHIL()
{
    services_.showHelp("a_modelle");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTFORMATHIL()
{
    services_.showHelp("a_formate");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTBEGRENZUNGHIL()
{
    services_.showHelp("a_begrenzungen");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTQUALITAETHIL()
{
    services_.showHelp("a_qualitaet");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTPROTOKOLLHIL()
{
    services_.showHelp("a_protokoll");
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTONLINEINFO()
{
    services_.openUrl(productPage(gcSprache));
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTSCULPT()
{
    services_.openUrl(productPage(gcSprache));
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTHONE()
{
    services_.openUrl(companionPage(gcSprache));
    return *this;
}
DTACALCPAR& DTACALCPAR::BUTINFO()
{
    services_.aboutBox();
    return *this;
}

// =========================================================================
// CalcHost over the form

std::string DTACALCPAR::text(std::string_view name) const
{
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    return {};
}

void DTACALCPAR::setText(std::string_view name, const std::string& value)
{
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(QString::fromStdString(value));
        e->setCursorPosition(0);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(QString::fromStdString(value));
    }
}

bool DTACALCPAR::checked(std::string_view name) const
{
    auto* b = button(name);
    return b && b->isChecked();
}

void DTACALCPAR::setChecked(std::string_view name, bool on)
{
    auto* b = button(name);
    if (!b)
        return;
    // A radio button of an exclusive set can be released too.
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(exclusive);
}

int DTACALCPAR::selected(std::string_view name) const
{
    QComboBox* c = combo(name);
    return c ? c->currentIndex() + 1 : 0;
}

std::string DTACALCPAR::selectedText(std::string_view name) const
{
    QComboBox* c = combo(name);
    return c && c->currentIndex() >= 0 ? c->currentText().toStdString() : std::string();
}

bool DTACALCPAR::enabled(std::string_view name) const
{
    QWidget* w = control(name);
    return w && w->isEnabled();
}

void DTACALCPAR::setEnabled(std::string_view name, bool on)
{
    if (QWidget* w = control(name))
        w->setEnabled(on);
}

std::string DTACALCPAR::caption(std::string_view name) const
{
    return hyperLabel(name).caption;
}

void DTACALCPAR::setCaption(std::string_view name, const std::string& value)
{
    HyperLabel label = hyperLabel(name);
    label.caption = value;
    setHyperLabel(name, label);
}

void DTACALCPAR::MELDUNGFEHLER(const std::string& t)
{
    services_.error(t);
}
void DTACALCPAR::MELDUNGHINWEIS(const std::string& t)
{
    services_.hint(t, "SystemExclamation");
}
void DTACALCPAR::MELDUNGHINWEIS(const std::string& t, const std::string& sound)
{
    services_.hint(t, sound);
}
void DTACALCPAR::MELDUNGERFOLG(const std::string& t, const std::string& sound)
{
    services_.success(t, sound);
}
void DTACALCPAR::HIDEFEHLER()
{
    services_.hideError();
}
void DTACALCPAR::HIDEERFOLG()
{
    services_.hideSuccess();
}
void DTACALCPAR::HIDEHINWEIS()
{
    services_.hideHint();
}
void DTACALCPAR::TON(const std::string& sound)
{
    services_.sound(sound);
}
bool DTACALCPAR::askYesNo(const std::string& t)
{
    return services_.askYesNo(this, gcProgramm, t);
}

CalcFiles DTACALCPAR::runFiles() const
{
    return CalcFiles{gcDateiQuelle, gcDateiZiel, gcDateiNtv2, gcPfadProto, gcPfadExtern};
}

void DTACALCPAR::protocolCreated()
{
    glProtoGeschrieben = true;
}

CalcTime DTACALCPAR::now() const
{
    const QDateTime t = QDateTime::currentDateTime();
    return CalcTime{t.date().year(), t.date().month(),  t.date().day(),
                    t.time().hour(), t.time().minute(), t.time().second()};
}
