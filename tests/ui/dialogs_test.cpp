// File dialog, font dialog, Unicode edit, list view columns, progress bar.
#include "tests/lib/tempfolder.h"
#include "tests/ui/fakeui.h"
#include "tests/ui/modalscript.h"
#include "ui/datalistview2.h"
#include "ui/dlgfontsel.h"
#include "ui/multilineeditw.h"
#include "ui/opensavedialog.h"
#include "ui/progressbar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QStringListModel>
#include <QTreeView>
#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using uitest::cancelDialog;
using uitest::ModalScript;
using uitest::typeAndAccept;

// Answers a message box with button; asked notes that one came, said
// collects its text.
ModalScript::Step answerBox(QMessageBox::StandardButton button, bool* asked = nullptr,
                            std::vector<QString>* said = nullptr)
{
    // The step declines any modal widget that is not a QMessageBox by returning false; for a box
    // it notes the visit and its text before answering it.
    return [button, asked, said](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        if (asked)
            *asked = true;
        if (said)
            said->push_back(box->text());
        // When the box lacks the requested button it is rejected instead, so a box this step takes
        // is closed either way; true marks the step as used.
        box->button(button) ? box->button(button)->click() : box->reject();
        return true;
    };
}

TEST(OpenSaveDialog, FlagsAtConstruction)
{
    // The dialog built with std::nullopt and the one built with false start with different flags,
    // and the test pins both values exactly.
    OPENSAVEDIALOG open(nullptr, "", std::nullopt);
    EXPECT_EQ(open.FLAGS_(), 0x881800u);
    OPENSAVEDIALOG save(nullptr, "", false);
    EXPECT_EQ(save.FLAGS_(), 0x880804u);
}

TEST(OpenSaveDialog, ReturnsTheChosenPathWithItsCase)
{
    TempFolder folder;
    folder.write("Mixed Case.TXT", "x");
    folder.write("README", "x");
    OPENSAVEDIALOG dialog(nullptr, folder / "start.txt", true);
    // Patterns joined by ';' become space separated in the Qt filter text, and "*.*" becomes "*",
    // as the expected list shows.
    dialog.SETFILTER({"*.log", "*.txt;*.TXT", "*.*"}, {"Log files", "Text files", "All files"}, 2);
    EXPECT_EQ(dialog.qtFilters(),
              QStringList({"Log files (*.log)", "Text files (*.txt *.TXT)", "All files (*)"}));
    ModalScript script({typeAndAccept("Mixed Case.TXT")});
    ASSERT_TRUE(dialog.SHOW());
    // FILENAME keeps the typed case, "Mixed Case.TXT", joined to the start folder.
    EXPECT_EQ(dialog.FILENAME(), folder / "Mixed Case.TXT");
    // The filter index given to SETFILTER is the one reported after the dialog closes.
    EXPECT_EQ(dialog.FILTERINDEX(), 2);
    // After SHOW the flags include OFN_ENABLEHOOK.
    EXPECT_TRUE(dialog.FLAGS_() & OPENSAVEDIALOG::OFN_ENABLEHOOK);
}

TEST(OpenSaveDialog, MustExistAndCancel)
{
    TempFolder folder;
    // true as the third argument is the opening mode, where a typed name must exist.
    OPENSAVEDIALOG dialog(nullptr, folder / "given.txt", true);
    bool warned = false;
    // A name that does not exist is refused with a warning; then cancel.
    ModalScript script(
        {typeAndAccept("missing.txt"), answerBox(QMessageBox::Ok, &warned), cancelDialog()});
    // Cancelling after the refused name makes SHOW return false.
    EXPECT_FALSE(dialog.SHOW());
    EXPECT_TRUE(warned);
    EXPECT_EQ(dialog.FILENAME(), ""); // also after an initial name
}

