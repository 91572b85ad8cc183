/*
 * Builds the shell's modal dialogs on ShellDialog. ShellDialog places controls in dialog units,
 * keeps them in controls_ in creation order, and sends each button's click to the command
 * registered under the button's name. Each dialog creates its controls and registers its commands,
 * then calls SPRACHE. SPRACHE fetches captions, tool tips and the numbered texts of aTexte from
 * the language file for the dialog's class name, and matches them to the controls by position. The
 * dialogs read the global settings when built. The editor and colour dialogs write them back on
 * accept, while the language dialog reports only through its result code whether another language
 * was chosen.
 */
#include "ui/shell/dialogs.h"

#include "appkit/resources.h"
#include "appkit/winfunc.h"
#include "graphics/context/graphics.h"
#include "graphics/windows/gtransgroupbox.h"
#include "lib/faststring.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/launcher.h"
#include "ui/maker.h"
#include "ui/readablecolours.h"
#include "ui/shell/winshell.h"
#include "ui/uimessages.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSysInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every font in these dialogs comes from here. Underline is used only by the about box's web and
// mail buttons.
QFont arial(int points, bool bold, bool underline = false)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A field's text without the blanks around it.
std::string trimmed(const std::string& s)
{
    return std::string(lsx::trimmed(s, " "));
}

// Why no file can be made in the folder ("" when one can): a file is made
// and removed again, since permission bits do not tell it (read-only file
// systems, an administrator's rights).
std::string whyFolderRefusesFiles(const std::string& folder)
{
    // The folder must end in a slash, because the probe name is appended directly. The process id
    // in the name keeps two running copies from using the same probe.
    const std::string probe = folder + ".lattisculpt-write-test-" + std::to_string(::getpid());
    // O_EXCL makes the call fail rather than open a file already there under that name, so no
    // existing file is truncated or unlinked. Mode 0600 limits access to the probe while it
    // exists.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

QColor toQColor(const std::optional<WindowColour>& c)
{
    return c ? QColor(c->red, c->green, c->blue) : QColor(212, 208, 200);
}

// A colour field in its colour, its name in a text colour that reads on it.
void paintField(QLineEdit* field, const QColor& colour)
{
    QPalette palette = field->palette();
    readable::setFieldColours(palette, colour);
    field->setPalette(palette);
}

} // namespace

// ---- shared pieces ---------------------------------------------------------------------

ShellDialog::ShellDialog(QWidget* owner, UiServices& services, const char* className,
                         int widthUnits, int heightUnits)
    : GDIALOGWINDOW(owner), services_(services), className_(className)
{
    // The class name is also the key SPRACHE uses to look up this dialog's texts.
    setObjectName(QString::fromLatin1(className));
    setModal(true);
    // For example, 202 x 275 units give 303 x 446 pixels (202 * 6 / 4 and 275 * 13 / 8,
    // truncated).
    setFixedSize(units(0, 0, widthUnits, heightUnits).size());
    // The title stays empty until SPRACHE sets the language's dialog title.
    setWindowTitle(QString());
}

