#include "ui/shell/editordialog.h"

#include "appkit/winfunc.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/calcwindow/settingspairs.h"
#include "ui/launcher.h"
#include "ui/shell/shellprofile.h"
#include "ui/uimessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Why no file can be made in the folder ("" when one can): a file is made
// and removed again, since permission bits do not tell it (read-only file
// systems, an administrator's rights).
std::string whyFolderRefusesFiles(const std::string& folder)
{
    const std::string probe = folder + ".lattisculpt-write-test-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

} // namespace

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
        const std::string typed = static_cast<QLineEdit*>(control(name))->text().toStdString();
        return std::string(lsx::trimmed(typed, " "));
    };
    // The editor: a program, or a program with its arguments.
    const std::string editor = field("EDITTEXT");
    if (!editor.empty() && !editorExists(editor)) {
        report(kMsgNoEditorProgram);
        all = false;
    } else {
        gcTextEditor = editor;
        // "View protocol file" reads the editor from the settings file when
        // clicked: the choice is written there at once.
        ShellProfile::saveTextEditor(services_, editor);
    }
    // The folders: an empty field means "not set"; a folder must exist and
    // take files, or nothing would be written there.
    const auto folder = [&](const char* name, std::string& global) {
        const std::string value = lsx::withSlash(field(name));
        if (!value.empty()) {
            // The settings file would give back another folder.
            if (!configurationCanHold(value)) {
                services_.error(ShellProfile::notStorable(value));
                static_cast<QLineEdit*>(control(name))->clear();
                all = false;
                return;
            }
            if (!ISDIR(value)) {
                report(kMsgNoSuchFolder);
                all = false;
                return;
            }
            if (const std::string why = whyFolderRefusesFiles(value); !why.empty()) {
                services_.error(lsx::fillIn(text(kMsgFolderNotWritable), {value, why}));
                all = false;
                return;
            }
        }
        global = value;
    };
    folder("EDITPROTO", gcPfadProto);
    folder("EDITEXTERN", gcPfadExtern);
    if (all)
        done(1);
}

void DLGEDITOR::BUTSUCHTEXTED()
{
    auto* field = static_cast<QLineEdit*>(control("EDITTEXT"));
    const std::string value = field->text().toStdString();
    std::string folder = gcPfadDaten, name = "*";
    if (!value.empty()) {
        const fs::path p(value);
        folder = p.has_parent_path() ? lsx::withSlash(p.parent_path().string()) : gcPfadDaten;
        name = p.filename().string();
    }
    UiServices::FileDialog dialog;
    dialog.save = false;
    dialog.caption = gcProgramm + " -- " + text(kMsgChooseEditor);
    dialog.folder = folder;
    dialog.filters = {{"*", text(kMsgProgramsFilter)}, {"*", text(kMsgAllFilesFilter)}};
    dialog.name = folder + name;
    const std::string chosen = services_.chooseFile(this, dialog);
    if (!chosen.empty())
        field->setText(q(chosen));
}

void DLGEDITOR::browseFolder(const char* fieldName, int title)
{
    auto* field = static_cast<QLineEdit*>(control(fieldName));
    std::string start = field->text().toStdString();
    if (!start.empty() && start.back() != '/')
        start = fs::path(start).parent_path().string();
    const std::string chosen =
        services_.chooseFolder(this, gcProgramm + " -- " + text(title), start);
    if (chosen.empty())
        return;
    std::error_code ec;
    const std::string full = fs::absolute(chosen, ec).string();
    const std::string folder = lsx::withSlash(ec ? chosen : full);
    // Asked of the bytes chosen, before the field decodes them (a byte that
    // is not UTF-8 would become U+FFFD, the name of another folder).
    if (!configurationCanHold(chosen) || !configurationCanHold(folder)) {
        services_.error(ShellProfile::notStorable(configurationCanHold(chosen) ? folder : chosen));
        field->clear();
        return;
    }
    field->setText(q(folder));
}

void DLGEDITOR::BUTSUCHPROTOPATH()
{
    browseFolder("EDITPROTO", kMsgChooseProtocolFolder);
}
void DLGEDITOR::BUTSUCHEXTERNPATH()
{
    browseFolder("EDITEXTERN", kMsgChooseExternalFolder);
}