TEST(OpenSaveDialog, OverwritePrompt)
{
    TempFolder folder;
    folder.write("Existing.gsa", "old");
    {
        OPENSAVEDIALOG dialog(nullptr, folder / "x.gsa", false);
        // With OFN_OVERWRITEPROMPT an existing target asks first, and answering Yes accepts the
        // name.
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_OVERWRITEPROMPT, true);
        bool asked = false;
        ModalScript script({typeAndAccept("Existing.gsa"), answerBox(QMessageBox::Yes, &asked)});
        ASSERT_TRUE(dialog.SHOW());
        EXPECT_TRUE(asked);
        EXPECT_EQ(dialog.FILENAME(), folder / "Existing.gsa");
    }
    {
        // Without the prompt flag the existing file is taken at once.
        OPENSAVEDIALOG dialog(nullptr, folder / "x.gsa", false);
        ModalScript script({typeAndAccept("Existing.gsa")});
        ASSERT_TRUE(dialog.SHOW());
        EXPECT_EQ(dialog.FILENAME(), folder / "Existing.gsa");
    }
    {
        // A new name in an existing folder.
        OPENSAVEDIALOG dialog(nullptr, folder / "x.gsa", false);
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_OVERWRITEPROMPT, true);
        // The prompt asks nothing for a name that does not exist yet, so the script holds no box
        // step.
        ModalScript script({typeAndAccept("New Grid.gsa")});
        ASSERT_TRUE(dialog.SHOW());
        EXPECT_EQ(dialog.FILENAME(), folder / "New Grid.gsa");
    }
}

// Looks at the file dialog on top without answering it.
ModalScript::Step inspect(std::function<void(QFileDialog*)> look)
{
    // Unlike answerBox this step leaves the dialog open, so a later step in the same script has to
    // close it.
    return [look](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        look(dialog);
        return true;
    };
}

QString nameField(QFileDialog* dialog)
{
    // Reads the Qt file dialog's own name edit, found by its object name.
    return dialog->findChild<QLineEdit*>("fileNameEdit")->text();
}

TEST(OpenSaveDialog, FilterNamesAreNotDoubled)
{
    OPENSAVEDIALOG dialog(nullptr, "", false);
    // Worked: "All files (*.*)" is rewritten to "All files (*)", a description already naming its
    // pattern is kept, and "Notes (draft)" gets " (*.txt)" because its parentheses hold no
    // pattern.
    dialog.SETFILTER(
        {"*.vlx", "*.*", "*.gsa", "*.txt"},
        {"Configuration files (*.vlx)", "All files (*.*)", "NTv2 ASCII files", "Notes (draft)"});
    EXPECT_EQ(dialog.qtFilters(),
              QStringList({"Configuration files (*.vlx)", "All files (*)",
                           "NTv2 ASCII files (*.gsa)", "Notes (draft) (*.txt)"}));
}

TEST(OpenSaveDialog, NameWithoutSuffixGetsTheDialogs)
{
    TempFolder folder;
    folder.write("sample.gsa", "x");
    struct Row {
        bool save;
        std::vector<std::string> patterns;
        std::string defext; // DEFEXT, "" when not given
        QString typed;
        std::string chosen;
    } rows[] = {
        {true, {"*.vlx"}, "", "mycfg", "mycfg.vlx"},
        {true, {"*.vlx"}, "", "my.cfg", "my.cfg"},      // a suffix of its own stays
        {true, {"*.*"}, "", "README", "README"},        // every file: no suffix
        {true, {"*.log;*.txt"}, "", "notes", "notes"},  // two patterns: no suffix
        {true, {"*.*"}, "gsa", "grid", "grid.gsa"},     // DEFEXT wins
        {false, {"*.gsa"}, "", "sample", "sample.gsa"}, // opening an existing file
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        // The third argument is true for opening, so each row's save flag is inverted; the
        // wildcard spec supplies only the start folder.
        OPENSAVEDIALOG dialog(nullptr, folder / "*.x", !r.save);
        dialog.SETFILTER(r.patterns, {"Files"});
        // Only the "grid" row calls DEFEXT, showing it overriding the "*.*" filter.
        if (!r.defext.empty())
            dialog.DEFEXT(r.defext);
        ModalScript script({typeAndAccept(r.typed)});
        ASSERT_TRUE(dialog.SHOW());
        EXPECT_EQ(dialog.FILENAME(), folder / r.chosen);
    }
}

