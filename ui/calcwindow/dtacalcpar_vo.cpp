/*
 * Builds the data window's form from the control table and gives access by name to its widgets,
 * labels and field values. The constructor sizes the window from form units, then build walks
 * kControls once. For each row it creates one widget, stores it in controls_ by index and in
 * byName_ and labels_ by name. Every lookup below goes through byName_. Editable fields get a
 * TypingRule validator, and setEditText uses the same oneLine cleaning, so typed text and text set
 * by the program follow one rule. Push buttons pass their clicks to invokeCommand with their own
 * name.
 */
#include "ui/calcwindow/dtacalcpar_vo.h"

#include "ui/calcwindow/pathfield.h"

#include "appkit/resources.h"
#include "lib/text.h"
#include "graphics/windows/gformpushbutton.h"
#include "graphics/windows/gtransgroupbox.h"
#include "platform/fw/fw_controls.h"
#include "platform/fw/fw_dc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

using namespace calcform;

namespace {

// The text without control characters: an editable field holds one line.
QString oneLine(const QString& text)
{
    // The sizes are compared in UTF-8 bytes. An equal size means nothing was dropped, so the
    // original QString is returned and no second conversion is needed.
    const std::string utf8 = text.toStdString();
    const std::string clean = lsx::withoutControlCharacters(utf8);
    return clean.size() == utf8.size() ? text : QString::fromStdString(clean);
}

// What the user may type or paste into an editable field: line ends and
// other control characters are dropped, then at most `limit` characters (0:
// any number), letters turned into capitals, or digits only.
class TypingRule : public QValidator {
public:
    TypingRule(QObject* parent, int limit, bool upper, bool digits)
        : QValidator(parent), limit_(limit), upper_(upper), digits_(digits)
    {}
    State validate(QString& input, int& pos) const override
    {
        // A cleaned text of a different length means a pasted line end or tab was removed.
        const QString clean = oneLine(input);
        if (clean.size() != input.size()) {
            // The cursor is moved to the cleaned length of the text before it, so it stays after
            // the same character. For example, "ab\ncd" with pos 3 becomes "abcd" with pos 2.
            pos = static_cast<int>(oneLine(input.left(pos)).size());
            input = clean;
        }
        if (upper_)
            input = input.toUpper();
        // An empty input has no characters to check, so an empty digits-only field is still
        // Acceptable.
        if (digits_)
            for (const QChar c : input)
                if (!c.isDigit())
                    return Invalid;
        // The limit is checked after cleaning and upper-casing, so dropped control characters
        // don't count toward it.
        if (limit_ > 0 && input.size() > limit_)
            return Invalid;
        return Acceptable;
    }

private:
    int limit_;
    bool upper_;
    bool digits_;
};

// Numbers other than 1, including 0, give black.
QColor colourNumber(int number)
{
    // The platform's colour 1: the dark blue of captions.
    return number == 1 ? QColor(0, 0, 128) : QColor(Qt::black);
}

} // namespace

QFont DTACALCPAR_VO::formFont(int number)
{
    struct FontRow {
        const char* face;
        int points;
        bool bold;
    };
    static constexpr FontRow kFonts[] = {
        {"Arial", 10, true}, {"Arial", 8, false},       {"Arial", 11, true},
        {"Arial", 8, true},  {"Courier New", 16, true}, {"Courier New", 12, true},
    };
    // Numbers outside 1..6, such as a table font of 0, give the default QFont and never index
    // kFonts. For example, number 5 reads row 4: Courier New, 16 points, bold.
    if (number < 1 || number > 6)
        return QFont();
    const FontRow& row = kFonts[number - 1];
    QFont font(fw::mapFontFamily(row.face, 0));
    font.setPointSize(row.points);
    font.setBold(row.bold);
    return font;
}

