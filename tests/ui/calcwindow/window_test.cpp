// Behaviour of the main data window: lists, checks of edited fields,
// defaults, option coupling, run control states, file choice, the text
// editor, the map service and the help and web buttons.
#include "tests/ui/calcwindow/windowtest.h"
#include "ui/readablecolours.h"

#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "ui/calcwindow/settingspairs.h"
#include "tests/common/run_program.h"
#include "tests/ui/fakedesktop.h"
#include "ui/calcwindow/kml.h"
#include "ui/calcwindow/qtcalcservices.h"
#include "ui/launcher.h"
#include "ui/msgstring.h"
#include "ui/qtuiservices.h"
#include "ui/textboxmb.h"

#include "graphics/windows/gformpushbutton.h"

#include <QLabel>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using calctest::readFile;
using calctest::WindowTest;
using calctest::writeFile;

// Counts the events of one type its watched objects receive.
class EventCounter : public QObject {
public:
    // The count is held by reference, so the int belongs to the caller and must outlive every
    // event the filter still sees while it is installed.
    EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    // Installed on many widgets at once, one filter counts the matching events of all of them into
    // the same int.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type_)
            ++count_;
        // Returning false lets every event reach its target, so the counting never changes how the
        // watched widgets behave.
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

// Adds nothing to WindowTest; the tests use its window, its recording services and its helpers
// such as typeInto, msg, userData and ini.
class WindowBehaviourTest : public WindowTest {};

// ---- lists ---------------------------------------------------------------

TEST_F(WindowBehaviourTest, FormatListFollowsTheLanguage)
{
    // The format list is checked by position: entry 12 is the geographic degree, minute and second
    // format in English.
    QComboBox* c = window->combo("COMFORMQ");
    ASSERT_EQ(c->count(), 26);
    EXPECT_EQ(c->itemText(12).toStdString(), "Geogr. Coord. [deg,min,sec] (lat,lon,hgt)");
    // Values other than the defaults are chosen first, so the checks after the language switch
    // show that SPRACHE keeps the selections by value and not by position.
    window->setComboValue("COMFORMQ", 13);
    window->setComboValue("COMELLQ", 4);
    const std::string bessel = window->selectedText("COMELLQ");
    // SPRACHE reads the global language code and rebuilds the list texts from it.
    gcSprache = "ger";
    window->SPRACHE();
    EXPECT_EQ(c->itemText(12).toStdString(), "Geogr. Koord. [Grad,Min,Sek] (B,L,H)");
    EXPECT_EQ(window->comboValue("COMFORMQ"), 13);
    EXPECT_EQ(window->comboValue("COMELLQ"), 4);
    // The code "bos" brings back the English caption for this entry.
    gcSprache = "bos";
    window->SPRACHE();
    EXPECT_EQ(c->itemText(12).toStdString(), "Geogr. Coord. [deg,min,sec] (lat,lon,hgt)");
    // The rows follow the entries exactly, the user-defined ellipsoid last.
    const auto& list = window->aEllipsoide();
    // The user-defined ellipsoid carries the value 1000 and always stands last.
    EXPECT_EQ(list.back().second, 1000);
    // Source and target axis tables hold one row per list entry, so a row index of the combo is
    // also an index into both tables.
    EXPECT_EQ(window->engine().aEllQuelle.size(), list.size());
    EXPECT_EQ(window->engine().aEllZiel.size(), list.size());
    EXPECT_EQ(window->combo("COMELLQ")->count(), static_cast<int>(list.size()));
    // The last entry is left out of the sort check because the user-defined ellipsoid is placed
    // after the sorted catalogue; std::is_sorted compares the pairs by name first, then by value.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end() - 1));
}

TEST_F(WindowBehaviourTest, EllipsoidSelectionShowsAxesAndSwitchesTheFields)
{
    QComboBox* c = window->combo("COMELLQ");
    // Cleared first so the check below proves that choosing a catalogue ellipsoid sets the flag.
    window->engine().lEllUserQuelle = false;
    // findData looks up the row by its stored value 4, whatever its position in the sorted list.
    const int bessel = c->findData(4);
    c->setCurrentIndex(bessel);
    // The selection handler fills both axis fields from the engine's row and enables or disables
    // them.
    window->LISTBOXSELECT("COMELLQ");
    // The semi-major axis is shown with seven decimals.
    EXPECT_EQ(window->text("HALBACHSGQ"), "6377397.1550000");
    EXPECT_FALSE(window->text("FLATTENINGQ").empty());
    // A catalogue ellipsoid's axes are fixed, so its fields are disabled.
    EXPECT_FALSE(window->enabled("HALBACHSGQ"));
    EXPECT_TRUE(window->engine().lEllUserQuelle);
    // The last row is the user-defined ellipsoid, whose axis fields the user may edit.
    c->setCurrentIndex(c->count() - 1);
    window->LISTBOXSELECT("COMELLQ");
    EXPECT_TRUE(window->enabled("HALBACHSGQ") && window->enabled("FLATTENINGQ"));
    // A sphere has the inverse flattening 0.
    window->engine().aEllQuelle.back() = {6370997.0, 6370997.0};
    window->LISTBOXSELECT("COMELLQ");
    EXPECT_EQ(lsx::readNumber(window->text("FLATTENINGQ")), 0.0);
    EXPECT_FALSE(window->text("FLATTENINGQ").empty());
    // Axes the wrong way round: no flattening, no message.
    window->engine().aEllQuelle.back() = {6356752.0, 6378137.0};
    window->LISTBOXSELECT("COMELLQ");
    EXPECT_EQ(window->text("FLATTENINGQ"), "");
    EXPECT_TRUE(services.errors().empty());
}

// ---- checks of edited fields ------------------------------------------------

TEST_F(WindowBehaviourTest, EllipsoidFieldsAreCheckedWhenLeft)
{
    // One typed value for one axis or flattening field; message is the number passed to msg() for
    // the expected error.
    struct Case {
        const char* field;
        const char* typed;
        const char* minorBefore; // text of the side's semi-minor axis first
        int message;             // 0: accepted
    };
    // Major axes from 6000000 to 6700000 inclusive pass; a major axis below the minor axis already
    // shown (6356000 < 6356752.3141) fails with 52; the flattening passes from 0 to 10000
    // inclusive; the target side reports its own numbers 54 and 55.
    const Case cases[] = {
        {"HALBACHSGQ", "6000000", "", 0},
        {"HALBACHSGQ", "6700000", "", 0},
        {"HALBACHSGQ", "5999999.9", "", 52},
        {"HALBACHSGQ", "6700000.1", "", 52},
        {"HALBACHSGQ", "6356000", "6356752.3141", 52},
        {"HALBACHSKQ", "6356752", "", 52}, // the empty major axis reads 0
        {"HALBACHSGZ", "6800000", "", 54},
        {"FLATTENINGQ", "0", "", 0},
        {"FLATTENINGQ", "10000", "", 0},
        {"FLATTENINGQ", "-1", "", 53},
        {"FLATTENINGQ", "10000.1", "", 53},
        {"FLATTENINGZ", "-1", "", 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // Each case starts from the defaults, so a flag or text left by the previous case cannot
        // decide this one.
        window->GRUNDEINSTELLUNG();
        // The last letter of the field name, Q or Z, picks the side, and the side's fields share
        // that suffix.
        const std::string s = std::string(c.field).substr(std::string(c.field).size() - 1);
        window->setText("HALBACHSG" + s, "");
        window->setText("HALBACHSK" + s, c.minorBefore);
        // Clearing the recorded calls leaves only this case's messages in errors().
        services.calls.clear();
        typeInto(c.field, c.typed);
        // The flag of the side the field belongs to; it is read after typing, so it shows the
        // result of the check.
        const bool& flag =
            s == "Q" ? window->engine().lEllUserQuelle : window->engine().lEllUserZiel;
        if (c.message) {
            EXPECT_EQ(services.errors(), std::vector<std::string>{msg(c.message)});
            // A rejected value clears the user-ellipsoid flag but stays in the field, so the user
            // can correct it.
            EXPECT_FALSE(flag);
            EXPECT_EQ(window->text(c.field), c.typed);
        } else {
            EXPECT_TRUE(services.errors().empty());
            EXPECT_TRUE(flag);
        }
    }
}

TEST_F(WindowBehaviourTest, AcceptedAxisFollowsUp)
{
    // Defaults put the user-defined ellipsoid on both sides, so the typed axis goes into the last
    // row.
    window->GRUNDEINSTELLUNG();
    window->setText("HALBACHSKQ", "6356752.3141");
    // A comma as decimal sign is accepted and the field is rewritten in the normalised dot form.
    typeInto("HALBACHSGQ", "6378137,5");
    EXPECT_EQ(window->text("HALBACHSGQ"), NORMNUM(6378137.5));
    // The inverse flattening is recomputed as a/(a-b): 6378137.5 / (6378137.5 - 6356752.3141) =
    // 6378137.5 / 21385.1859, about 298.25.
    EXPECT_EQ(window->text("FLATTENINGQ"), NORMNUM(6378137.5 / (6378137.5 - 6356752.3141)));
    EXPECT_DOUBLE_EQ(window->engine().aEllQuelle.back()[0], 6378137.5);
    double a = 0, b = 0;
    // The library's user ellipsoid 1000 holds the same axes as the engine's row, so a run uses
    // what the fields show.
    terrakit::getellsource(1000, a, b);
    EXPECT_DOUBLE_EQ(a, 6378137.5);
    EXPECT_DOUBLE_EQ(b, 6356752.3141);
    // An inverse flattening of 1 fits no semi-minor axis: message 51, the
    // field and the row keep their axis.
    services.calls.clear();
    // Saved before typing, so the check after the rejected flattening can show the row was not
    // touched.
    const double rowB = window->engine().aEllQuelle.back()[1];
    // With inverse flattening f the minor axis is a - a/f, so f = 1 gives 0, which fails the check
    // with message 51.
    typeInto("FLATTENINGQ", "1");
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(51)});
    EXPECT_EQ(window->text("HALBACHSKQ"), "6356752.3141");
    EXPECT_EQ(window->engine().aEllQuelle.back()[1], rowB);
}