TEST(OpenSaveDialog, NameFieldStartsEmptyOrWithTheProposedName)
{
    TempFolder folder;
    struct Row {
        std::string spec;
        QString field;
    } rows[] = {
        {folder / "*.vlx", ""}, {folder / "*", ""}, {folder / "proposed.log", "proposed.log"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.spec);
        OPENSAVEDIALOG dialog(nullptr, r.spec, false);
        dialog.SETFILTER({"*.vlx"}, {"Configuration files (*.vlx)"});
        // The placeholder shows whether the inspect step ran at all.
        QString field = "not looked at";
        QSize size;
        ModalScript script({inspect([&](QFileDialog* d) {
                                field = nameField(d);
                                size = d->size();
                            }),
                            cancelDialog()});
        EXPECT_FALSE(dialog.SHOW());
        EXPECT_EQ(field, r.field);
        // Opens large enough for its name, size, type and date columns
        // (900 x 560), or nine tenths of a smaller screen.
        const QSize room = QSize(900, 560).boundedTo(
            QGuiApplication::primaryScreen()->availableGeometry().size() * 9 / 10);
        // Worked: a 1920 x 1080 available area gives 1728 x 972 at nine tenths, so the bound stays
        // 900 x 560; only a smaller screen lowers it.
        EXPECT_GE(size.width(), room.width());
        EXPECT_GE(size.height(), room.height());
        // This width floor holds whatever the screen size.
        EXPECT_GT(size.width(), 700);
    }
}

TEST(OpenSaveDialog, ColumnsAreNotCut)
{
    TempFolder folder;
    folder.write("a rather long file name of a grid.gsa", std::string(123456, 'x'));
    OPENSAVEDIALOG dialog(nullptr, folder / "*.gsa", false);
    dialog.SETFILTER({"*.gsa"}, {"NTv2 ASCII files"});
    auto* view = dialog.findChild<QTreeView*>("treeView");
    ASSERT_TRUE(view);
    // Widens the name column far past the viewport, so the dialog has to refit its columns when
    // shown instead of keeping this width.
    view->header()->resizeSection(0, 3000); // as an earlier dialog may leave it
    const auto fits = [view] {
        QHeaderView* header = view->header();
        // An empty root means the folder's rows have not arrived yet, so the columns are not
        // judged.
        if (view->model()->rowCount(view->rootIndex()) == 0)
            return false;
        // Every column from 1 on must reach its size hint, and the header's whole length must fit
        // inside the viewport.
        for (int c = 1; c < header->count(); ++c)
            if (header->sectionSize(c) <
                static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c))
                return false;
        return header->length() <= view->viewport()->width();
    };
    bool fitted = false;
    QElapsedTimer clock;
    clock.start();
    ModalScript script({[&](QWidget* modal) {
                            if (!qobject_cast<QFileDialog*>(modal))
                                return false;
                            fitted = fits();
                            // Returns true once the columns fit or after 5000 ms, so the cancel
                            // step that follows can close the dialog even if they never fit.
                            return fitted || clock.elapsed() > 5000;
                        },
                        cancelDialog()});
    EXPECT_FALSE(dialog.SHOW());
    EXPECT_TRUE(fitted);
    // The next dialog gets the widths it had before.
    EXPECT_EQ(view->header()->sectionSize(0), 3000);
}

