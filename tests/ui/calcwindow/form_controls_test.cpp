// The form of the main data window against a transcription of its controls
// kept as test data (tests/data/ui/form_controls.tsv): names, classes, ids,
// rectangles, styles, fonts, default captions, typing limits and pictures.
// The form is built from its own control table; this checks that table
// from outside, so a mistyped row cannot pass by comparing it with itself.
#include "graphics/windows/gformpushbutton.h"
#include "graphics/windows/gtransgroupbox.h"
#include "ui/calcwindow/dtacalcpar_vo.h"
#include "ui/calcwindow/pathfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace calcform;

struct Row {
    std::string field, cls;
    int id = 0, x = 0, y = 0, w = 0, h = 0;
    std::string style;
    int font = 0;
    std::string caption, box, further;
    int line = 0;

    // The name drops the first three characters of field, e.g. "ODCMASHLON" gives "MASHLON". A
    // field shorter than three characters makes substr throw std::out_of_range.
    std::string name() const { return field.substr(3); }
    // A number from the further settings, e.g. "text limit 15"; 0 without.
    int setting(const std::string& what) const
    {
        std::smatch m;
        // The pattern is built from what on each call, so what is read as a regex. The first "what
        // N" in further wins, e.g. further "text limit 15" with what "text limit" gives 15.
        const std::regex re(what + " (\\d+)");
        return std::regex_search(further, m, re) ? std::stoi(m[1]) : 0;
    }
    std::string image() const
    {
        std::smatch m;
        // Compiled once, as a function-local static. "image" followed by word characters yields
        // those characters. Without it the result is empty, which StylesLimitsAndPictures reads as
        // "no picture".
        static const std::regex re("image (\\w+)");
        return std::regex_search(further, m, re) ? m[1].str() : std::string();
    }
};

std::vector<Row> readTranscription()
{
    // LSX_TEST_DATA_DIR comes from the build. Binary mode means no line-end translation, so cells
    // hold the file's bytes as they stand. A file that cannot be opened gives no rows, and
    // TranscriptionIsWhole then fails on the size.
    std::ifstream in(std::string(LSX_TEST_DATA_DIR) + "/ui/form_controls.tsv", std::ios::binary);
    std::vector<Row> rows;
    std::string line;
    // n counts every physical line, blank and '#' lines included, so the line kept in Row and in
    // failure messages is the file's own line number.
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::istringstream split(line);
        // Empty cells between tabs are kept. A row ending in a tab yields no last cell, though, so
        // the further cell must be non-empty for the row to count twelve cells.
        for (std::string cell; std::getline(split, cell, '\t');)
            cells.push_back(cell);
        // A row of the wrong width is reported with its line and skipped, so parsing goes on. The
        // row's absence then also shows as a size or id mismatch in TranscriptionIsWhole.
        if (cells.size() != 12) {
            ADD_FAILURE() << "line " << n << " has " << cells.size() << " cells";
            continue;
        }
        Row r;
        r.field = cells[0];
        r.cls = cells[1];
        // std::stoi throws std::invalid_argument on a numeric cell that holds no number, ending
        // the read in SetUpTestSuite.
        r.id = std::stoi(cells[2]);
        r.x = std::stoi(cells[3]);
        r.y = std::stoi(cells[4]);
        r.w = std::stoi(cells[5]);
        r.h = std::stoi(cells[6]);
        r.style = cells[7];
        r.font = std::stoi(cells[8]);
        r.caption = cells[9];
        r.box = cells[10];
        r.further = cells[11];
        r.line = n;
        rows.push_back(r);
    }
    return rows;
}

// The widget class the form uses for a class of the transcription.
bool hasClass(QWidget* w, const std::string& cls)
{
    // Each branch converts the qobject_cast result to bool. COMBOBOX also requires a non-editable
    // box, and FIXEDTEXT and FIXEDICON are both QLabel, told apart only by whether a pixmap is
    // set.
    if (cls == "GTRANSGROUPBOX")
        return qobject_cast<GTRANSGROUPBOX*>(w);
    if (cls == "PUSHBUTTON")
        return qobject_cast<QPushButton*>(w);
    if (cls == "GFORMPUSHBUTTON")
        return qobject_cast<GFORMPUSHBUTTON*>(w);
    if (cls == "SINGLELINEEDIT")
        return qobject_cast<QLineEdit*>(w);
    if (cls == "COMBOBOX")
        return qobject_cast<QComboBox*>(w) && !static_cast<QComboBox*>(w)->isEditable();
    if (cls == "RADIOBUTTON")
        return qobject_cast<QRadioButton*>(w);
    if (cls == "CHECKBOX")
        return qobject_cast<QCheckBox*>(w);
    if (cls == "FIXEDTEXT")
        return qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->pixmap().isNull();
    if (cls == "FIXEDICON")
        return qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->pixmap().isNull();
    // An unknown class is recorded as a failure and gives false, so the caller's EXPECT_TRUE adds
    // the class name to the report.
    ADD_FAILURE() << "unknown class " << cls;
    return false;
}