TEST_F(WindowBehaviourTest, GridFieldsRecomputeOnlyWhenChanged)
{
    // Latitudes 50..51 with 700" meshes: 3600" / 700" = 5.14, so 6 meshes.
    window->setText("S_LAT", "50");
    window->setText("N_LAT", "51");
    window->setText("LAT_INC", "700");
    // "50,0" differs from the text set before, so it counts as an edit and the mesh count is
    // recomputed.
    typeInto("S_LAT", "50,0");
    EXPECT_EQ(window->text("S_LAT").substr(0, 4), "50.0");
    EXPECT_EQ(window->text("MASHLAT"), "6");
    const std::string north = window->text("N_LAT");
    // Focus in and out with no edit between them must leave the fields alone.
    window->EDITFOCUSCHANGE("N_LAT", true);
    // The sentinel is written between focus-in and focus-out; it survives only if leaving the
    // unchanged field skips the recomputation.
    window->setText("MASHLAT", "sentinel");
    window->EDITFOCUSCHANGE("N_LAT", false);
    EXPECT_EQ(window->text("MASHLAT"), "sentinel");
    EXPECT_EQ(window->text("N_LAT"), north);
}

TEST_F(WindowBehaviourTest, EveryGridFieldRecomputesItsAxis)
{
    // Latitudes from 50 with 700" meshes (6 meshes after the first fit),
    // longitudes 6..7 with 900" meshes (4 meshes).
    struct Case {
        const char* field;
        const char* typed;
        const char* count; // the axis' mesh count afterwards
        const char* countField;
    };
    // The first fit moves the north limit to 50 + 6 * 700" = 51.1667; typing S_LAT 50.5 leaves
    // 2400", which at 700" needs 4 meshes; N_LAT 52 gives 7200" / 700" = 10.3, so 11; LAT_INC 360
    // gives 4200" / 360" = 11.7, so 12; longitudes 6..7 at 900" fit exactly, so W_LON 6.5 gives 2,
    // E_LON 8 gives 8 and LON_INC 1800 gives 2.
    const Case cases[] = {
        {"S_LAT", "50.5", "4", "MASHLAT"},   {"N_LAT", "52", "11", "MASHLAT"},
        {"LAT_INC", "360", "12", "MASHLAT"}, {"W_LON", "6.5", "2", "MASHLON"},
        {"E_LON", "8", "8", "MASHLON"},      {"LON_INC", "1800", "2", "MASHLON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Defaults are restored before the six limits are set, so each case starts from the same
        // grid.
        window->GRUNDEINSTELLUNG();
        for (const auto& [f, v] : {std::pair{"S_LAT", "50"},
                                   {"N_LAT", "51"},
                                   {"LAT_INC", "700"},
                                   {"W_LON", "6"},
                                   {"E_LON", "7"},
                                   {"LON_INC", "900"}})
            window->setText(f, v);
        // Both axes are fitted once with the preset values, which also moves the north limit as
        // worked above.
        window->engine().NTV2LATCALC("S_LAT");
        window->engine().NTV2LONCALC("W_LON");
        // Only the messages of the typed edit are kept; none are expected.
        services.calls.clear();
        typeInto(c.field, c.typed);
        EXPECT_TRUE(services.errors().empty());
        EXPECT_EQ(window->text(c.countField), c.count);
        // The typed value stays in the field, compared as a number, whatever its normalised text.
        EXPECT_EQ(lsx::readNumber(window->text(c.field)), lsx::readNumber(c.typed));
    }
}

TEST_F(WindowBehaviourTest, LeavingAFieldByTheKeyboardChecksIt)
{
    window->GRUNDEINSTELLUNG();
    // The window must be active for keyboard focus to take; otherwise the focus assertion fails
    // before the key press.
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    QLineEdit* f = window->edit("FLATTENINGQ");
    f->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(f->hasFocus());
    f->setText("-5");
    // Tab leaves the field through Qt's own focus change, so the check runs on the path a user
    // triggers rather than through a direct EDITFOCUSCHANGE call.
    QTest::keyClick(f, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(f->hasFocus());
    // -5 is below the flattening's lower limit of 0, the same rejection as in the table above.
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(53)});
    EXPECT_FALSE(window->engine().lEllUserQuelle);
}

TEST_F(WindowBehaviourTest, FocusEventsOfAHiddenWindowChangeNothing)
{
    // A major axis of 1 would fail the check if the window were shown; hidden, the focus event has
    // no effect.
    window->hide();
    window->setText("HALBACHSGQ", "1");
    window->EDITFOCUSCHANGE("HALBACHSGQ", false);
    EXPECT_TRUE(services.errors().empty());
}