// The folder dialog opens at the file dialog's size, its columns fitted, and
// gives the folder chosen.
TEST(StandardFolderDialog, OpensAtTheFileDialogsSizeAndGivesTheFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "a folder with a rather long name");
    // The same dialog object is shown twice below, first cancelled, then used to choose.
    fw::StandardFolderDialog dialog(nullptr, "Choose", folder.path());
    QSize size;
    ModalScript script({inspect([&](QFileDialog* d) { size = d->size(); }), cancelDialog()});
    EXPECT_FALSE(dialog.SHOW());
    // Cancelling leaves FOLDERNAME empty.
    EXPECT_EQ(dialog.FOLDERNAME(), "");
    const QSize room = QSize(900, 560).boundedTo(
        QGuiApplication::primaryScreen()->availableGeometry().size() * 9 / 10);
    EXPECT_GE(size.width(), room.width());
    EXPECT_GE(size.height(), room.height());

    const std::string chosen = folder / "a folder with a rather long name";
    ModalScript choose({typeAndAccept("a folder with a rather long name")});
    EXPECT_TRUE(dialog.SHOW());
    // Typing the subfolder's name and accepting gives its full path under the start folder.
    EXPECT_EQ(dialog.FOLDERNAME(), chosen);
}

TEST(OpenSaveDialog, SavingIntoAMissingFolderIsRefusedNamingIt)
{
    TempFolder folder;
    OPENSAVEDIALOG dialog(nullptr, folder / "x.gsa", false);
    dialog.SETFILTER({"*.gsa"}, {"NTv2 ASCII files"});
    std::vector<QString> said;
    ModalScript script({typeAndAccept("nosuchdir/out.gsa"),
                        answerBox(QMessageBox::Ok, nullptr, &said), typeAndAccept("out")});
    // After the warning the same dialog takes the bare "out", which ends as out.gsa from the only
    // filter pattern.
    ASSERT_TRUE(dialog.SHOW());
    ASSERT_EQ(said.size(), 1u);
    // The warning names the whole missing folder, folder/"nosuchdir", not only the typed part.
    EXPECT_TRUE(said[0].contains(QString::fromStdString(folder / "nosuchdir")))
        << said[0].toStdString();
    EXPECT_EQ(dialog.FILENAME(), folder / "out.gsa"); // the dialog stayed open for a new name
}

TEST(OpenSaveDialog, HelpButtonShowsTheDialogsTopic)
{
    // ui.has tells whether a help call for the given topic was made.
    FakeUi ui;
    for (const bool withHelp : {false, true}) {
        SCOPED_TRACE(withHelp);
        OPENSAVEDIALOG dialog(nullptr, "", true);
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_SHOWHELP, withHelp);
        dialog.setHelpTopic("a_formate");
        bool hadButton = false;
        ModalScript script({inspect([&](QFileDialog* d) {
                                auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
                                // The button box holds a Help button only when OFN_SHOWHELP is
                                // set, and clicking it must show the topic set by setHelpTopic.
                                QPushButton* help = box->button(QDialogButtonBox::Help);
                                hadButton = help != nullptr;
                                if (help)
                                    help->click();
                            }),
                            cancelDialog()});
        EXPECT_FALSE(dialog.SHOW());
        EXPECT_EQ(hadButton, withHelp);
        EXPECT_EQ(ui.has("help:a_formate"), withHelp);
    }
}

// ---------------------------------------------------------------------------
// Font dialog

class FontChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swaps the static chooser for a lambda that records the starting font and flags and
        // returns answer without showing any dialog; setChooser hands back the chooser it
        // replaces.
        previous_ =
            DLGFONTSEL::setChooser([this](QWidget*, const fw::LogFont& start, std::uint32_t flags) {
                started = start;
                startFlags = flags;
                // An empty answer acts as a cancelled choice: SHOW then returns false.
                return answer;
            });
    }
    void TearDown() override { DLGFONTSEL::setChooser(previous_); }

    std::optional<fw::LogFont> answer;
    fw::LogFont started;
    std::uint32_t startFlags = 0;

private:
    DLGFONTSEL::Chooser previous_;
};

