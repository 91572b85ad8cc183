#include "ui/calcwindow/filechoice.h"

#include "engine/messages.h"
#include "engine/protocol.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/calcwindow/settingspairs.h"
#include "ui/launcher.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstring>
#include <optional>

using enum CalcMessage;

using lsx::isBlank;

namespace {

// Fallback editors when neither the configured editor nor the file's
// default application opens a file.
constexpr const char* kFallbackEditors[] = {"gnome-text-editor", "gedit",   "kate",
                                            "mousepad",          "xed",     "pluma",
                                            "featherpad",        "leafpad", "kwrite"};

// The configured editor: its program with its own arguments, then the
// file.
bool startEditor(CalcServices& s, const std::string& editor, const std::string& file)
{
    std::vector<std::string> command = editorCommand(editor);
    if (command.empty())
        return false;
    command.push_back(file);
    return s.startProgram(command.front(), {command.begin() + 1, command.end()});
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

FileChoice::FileChoice(CalcForm& form, CalcEngine& engine, CalcServices& services, QWidget* owner)
    : form_(form), engine_(engine), services_(services), owner_(owner)
{}

bool FileChoice::choosePointFile(bool source)
{
    const std::string s = source ? "Q" : "Z";
    std::string& folder = source ? gcPfadQuelle : gcPfadZiel;
    std::string& file = source ? gcDateiQuelle : gcDateiZiel;
    const std::string& other = source ? gcDateiZiel : gcDateiQuelle;
    if (!isBlank(form_.text("DATEINAME" + s), lsx::kBlanksAndLineEnds) &&
        !services_.askYesNo(owner_, gcProgramm, msg(kMsgChooseAnotherFile)))
        return false;
    CalcServices::FileDialog d;
    d.caption = gcProgramm + " -- " + msg(kMsgChoosePointFile);
    d.folder = folder;
    d.filters = {{"*.*", msg(kMsgAnyFileFilter)}};
    const std::string chosen = services_.chooseFile(owner_, d);
    if (chosen.empty())
        return false;
    const std::string n = storableFullName(chosen);
    if (n.empty()) {
        folder.clear();
        file.clear();
        form_.setText("DATEINAME" + s, "");
        return false;
    }
    std::optional<CalcMessage> refusal;
    if (!isBlank(form_.text(source ? "DATEINAMEZ" : "DATEINAMEQ"), lsx::kBlanksAndLineEnds) &&
        lsx::sameFile(n, other))
        refusal = source ? kMsgAlreadyTargetFile : kMsgAlreadySourceFile;
    else if (lsx::endsWithIgnoringCase(n, ".gsa") || lsx::endsWithIgnoringCase(n, ".gsb"))
        refusal = kMsgNtv2AsPointFile;
    else if (lsx::sameFile(n, protocolFolder() + kProtocolFileName))
        refusal = kMsgProtocolAsPointFile;
    // A pipe or a device is no point file: the analysis would wait on it.
    // Refused now, with the name and the system's reason, as the run's
    // reader refuses it.
    struct stat st {};
    const int notPlain =
        refusal || ::stat(n.c_str(), &st) != 0 ? 0 : lsx::notPlainFileError(st.st_mode);
    if (refusal || notPlain != 0) {
        // A refused name never becomes the run's file.
        form_.MELDUNGFEHLER(refusal
                                ? msg(*refusal)
                                : engine_.message(kMsgCannotRead, {n, std::strerror(notPlain)}));
        folder.clear();
        file.clear();
        form_.setText("DATEINAME" + s, "");
        return false;
    }
    folder = lsx::absoluteFolderOf(n);
    file = n;
    form_.setText("DATEINAME" + s, n);
    return true;
}

bool FileChoice::chooseGridFile()
{
    if (!isBlank(form_.text("DATEINAMEN"), lsx::kBlanksAndLineEnds) &&
        !services_.askYesNo(owner_, gcProgramm, msg(kMsgChooseAnotherFile)))
        return false;
    CalcServices::FileDialog d;
    d.save = true;
    d.overwritePrompt = true;
    d.caption = gcProgramm + " -- " + msg(kMsgChooseNtv2File);
    d.folder = gcPfadNtv2;
    d.filters = {{"*.gsa", msg(kMsgNtv2AsciiFilter)}};
    const std::string chosen = services_.chooseFile(owner_, d);
    if (chosen.empty())
        return false;
    const std::string n = storableFullName(chosen);
    if (n.empty())
        return false; // the run keeps the file shown
    if (!lsx::endsWithIgnoringCase(n, ".gsa")) {
        // The run keeps the file shown.
        form_.MELDUNGFEHLER(msg(kMsgNtv2NameNotGsa));
        return false;
    }
    gcPfadNtv2 = lsx::absoluteFolderOf(n);
    gcDateiNtv2 = n;
    form_.setText("DATEINAMEN", n);
    return true;
}

bool FileChoice::refuseUnstorable(const std::string& name)
{
    if (configurationCanHold(name))
        return false;
    form_.MELDUNGFEHLER(shownName(name) + ": " + msg(kMsgNameNotStorable));
    return true;
}

std::string FileChoice::storableFullName(const std::string& chosen)
{
    // The bytes chosen are asked first: decoding a name that is not UTF-8
    // would put U+FFFD in place of its bytes, a name of another file.
    if (refuseUnstorable(chosen))
        return {};
    const std::string full =
        QFileInfo(QString::fromStdString(chosen)).absoluteFilePath().toStdString();
    return refuseUnstorable(full) ? std::string() : full;
}

void FileChoice::editFile(const std::string& file)
{
    if (engine_.lBeschaeftigt)
        return;
    if (file.empty()) {
        form_.MELDUNGFEHLER(msg(kMsgNoFileChosen));
        return;
    }
    if (!lsx::isFile(file)) {
        form_.MELDUNGFEHLER(msg(kMsgFileMissing));
        return;
    }
    if (startEditor(services_, gcTextEditor, file) || startDefault(services_, file) ||
        startFallback(services_, file))
        return;
    form_.MELDUNGFEHLER(msg(kMsgEditorFailed));
}

void FileChoice::editProtocol()
{
    // Nothing is opened that holds no protocol: the file may be gone, or
    // the protocol folder changed since it was written.
    const std::string p = protocolFolder() + kProtocolFileName;
    if (!glProtoGeschrieben || !lsx::isFile(p)) {
        form_.MELDUNGFEHLER(msg(kMsgProtocolEmpty));
        return;
    }
    const std::string editor = GETINISTRING("Config", "TextEditor", programIniFile());
    if (startEditor(services_, editor, p) || startFallback(services_, p) ||
        startDefault(services_, p))
        return;
    form_.MELDUNGFEHLER(msg(kMsgEditorFailed));
}