// Integer division truncates each value. For example, units(2, 4, 198, 24) gives x 3, y 52 / 8 =
// 6, width 297 and height 39.
QRect ShellDialog::units(int x, int y, int w, int h)
{
    // Dialog units of an 8-point dialog font: 6 x 13 pixels per 4 x 8 units.
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

// Searches controls_ only, by object name. An unknown name gives nullptr, so the names the dialogs
// here pass must be ones they created.
QWidget* ShellDialog::control(const std::string& name) const
{
    for (QWidget* w : controls_)
        if (w->objectName().toStdString() == name)
            return w;
    return nullptr;
}

std::string ShellDialog::text(int n) const
{
    // Texts are numbered from 1, so text(1) is aTexte[0]. A number outside 1 to aTexte.size() and
    // an entry of a single dash both give an empty string.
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
    // With autoDefault off, a focused button does not take Return from the default button.
    // DLGEDITOR turns it back on for its buttons.
    b->setAutoDefault(false);
    controls_.push_back(b);
    // The name is copied into the lambda, because the char pointer need not outlive this call.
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
    // Texts are matched to controls by index, so this must run after every control exists and with
    // controls_ in the order of the language file's entries. Extra entries on either side are
    // ignored.
    const std::vector<ControlText> texts = GETSPRACHFILECONTROL(className_, names);
    aTexte = GETSPRACHFILETEXT(className_);
    setWindowTitle(q(text(kMsgDialogTitle)));
    for (std::size_t i = 0; i < controls_.size() && i < texts.size(); ++i) {
        QWidget* w = controls_[i];
        // Line breaks written as CRLF in the language file become plain newlines for Qt.
        const QString caption = q(lsx::replaceAll(texts[i].caption, "\r\n", "\n"));
        // An empty caption keeps the built-in one. Only buttons and labels take captions; other
        // controls get just the tool tip and status tip.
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

void ShellDialog::helpTopic(const std::string& keyword)
{
    // Without a shell object, help does nothing.
    if (goShell)
        goShell->showHelpTopic(keyword);
}

// ---- language choice --------------------------------------------------------------------

DLGSPRACHE::DLGSPRACHE(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGSPRACHE", 202, 128)
{
    button("CHOOSEHILFE", "Hilfe", units(4, 111, 62, 15));
    button("CHOOSEABBRECHEN", "Abbrechen", units(70, 111, 62, 15));
    // Return accepts the chosen row.
    button("CHOOSEWEITER", "Übernehmen", units(136, 111, 64, 15))->setDefault(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("COMCHOOSE"));
    list_->setGeometry(units(0, 0, 202, 110));
    list_->setFont(arial(8, false));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    controls_.push_back(list_);
    registerCommand("CHOOSEHILFE", [this] { CHOOSEHILFE(); });
    registerCommand("CHOOSEABBRECHEN", [this] { CHOOSEABBRECHEN(); });
    registerCommand("CHOOSEWEITER", [this] { CHOOSEWEITER(); });
    // A double-click accepts the row, just as the accept button does.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { CHOOSEWEITER(); });
    SPRACHE();
    EINTRAGSPRACHEN();
    list_->setFocus();
    FENAUFFENZENTRIEREN(this);
}

void DLGSPRACHE::EINTRAGSPRACHEN()
{
    // nSpracheAlt_ is the 1-based row of the current language, or row 1 when gcSprache matches no
    // entry. Each row stores its code in UserRole, which CSPRACHE reads back.
    nSpracheAlt_ = 1;
    list_->clear();
    for (std::size_t i = 0; i < gaSprachen.size(); ++i) {
        auto* item = new QListWidgetItem(q(gaSprachen[i].name), list_);
        item->setData(Qt::UserRole, q(gaSprachen[i].code));
        if (gcSprache == gaSprachen[i].code)
            nSpracheAlt_ = static_cast<int>(i) + 1;
    }
    list_->setCurrentRow(nSpracheAlt_ - 1);
}

std::string DLGSPRACHE::CSPRACHE() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

void DLGSPRACHE::CHOOSEWEITER()
{
    int result = 0;
    // With no selection, currentRow is -1, so row is 0 and the result stays 0. Picking the
    // language already active also returns 0.
    const int row = list_->currentRow() + 1;
    if (row > 0 && row != nSpracheAlt_) {
        result = 1;
        const LanguageRow& chosen = gaSprachen[static_cast<std::size_t>(row - 1)];
        // A language marked with codePageWarning needs a Yes, and a No returns 0. The advice is
        // added unless the language being left is eng.
        if (chosen.codePageWarning) {
            std::string question = text(kMsgCodePageQuestion);
            if (gaSprachen[static_cast<std::size_t>(nSpracheAlt_ - 1)].code != "eng")
                question += "\n\n" + text(kMsgCodePageAdvice);
            if (!services_.askYesNo(this, text(kMsgDialogTitle), question))
                result = 0;
        }
    }
    done(result);
}

// ---- text editor and folders ------------------------------------------------------------------

DLGEDITOR::DLGEDITOR(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGEDITOR", 264, 116)
{
    label("TEXT1", "Programm zur Anzeige von Textdateien", units(4, 4, 212, 10));
    edit("EDITTEXT", units(4, 15, 212, 15))->setText(q(gcTextEditor));
    button("BUTSUCHTEXTED", "Suchen", units(218, 15, 43, 15));
    label("TEXT3", "Pfad zur Ablage der Protokolldatei", units(4, 34, 212, 10));
    edit("EDITPROTO", units(4, 45, 212, 15))->setText(q(gcPfadProto));
    button("BUTSUCHPROTOPATH", "Wählen", units(218, 45, 43, 15));
    label("TEXT2", "Pfad zur Ablage der externen Dateien", units(4, 64, 212, 10));
    edit("EDITEXTERN", units(4, 75, 212, 15))->setText(q(gcPfadExtern));
    button("BUTSUCHEXTERNPATH", "Wählen", units(218, 75, 43, 15));
    button("EDITHILFE", "Hilfe", units(4, 97, 83, 15));
    button("EDITABBRECHEN", "Abbrechen", units(90, 97, 84, 15));
    // Return accepts in the fields; on a button it presses that button.
    button("EDITWEITER", "Übernehmen", units(177, 97, 84, 15))->setDefault(true);
    // Every button here is autoDefault, so Return on a focused button presses that button. In the
    // fields, Return still goes to the accept button.
    for (QWidget* w : controls_)
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->setAutoDefault(true);
    registerCommand("EDITWEITER", [this] { EDITWEITER(); });
    registerCommand("EDITABBRECHEN", [this] { EDITABBRECHEN(); });
    registerCommand("EDITHILFE", [this] { EDITHILFE(); });
    registerCommand("BUTSUCHTEXTED", [this] { BUTSUCHTEXTED(); });
    registerCommand("BUTSUCHPROTOPATH", [this] { BUTSUCHPROTOPATH(); });
    registerCommand("BUTSUCHEXTERNPATH", [this] { BUTSUCHEXTERNPATH(); });
    SPRACHE();
    control("EDITTEXT")->setFocus();
    FENAUFFENZENTRIEREN(this);
}

void DLGEDITOR::EDITWEITER()
{
    const auto report = [this](int n) { services_.error(text(n)); };
    bool all = true;
    const auto field = [this](const char* name) {
        return trimmed(static_cast<QLineEdit*>(control(name))->text().toStdString());
    };
    // 1. Editor: a program, or a program with its arguments.
    const std::string editor = field("EDITTEXT");
    // An empty editor field passes the check and clears the setting. A non-empty field must pass
    // editorExists.
    if (!editor.empty() && !editorExists(editor)) {
        report(kMsgNoEditorProgram);
        all = false;
    } else {
        gcTextEditor = editor;
        // "View protocol file" reads the editor from the settings file when
        // clicked: the choice is written there at once.
        const std::string ini = programIniFile();
        // A failed write of the settings file is reported, but it does not keep the dialog open.
        if (const int error = lsx::writeIniValuesError("Config", {{"TextEditor", editor}}, ini);
            error != 0)
            services_.error(WINSHELL::settingsNotWritten(ini, error));
    }
    // 2-3. Folders: an empty field means "not set"; a folder must exist and
    // take files, or nothing would be written there.
    const auto folder = [&](const char* name, std::string& global) {
        // A folder is stored with a trailing slash, so /tmp/logs becomes /tmp/logs/. On a failure
        // the global keeps its old value, while an empty field stores an empty string.
        std::string value = field(name);
        if (!value.empty()) {
            if (value.back() != '/')
                value += '/';
            if (!ISDIR(value)) {
                report(kMsgNoSuchFolder);
                all = false;
                return;
            }
            // This runs after ISDIR, so the probe file is only made in a folder that exists.
            if (const std::string why = whyFolderRefusesFiles(value); !why.empty()) {
                services_.error(lsx::fillIn(text(kMsgFolderNotWritable), {value, why}));
                all = false;
                return;
            }
        }
        global = value;
    };
    // Both folders are checked even when the first fails, so every error is shown. The dialog
    // closes only when all steps passed, and values already stored stay stored.
    folder("EDITPROTO", gcPfadProto);
    folder("EDITEXTERN", gcPfadExtern);
    if (all)
        done(1);
}

void DLGEDITOR::BUTSUCHTEXTED()
{
    auto* field = static_cast<QLineEdit*>(control("EDITTEXT"));
    const std::string value = field->text().toStdString();
    // An empty field starts the file dialog in the data folder with the name *. Otherwise it
    // starts in the field's folder with its file name, so /usr/bin/nano gives /usr/bin/ and nano.
    // A bare name with no folder starts in the data folder.
    std::string folder = gcPfadDaten, name = "*";
    if (!value.empty()) {
        const fs::path p(value);
        folder = p.has_parent_path() ? p.parent_path().string() + "/" : gcPfadDaten;
        name = p.filename().string();
    }
    UiServices::FileDialog dialog;
    dialog.save = false;
    dialog.caption = gcProgramm + " -- " + text(kMsgChooseEditor);
    dialog.folder = folder;
    // Both filters match every file and differ only in their label.
    dialog.filters = {{"*", text(kMsgProgramsFilter)}, {"*", text(kMsgAllFilesFilter)}};
    dialog.name = folder + name;
    const std::string chosen = services_.chooseFile(this, dialog);
    // An empty result leaves the field as it was.
    if (!chosen.empty())
        field->setText(q(chosen));
}

void DLGEDITOR::browseFolder(const char* fieldName, int title)
{
    auto* field = static_cast<QLineEdit*>(control(fieldName));
    std::string start = field->text().toStdString();
    // A field not ending in a slash is treated as a file path, and browsing starts in its parent:
    // /var/log/app gives /var/log.
    if (!start.empty() && start.back() != '/')
        start = fs::path(start).parent_path().string();
    const std::string chosen =
        services_.chooseFolder(this, gcProgramm + " -- " + text(title), start);
    if (chosen.empty())
        return;
    std::error_code ec;
    // The path is made absolute against the working folder, and the chosen text is kept if that
    // fails. chosen is not empty at this point, so back() is valid.
    std::string full = fs::absolute(chosen, ec).string();
    if (ec)
        full = chosen;
    if (full.back() != '/')
        full += '/';
    field->setText(q(full));
}

void DLGEDITOR::BUTSUCHPROTOPATH()
{
    browseFolder("EDITPROTO", kMsgChooseProtocolFolder);
}
void DLGEDITOR::BUTSUCHEXTERNPATH()
{
    browseFolder("EDITEXTERN", kMsgChooseExternalFolder);
}

// ---- colours -------------------------------------------------------------------------------

DLGFARBEN::DLGFARBEN(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGFARBEN", 233, 209)
{
    // The frames: outer, inner, around the hint line, around the background
    // section; under the controls.
    const std::pair<const char*, QRect> frames[] = {{"GRUPPENFELD4", units(2, 0, 229, 207)},
                                                    {"GRUPPENFELD3", units(6, 4, 221, 178)},
                                                    {"GRUPPENFELD1", units(10, 6, 213, 20)},
                                                    {"GRUPPENFELD2", units(10, 98, 213, 82)}};
    for (const auto& [name, rect] : frames) {
        auto* frame = new GTRANSGROUPBOX(this, rect);
        frame->setObjectName(QString::fromLatin1(name));
        // lower() moves each frame beneath all of the dialog's other children. The frames are not
        // in controls_, so neither SPRACHE nor control() sees them.
        frame->lower();
    }
    label("FESTERTEXT1", "Bitte in den gewünschten Bereich klicken", units(12, 12, 209, 12));
    for (int i = 1; i <= 3; ++i)
        colourField(i);
    label("FESTERTEXT2", "Hintergrundfarbe und Farbverlauf", units(14, 93, 180, 10));
    colourField(4);
    colourField(5);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("GRADIENTSLIDER"));
    slider_->setGeometry(units(16, 160, 140, 15));
    slider_->setRange(0, 20);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(15);
    controls_.push_back(slider_);
    button("FARBRICHTUNG", "Richtung", units(160, 160, 58, 15));
    button("FARBSTANDARD", "Standard", units(8, 186, 52, 15));
    button("FARBHILFE", "Hilfe", units(63, 186, 52, 15));
    button("FARBABBRECHEN", "Abbrechen", units(118, 186, 52, 15));
    button("FARBWEITER", "Übernehmen", units(173, 186, 52, 15));
    // Buttons take the focus only by click, so Tab moves among the colour fields and the slider
    // alone.
    for (QWidget* w : controls_)
        if (qobject_cast<QPushButton*>(w))
            w->setFocusPolicy(Qt::ClickFocus);
    registerCommand("FARBWEITER", [this] { FARBWEITER(); });
    registerCommand("FARBABBRECHEN", [this] { FARBABBRECHEN(); });
    registerCommand("FARBHILFE", [this] { FARBHILFE(); });
    registerCommand("FARBSTANDARD", [this] { FARBSTANDARD(); });
    registerCommand("FARBRICHTUNG", [this] { FARBRICHTUNG(); });
    // A drag is taken on release. Other actions are queued, because actionTriggered fires before
    // the value is updated.
    connect(slider_, &QSlider::sliderReleased, this, [this] { HORIZONTALSLIDE(slider_->value()); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(
                this, [this] { HORIZONTALSLIDE(slider_->value()); }, Qt::QueuedConnection);
    });

    FENAUFFENZENTRIEREN(this);
    aFarbenNeu = gaFarben;
    // A slot counts as standard only while it equals gaFarbenStd and gcFarben is at most 44
    // characters long. FARBSTANDARD resets only the other slots.
    for (std::size_t i = 0; i < 5; ++i)
        isDefault_[i] = gaFarben[i] == gaFarbenStd[i] && gcFarben.size() <= 44;
    nGradientNeu = gnGradient;
    nGradDirNeu = gnGradDir;
    SPRACHE();
    for (int i = 1; i <= 5; ++i) {
        auto* field = static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i)));
        field->setText(q(text(kMsgFirstColourName + i - 1)));
        paintField(field, toQColor(aFarbenNeu[static_cast<std::size_t>(i - 1)]));
    }
    // setValue emits neither connected signal, so it records no change, and lGeaendert starts
    // cleared.
    slider_->setValue(std::clamp(nGradientNeu, 0, 20));
    control("FARBWEITER")->setFocus();
    lGeaendert = false;
}

void DLGFARBEN::colourField(int i)
{
    // Fields 1 to 3 sit at y 30, 50 and 70. Fields 4 and 5 sit at 112 and 132, inside the
    // background frame.
    const int y = i <= 3 ? 30 + (i - 1) * 20 : 112 + (i - 4) * 20;
    auto* field = edit(("FARBFELD" + std::to_string(i)).c_str(), units(16, y, 201, 15));
    field->setReadOnly(true);
    field->installEventFilter(this);
}

bool DLGFARBEN::eventFilter(QObject* watched, QEvent* event)
{
    const QString name = watched->objectName();
    // Only the colour fields are handled, and only while the dialog is shown. All other events
    // pass to the base class.
    if (!isVisible() || !name.startsWith(QStringLiteral("FARBFELD")))
        return ShellDialog::eventFilter(watched, event);
    // FARBFELD has eight letters, so FARBFELD5 gives 5.
    const int i = name.mid(8).toInt();
    switch (event->type()) {
    // The press is consumed once the palette has been shown.
    case QEvent::MouseButtonPress: chooseColour(i); return true;
    case QEvent::FocusIn: {
        // A field reached by the keyboard opens the palette as a click
        // does; the field keeps the focus, so the next Tab goes on to the
        // next field and Space or Return opens the palette again. (The focus
        // that comes back when the palette closes opens nothing.)
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(
                this, [this, i] { chooseColour(i); }, Qt::QueuedConnection);
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseColour(i);
            return true;
        }
        break;
    }
    default: break;
    }
    return ShellDialog::eventFilter(watched, event);
}

void DLGFARBEN::PAINT()
{
    if (!isVisible() || !OGRAPHICS_)
        return;
    OGRAPHICS_->SETBACKGROUNDCOLOR(toQColor(aFarbenNeu[3]));
    OGRAPHICS_->SETGRADIENTCOLOR(toQColor(aFarbenNeu[4]));
    OGRAPHICS_->PAINTSPOTCANVAS(nGradientNeu, nGradDirNeu);
}

void DLGFARBEN::chooseColour(int i)
{
    if (i < 1 || i > 5)
        return;
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const QColor start = toQColor(aFarbenNeu[k]);
    const QColor chosen = services_.chooseColour(this, start);
    // An invalid result and an unchanged colour both leave the slot, the field and lGeaendert
    // untouched.
    if (!chosen.isValid() || chosen.rgb() == start.rgb())
        return;
    lGeaendert = true;
    aFarbenNeu[k] = WindowColour{static_cast<std::uint8_t>(chosen.red()),
                                 static_cast<std::uint8_t>(chosen.green()),
                                 static_cast<std::uint8_t>(chosen.blue())};
    isDefault_[k] = false;
    paintField(static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i))), chosen);
    // Only slots 3 and 4 (fields 4 and 5) are drawn by PAINT, so only they repaint.
    if (i >= 4)
        PAINTNEW();
}