TEST_F(FontChoice, PackedTextRoundTrip)
{
    // The packed text holds weight, height and width in four characters each, a T or F italic
    // flag, then the face name: here 0700, 0016, 0000, T, Arial.
    DLGFONTSEL dialog(nullptr, "070000160000TArial", 2);
    // Answering with the dialog's own starting font confirms it unchanged.
    answer = dialog.logFont(); // confirmed unchanged
    ASSERT_TRUE(dialog.SHOW());
    EXPECT_EQ(started.weight, 700);
    EXPECT_EQ(dialog.WEIGHT(), 700);
    EXPECT_EQ(dialog.HEIGHT(), 16);
    EXPECT_EQ(dialog.WIDTH(), 0);
    EXPECT_TRUE(dialog.ITALIC());
    EXPECT_EQ(dialog.FONTNAME(), "Arial");
    EXPECT_EQ(dialog.FONTTOSTRING(), "070000160000TArial");
    EXPECT_EQ(startFlags, 0x2441u);

    // A negative height packs so that it reads back.
    fw::LogFont chosen = dialog.logFont();
    chosen.height = -13;
    chosen.italic = false;
    chosen.weight = 400;
    answer = chosen;
    ASSERT_TRUE(dialog.SHOW());
    // Height -13 is packed as "-013" in its four characters, and F marks the font as not italic.
    EXPECT_EQ(dialog.FONTTOSTRING(), "0400-0130000FArial");
    DLGFONTSEL again(nullptr, dialog.FONTTOSTRING());
    EXPECT_EQ(again.logFont().height, -13);
    EXPECT_EQ(again.logFont().faceName, "Arial");
}

TEST_F(FontChoice, DefaultsStyleCodesAndNeutralValues)
{
    DLGFONTSEL plain(nullptr);
    EXPECT_EQ(plain.logFont().faceName, "Times New Roman");
    EXPECT_EQ(plain.logFont().height, -13); // 10 points at 96 dots per inch
    EXPECT_EQ(plain.logFont().weight, 400);
    // Nothing chosen yet: every property neutral.
    EXPECT_EQ(plain.HEIGHT(), 0);
    EXPECT_EQ(plain.WEIGHT(), 0);
    EXPECT_FALSE(plain.ITALIC());
    EXPECT_EQ(plain.FONTNAME(), "");
    EXPECT_EQ(plain.FONTTOSTRING(), "");
    EXPECT_EQ(plain.FONT(), nullptr);

    // From the table: a tens digit of 1 adds italic; a units digit of 1 gives 300, 2 gives 700,
    // and 0 or 5 give 400.
    const struct {
        int code;
        int weight;
        bool italic;
    } codes[] = {{0, 400, false}, {1, 300, false}, {2, 700, false}, {5, 400, false},
                 {10, 400, true}, {11, 300, true}, {12, 700, true}, {15, 400, true}};
    for (const auto& c : codes) {
        DLGFONTSEL d(nullptr, "Arial", c.code);
        EXPECT_EQ(d.logFont().weight, c.weight) << c.code;
        EXPECT_EQ(d.logFont().italic, c.italic) << c.code;
        EXPECT_EQ(d.logFont().faceName, "Arial");
    }

    // Confirmed, then cancelled: neutral again.
    DLGFONTSEL d(nullptr, "Arial", 2);
    answer = d.logFont();
    ASSERT_TRUE(d.SHOW());
    EXPECT_EQ(d.WEIGHT(), 700);
    auto first = d.FONT();
    auto second = d.FONT();
    ASSERT_TRUE(first && second);
    // Each FONT call returns a distinct object, so the two pointers differ.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->bold());
    answer.reset();
    // Cancelling clears the earlier confirmed choice, so WEIGHT and FONT fall back to neutral.
    EXPECT_FALSE(d.SHOW());
    EXPECT_EQ(d.WEIGHT(), 0);
    EXPECT_EQ(d.FONT(), nullptr);
}