// ---- defaults ------------------------------------------------------------------

TEST_F(WindowBehaviourTest, DefaultsFromACombination)
{
    // The marker text shows that applying a combination leaves the field's content alone.
    window->setText("HALBACHSGQ", "keep");
    // This combination disables both source axis fields and keeps both target fields enabled.
    window->GRUNDEINSTELLUNG("0005000400051000");
    EXPECT_FALSE(window->enabled("HALBACHSGQ") || window->enabled("FLATTENINGQ"));
    EXPECT_TRUE(window->enabled("HALBACHSGZ") && window->enabled("FLATTENINGZ"));
    EXPECT_EQ(window->text("HALBACHSGQ"), "keep");
    // PROFILPRG2ARRAY takes a snapshot of the settings that can be compared.
    const auto a = window->PROFILPRG2ARRAY();
    window->GRUNDEINSTELLUNG();
    const auto b = window->PROFILPRG2ARRAY();
    // This second combination yields the same settings as the plain defaults, while the first one
    // differs from them.
    window->GRUNDEINSTELLUNG("0005100000051000");
    EXPECT_EQ(window->PROFILPRG2ARRAY(), b);
    EXPECT_NE(a, b);
}

TEST_F(WindowBehaviourTest, StandardButtonAsksFirst)
{
    // A settings file is loaded first, so that a reset to the defaults visibly changes something.
    window->BUTKONFLADEN(userData("test1.vlx"));
    const auto before = window->PROFILPRG2ARRAY();
    // The recorded services answer the yes/no question from this queue.
    services.yesNo = {false};
    window->BUTSTANDARD();
    // Message 50 asks before anything is reset; answering No leaves every setting as loaded.
    EXPECT_EQ(services.of("question"), std::vector<std::string>{msg(50)});
    EXPECT_EQ(window->PROFILPRG2ARRAY(), before);
    services.yesNo = {true};
    const std::string flattening = window->text("FLATTENINGQ");
    window->BUTSTANDARD();
    // The reset puts the user-defined ellipsoid (1000) on the source side and clears the reference
    // system text; the flattening text stays as it was before the reset.
    EXPECT_EQ(window->text("HALBACHSGQ"), "6378137.0000000");
    EXPECT_EQ(window->text("FLATTENINGQ"), flattening);
    EXPECT_EQ(window->text("SYSTEMQ"), "");
    EXPECT_EQ(window->comboValue("COMELLQ"), 1000);
}

// ---- option coupling and run control -----------------------------------------

TEST_F(WindowBehaviourTest, CoupledOptions)
{
    // before and after hold the four boxes in the order of the array below.
    struct Case {
        const char* click;
        bool before[4]; // CHECKERZEUGEGSB, CHECKPRUEFEGSB, CHECKAUSREISTEST, CHECKAUSREISOHNE
        bool after[4];
    };
    // The boxes come in two dependent pairs: clearing the first box of a pair also clears the
    // second, and checking the second also checks the first, while checking the first or clearing
    // the second leaves the other box as it was.
    const Case cases[] = {
        {"CHECKERZEUGEGSB", {true, true, false, false}, {false, false, false, false}},
        {"CHECKPRUEFEGSB", {false, false, false, false}, {true, true, false, false}},
        {"CHECKERZEUGEGSB", {false, false, false, false}, {true, false, false, false}},
        {"CHECKPRUEFEGSB", {true, true, false, false}, {true, false, false, false}},
        {"CHECKAUSREISTEST", {false, false, true, true}, {false, false, false, false}},
        {"CHECKAUSREISOHNE", {false, false, false, false}, {false, false, true, true}},
    };
    // Same order as the before and after arrays.
    const char* boxes[] = {"CHECKERZEUGEGSB", "CHECKPRUEFEGSB", "CHECKAUSREISTEST",
                           "CHECKAUSREISOHNE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        for (int i = 0; i < 4; ++i)
            window->setChecked(boxes[i], c.before[i]);
        // The click lands 6 pixels from the left edge at half height, on the check indicator, so
        // Qt toggles the box and its handler does the coupling.
        QTest::mouseClick(window->button(c.click), Qt::LeftButton, {},
                          QPoint(6, window->button(c.click)->height() / 2));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(window->checked(boxes[i]), c.after[i]) << boxes[i];
    }
    // The radio button is already checked and the click leaves it so, yet its handler still marks
    // the last analysis invalid.
    window->engine().lAnalyseGueltig = true;
    window->setChecked("RADIOHELM", true);
    QTest::mouseClick(window->button("RADIOHELM"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_FALSE(window->engine().lAnalyseGueltig);
}

TEST_F(WindowBehaviourTest, ControlsComeBackAsTheyWere)
{
    // The combination decides which fields come back enabled after the run.
    window->GRUNDEINSTELLUNG("0005000400051000"); // source axis fields off
    window->CONTROLSAUSSCHALTEN();
    std::vector<std::string> on;
    // Only these seven controls stay usable while a run is going on.
    for (QWidget* w : window->controls())
        if (w->isEnabled())
            on.push_back(w->objectName().toStdString());
    EXPECT_EQ(on, (std::vector<std::string>{"ICONAPPANAL", "ICONAPPCALC", "BUTSCULPT", "BUTHONE",
                                            "BUTNTV2HILFE", "BUTONLINEINFO", "BUTINFO"}));
    // Switching back on restores the combination's state rather than enabling everything: the
    // source axis fields stay off.
    window->CONTROLSEINSCHALTEN();
    EXPECT_FALSE(window->enabled("HALBACHSGQ"));
    EXPECT_FALSE(window->enabled("FLATTENINGQ"));
    EXPECT_TRUE(window->enabled("HALBACHSGZ"));
    EXPECT_TRUE(window->enabled("BUTBERECHNEN"));
    // The menu is switched off and back on once each, in that order.
    EXPECT_EQ(services.of("menu"), (std::vector<std::string>{"off", "on"}));
}

TEST_F(WindowBehaviourTest, SwitchingOffMovesTheFocusOnceToAControlThatStaysOn)
{
    window->GRUNDEINSTELLUNG();
    // The window must be active for the edit field to get keyboard focus.
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    window->edit("KOM")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(window->edit("KOM")->hasFocus());
    // Counts FocusIn events on every control, to show the focus moves exactly once and does not
    // hop across several controls.
    int focusIn = 0;
    EventCounter counter(QEvent::FocusIn, focusIn);
    for (QWidget* w : window->controls())
        w->installEventFilter(&counter);
    // KOM is disabled here, so the focus has to move.
    window->CONTROLSAUSSCHALTEN();
    QApplication::processEvents();
    EXPECT_EQ(focusIn, 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isEnabled()) << focus->objectName().toStdString();
    // Controls are switched back on so the window is in its normal state when the test ends.
    window->CONTROLSEINSCHALTEN();
}

TEST_F(WindowBehaviourTest, TimersBlinkAndTick)
{
    // With no calculation running, a tick leaves the blink off.
    window->timer1Tick();
    EXPECT_FALSE(window->blinkOn());
    window->engine().lBerechnungLaeuft = true;
    // While a calculation runs, ticks alternate the icon's background: first black, then the next
    // tick leaves it not black.
    window->timer1Tick();
    EXPECT_EQ(window->control("ICONAPPCALC")->palette().color(QPalette::Window), QColor(Qt::black));
    window->timer1Tick();
    EXPECT_NE(window->control("ICONAPPCALC")->palette().color(QPalette::Window), QColor(Qt::black));
    window->timer1Tick();
    // After the run ends, the next tick switches the blink off and leaves the icon not black,
    // whatever phase the blink was in.
    window->engine().lBerechnungLaeuft = false;
    window->timer1Tick();
    EXPECT_FALSE(window->blinkOn());
    EXPECT_NE(window->control("ICONAPPCALC")->palette().color(QPalette::Window), QColor(Qt::black));
    // The status timer is started by the engine, and its tick raises the status flag the engine
    // reads.
    window->engine().INITSTATUSTIMER();
    EXPECT_TRUE(window->timer2Active());
    window->timer2Tick();
    EXPECT_TRUE(window->engine().lStatusTakt);
}

TEST_F(WindowBehaviourTest, WindowFillsTheShellsCanvas)
{
    // The window takes the full canvas size given by the shell, placed at the origin.
    window->GROESSENEU(QSize(1200, 700));
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1200, 700));
}

