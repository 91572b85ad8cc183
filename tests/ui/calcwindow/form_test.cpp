// The form of the main data window: its 101 controls, their ids, classes,
// rectangles, captions in both languages, typing limits and tab order.
#include "tests/ui/calcwindow/windowtest.h"

#include "graphics/windows/gformpushbutton.h"
#include "graphics/windows/gtransgroupbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <map>

namespace {

using namespace calcform;
using calctest::WindowTest;

TEST(FormTableTest, HoldsEveryControlOnceWithIdsInOrder)
{
    std::map<Kind, int> counts;
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        // Ids must run from 100 in table order. The set's insert reports false on a name seen
        // before, which flags duplicates.
        EXPECT_EQ(kControls[i].id, 100 + static_cast<int>(i)) << kControls[i].field;
        ++counts[kControls[i].kind];
        EXPECT_TRUE(names.insert(nameOf(kControls[i])).second) << kControls[i].field;
        const std::string_view prefix = std::string_view(kControls[i].field).substr(0, 3);
        const bool command = kControls[i].kind == Kind::PushButton ||
                             kControls[i].kind == Kind::FormPushButton ||
                             kControls[i].kind == Kind::RadioButton;
        // Push buttons, round push buttons and radio buttons must start with "OCC" and all other
        // kinds with "ODC".
        EXPECT_EQ(prefix, command ? "OCC" : "ODC") << kControls[i].field;
    }
    EXPECT_EQ(counts[Kind::GroupBox], 6);
    EXPECT_EQ(counts[Kind::PushButton], 16);
    EXPECT_EQ(counts[Kind::FormPushButton], 9);
    EXPECT_EQ(counts[Kind::Edit], 25);
    EXPECT_EQ(counts[Kind::ComboBox], 4);
    EXPECT_EQ(counts[Kind::RadioButton], 3);
    EXPECT_EQ(counts[Kind::CheckBox], 10);
    EXPECT_EQ(counts[Kind::FixedText], 26);
    EXPECT_EQ(counts[Kind::FixedIcon], 2);
}

TEST(FormTableTest, DialogUnitsMapToPixelsByTheirEdges)
{
    // Both edges are mapped and the size is their difference. x 253 maps to 380 and the right edge
    // 253 + 189 = 442 to 663, so the width is 283.
    EXPECT_EQ(toPixels(2, 2, 230, 118), QRect(3, 3, 345, 192));
    EXPECT_EQ(toPixels(253, 253, 189, 25), QRect(380, 411, 283, 41));
    // The form's size in units must give the 1088 × 494 pixels the window is checked against
    // below.
    EXPECT_EQ(unitsToPixelsX(kFormWidthUnits), 1088);
    EXPECT_EQ(unitsToPixelsY(kFormHeightUnits), 494);
}

class FormTest : public WindowTest {};

TEST_F(FormTest, EveryControlIsAChildAtItsRectangle)
{
    // Each table entry pairs with controls()[i] by position, so the window must create its
    // controls in table order.
    ASSERT_EQ(window->controls().size(), kControlCount);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlSpec& s = kControls[i];
        QWidget* w = window->controls()[i];
        EXPECT_EQ(w->parentWidget(), window.get());
        EXPECT_EQ(w->objectName().toStdString(), nameOf(s));
        EXPECT_EQ(window->control(nameOf(s)), w);
        const QRect r = toPixels(s.x, s.y, s.w, s.h);
        switch (s.kind) {
        // Only the position and width are checked, since the closed box is shorter than the
        // table's height.
        case Kind::ComboBox: // closed height; the table's height holds the list
            EXPECT_EQ(w->geometry().topLeft(), r.topLeft()) << s.field;
            EXPECT_EQ(w->width(), r.width()) << s.field;
            break;
        case Kind::FormPushButton:
            // The round help buttons are squares centred in their rectangle.
            EXPECT_TRUE(r.contains(w->geometry())) << s.field;
            EXPECT_LE((w->geometry().center() - r.center()).manhattanLength(), 1) << s.field;
            break;
        case Kind::GroupBox: {
            auto* box = static_cast<GTRANSGROUPBOX*>(w);
            EXPECT_EQ(w->pos(), r.topLeft()) << s.field;
            EXPECT_EQ(QSize(box->boxWidth(), box->boxHeight()), r.size()) << s.field;
            break;
        }
        default: EXPECT_EQ(w->geometry(), r) << s.field;
        }
    }
    EXPECT_EQ(window->size(), QSize(1088, 494));
    // The form sets no window title.
    EXPECT_TRUE(window->windowTitle().isEmpty());
}