void DLGFARBEN::HORIZONTALSLIDE(int position)
{
    if (position == nGradientNeu)
        return;
    nGradientNeu = position;
    lGeaendert = true;
    PAINTNEW();
}

void DLGFARBEN::FARBRICHTUNG()
{
    // Cycles 7, 0, 4, 2, 5, 1, 6, 3 and back to 7. A value outside 0 to 7 is kept, yet still marks
    // a change.
    static const int next[8] = {4, 6, 5, 7, 2, 1, 3, 0};
    if (nGradDirNeu >= 0 && nGradDirNeu <= 7)
        nGradDirNeu = next[nGradDirNeu];
    lGeaendert = true;
    PAINTNEW();
}

void DLGFARBEN::FARBSTANDARD()
{
    for (int i = 1; i <= 5; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (!isDefault_[k]) {
            aFarbenNeu[k] = gaFarbenStd[k];
            isDefault_[k] = true;
            paintField(static_cast<QLineEdit*>(control("FARBFELD" + std::to_string(i))),
                       toQColor(aFarbenNeu[k]));
            lGeaendert = true;
        }
    }
    // setValue does not emit the connected signals, so nGradientNeu is set here directly.
    if (slider_->value() != 15) {
        nGradientNeu = 15;
        slider_->setValue(15);
        lGeaendert = true;
    }
    if (nGradDirNeu != 7) {
        nGradDirNeu = 7;
        lGeaendert = true;
    }
    // lGeaendert may already be true from earlier choices, so this can repaint even when the reset
    // changed nothing.
    if (lGeaendert)
        PAINTNEW();
}

