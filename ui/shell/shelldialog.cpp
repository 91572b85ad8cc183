/*
 * Gives the shell dialogs their shared construction: a fixed size in dialog units, and helpers
 * that create named buttons, edits and labels and record them in controls_ in creation order.
 * SPRACHE fetches the current language's control texts and message strings under the class name
 * and applies them. Buttons route clicks through invokeCommand under their own name, so a derived
 * dialog registers one command per button name. Numbered messages are read through text from
 * aTexte, as SPRACHE leaves it.
 */
#include "ui/shell/shelldialog.h"

#include "settings/globals.h"
#include "lib/text.h"
#include "ui/uimessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QFont ShellDialog::arial(int points, bool bold, bool underline)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QString ShellDialog::q(const std::string& s)
{
    return QString::fromStdString(s);
}

ShellDialog::ShellDialog(QWidget* owner, UiServices& services, const char* className,
                         int widthUnits, int heightUnits)
    : GDIALOGWINDOW(owner), services_(services), className_(className)
{
    // The object name is the class name, which is also the key for the language texts.
    setObjectName(QString::fromLatin1(className));
    // Modal to the owner window only, as the platform's dialogs are: the help
    // window stays usable beside the dialog that opened it.
    setWindowModality(Qt::WindowModal);
    // Only the size of the units rectangle is used: 202 x 128 units become 303 x 208 pixels.
    setFixedSize(units(0, 0, widthUnits, heightUnits).size());
    // The title stays empty until SPRACHE sets the language's dialog title.
    setWindowTitle(QString());
}

// Each value is truncated separately by integer division: x 70 gives 105 pixels, y 111 gives 1443
// / 8 = 180.
QRect ShellDialog::units(int x, int y, int w, int h)
{
    // Dialog units of an 8-point dialog font: 6 x 13 pixels per 4 x 8 units.
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

QWidget* ShellDialog::control(const std::string& name) const
{
    for (QWidget* w : controls_)
        if (w->objectName().toStdString() == name)
            return w;
    return nullptr;
}

std::string ShellDialog::text(int n) const
{
    // Message numbers count from 1; a number out of range gives "", and an entry of just "-" also
    // reads as "".
    if (n < 1 || static_cast<std::size_t>(n) > aTexte.size())
        return {};
    const std::string& t = aTexte[static_cast<std::size_t>(n - 1)];
    return t == "-" ? std::string() : t;
}

QPushButton* ShellDialog::button(const char* name, const char* caption, QRect rect, bool bold)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    b->setFont(arial(8, bold));
    // Auto-default is off, so focus alone does not make a button the default; only a button set
    // default takes Return.
    b->setAutoDefault(false);
    controls_.push_back(b);
    // The name is copied into the lambda, so the click handler does not depend on the lifetime of
    // the char pointer.
    const std::string command = name;
    connect(b, &QPushButton::clicked, this, [this, command] { invokeCommand(command); });
    return b;
}

QLineEdit* ShellDialog::edit(const char* name, QRect rect)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(rect);
    e->setFont(arial(10, true));
    controls_.push_back(e);
    return e;
}

void ShellDialog::label(const char* name, const char* caption, QRect rect)
{
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    l->setFont(arial(10, true));
    controls_.push_back(l);
}

void ShellDialog::SPRACHE()
{
    std::vector<std::string> names;
    for (QWidget* w : controls_)
        names.push_back(w->objectName().toStdString());
    // The texts come back in the order of names, so entry i belongs to controls_[i]; the loop
    // bound ignores surplus entries on either side.
    const std::vector<ControlText> texts = GETSPRACHFILECONTROL(className_, names);
    aTexte = GETSPRACHFILETEXT(className_);
    setWindowTitle(q(text(kMsgDialogTitle)));
    for (std::size_t i = 0; i < controls_.size() && i < texts.size(); ++i) {
        QWidget* w = controls_[i];
        const QString caption =
            q(texts[i].caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // An empty caption keeps the German default text; only buttons and labels take a caption,
        // so other controls get only the tip texts.
        if (!caption.isEmpty()) {
            if (auto* b = qobject_cast<QPushButton*>(w))
                b->setText(caption);
            else if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(caption);
        }
        if (!texts[i].description.empty()) {
            w->setToolTip(q(texts[i].description));
            w->setStatusTip(q(texts[i].description));
        }
    }
}

void ShellDialog::buttonsFocusOnClick()
{
    for (QWidget* w : controls_)
        if (qobject_cast<QPushButton*>(w))
            w->setFocusPolicy(Qt::ClickFocus);
}

void ShellDialog::helpTopic(const std::string& keyword)
{
    services_.showHelp(keyword);
}