TEST_F(WindowBehaviourTest, EndButtonAsksTheShell)
{
    // Commands are dispatched by control name; the end request goes to the services once and the
    // window does not close itself.
    window->invokeCommand("BUTBEENDEN");
    EXPECT_EQ(services.of("end").size(), 1u);
}

// ---- file choice -------------------------------------------------------------------

TEST_F(WindowBehaviourTest, PointFileChoiceChecks)
{
    const std::string src = userData("test1_source.txt"), tgt = userData("test1_target.txt");
    // The recorded services return the queued names as the file the user chose.
    services.files = {src};
    window->BUTDATEIOEFFNENQ();
    EXPECT_EQ(window->text("DATEINAMEQ"), src);
    EXPECT_EQ(gcDateiQuelle, src);
    // The source folder is taken from the chosen file, with a trailing slash.
    EXPECT_EQ(gcPfadQuelle, gcPfadDaten + "UserData/");
    // No question is asked for this first choice; choosing again later asks message 31.
    EXPECT_TRUE(services.of("question").empty());

    // The same file on the other side, also by a hard link under another
    // name and folder: refused, never the run's file.
    const std::string hardLink = gcPfadDaten + "points.txt";
    // The hard link is the same file under another name and folder, so a comparison by file
    // identity, not by name, refuses it.
    std::filesystem::create_hard_link(src, hardLink);
    for (const std::string& same : {src, hardLink}) {
        services.calls.clear();
        services.files = {same};
        window->BUTDATEIOEFFNENZ();
        EXPECT_EQ(services.errors(), std::vector<std::string>{msg(37)}) << same;
        // A refused name appears neither in the field nor in the global the run reads.
        EXPECT_EQ(window->text("DATEINAMEZ"), "") << same;
        EXPECT_EQ(gcDateiZiel, "") << same;
    }

    struct Case {
        std::string file;
        int message;
    };
    // The grid file and the protocol file must exist for the link to resolve; a.Gsa does not exist
    // and is refused by its extension alone, in any letter case.
    writeFile(gcPfadDaten + "GRID.GSB", "x");
    writeFile(gcPfadProto + "protocol_lsx.log", "x");
    // The link leads to the protocol file, so the target is resolved before comparing and the link
    // is refused like the file itself.
    std::filesystem::create_symlink(gcPfadProto + "protocol_lsx.log", gcPfadDaten + "link.log");
    for (const Case& c : {Case{gcPfadDaten + "GRID.GSB", 35},
                          {gcPfadDaten + "a.Gsa", 35},
                          {gcPfadProto + "protocol_lsx.log", 36},
                          {gcPfadDaten + "link.log", 36}}) {
        services.calls.clear();
        services.files = {c.file};
        window->BUTDATEIOEFFNENZ();
        EXPECT_EQ(services.errors(), std::vector<std::string>{msg(c.message)}) << c.file;
        EXPECT_EQ(gcDateiZiel, "") << c.file;
    }
    // Answering No keeps everything; letter case is kept.
    services.calls.clear();
    // The queued No answers question 31, which is asked because a source file is already chosen.
    services.yesNo = {false};
    window->BUTDATEIOEFFNENQ();
    EXPECT_EQ(services.of("question"), std::vector<std::string>{msg(31)});
    EXPECT_EQ(gcDateiQuelle, src);
    writeFile(gcPfadDaten + "Mixed.TXT", "x");
    // Mixed case in the name is stored as typed and not folded.
    services.files = {gcPfadDaten + "Mixed.TXT"};
    window->BUTDATEIOEFFNENZ();
    EXPECT_EQ(gcDateiZiel, gcPfadDaten + "Mixed.TXT");
    // Busy: nothing at all.
    services.calls.clear();
    // While busy, the file buttons record no service call at all, not even a message.
    window->engine().lBeschaeftigt = true;
    window->BUTDATEIOEFFNENQ();
    window->engine().lBeschaeftigt = false;
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(WindowBehaviourTest, RefusedNtv2NameNeverBecomesTheRunsFile)
{
    // A name with a grid extension is accepted for the NTv2 output.
    services.files = {gcPfadDaten + "Out.GSA"};
    window->BUTDATEIOEFFNENN();
    EXPECT_EQ(gcDateiNtv2, gcPfadDaten + "Out.GSA");
    EXPECT_EQ(window->text("DATEINAMEN"), gcPfadDaten + "Out.GSA");
    // A point-file name is refused with message 40, and the previous grid name stays in the field
    // and in the global.
    services.files = {gcPfadDaten + "points.txt"};
    window->BUTDATEIOEFFNENN();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(40)});
    EXPECT_EQ(gcDateiNtv2, gcPfadDaten + "Out.GSA");
    EXPECT_EQ(window->text("DATEINAMEN"), gcPfadDaten + "Out.GSA");
}

// ---- text editor -------------------------------------------------------------------

TEST_F(WindowBehaviourTest, EditorGetsTheFileAsOneArgument)
{
    // No source file chosen yet gives message 41 before any editor is looked for.
    window->invokeCommand("BUTDATEIEDITQ");
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(41)});
    // Space and semicolon in the name show that the file goes to the editor as one argument and is
    // never split or run by a shell.
    const std::string odd = gcPfadDaten + "a b;touch x.txt";
    writeFile(odd, "1 2 3\n");
    gcDateiQuelle = odd;
    gcTextEditor = "/usr/bin/myeditor";
    services.calls.clear();
    window->BUTDATEIEDITQ();
    // The editor is started directly, with the file as its only argument.
    ASSERT_EQ(services.of("start"), std::vector<std::string>{"/usr/bin/myeditor"});
    EXPECT_EQ(services.calls.back().args, std::vector<std::string>{odd});
    // With the file gone, message 42 comes before any start.
    std::filesystem::remove(odd);
    services.calls.clear();
    window->BUTDATEIEDITQ();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(42)});
    // Nothing can be started: message 43.
    gcDateiZiel = userData("test1_target.txt");
    // The services report that the start failed, which gives message 43.
    services.startSucceeds = false;
    services.calls.clear();
    window->BUTDATEIEDITZ();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(43)});
    // It says where an editor is chosen.
    EXPECT_NE(msg(43).find("Program > Text editor and folders"), std::string::npos) << msg(43);
    // The protocol before anything was written to it.
    services.calls.clear();
    // The protocol has not been written yet, so message 44 comes and no editor starts.
    window->BUTEDITPROTODATEI();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(44)});
    // Busy: the point-file buttons do nothing.
    services.calls.clear();
    // The busy flag is reset right after the call, so the assertion sees only what happened while
    // busy.
    window->engine().lBeschaeftigt = true;
    window->BUTDATEIEDITZ();
    window->engine().lBeschaeftigt = false;
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(WindowBehaviourTest, ProtocolOpensInTheEditorOfTheSettings)
{
    // Marks the protocol as written and creates the file in the protocol folder, the two
    // conditions for opening it.
    glProtoGeschrieben = true;
    writeFile(gcPfadProto + "protocol_lsx.log", "x");
    // The editor is taken from the settings file when the button is pressed; the space in the path
    // stays part of one program path.
    WRITEINISTRING("Config", "TextEditor", "/opt/ed it/editor", ini());
    window->BUTEDITPROTODATEI();
    ASSERT_EQ(services.of("start"), std::vector<std::string>{"/opt/ed it/editor"});
    EXPECT_EQ(services.calls.back().args,
              std::vector<std::string>{gcPfadProto + "protocol_lsx.log"});
}