// The caption a control shows; empty for edits, lists, icons and bitmap buttons.
std::string shownCaption(QWidget* w)
{
    // The group box is asked first for its own text(). QAbstractButton covers push, radio and
    // check buttons, and any widget of another type, e.g. a QLineEdit or QComboBox, gives an empty
    // caption.
    if (auto* box = qobject_cast<GTRANSGROUPBOX*>(w))
        return box->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().toStdString();
    return {};
}

class FormControlsTest : public ::testing::Test {
protected:
    // The transcription is read once for the whole suite and shared by every test. rows()
    // dereferences rows_, so it is valid only between SetUpTestSuite and TearDownTestSuite.
    static void SetUpTestSuite() { rows_ = new std::vector<Row>(readTranscription()); }
    static void TearDownTestSuite() { delete rows_; }
    const std::vector<Row>& rows() const { return *rows_; }

    // googletest builds a new fixture object for each test, so each test gets a freshly built
    // form.
    DTACALCPAR_VO form;

private:
    static std::vector<Row>* rows_;
};

std::vector<Row>* FormControlsTest::rows_ = nullptr;

TEST_F(FormControlsTest, TranscriptionIsWhole)
{
    // Ids run from 100 in file order, so row i carries 100 + i and the last of the 101 rows
    // carries 200. The class counts below add up to those 101 rows: 6+16+9+25+4+3+10+26+2.
    ASSERT_EQ(rows().size(), 101u);
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < rows().size(); ++i) {
        EXPECT_EQ(rows()[i].id, 100 + static_cast<int>(i)) << "line " << rows()[i].line;
        ++counts[rows()[i].cls];
    }
    const std::map<std::string, int> expected = {
        {"GTRANSGROUPBOX", 6},  {"PUSHBUTTON", 16}, {"GFORMPUSHBUTTON", 9},
        {"SINGLELINEEDIT", 25}, {"COMBOBOX", 4},    {"RADIOBUTTON", 3},
        {"CHECKBOX", 10},       {"FIXEDTEXT", 26},  {"FIXEDICON", 2}};
    EXPECT_EQ(counts, expected);
}

TEST_F(FormControlsTest, EveryControlHasItsNameClassAndRectangle)
{
    // Row i is paired with controls()[i]. This only works because both the form's creation order
    // and the transcription's order ascend by id.
    ASSERT_EQ(form.controls().size(), rows().size());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& r = rows()[i];
        SCOPED_TRACE(r.field);
        QWidget* w = form.controls()[i]; // creation order is id order
        EXPECT_EQ(w->objectName().toStdString(), r.name());
        // The lookup by name must return that same widget, so a duplicated name would point at the
        // wrong control.
        EXPECT_EQ(form.control(r.name()), w);
        EXPECT_TRUE(hasClass(w, r.cls)) << r.cls;
        // Dialog units become pixels; in the form's own test, toPixels(2, 2, 230, 118) gives
        // QRect(3, 3, 345, 192).
        const QRect rect = toPixels(r.x, r.y, r.w, r.h);
        if (r.cls == "COMBOBOX") {
            // The height holds the dropped list; the closed box is shorter.
            EXPECT_EQ(w->geometry().topLeft(), rect.topLeft());
            EXPECT_EQ(w->width(), rect.width());
            EXPECT_LT(w->height(), rect.height());
        } else if (r.cls == "GFORMPUSHBUTTON") {
            // Round buttons are squares centred in their rectangle.
            EXPECT_TRUE(rect.contains(w->geometry()));
            // A Manhattan distance of at most 1 allows the centred square to sit half a pixel off
            // when the rectangle's width or height is odd.
            EXPECT_LE((w->geometry().center() - rect.center()).manhattanLength(), 1);
        } else if (r.cls == "GTRANSGROUPBOX") {
            auto* box = static_cast<GTRANSGROUPBOX*>(w);
            EXPECT_EQ(w->pos(), rect.topLeft());
            // A group box is compared by the box size it reports through boxWidth and boxHeight,
            // not by the widget's size.
            EXPECT_EQ(QSize(box->boxWidth(), box->boxHeight()), rect.size());
        } else {
            EXPECT_EQ(w->geometry(), rect);
        }
    }
}

TEST_F(FormControlsTest, DefaultCaptionsAndFonts)
{
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& r = rows()[i];
        SCOPED_TRACE(r.field);
        QWidget* w = form.controls()[i];
        // The form's own caption must match the transcription for every row, even for controls
        // that show no caption.
        EXPECT_EQ(form.hyperLabel(r.name()).caption, r.caption);
        // Push buttons of style "PB" show no text, so shownCaption must be empty for them.
        const bool showsText = r.cls == "GTRANSGROUPBOX" || r.cls == "CHECKBOX" ||
                               r.cls == "RADIOBUTTON" || r.cls == "FIXEDTEXT" ||
                               r.cls == "GFORMPUSHBUTTON" ||
                               (r.cls == "PUSHBUTTON" && r.style != "PB");
        EXPECT_EQ(shownCaption(w), showsText ? r.caption : std::string());
        // Font 0 means the row sets no font and nothing is checked. Otherwise only family, point
        // size and boldness are compared.
        if (r.font > 0) {
            const QFont expected = DTACALCPAR_VO::formFont(r.font);
            EXPECT_EQ(w->font().family(), expected.family()) << "font " << r.font;
            EXPECT_EQ(w->font().pointSize(), expected.pointSize()) << "font " << r.font;
            EXPECT_EQ(w->font().bold(), expected.bold()) << "font " << r.font;
        }
    }
}