TEST_F(FormTest, ControlsHaveTheirClasses)
{
    for (std::size_t i = 0; i < kControlCount; ++i) {
        QWidget* w = window->controls()[i];
        bool ok = false;
        switch (kControls[i].kind) {
        case Kind::GroupBox: ok = qobject_cast<GTRANSGROUPBOX*>(w); break;
        case Kind::PushButton: ok = qobject_cast<QPushButton*>(w); break;
        case Kind::FormPushButton: ok = qobject_cast<GFORMPUSHBUTTON*>(w); break;
        case Kind::Edit: ok = qobject_cast<QLineEdit*>(w); break;
        case Kind::ComboBox:
            ok = qobject_cast<QComboBox*>(w) && !static_cast<QComboBox*>(w)->isEditable();
            break;
        case Kind::RadioButton: ok = qobject_cast<QRadioButton*>(w); break;
        case Kind::CheckBox: ok = qobject_cast<QCheckBox*>(w); break;
        // Text and icon labels are both accepted as QLabel here. The pixmap tells them apart in
        // form_controls_test.
        case Kind::FixedText:
        case Kind::FixedIcon: ok = qobject_cast<QLabel*>(w); break;
        }
        EXPECT_TRUE(ok) << kControls[i].field;
    }
}

TEST_F(FormTest, TabVisitsTheTabStopsInIdOrder)
{
    std::vector<std::string> expected;
    // Tab stops are every kind except group boxes, texts, icons and radio buttons, in table order.
    for (const ControlSpec& s : kControls)
        if (s.kind != Kind::GroupBox && s.kind != Kind::FixedText && s.kind != Kind::FixedIcon &&
            s.kind != Kind::RadioButton)
            expected.emplace_back(nameOf(s));
    std::vector<std::string> chain;
    // Starting at controls()[1] matches the expected list only while controls()[0] takes no tab
    // focus. The walk collects direct children with Qt::TabFocus, ends once it has as many as
    // expected, and is bounded by 400 steps.
    QWidget* w = window->controls()[1];
    for (int k = 0; k < 400 && chain.size() < expected.size(); ++k, w = w->nextInFocusChain())
        if (w->parentWidget() == window.get() && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w->objectName().toStdString());
    EXPECT_EQ(chain, expected);
    for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"})
        EXPECT_FALSE(window->control(radio)->focusPolicy() & Qt::TabFocus) << radio;
}