DTACALCPAR_VO::DTACALCPAR_VO(QWidget* owner) : GDATAWINDOW(owner)
{
    setObjectName(QStringLiteral("DTACALCPAR_VO"));
    setWindowTitle(QString());
    resize(unitsToPixelsX(kFormWidthUnits), unitsToPixelsY(kFormHeightUnits));
    // build runs before POSTINIT, so every control exists by the time POSTINIT is called.
    build();
    POSTINIT();
}

void DTACALCPAR_VO::build()
{
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlSpec& spec = kControls[i];
        const std::string name(nameOf(spec));
        const QString qname = QString::fromStdString(name);
        const QString caption = QString::fromUtf8(spec.caption);
        // All geometry is in form units converted to pixels. No layouts are used, so each
        // rectangle is final.
        const QRect rect = toPixels(spec.x, spec.y, spec.w, spec.h);
        QWidget* w = nullptr;
        switch (spec.kind) {
        case Kind::GroupBox: {
            auto* box = new GTRANSGROUPBOX(this, rect, caption);
            if (spec.textColour)
                box->setTextColor(colourNumber(spec.textColour));
            w = box;
            break;
        }
        case Kind::PushButton: {
            auto* b = new QPushButton(this);
            b->setGeometry(rect);
            // Only PB-style buttons that have an image show an icon. Every other push button shows
            // its caption.
            if (spec.style == Style::PB && spec.image[0]) {
                b->setIcon(QPixmap::fromImage(QImage(fw::resourcePath(spec.image))));
                // The icon is 6 pixels smaller than the button in each direction, so it fits
                // inside the frame. A 30×30 button gets a 24×24 icon.
                b->setIconSize(rect.size() - QSize(6, 6));
            } else {
                b->setText(caption);
            }
            // Without autoDefault, a focused button doesn't become the default button that Enter
            // presses.
            b->setAutoDefault(false);
            // The name is captured by value because the local string ends with the loop iteration,
            // while the lambda lives as long as the button.
            QObject::connect(b, &QPushButton::clicked, b, [this, name] { invokeCommand(name); });
            w = b;
            break;
        }
        case Kind::FormPushButton: {
            auto* b = new GFORMPUSHBUTTON(this, rect, caption, name);
            if (spec.image[0])
                b->setBitmap(QImage(fw::resourcePath(spec.image)));
            w = b;
            break;
        }
        case Kind::Edit: {
            const Style s = spec.style;
            // A file's path shows its end, the file name.
            auto* e = s == Style::EF ? new PathField(this) : new QLineEdit(this);
            e->setGeometry(rect);
            if (s == Style::EF || s == Style::ER)
                e->setReadOnly(true);
            if (s == Style::EN || s == Style::ER || s == Style::EU || s == Style::ED)
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The comma operator puts both the frame and the style sheet under this if.
            if (s == Style::E)
                e->setFrame(true),
                    e->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid black;}"));
            // Read-only fields get no validator. Editable ones get one that the field owns, with
            // upper-casing only for EU and digits only for ED.
            if (!e->isReadOnly())
                e->setValidator(new TypingRule(e, spec.textLimit, s == Style::EU, s == Style::ED));
            w = e;
            break;
        }
        case Kind::ComboBox: {
            auto* c = new QComboBox(this);
            c->setEditable(false);
            // The table's height holds the dropped list; the closed box is
            // one edit line high.
            c->setGeometry(rect.x(), rect.y(), rect.width(),
                           unitsToPixelsY(spec.y + 13) - rect.y());
            c->setMaxVisibleItems(12);
            w = c;
            break;
        }
        case Kind::RadioButton: {
            auto* r = new QRadioButton(caption, this);
            r->setGeometry(rect);
            // ClickFocus keeps radio buttons out of the Tab chain.
            r->setFocusPolicy(Qt::ClickFocus);
            r->setAutoExclusive(true);
            w = r;
            break;
        }
        case Kind::CheckBox: {
            auto* c = new QCheckBox(caption, this);
            c->setGeometry(rect);
            w = c;
            break;
        }
        case Kind::FixedText: {
            auto* l = new QLabel(caption, this);
            l->setGeometry(rect);
            // PlainText keeps a caption containing "<" from being read as rich text.
            l->setTextFormat(Qt::PlainText);
            l->setFocusPolicy(Qt::NoFocus);
            if (spec.style == Style::TR)
                l->setAlignment(Qt::AlignRight | Qt::AlignTop);
            else if (spec.style == Style::TC)
                l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            else
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case Kind::FixedIcon: {
            auto* l = new QLabel(this);
            l->setGeometry(rect);
            l->setFocusPolicy(Qt::NoFocus);
            l->setFrameStyle(QFrame::Panel | QFrame::Raised);
            l->setAlignment(Qt::AlignCenter);
            l->setAutoFillBackground(true);
            // Every fixed icon shows the application's icon at 16×16. setHyperLabel later leaves
            // it alone because the label holds a pixmap.
            l->setPixmap(ICOAPP_VO().pixmap(QSize(16, 16)));
            w = l;
            break;
        }
        }
        w->setObjectName(qname);
        if (spec.font > 0)
            w->setFont(formFont(spec.font));
        controls_[i] = w;
        // emplace doesn't replace an existing key. If two rows had the same name, byName_ and
        // labels_ would keep the first row, while controls_ would hold both.
        byName_.emplace(name, w);
        // The description starts empty. Only the caption comes from the table.
        labels_.emplace(name, HyperLabel{name, spec.caption, {}});
    }
    // The group boxes lie under the controls they frame.
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (kControls[i].kind == Kind::GroupBox)
            controls_[i]->lower();
}