// "View protocol file" opens only a protocol that is there: one deleted
// since, or one written into an earlier protocol folder, is none.
TEST_F(WindowBehaviourTest, ProtocolThatIsNotThereIsNotOpened)
{
    // The protocol counts as written and is created in the current protocol folder.
    glProtoGeschrieben = true;
    writeFile(gcPfadProto + "protocol_lsx.log", "x");
    std::filesystem::create_directories(gcPfadDaten + "other");
    // After the folder changes, the file written in the old folder is not found, so message 44
    // comes.
    gcPfadProto = gcPfadDaten + "other/";
    window->BUTEDITPROTODATEI();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(44)});
    EXPECT_TRUE(services.of("start").empty());
    // The folder points back at the one the file was written to, and deleting the file gives
    // message 44 again.
    gcPfadProto = (root / "proto").string() + "/";
    std::filesystem::remove(gcPfadProto + "protocol_lsx.log");
    services.calls.clear();
    window->BUTEDITPROTODATEI();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(44)});
    EXPECT_TRUE(services.of("start").empty());
}

// ---- map service ---------------------------------------------------------------------

TEST(KmlTest, CdataCannotBeEndedByAFieldText)
{
    // A "]]>" inside the text is split over two CDATA sections, so the field text can never end
    // the section early.
    EXPECT_EQ(kmlCdata("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");
    EXPECT_EQ(kmlCdata("plain"), "<![CDATA[plain]]>");
    // Blanks around a part are trimmed and a blank part is left out, with its line break; a blank
    // grid name leaves only the label; true selects the German labels.
    EXPECT_EQ(kmlDescription(false, "  DHDN  ", "BETA2007"),
              "Source Reference System: DHDN<br>NTv2 grid: BETA2007");
    EXPECT_EQ(kmlDescription(false, " ", "BETA2007"), "NTv2 grid: BETA2007");
    EXPECT_EQ(kmlDescription(true, "", ""), "NTv2-Gitter");
    EXPECT_EQ(kmlDescription(false, "", " "), "NTv2 grid");
}

// The balloons are HTML: what the user typed (or a shared configuration
// brought) shows as text and never becomes markup; the program's own line
// breaks stay.
TEST(KmlTest, FieldTextsShowAsTextNotAsMarkup)
{
    // The text is escaped before it goes into the balloon, so < > and & show as characters and no
    // markup survives.
    EXPECT_EQ(kmlDescription(false, " <img src=x onerror=alert(1)> ", "A&B <br>"),
              "Source Reference System: &lt;img src=x onerror=alert(1)&gt;<br>"
              "NTv2 grid: A&amp;B &lt;br&gt;");
    // An already escaped entity is escaped again, so the user sees exactly the "&amp;" typed.
    EXPECT_EQ(kmlDescription(true, "&amp;", ""), "Quellbezugssystem: &amp;amp;");

    // Each grid text is escaped and then placed in the CDATA section with its unit and a line
    // break.
    KmlGrid g;
    g.westText = "5<script>";
    g.southText = "47";
    g.eastText = "15";
    g.northText = "55&";
    g.ellipsoidName = "<b>GRS 80</b>";
    const std::string text = kmlGridText(g);
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_EQ(text.find("<b>GRS"), std::string::npos);
    EXPECT_NE(text.find("<![CDATA[5&lt;script&gt; degree<br>55&amp; degree<br>&lt;b&gt;GRS "
                        "80&lt;/b&gt;]]>"),
              std::string::npos);
}

// Field texts holding characters XML 1.0 does not allow still give a
// well-formed file: those characters are left out (invalid UTF-8 becomes
// U+FFFD).
TEST(KmlTest, CharactersXmlDoesNotAllowAreLeftOut)
{
    const struct {
        std::string field;
        std::string cdata;
    } cases[] = {
        {std::string("a\0b", 3), "ab"},
        {"a\x01\x08\x0B\x0C\x1F\x7F b", "a\x7F b"}, // DEL is allowed
        {"tab\tline\r\nend", "tab\tline\r\nend"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},                   // U+FFFE, U+FFFF
        {"\xC3\xA4\xF0\x9F\x97\xBA", "\xC3\xA4\xF0\x9F\x97\xBA"}, // kept
        {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD("},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
    };
    // Each case checks only the CDATA wrapping with the cleaned text.
    for (const auto& c : cases)
        EXPECT_EQ(kmlCdata(c.field), "<![CDATA[" + c.cdata + "]]>") << c.field;

    KmlGrid g;
    // The description holds NUL, control characters and a noncharacter, in both of the fields it
    // is built from.
    g.description = kmlDescription(false, std::string("desc\0\x01\x1B[31m", 11), "G\xEF\xBF\xBE");
    g.westText = "5\x02";
    g.ellipsoidName = "GRS\x01"
                      "80";
    // The process id keeps the file name apart from other runs at the same time.
    const std::string file =
        ::testing::TempDir() + "lsx-control-" + std::to_string(::getpid()) + ".kml";
    writeFile(file, kmlGridText(g));
    // xmllint with --noout only parses the file and fails on XML that is not well-formed.
    EXPECT_TRUE(lsxtest::runProgram({"xmllint", "--noout", file}, "").succeeded());
    std::filesystem::remove(file);
}

class MapServiceTest : public WindowTest {
protected:
    // Sets the four grid limits the export reads, as text.
    void grid(const char* s, const char* n, const char* w, const char* e)
    {
        window->setText("S_LAT", s);
        window->setText("N_LAT", n);
        window->setText("W_LON", w);
        window->setText("E_LON", e);
    }
    // The export always writes this one name in the protocol folder.
    std::string kml() const { return readFile(gcPfadProto + "lattisculpt.kml"); }
};

TEST_F(MapServiceTest, GridKmlIsValidXmlAndTheViewerGetsTheFile)
{
    // The desktop setup lives until the end of the test, so the viewer lookup finds its entry
    // while the export runs.
    FakeDesktop desktop(root, "lsx-test-kmlviewer.desktop");
    // The stored acceptance of the terms means the export shows no question box.
    WRITEINISTRING("Copyright", "MapServerAccept", "YES", ini());
    window->GRUNDEINSTELLUNG(); // user-defined ellipsoids: GRS 80 both sides
    grid("47", "55", "5.5", "15.5");
    // Blanks around the text and a "]]>" inside it check trimming and escaping in the description.
    window->setText("EDITBEZQ", "  a ]]> b  ");
    window->setText("GITTERNAME", "BETA2007");
    // Returns true only when the file was written and the viewer was handed to the services.
    EXPECT_TRUE(window->PROMAPSERVICEGE());
    EXPECT_TRUE(services.errors().empty()) << services.errors().front();
    const std::string text = kml();
    // 82 line feeds and 82 carriage returns: every line ends in CR LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 82);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 82);
    const auto lint =
        lsxtest::runProgram({"xmllint", "--noout", gcPfadProto + "lattisculpt.kml"}, "");
    EXPECT_TRUE(lint.succeeded());
    // The opening tag plus CR LF is 15 characters, which the substring below skips.
    const std::size_t ring = text.find("<coordinates>\r\n");
    ASSERT_NE(ring, std::string::npos);
    // A closed ring of five longitude,latitude pairs with six decimals: south-west, north-west,
    // north-east, south-east, back to south-west.
    const std::string corners = "       5.500000,47.000000\r\n       5.500000,55.000000\r\n"
                                "       15.500000,55.000000\r\n       15.500000,47.000000\r\n"
                                "       5.500000,47.000000\r\n      </coordinates>";
    EXPECT_EQ(text.substr(ring + 15, corners.size()), corners);
    // The "]]>" arrives escaped as "]]&gt;", so no CDATA split is needed here.
    EXPECT_NE(text.find("<![CDATA[Source Reference System: a ]]&gt; b<br>NTv2 grid: BETA2007]]>"),
              std::string::npos);
    // The viewer was started with the file as one argument.
    ASSERT_EQ(services.of("start").size(), 1u);
    const auto& call = services.calls.back();
    // The viewer gets --open and the file name as two separate arguments.
    EXPECT_EQ(call.args, (std::vector<std::string>{"--open", gcPfadProto + "lattisculpt.kml"}));
}

TEST_F(MapServiceTest, ViewerProgramReallyReceivesTheFile)
{
    FakeDesktop desktop(root, "lsx-test-kmlviewer.desktop");
    // Semicolon, space and $(x) in the name would be split or expanded by a shell; the viewer must
    // log the name exactly.
    const std::string file = gcPfadProto + "my grid;$(x).kml";
    writeFile(file, "<kml/>");
    const auto cmd = defaultCommandFor(file);
    ASSERT_TRUE(cmd);
    // The real services start the program, unlike the recording ones used elsewhere.
    QtCalcServices real;
    ASSERT_TRUE(real.startProgram(
        cmd->arguments.front(),
        std::vector<std::string>(cmd->arguments.begin() + 1, cmd->arguments.end())));
    // The viewer writes its arguments one at a time: waited for until all
    // are there (a loaded machine can take seconds to start it).
    const std::string expected = "--open\n" + file + "\n";
    // Polls at most 1500 times 20 ms, about 30 seconds, and stops as soon as the log is complete.
    for (int i = 0; i < 1500 && readFile(desktop.log.string()) != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(desktop.log.string()), expected);
}

TEST_F(MapServiceTest, WithoutAnEditorAPointFileOpensInItsDefaultApplication)
{
    // The desktop setup registers a handler for plain text, so with no editor set the file goes to
    // that handler.
    FakeDesktop desktop(root, "lsx-test-text.desktop", "text/plain");
    gcDateiQuelle = userData("test1_source.txt");
    window->BUTDATEIEDITQ();
    ASSERT_EQ(services.of("start").size(), 1u);
    // The program started is the viewer script under the test root, called with --open and the
    // file.
    EXPECT_EQ(services.calls.back().text, (root / "viewer.sh").string());
    EXPECT_EQ(services.calls.back().args, (std::vector<std::string>{"--open", gcDateiQuelle}));
}

TEST_F(MapServiceTest, LimitsAreCheckedBeforeAnythingIsWritten)
{
    WRITEINISTRING("Copyright", "MapServerAccept", "yes", ini());
    struct Case {
        const char* s;
        const char* n;
        const char* w;
        const char* e;
        int message; // 0: written
    };
    // The whole globe is written; west -180.5, south equal to north, or north 91 give message 66;
    // a blank south limit gives 135.
    for (const Case& c : {Case{"-90", "90", "-180", "180", 0},
                          {"47", "55", "-180.5", "10", 66},
                          {"47", "47", "5", "10", 66},
                          {" ", "55", "5", "10", 135},
                          {"47", "91", "5", "10", 66}}) {
        // A file left by an earlier case would make the existence check meaningless, so it is
        // removed first.
        std::filesystem::remove(gcPfadProto + "lattisculpt.kml");
        services.calls.clear();
        grid(c.s, c.n, c.w, c.e);
        window->PROMAPSERVICEGE();
        if (c.message) {
            // A blank limit is named by its label on the form.
            const std::string named =
                c.message == 135 ? msg(135) + "\r\n" + window->caption("TEXT19") : msg(c.message);
            EXPECT_EQ(services.errors(), std::vector<std::string>{named}) << c.w;
            if (c.message == 135) {
                EXPECT_NE(named.find("(S_LAT)"), std::string::npos) << named;
            }
            // A limit error stops the export before the file is opened.
            EXPECT_FALSE(std::filesystem::exists(gcPfadProto + "lattisculpt.kml"));
        } else {
            EXPECT_TRUE(std::filesystem::exists(gcPfadProto + "lattisculpt.kml"));
        }
    }
}

TEST_F(MapServiceTest, FailedWriteIsReportedAndNoViewerStarts)
{
    WRITEINISTRING("Copyright", "MapServerAccept", "yes", ini());
    grid("47", "55", "5", "10");
    // The folder does not exist, so opening the file fails with ENOENT and the error text carries
    // the full path.
    gcPfadProto = gcPfadDaten + "missing/";
    window->PROMAPSERVICEGE();
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{"Cannot write " + gcPfadProto +
                                       "lattisculpt.kml: " + std::strerror(ENOENT)});
    EXPECT_TRUE(services.of("start").empty());
    // The test file alike.
    services.calls.clear();
    // Button 4 writes the test file, and it reports the same write error and starts no viewer.
    services.choices = {4};
    window->BUTMAPSERVICEINFO();
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{"Cannot write " + gcPfadProto +
                                       "lattisculpt.kml: " + std::strerror(ENOENT)});
    EXPECT_TRUE(services.of("start").empty());
}

TEST_F(MapServiceTest, NoViewerAnywhereGivesMessage130AndKeepsTheFile)
{
    FakeDesktop desktop(root, "unused.desktop");
    // Without mimeapps.list and with an empty program folder no viewer can be found.
    std::filesystem::remove(desktop.config / "mimeapps.list");
    lsx::setProgramFolders({(root / "noprograms/").string()});
    WRITEINISTRING("Copyright", "MapServerAccept", "yes", ini());
    grid("47", "55", "5", "10");
    window->PROMAPSERVICEGE();
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(130)});
    // The file is written before the viewer is looked for, and it stays when none is found.
    EXPECT_TRUE(std::filesystem::exists(gcPfadProto + "lattisculpt.kml"));
}