TEST_F(FormTest, TypingIsLimitedButSettingIsNot)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // Each case shows the field's filter and limit together. UEBERLESEN keeps the digits "1234" of
    // "1a2b34" and then cuts to three, giving "123". SYSTEMQ capitalises and keeps eight
    // characters, and KOM keeps everything.
    const Case cases[] = {
        {"SYSTEMQ", "abcdefghij", "ABCDEFGH"},
        {"GITTERNAME", "grid_1", "GRID_1"},
        {"UEBERLESEN", "1a2b34", "123"},
        {"S_LAT", "1234567890123456", "123456789012345"},
        {"KOM", "a free text longer than any limit", "a free text longer than any limit"},
    };
    for (const Case& c : cases) {
        QLineEdit* e = window->edit(c.field);
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e->text().toStdString(), c.shown) << c.field;
    }
    for (const char* ro :
         {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN", "POINTCOUNT", "MASHLAT", "MASHLON"})
        EXPECT_TRUE(window->edit(ro)->isReadOnly()) << ro;
    // setText keeps all 17 characters, because the limits act on typing only.
    window->setText("LAT_INC", "12345678901234567");
    EXPECT_EQ(window->text("LAT_INC"), "12345678901234567");
}

// An editable field holds one line: line ends and other control
// characters are dropped from a paste, from a text the program sets and
// from a value put into the field; the rules of the field still apply. A
// read-only field shows a file's name as it is.
TEST_F(FormTest, EditableFieldsDropLineEndsAndControlCharacters)
{
    struct Case {
        const char* field;
        QString given;
        const char* shown;
    };
    const Case cases[] = {
        {"EDITBEZQ", QStringLiteral("desc\r\nParaBezZ INJECTED"), "descParaBezZ INJECTED"},
        {"KOM", QStringLiteral("a\tb") + QChar(0x85) + QChar(0x2028) + "c" + QChar(0), "abc"},
        {"SYSTEMQ", QStringLiteral("ab\ncdefgh"), "ABCDEFGH"}, // eight once the line end goes
        {"UEBERLESEN", QStringLiteral("1\r\n2"), "12"},
        {"S_LAT", QStringLiteral("48.5\n"), "48.5"},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit* e = window->edit(c.field);
        e->clear();
        clipboard->setText(c.given);
        ASSERT_EQ(clipboard->text(), c.given) << "the platform keeps no clipboard";
        e->paste();
        EXPECT_EQ(e->text().toStdString(), c.shown) << "pasted";
        // After a paste into an empty field the cursor stands at the end of the filtered text.
        EXPECT_EQ(e->cursorPosition(), e->text().size());
        e->clear();
        // The same filtering must apply when the program sets the text and when a value is put
        // through FIELDPUT.
        window->setText(c.field, c.given.toStdString());
        EXPECT_EQ(window->text(c.field), c.shown) << "set";
        window->FIELDPUT(c.field, c.given);
        EXPECT_EQ(window->FIELDGET(c.field).toString().toStdString(), c.shown) << "put";
    }
    // Pasted into the middle, the cursor stays after the pasted text.
    QLineEdit* e = window->edit("KOM");
    window->setText("KOM", "ab");
    e->setCursorPosition(1);
    clipboard->setText(QStringLiteral("x\ny"));
    e->paste();
    EXPECT_EQ(e->text().toStdString(), "axyb");
    // "x\ny" becomes "xy", inserted at position 1, so the cursor moves to 1 + 2 = 3.
    EXPECT_EQ(e->cursorPosition(), 3);
    // A read-only file field keeps the line break it was given.
    window->setText("DATEINAMEQ", "/data/odd\nname.txt");
    EXPECT_EQ(window->text("DATEINAMEQ"), "/data/odd\nname.txt");
}

TEST_F(FormTest, RadioButtonsAreExclusiveCheckBoxesAreNot)
{
    // A real mouse click is used, so the button group's exclusivity is what unchecks the other
    // two.
    QTest::mouseClick(window->button("RADIOPOLY"), Qt::LeftButton);
    EXPECT_TRUE(window->checked("RADIOPOLY"));
    EXPECT_FALSE(window->checked("RADIOHELM"));
    EXPECT_FALSE(window->checked("RADIOZWANG"));
    window->setChecked("CHECKKOMMA", true);
    window->setChecked("CHECKORGOUT", true);
    EXPECT_TRUE(window->checked("CHECKKOMMA") && window->checked("CHECKORGOUT"));
}

TEST_F(FormTest, FieldPropertiesReadAndWriteTheControls)
{
    // FIELDPUT returns a value whose string is the one put, and FIELDGET reads the control back.
    EXPECT_EQ(window->FIELDPUT("S_LAT", QStringLiteral("48.5")).toString(), "48.5");
    EXPECT_EQ(window->FIELDGET("S_LAT").toString(), "48.5");
    window->FIELDPUT("COMFORMQ", 13);
    EXPECT_EQ(window->FIELDGET("COMFORMQ").toInt(), 13);
    window->FIELDPUT("CHECKKOMMA", true);
    EXPECT_TRUE(window->FIELDGET("CHECKKOMMA").toBool());
}

std::string shown(DTACALCPAR& w, const char* name)
{
    QWidget* c = w.control(name);
    if (auto* b = qobject_cast<GTRANSGROUPBOX*>(c))
        return b->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        return b->text().toStdString();
    // Anything that is neither a group box nor a button is taken to be a QLabel, so callers pass
    // only names of group boxes, buttons or labels.
    return static_cast<QLabel*>(c)->text().toStdString();
}

TEST_F(FormTest, CaptionsComeFromTheLanguageFiles)
{
    EXPECT_EQ(shown(*window, "BUTBERECHNEN"), "Create NTv2 file");
    EXPECT_EQ(shown(*window, "GRUPPE1"), "Identical points in the source reference system");
    EXPECT_EQ(shown(*window, "CHECKKOMMA"), "Allow comma as decimal separator");
    EXPECT_EQ(shown(*window, "TEXT19"), "Southern limit in degrees (S_LAT)");
    // gcSprache selects the language and SPRACHE applies it to the existing controls.
    gcSprache = "ger";
    window->SPRACHE();
    EXPECT_EQ(shown(*window, "BUTBERECHNEN"), "NTv2-Datei erzeugen");
    EXPECT_EQ(shown(*window, "TEXT19"), "Südliche Begrenzung in Grad (S_LAT)");
    EXPECT_EQ(shown(*window, "CHECKKOMMA"), "Komma als Dezimaltrennzeichen zulassen");
    // Every control with a text shows one; descriptions are the tooltips.
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const Kind k = kControls[i].kind;
        const std::string name(nameOf(kControls[i]));
        if (k == Kind::GroupBox || k == Kind::CheckBox || k == Kind::RadioButton ||
            k == Kind::FixedText) {
            EXPECT_FALSE(shown(*window, name.c_str()).empty()) << name;
        }
        // Each control's tooltip must equal its description from hyperLabel, empty or not.
        EXPECT_EQ(window->controls()[i]->toolTip().toStdString(),
                  window->hyperLabel(name).description);
    }
}