void DLGFARBEN::FARBWEITER()
{
    if (lGeaendert) {
        std::string text;
        // The value is clamped to 0 to 999 and padded to three digits: 7 becomes 007, and 255
        // stays 255.
        const auto three = [](int v) {
            std::string s = std::to_string(std::clamp(v, 0, 999));
            return std::string(3 - s.size(), '0') + s;
        };
        for (const auto& c : aFarbenNeu) {
            // A slot that is not set is written as a default WindowColour.
            const WindowColour f = c.value_or(WindowColour{});
            text += three(f.red) + three(f.green) + three(f.blue);
        }
        gcFarben = text;
        gaFarben = aFarbenNeu;
        gaFarbPinsel = aFarbenNeu;
        gnGradient = nGradientNeu;
        gnGradDir = nGradDirNeu;
        // When goCalcPar exists, it is told about the new colours after the globals have been
        // updated.
        if (goCalcPar)
            goCalcPar->FARBENNEU();
    }
    // Returns 1 even when nothing changed.
    done(1);
}

// ---- about box -------------------------------------------------------------------------------

DLGURHEBER::DLGURHEBER(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGURHEBER", 202, 275)
{
    // Makes a centred bold label at the given point size and puts it into controls_, so SPRACHE
    // and control() find it.
    auto big = [this](const char* name, const char* caption, QRect rect, int points) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(rect);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(arial(points, true));
        controls_.push_back(l);
        return l;
    };
    big("TEXT1", "PROGRAMM", units(2, 4, 198, 24), 24);
    big("TEXT2", "Version", units(2, 28, 198, 14), 12);
    auto* info = new QPlainTextEdit(this);
    info->setObjectName(QStringLiteral("MULTILINEEDIT"));
    info->setGeometry(units(2, 44, 198, 124));
    info->setReadOnly(true);
    info->setFont(arial(8, false));
    info->setLineWrapMode(QPlainTextEdit::NoWrap);
    controls_.push_back(info);
    auto* group = new QLabel(QStringLiteral("Urheber"), this);
    group->setObjectName(QStringLiteral("GROUPBOX1"));
    group->setGeometry(units(2, 170, 198, 10));
    group->setFont(arial(8, true));
    controls_.push_back(group);
    auto* address = new QLabel(QStringLiteral("Anschrift"), this);
    address->setObjectName(QStringLiteral("TEXT5"));
    address->setGeometry(units(8, 181, 150, 48));
    address->setFont(arial(8, true));
    address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls_.push_back(address);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("FIXEDICON1"));
    icon->setGeometry(units(166, 184, 24, 24));
    icon->setPixmap(ICOAPP_VO().pixmap(32, 32));
    controls_.push_back(icon);
    big("TEXT4", "Hinweis", units(2, 232, 198, 12), 8);
    // The default caption: the maker's web address, when there is one.
    std::string site = maker::webRoot();
    for (const char* scheme : {"https://", "http://"})
        if (site.rfind(scheme, 0) == 0)
            site.erase(0, std::string(scheme).size());
    if (!site.empty() && site.back() == '/')
        site.pop_back();
    auto* web =
        button("URHEBERINTERNET", site.empty() ? "Homepage" : site.c_str(), units(4, 254, 64, 15));
    web->setFont(arial(8, true, true));
    auto* mail = button("URHEBEREMAIL", "Email", units(72, 254, 60, 15));
    mail->setFont(arial(8, true, true));
    // Return closes the box.
    button("URHEBEROK", "Weiter", units(136, 254, 62, 15))->setDefault(true);
    // The buttons take the focus only by click, and Return reaches the default button URHEBEROK.
    for (QWidget* w : controls_)
        if (qobject_cast<QPushButton*>(w))
            w->setFocusPolicy(Qt::ClickFocus);
    registerCommand("URHEBEROK", [this] { URHEBEROK(); });
    registerCommand("URHEBERINTERNET", [this] { URHEBERINTERNET(); });
    registerCommand("URHEBEREMAIL", [this] { URHEBEREMAIL(); });

    FENZENTRIEREN(this);
    SPRACHE();
    // These are set after SPRACHE, so the language file cannot replace the program name and
    // version.
    static_cast<QLabel*>(control("TEXT1"))->setText(q(gcProgramm));
    static_cast<QLabel*>(control("TEXT2"))->setText(q(text(kMsgVersionLabel) + " " + gcVersion));
    info->setPlainText(q(information()));
    control("URHEBEROK")->setFocus();
}