TEST_F(MapServiceTest, TermsBoxStoresTheAnswer)
{
    struct Case {
        const char* stored; // nullptr: missing
        int button;
        const char* after;
    };
    // With no stored answer, button 1 stores Yes and buttons 2 and 3 store No; button 3 keeps a
    // stored answer, button 2 overwrites it with No, and a stored No stays after button 5.
    const Case cases[] = {{nullptr, 1, "Yes"}, {nullptr, 2, "No"}, {nullptr, 3, "No"},
                          {"Yes", 3, "Yes"},   {"No", 3, "No"},    {"Yes", 2, "No"},
                          {"No", 5, "No"}};
    for (const Case& c : cases) {
        // Each case starts without a settings file, so the stored value is only what the case
        // wrote.
        std::filesystem::remove(ini());
        if (c.stored)
            WRITEINISTRING("Copyright", "MapServerAccept", c.stored, ini());
        services.calls.clear();
        // The recorded services return this button number as the choice in the box.
        services.choices = {c.button};
        window->BUTMAPSERVICEINFO();
        EXPECT_EQ(GETINISTRING("Copyright", "MapServerAccept", ini()), c.after)
            << (c.stored ? c.stored : "-") << " " << c.button;
    }
    // The calls are cleared per case, so only the last case remains: button 5 opened this help
    // topic.
    EXPECT_EQ(services.of("help"), std::vector<std::string>{"a_kartendienst"});
    // The five captions the box received, in button order.
    EXPECT_EQ(services.calls.front().args,
              (std::vector<std::string>{"#6", "#7", msg(133), msg(134), "#9"}));
    // Not accepted: the export asks, and a No ends it without a file.
    std::filesystem::remove(ini());
    services.choices = {2};
    grid("47", "55", "5", "10");
    // Choice 2 ends the export with false and writes no file.
    EXPECT_FALSE(window->PROMAPSERVICEGE());
    EXPECT_FALSE(std::filesystem::exists(gcPfadProto + "lattisculpt.kml"));
    // Button 4 writes the test file even without acceptance.
    services.choices = {4};
    window->BUTMAPSERVICEINFO();
    const std::string test = kml();
    // The test file is a short fixed document of 11 lines, written even though the terms were not
    // accepted.
    EXPECT_EQ(std::count(test.begin(), test.end(), '\n'), 11);
}