TEST_F(FontChoice, OptionsAndLongNames)
{
    DLGFONTSEL d(nullptr, std::string(40, 'x'));
    // Face names are cut to 31 characters.
    EXPECT_EQ(d.logFont().faceName, std::string(31, 'x'));
    // The option setters return the dialog, so they chain; their effect on pitchAndFamily and the
    // flags is checked below.
    d.VARIABLEPITCHFONTS().FIXEDPITCHFONTS().TRUETYPEFONTS();
    EXPECT_EQ(d.logFont().pitchAndFamily, 3);
    EXPECT_EQ(d.flags(), 0x2441u | 0x4000u | 0x40000u);
    // A packed text cut short reads its missing fields as 0.
    DLGFONTSEL shortText(nullptr, "0700");
    EXPECT_EQ(shortText.logFont().weight, 700);
    EXPECT_EQ(shortText.logFont().height, 0);
    EXPECT_EQ(shortText.logFont().faceName, "");
}

TEST(FontDialog, QtDialogConfirmed)
{
    DLGFONTSEL d(nullptr, "Arial", 2);
    ModalScript script({[](QWidget* modal) {
        if (!modal->inherits("QFontDialog"))
            return false;
        // Queued, so accept runs from the dialog's own event loop rather than inside this step.
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
        return true;
    }});
    ASSERT_TRUE(d.SHOW());
    EXPECT_EQ(d.WEIGHT(), 700);
    EXPECT_EQ(d.HEIGHT(), -13);
    // FONTNAME reports the face the real Qt dialog returned, which here differs from the requested
    // "Arial".
    EXPECT_EQ(d.FONTNAME(), "Liberation Sans");
}

TEST(FontDialog, SizeOutsideTheLimitIsRefusedWithAMessage)
{
    DLGFONTSEL d(nullptr, "Arial", 0);
    // Picks a size in the dialog and confirms it.
    const auto pick = [](double points) -> ModalScript::Step {
        return [points](QWidget* modal) {
            auto* dialog = qobject_cast<QFontDialog*>(modal);
            if (!dialog)
                return false;
            QFont font = dialog->currentFont();
            font.setPointSizeF(points);
            dialog->setCurrentFont(font);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        };
    };
    std::vector<QString> said;
    const ModalScript::Step readBox = answerBox(QMessageBox::Ok, nullptr, &said);
    // The size list offers only sizes inside the limit.
    QStringList offered;
    // Of the dialog's list views, the size list is taken as the one whose first entry reads as a
    // positive number.
    const ModalScript::Step readSizes = [&offered](QWidget* modal) {
        if (!qobject_cast<QFontDialog*>(modal))
            return false;
        for (QListView* list : modal->findChildren<QListView*>())
            if (auto* model = qobject_cast<QStringListModel*>(list->model()))
                if (!model->stringList().isEmpty() && model->stringList().front().toInt() > 0)
                    offered = model->stringList();
        // Returning true after only looking uses up this step while leaving the dialog open for
        // pick(30).
        return true;
    };
    // Sequence: sizes read, 30 refused with a box, 3 refused with a box, then 22 accepted, so two
    // boxes are expected.
    ModalScript script({readSizes, pick(30), readBox, pick(3), readBox, pick(22)});
    ASSERT_TRUE(d.SHOW());
    EXPECT_TRUE(offered.contains("8") && offered.contains("22")) << offered.join(' ').toStdString();
    for (const QString& size : offered)
        EXPECT_TRUE(size.toInt() >= 4 && size.toInt() <= 22) << size.toStdString();
    ASSERT_EQ(said.size(), 2u);
    // Each refusal message names both limits, 4 and 22.
    EXPECT_TRUE(said[0].contains("4") && said[0].contains("22")) << said[0].toStdString();
    // Worked: 22 points x 96 / 72 = 29.33, kept as the negative height -29.
    EXPECT_EQ(d.HEIGHT(), -29); // 22 points at 96 dots per inch, not a size turned into another
}

// ---------------------------------------------------------------------------
// Unicode edit