QWidget* DTACALCPAR_VO::control(std::string_view name) const
{
    // The std::less<> comparator lets a string_view be looked up without building a std::string.
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

QLineEdit* DTACALCPAR_VO::edit(std::string_view name) const
{
    // qobject_cast gives nullptr both for an unknown name and for a control of another kind, so
    // callers need only one check.
    return qobject_cast<QLineEdit*>(control(name));
}

QComboBox* DTACALCPAR_VO::combo(std::string_view name) const
{
    return qobject_cast<QComboBox*>(control(name));
}

QAbstractButton* DTACALCPAR_VO::button(std::string_view name) const
{
    return qobject_cast<QAbstractButton*>(control(name));
}

HyperLabel DTACALCPAR_VO::hyperLabel(std::string_view name) const
{
    const auto it = labels_.find(name);
    return it == labels_.end() ? HyperLabel{} : it->second;
}

void DTACALCPAR_VO::setHyperLabel(std::string_view name, const HyperLabel& label)
{
    const auto it = labels_.find(name);
    if (it == labels_.end())
        return;
    it->second = label;
    QWidget* w = control(name);
    const QString caption = QString::fromStdString(label.caption);
    if (auto* box = qobject_cast<GTRANSGROUPBOX*>(w)) {
        box->setText(caption);
    } else if (auto* text = qobject_cast<QLabel*>(w)) {
        // A label that shows a pixmap (the fixed icons) keeps its image, and its caption is only
        // stored.
        if (text->pixmap().isNull())
            text->setText(caption);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // An icon push button keeps its icon without text. Form push buttons take the caption even
        // when they carry a bitmap.
        if (b->icon().isNull() || qobject_cast<GFORMPUSHBUTTON*>(w))
            b->setText(caption);
    }
}

void DTACALCPAR_VO::setEditText(QLineEdit* edit, const QString& text)
{
    // Read-only fields, such as file paths, show the text as it is, without cleaning.
    edit->setText(edit->isReadOnly() ? text : oneLine(text));
}

QVariant DTACALCPAR_VO::FIELDGET(std::string_view name) const
{
    // Radio buttons, labels, group boxes and unknown names fall through to an invalid QVariant.
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentData();
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked();
    return {};
}

QVariant DTACALCPAR_VO::FIELDPUT(std::string_view name, const QVariant& value)
{
    QWidget* w = control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        setEditText(e, value.toString());
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(c->findData(value));
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        b->setChecked(value.toBool());
    // The given value is returned even when the name is unknown and nothing was set.
    return value;
}