std::string DLGURHEBER::information() const
{
    // Each entry is the label, a colon and CRLF, then the value after a tab and CRLF.
    const std::string nl = "\r\n";
    std::string out;
    const auto line = [&](const std::string& label, const std::string& value) {
        out += label + ":" + nl + "\t" + value + nl;
    };
    std::error_code ec;
    // A failing current_path fills ec instead of throwing, and the line shows no value.
    line(text(kMsgWorkingFolder), fs::current_path(ec).string());
    line(text(kMsgDataFolder), gcPfadDaten);
    line(text(kMsgUserDataFolder), gcPfadDaten + "UserData/");
    std::string version;
    terrakit::getdllversion(version);
    line(lsx::replaceAll(text(kMsgLibraryVersion), "#", "Terrakit"), version);
    // A one-digit number gets a leading zero, so 6 is shown as Qt06.
    std::string qt = std::to_string(GETVOVERSION());
    if (qt.size() < 2)
        qt.insert(0, 2 - qt.size(), '0');
    line(lsx::replaceAll(text(kMsgLibraryVersion), "#", "Plotweave"),
         lsx::fixedText(GETGRAPHICSVERSION(), 2) + " Qt" + qt);
    line(text(kMsgOperatingSystem), QSysInfo::prettyProductName().toStdString() + " (" +
                                        QSysInfo::kernelType().toStdString() + " " +
                                        QSysInfo::kernelVersion().toStdString() + ")");
    // Rounds to whole kilobytes, so 2048000 bytes give 2000 KB.
    const auto kb = [](double bytes) {
        return std::to_string(static_cast<long long>(std::llround(bytes / 1024.0))) + " KB";
    };
    line(text(kMsgTotalMemory), kb(MEMORYEX(0)));
    line(text(kMsgAvailableMemory), kb(MEMORYEX(1)));
    line(text(kMsgMemoryLoad),
         std::to_string(static_cast<long long>(std::llround(MEMORYEX(100)))) + "%");
    out += nl;

    std::string disclaimer;
    terrakit::getdisclaimer(disclaimer);
    // Drops the first disclaimer line and keeps the second as given. The rest has Terrakit
    // replaced and goes through FASTMAKELINES with 50. With no line break, none of the disclaimer
    // is added.
    std::size_t at = disclaimer.find(nl);
    if (at != std::string::npos) {
        disclaimer.erase(0, at + 2);
        at = disclaimer.find(nl);
        if (at != std::string::npos) {
            out += disclaimer.substr(0, at + 2);
            std::string rest =
                lsx::replaceAll(disclaimer.substr(at + 2), "Terrakit", "Lattisculpt");
            out += FASTMAKELINES(rest, 50);
        } else {
            out += disclaimer;
        }
    }
    return out;
}

std::string DLGURHEBER::homePage(const std::string& language)
{
    // Only ger picks the German page; every other code gets the English page.
    return maker::page(language == "ger" ? "home.de.htm" : "home.en.htm");
}

std::string DLGURHEBER::mailAddress()
{
    return maker::mailAddress();
}

void DLGURHEBER::URHEBERINTERNET()
{
    const std::string page = homePage(gcSprache);
    // An empty page goes to maker::open with the web key. A non-empty page is opened through the
    // shell's OPENURL, and nothing happens when there is no shell.
    if (page.empty())
        maker::open(services_, page, maker::kWebKey);
    else if (goShell)
        goShell->OPENURL(page);
}

void DLGURHEBER::URHEBEREMAIL()
{
    const std::string address = mailAddress();
    // An empty address is passed on empty instead of as a bare mailto:.
    maker::open(services_, address.empty() ? address : "mailto:" + address, maker::kMailKey);
}