TEST(MultiLineEditW, Utf16LittleEndianText)
{
    MULTILINEEDITW edit;
    EXPECT_TRUE(edit.ISUNICODE());
    EXPECT_EQ(edit.TEXTVALUE(), "");
    edit.setPlainText("Ab");
    // TEXTVALUE is little-endian UTF-16 bytes: 'A' becomes "A\0" and 'b' becomes "b\0".
    EXPECT_EQ(edit.TEXTVALUE(), std::string("A\0b\0", 4));
    // SETTEXTW_ returns the bytes it was given; low byte 0xA9 then high byte 0x03 read as U+03A9.
    EXPECT_EQ(edit.SETTEXTW_(std::string("\xA9\x03", 2)), std::string("\xA9\x03", 2));
    EXPECT_EQ(edit.toPlainText(), QString(QChar(0x03A9)));
    // std::nullopt sets nothing and returns an empty string.
    EXPECT_EQ(edit.SETTEXTW_(std::nullopt), "");
    EXPECT_EQ(edit.toPlainText(), QString(QChar(0x03A9))); // unchanged
    // Three bytes make one full pair, "x\0", and a lone 'y' that is dropped.
    edit.SETTEXTW_(std::string("x\0y", 3));                // odd last byte dropped
    EXPECT_EQ(edit.toPlainText(), "x");
    EXPECT_EQ(edit.CURRENTTEXT(), edit.VALUE());
}

// ---------------------------------------------------------------------------
// List view columns

class Server : public DataServer {
public:
    int FCOUNT() const override { return static_cast<int>(fields.size()); }
    // Field numbers count from 1; at() throws for a number outside fields.
    std::optional<DataFieldSpec> DATAFIELD(int n) const override { return fields.at(n - 1); }
    // A nullopt entry is a column without a data field.
    std::vector<std::optional<DataFieldSpec>> fields;
};

// Sample widths as the layout's examples state them.
int sampleMeasure(const QString& s)
{
    // Fixed widths for the sample strings the layout measures; any other text, captions included,
    // gets 10 pixels a character.
    if (s.startsWith("ABC"))
        return 200;
    if (s.startsWith("abc"))
        return 180;
    if (s == "1234567890")
        return 60;
    return static_cast<int>(s.size()) * 10; // captions: 10 pixels a character
}

TEST(DataListView2, ColumnWidths)
{
    Server server;
    server.fields = {
        DataFieldSpec{"NUMBER", 6, 'N'},         // caption 60 > 36: 75
        DataFieldSpec{"NR", 6, 'N'},             // 36 + 20: 56
        DataFieldSpec{"name of point", 10, 'C'}, // (200 + 900 + 60) x 10 / 172 = 67; caption 130
        DataFieldSpec{"ID", 10, 'C'},            // 67 + 20: 87
        std::nullopt,                            // no data field: skipped
        DataFieldSpec{"XY", 2, 'C'},             // 4 characters
        DataFieldSpec{"TEXT", 80, 'M'},          // 50 characters
        DataFieldSpec{"D", 8, 'D'},              // digit rule: 60 x 8 / 10 = 48 + 20
    };
    DATALISTVIEW2 view;
    view.setMeasure(sampleMeasure);
    view.setServer(&server);
    view.AUTOLAYOUT_();
    // The nullopt field leaves seven columns; columns() counts from 0 while columnWidthPixels
    // counts from 1.
    ASSERT_EQ(view.columns().size(), 7u);
    // Captions come out in title case.
    EXPECT_EQ(view.columns()[2].caption, "Name Of Point");
    EXPECT_EQ(view.columnWidthPixels(1), 75);
    EXPECT_EQ(view.columnWidthPixels(2), 56);
    // Worked: the caption's 130 pixels exceed the data's 67, so the width is 130 + 15 = 145, the
    // same margin that turns 60 into 75 in column 1.
    EXPECT_EQ(view.columnWidthPixels(3), 145);
    EXPECT_EQ(view.columnWidthPixels(4), 87);
    // columns()[4] and [5] are the XY and TEXT fields, whose width is in characters: 2 becomes 4
    // and 80 becomes 50.
    EXPECT_EQ(view.columns()[4].width, 4);
    EXPECT_EQ(view.columns()[5].width, 50);
    // Column 7 is the 'D' field: 60 x 8 / 10 = 48 from the digit sample, plus 20.
    EXPECT_EQ(view.columnWidthPixels(7), 68);

    LISTVIEWCOLUMN loose{12, "x", {}};
    // With nullptr as the third argument the result is 0 and the column's own width is set to 0 as
    // well.
    EXPECT_EQ(CALCULATENEWWIDTH(loose, 1, nullptr), 0);
    EXPECT_EQ(loose.width, 0);
}