// The terms box as the program shows it, in each installed language with
// the system's button captions of that language: every caption fits its
// button, and the buttons stand side by side inside the box.
TEST_F(MapServiceTest, TermsBoxButtonsHoldTheirCaptions)
{
    // Shows the real dialog while every other service call is still recorded.
    struct ShownBox : calctest::RecordingServices {
        int choose(QWidget* owner, const std::string& title, const std::string& text,
                   const std::vector<Button>& buttons) override
        {
            return QtUiServices().choose(owner, title, text, buttons);
        }
    } shown;
    // The window is rebuilt on these services and keeps a reference to them, so it is reset at the
    // end before they go.
    window = std::make_unique<DTACALCPAR>(nullptr, shown);
    const LanguageTable languages = calctest::languageTable();
    // At least the German row must exist, since German needs Qt's German button captions.
    ASSERT_TRUE(std::any_of(languages.begin(), languages.end(),
                            [](const LanguageRow& language) { return language.code == "ger"; }));
    for (const LanguageRow& language : languages) {
        SCOPED_TRACE(language.code);
        gcSprache = language.code;
        window->SPRACHE();
        // Loads the matching Qt translation, so the system's button captions have that language's
        // length.
        installQtTranslation(QLocale(language.code == "ger" ? QLocale::German : QLocale::English));
        bool checked = false;
        // A zero-delay timer fires inside the modal box's event loop, after the box has been shown
        // and laid out.
        QTimer::singleShot(0, [&checked] {
            auto* box = dynamic_cast<TEXTBOXMB*>(QApplication::activeModalWidget());
            // An ASSERT here returns only from the lambda; the checked flag shows afterwards
            // whether all checks ran.
            ASSERT_NE(box, nullptr);
            int right = 0;
            // Positions 1 to 5 are laid out left to right: each caption fits its button's content
            // rectangle, and each button starts right of the previous one.
            for (int position = 1; position <= 5; ++position) {
                const QPushButton* b = box->button(position);
                ASSERT_NE(b, nullptr);
                SCOPED_TRACE(b->text().toStdString());
                QStyleOptionButton option;
                option.initFrom(b);
                option.text = b->text();
                const QRect label =
                    b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
                EXPECT_GE(label.width(), QFontMetrics(b->font()).horizontalAdvance(b->text()));
                EXPECT_GT(b->x(), right);
                right = b->geometry().right();
            }
            // The last button ends at least one gap inside the box's edge.
            EXPECT_LE(right, box->width() - TEXTBOXMB::kGap);
            checked = true;
            // Closing the box lets the blocking call return, so the loop goes on to the next
            // language.
            box->done(0);
        });
        window->BUTMAPSERVICEINFO();
        EXPECT_TRUE(checked);
    }
    // Restores the default translation so later tests see English captions.
    installQtTranslation(QLocale(QLocale::English, QLocale::UnitedStates));
    window.reset(); // before its services end
}

// ---- help and web buttons ---------------------------------------------------------------

// Without a browser the web buttons do not stay silent: the error names the
// address that could not be opened.
TEST_F(WindowBehaviourTest, WebButtonsSayWhenNoBrowserStarts)
{
    // The web address comes from the settings file; the product page is built from it.
    WRITEINISTRING("Copyright", "Web", "https://maker.invalid/", ini());
    gcSprache = "eng";
    // Browser start fails, so the error must name the page that could not be opened.
    services.browserStarts = false;
    services.calls.clear();
    window->invokeCommand("BUTONLINEINFO");
    EXPECT_EQ(services.of("error"),
              std::vector<std::string>{"No web browser could be started for the address " +
                                       DTACALCPAR::productPage("eng")});
    services.browserStarts = true;
    services.calls.clear();
    window->invokeCommand("BUTONLINEINFO");
    EXPECT_TRUE(services.of("error").empty());
}

TEST_F(WindowBehaviourTest, HelpAndWebButtons)
{
    WRITEINISTRING("Copyright", "Web", "https://maker.invalid/", ini());
    // The NTv2 help button asks for its topic directly.
    window->invokeCommand("BUTNTV2HILFE");
    EXPECT_EQ(services.of("help"), std::vector<std::string>{"a_ntv2erzeugen"});
    // The "?" buttons ask the shell for their group's topic (shell tests).
    const std::pair<const char*, HelpGroup> groups[] = {{"BUTMODELLHIL", HelpGroup::Models},
                                                        {"BUTFORMATHIL", HelpGroup::Formats},
                                                        {"BUTBEGRENZUNGHIL", HelpGroup::Limits},
                                                        {"BUTQUALITAETHIL", HelpGroup::Quality},
                                                        {"BUTPROTOKOLLHIL", HelpGroup::Protocol}};
    for (const auto& [button, group] : groups) {
        services.calls.clear();
        window->invokeCommand(button);
        EXPECT_TRUE(services.of("help").empty()) << button;
        EXPECT_EQ(services.of("grouphelp"),
                  std::vector<std::string>{std::to_string(static_cast<int>(group))})
            << button;
    }
    for (const char* lang : {"ger", "bos", "eng"}) {
        gcSprache = lang;
        services.calls.clear();
        // BUTONLINEINFO and BUTSCULPT both open the product page; the third button's address is
        // counted but not compared.
        for (const char* b : {"BUTONLINEINFO", "BUTSCULPT", "BUTHONE"})
            window->invokeCommand(b);
        const auto urls = services.of("url");
        ASSERT_EQ(urls.size(), 3u);
        EXPECT_EQ(urls[0], urls[1]);
        EXPECT_EQ(urls[0], DTACALCPAR::productPage(lang));
        EXPECT_EQ(urls[0].rfind("https://maker.invalid/", 0), 0u);
        // Only German selects the page with the _d.html suffix.
        EXPECT_EQ(urls[0].find("_d.html") != std::string::npos, std::string(lang) == "ger");
        // The terms page of the map service follows the language as well.
        window->PROMAPSERVICEBED();
        EXPECT_EQ(services.of("url").back(), DTACALCPAR::termsPage(lang));
    }
    // "bos" and "eng" have different terms pages even though "bos" shows English texts in the
    // format list.
    EXPECT_NE(DTACALCPAR::termsPage("bos"), DTACALCPAR::termsPage("eng"));
    window->invokeCommand("BUTINFO");
    EXPECT_EQ(services.of("about").size(), 1u);
}