TEST_F(FormControlsTest, StylesLimitsAndPictures)
{
    constexpr unsigned kBitmapStyle = 0x80; // BS_BITMAP
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& r = rows()[i];
        SCOPED_TRACE(r.field);
        QWidget* w = form.controls()[i];
        // Group boxes, radio buttons, texts and icons have no tab stop.
        const bool tabStop = r.style != "G" && r.style != "R" && r.style != "I" &&
                             r.style != "TL" && r.style != "TR" && r.style != "TC";
        // Every style not listed must carry Qt::TabFocus, and every listed one must lack it.
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, tabStop);
        bool picture = false;
        // The round button counts as pictured by the BS_BITMAP bit of its style, and other push
        // buttons by having an icon. Any other widget is never pictured, so its row must name no
        // image.
        if (auto* b = qobject_cast<GFORMPUSHBUTTON*>(w))
            picture = (b->buttonStyle() & kBitmapStyle) != 0;
        else if (auto* p = qobject_cast<QPushButton*>(w))
            picture = !p->icon().isNull();
        EXPECT_EQ(picture, !r.image().empty());
        if (r.cls != "SINGLELINEEDIT")
            continue;
        auto* e = static_cast<QLineEdit*>(w);
        // Only EF and ER are read-only. EN, ER, EU and ED are right-aligned.
        EXPECT_EQ(e->isReadOnly(), r.style == "EF" || r.style == "ER");
        const bool right = r.style == "EN" || r.style == "ER" || r.style == "EU" || r.style == "ED";
        EXPECT_EQ((e->alignment() & Qt::AlignRight) != 0, right);
        if (e->isReadOnly())
            continue;
        // Typed: letters become capitals (EU), only digits stay (ED), and
        // no more than the text limit.
        const int limit = r.setting("text limit");
        e->clear();
        // keyClicks sends one key event per character, so validators and the length limit act as
        // for a user, unlike setText.
        QTest::keyClicks(e, QStringLiteral("a1b2c3d4e5f6g7h8i9j0"));
        std::string expected = "a1b2c3d4e5f6g7h8i9j0";
        if (r.style == "EU")
            expected = "A1B2C3D4E5F6G7H8I9J0";
        if (r.style == "ED")
            expected = "1234567890";
        if (limit > 0)
            expected = expected.substr(0, limit);
        EXPECT_EQ(e->text().toStdString(), expected) << "limit " << limit;
    }
}

TEST_F(FormControlsTest, FileFieldsShowTheFileNameAndTheWholePathAsTooltip)
{
    const QString path = QStringLiteral("/home/someone/.local/share/lattisculpt/UserData/projects/"
                                        "2026/survey/identical_points_source.txt");
    for (const char* name : {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN"}) {
        SCOPED_TRACE(name);
        // A failing ASSERT_NE here ends the whole test, not only this field.
        auto* field = dynamic_cast<PathField*>(form.edit(name));
        ASSERT_NE(field, nullptr);
        field->setText(path);
        field->setCursorPosition(0); // as the window sets its texts
        EXPECT_EQ(field->text(), path) << "the value stays the whole path";
        // Elided on the left: the file name stays visible.
        const QString shown = field->shownText();
        // U+2026 is the horizontal ellipsis that stands in for the dropped start of the path.
        EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/identical_points_source.txt")));
        // The elided text must fit inside the field's width in the field's font.
        EXPECT_LT(field->fontMetrics().horizontalAdvance(shown), field->width());
        // What is drawn is that text, as a line edit draws it.
        QLineEdit plain(shown);
        plain.setReadOnly(true);
        plain.setFont(field->font());
        plain.setPalette(field->palette());
        plain.resize(field->size());
        plain.setCursorPosition(0);
        // Both images are converted to RGB32 so that a difference in image format alone cannot
        // make them unequal.
        EXPECT_EQ(field->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
        // The tooltip: the whole path, then the description.
        EXPECT_EQ(field->tipText(), path);
        field->setToolTip(QStringLiteral("Source point file"));
        // A description set with setToolTip is appended after a line break. The path still comes
        // first.
        EXPECT_EQ(field->tipText(), path + "\nSource point file");
        // A path that fits is shown whole.
        field->setText(QStringLiteral("/tmp/a.txt"));
        EXPECT_EQ(field->shownText(), "/tmp/a.txt");
    }
}

} // namespace