TEST(DataListView2, FontChangesRebuildOnce)
{
    Server server;
    server.fields = {DataFieldSpec{"A", 5, 'C'}};
    DATALISTVIEW2 view;
    view.setServer(&server);
    auto font = std::make_shared<QFont>("Liberation Sans", 12);
    view.FONT(font);
    // layouts() counts rebuilds; setting the first font causes one.
    EXPECT_EQ(view.layouts(), 1);
    view.FONT(font); // the same object: nothing
    EXPECT_EQ(view.layouts(), 1);
    view.FONT(nullptr); // back to the standard font: rebuilt
    EXPECT_EQ(view.layouts(), 2);
    view.FONT(nullptr);
    EXPECT_EQ(view.layouts(), 2);

    // Without a server a font change rebuilds nothing and keeps the three columns set by hand.
    DATALISTVIEW2 noServer;
    noServer.setColumnCount(3);
    noServer.FONT(font);
    EXPECT_EQ(noServer.columnCount(), 3);
    EXPECT_EQ(noServer.layouts(), 0);
}

// ---------------------------------------------------------------------------
// Progress bar

TEST(ProgressBar, TicksPercentAndClamps)
{
    PROGRESSBAR bar;
    bar.START();
    // START raises the flag and TIMEOK returns and lowers it, so the second call is false until
    // TIMERPROGRESS raises it again.
    EXPECT_TRUE(bar.TIMEOK()); // the flag starts raised
    EXPECT_FALSE(bar.TIMEOK());
    PROGRESSBAR::TIMERPROGRESS();
    EXPECT_TRUE(bar.TIMEOK());

    bar.UPDATE(50);
    // Before any SETMAX an update of 50 shows as 50.
    EXPECT_EQ(bar.value(), 50);
    bar.SETMAX(200);
    // SETMAX also starts the shared timer, here at interval 25.
    EXPECT_TRUE(PROGRESSBAR::timerRunning());
    EXPECT_EQ(PROGRESSBAR::timerInterval(), 25);
    bar.UPDATE(50);
    // Worked: 50 of 200 is 25 percent.
    EXPECT_EQ(bar.value(), 25);
    const int sets = bar.positionSets();
    // 51 of 200 is 25.5 percent, which still shows as 25, so positionSets does not grow.
    bar.UPDATE(51); // still 25 percent: the bar is not touched
    EXPECT_EQ(bar.positionSets(), sets);

    // Outside the range: clamped, never wrapped or divided by 0.
    bar.UPDATE(-10);
    EXPECT_EQ(bar.value(), 0);
    bar.UPDATE(1000);
    EXPECT_EQ(bar.value(), 100);
    // A maximum of 0 or below makes every update show 0.
    bar.SETMAX(0.0);
    bar.UPDATE(10);
    EXPECT_EQ(bar.value(), 0);
    bar.SETMAX(-5.0);
    bar.UPDATE(10);
    EXPECT_EQ(bar.value(), 0);

    // FINISH fills the bar, stops the timer and lowers the TIMEOK flag.
    bar.FINISH();
    EXPECT_EQ(bar.value(), 100);
    EXPECT_FALSE(PROGRESSBAR::timerRunning());
    EXPECT_FALSE(bar.TIMEOK());
    // SETMAX without arguments sets the maximum to 100 and, as the last check shows, restarts the
    // timer at 25.
    bar.SETMAX();
    EXPECT_EQ(PROGRESSBAR::maximum(), 100.0);
    bar.SETMAX(100.0, 40);
    EXPECT_EQ(PROGRESSBAR::timerInterval(), 25); // a running timer keeps its interval
}

} // namespace