TEST_F(FormTest, WithoutLanguageFilesTheGermanCaptionsStay)
{
    // The window is rebuilt after the language list is cleared, so the captions it starts with
    // stay. msg(56) gives "-", and tooltips stay empty.
    window.reset();
    gaSprachen.clear();
    makeWindow();
    EXPECT_EQ(shown(*window, "BUTBERECHNEN"), "NTv2-Datei erzeugen");
    EXPECT_EQ(shown(*window, "GRUPPE5"), "Einstellungen");
    EXPECT_EQ(msg(56), "-");
    EXPECT_TRUE(window->control("BUTBERECHNEN")->toolTip().isEmpty());
}

TEST_F(FormTest, TooltipsFollowTheSetting)
{
    // glTooltip is the setting and TOOLTIPNEU applies it. With it off, every control's tooltip
    // must be empty.
    glTooltip = false;
    window->TOOLTIPNEU();
    for (QWidget* w : window->controls())
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    glTooltip = true;
    window->TOOLTIPNEU();
    EXPECT_FALSE(window->control("BUTBERECHNEN")->toolTip().isEmpty());
}

// The file fields' whole path is a tooltip as well: off with the others.
TEST_F(FormTest, FileFieldsShowTheirPathTooltipOnlyWhileTooltipsAreOn)
{
    window->activateWindow();
    // A tooltip is only expected to show once the window is active, so the test waits for
    // activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const bool on : {false, true}) {
        glTooltip = on;
        window->TOOLTIPNEU();
        for (const char* name : {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN"}) {
            SCOPED_TRACE(std::string(name) + (on ? " on" : " off"));
            QWidget* field = window->control(name);
            window->setText(name, "/tmp/points.txt");
            // Any tip still showing is hidden first, so the check sees only the tip raised by this
            // event. sendEvent delivers the help event synchronously.
            QToolTip::hideText();
            QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(field, &tip);
            EXPECT_EQ(QToolTip::isVisible(), on);
            EXPECT_EQ(QToolTip::text().startsWith("/tmp/points.txt"), on);
        }
    }
    QToolTip::hideText();
}

TEST_F(FormTest, PictureOfTheForm)
{
    // Grabs the form for a look by eye (not compared).
    for (const char* lang : {"eng", "ger"}) {
        gcSprache = lang;
        window->SPRACHE();
        // A configuration is loaded so the picture shows filled fields. processEvents lets pending
        // updates run before the grab.
        window->BUTKONFLADEN(userData("test1.vlx"));
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1088, 494));
        // One image per language is written to LSX_BIN_DIR as calcwindow_eng.png and
        // calcwindow_ger.png.
        image.save(
            QString::fromStdString(std::string(LSX_BIN_DIR) + "/calcwindow_" + lang + ".png"));
    }
}

} // namespace