TEST_F(WindowBehaviourTest, HelpOpensAtTheTopicsAnchor)
{
    // Real services open a help browser window instead of recording the call.
    QtCalcServices real;
    for (const auto& [lang, file] :
         {std::pair{"eng", "lattisculpt_e.html"}, {"ger", "lattisculpt_d.html"}}) {
        gcSprache = lang;
        real.showHelp("a_formate");
        QTextBrowser* help = nullptr;
        // Takes a visible text browser among the top-level widgets; closing it at the end of the
        // pass keeps the next pass from finding the old one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible())
                help = b;
        ASSERT_TRUE(help);
        // The browser opens at the topic's anchor in the language's help file, and the page is not
        // empty.
        EXPECT_EQ(help->source().fragment(), "a_formate");
        EXPECT_TRUE(help->source().path().endsWith(file));
        EXPECT_FALSE(help->toPlainText().isEmpty());
        help->close();
        QApplication::processEvents();
    }
}

TEST_F(WindowBehaviourTest, ColoursGoToTheirGroups)
{
    // Brush 0 colours the input fields, 1 the output fields, 2 the combo boxes, and 3 the window,
    // its buttons and the status icon.
    gaFarbPinsel[0] = WindowColour{250, 240, 230};
    gaFarbPinsel[1] = WindowColour{200, 255, 200};
    gaFarbPinsel[2] = WindowColour{220, 220, 255};
    gaFarbPinsel[3] = WindowColour{180, 190, 200};
    // FARBENNEU applies the global brushes to every control.
    window->FARBENNEU();
    for (const char* e : {"KOM", "S_LAT", "GITTERNAME", "HALBACHSGQ"})
        EXPECT_EQ(window->control(e)->palette().color(QPalette::Base), QColor(250, 240, 230)) << e;
    for (const char* e : {"DATEINAMEQ", "POINTCOUNT", "MASHLON"})
        EXPECT_EQ(window->control(e)->palette().color(QPalette::Base), QColor(200, 255, 200)) << e;
    EXPECT_EQ(window->control("COMELLZ")->palette().color(QPalette::Base), QColor(220, 220, 255));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(180, 190, 200));
    EXPECT_EQ(static_cast<GFORMPUSHBUTTON*>(window->control("BUTFORMATHIL"))->BACKGROUND().color(),
              QColor(180, 190, 200));
    EXPECT_EQ(static_cast<GFORMPUSHBUTTON*>(window->control("BUTBERECHNEN"))->BACKGROUND().color(),
              QColor(180, 190, 200));
    EXPECT_EQ(window->control("ICONAPPCALC")->palette().color(QPalette::Window),
              QColor(180, 190, 200));
    // The brushes are global, so they are cleared to keep the colours out of later tests.
    for (auto& c : gaFarbPinsel)
        c.reset();
}

// The largest contrast between the background and any pixel inside a
// field's frame: the contrast of its text as drawn.
double drawnTextContrast(QWidget* field)
{
    // Grabs the field as drawn, so the check covers the style's real drawing and not only the
    // palette.
    const QImage image = field->grab().toImage();
    const QColor background = field->palette().color(QPalette::Disabled, QPalette::Base);
    // 1.0 is the starting value the loop only raises.
    double best = 1.0;
    // A 3-pixel margin keeps the frame, which is not text, out of the maximum.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            best = std::max(best, readable::contrast(image.pixelColor(x, y), background));
    return best;
}

TEST_F(WindowBehaviourTest, DisabledTextReadsOnEveryColour)
{
    // A semi-axis field of a catalogue ellipsoid: disabled, with its value.
    window->control("HALBACHSGQ")->setEnabled(false);
    window->setText("HALBACHSGQ", "6377397.1550000");
    // Bright, pale, middle grey, dark and saturated colours, each set on all four brushes at once.
    const WindowColour colours[] = {{255, 255, 0},   {255, 255, 255}, {220, 250, 235},
                                    {128, 128, 128}, {0, 0, 128},     {0, 0, 0},
                                    {200, 30, 30}};
    for (const WindowColour& c : colours) {
        const QColor colour(c.red, c.green, c.blue);
        SCOPED_TRACE(colour.name().toStdString());
        for (auto& brush : gaFarbPinsel)
            brush = c;
        window->FARBENNEU();
        // The text as drawn must reach a contrast of at least 3 against the disabled background.
        EXPECT_GE(drawnTextContrast(window->control("HALBACHSGQ")), 3.0);
        // Disabled text and button text of input, output and combo fields must each reach 3
        // against the chosen colour.
        for (const char* field : {"HALBACHSGQ", "DATEINAMEQ", "COMELLQ"}) {
            const QPalette p = window->control(field)->palette();
            EXPECT_GE(readable::contrast(p.color(QPalette::Disabled, QPalette::Text), colour), 3.0)
                << field;
            EXPECT_GE(readable::contrast(p.color(QPalette::Disabled, QPalette::ButtonText), colour),
                      3.0)
                << field;
        }
        // Texts and check boxes on the window's background and gradient.
        EXPECT_GE(readable::contrast(
                      window->palette().color(QPalette::Disabled, QPalette::WindowText), colour),
                  3.0);
    }
    // The brushes are global, so they are cleared for the tests that follow.
    for (auto& c : gaFarbPinsel)
        c.reset();
}

TEST_F(WindowBehaviourTest, LanguageChangeReplacesOnlyThePlaceholder)
{
    // The defaults fill the empty description fields with the placeholder text of message 56.
    window->GRUNDEINSTELLUNG();
    // The user's own text in one field must survive the language switch.
    window->setText("EDITBEZZ", "my text");
    const std::string english = msg(56);
    gcSprache = "ger";
    window->SPRACHE();
    EXPECT_NE(msg(56), english);
    // Fields still holding the old placeholder get the new language's placeholder.
    EXPECT_EQ(window->text("EDITBEZQ"), msg(56));
    EXPECT_EQ(window->text("KOM"), msg(56));
    EXPECT_EQ(window->text("EDITBEZZ"), "my text");
}

TEST_F(WindowBehaviourTest, StatusBarShowsTheDescriptionUnderTheMouse)
{
    // The enter event is sent straight to the button, as when the mouse moves onto it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window->control("BUTBERECHNEN"), &enter);
    // The status bar shows the description of the button's label.
    EXPECT_EQ(services.of("status"),
              std::vector<std::string>{window->hyperLabel("BUTBERECHNEN").description});
}

} // namespace
