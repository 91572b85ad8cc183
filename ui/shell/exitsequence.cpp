/*
 * Runs the shell's close-time questions and the protocol copy offer. queryClose asks the exit
 * question first and only then may offer a copy, which copyProtocol carries out in a loop of save
 * dialog, copy and retry question. All texts come from the shared message table through msg, and
 * all paths come from protocolFolder.
 */
#include "ui/shell/exitsequence.h"

#include "engine/protocol.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QDateTime>

#include <cerrno>

ShellExit::ShellExit(UiServices& services, const std::vector<std::string>& texts)
    : services_(services), texts_(texts)
{}

std::string ShellExit::msg(ShellMessage n) const
{
    return shellMessage(texts_, n);
}

std::string ShellExit::protocolFile()
{
    return protocolFolder() + kProtocolFileName;
}

std::string ShellExit::protocolCopyName(const QDateTime& now)
{
    return protocolFolder() + "protocol_lsx_" +
           now.toString(QStringLiteral("yyyyMMddHHmm")).toStdString() + ".log";
}

std::string ShellExit::copyFailure(const std::string& file, int error) const
{
    const std::string reason = lsx::writeRefusal(file, error, msg(ShellMessage::PlantedName));
    std::string text = msg(ShellMessage::ProtocolCopyFailed);
    // A trailing full stop is dropped so the message reads as one line, "file: text: reason", with
    // the reason after it.
    if (text.ends_with('.'))
        text.pop_back();
    return file + ": " + text + ": " + reason;
}

bool ShellExit::queryClose(QWidget* owner)
{
    // Declining the exit question stops the close before any protocol question is asked.
    if (glEndeNachfrage && !services_.askYesNo(owner, gcProgramm, msg(ShellMessage::ExitQuestion)))
        return false;
    // The copy is offered only when the option is on, the protocol was written in this run and the
    // file still exists; the copy's outcome never changes the true returned below.
    if (glProtoSichern && glProtoGeschrieben && FFILE(protocolFile()) &&
        services_.askYesNo(owner, gcProgramm, msg(ShellMessage::KeepProtocolCopy)))
        copyProtocol(owner);
    return true;
}

void ShellExit::copyProtocol(QWidget* owner)
{
    std::string proposal = protocolCopyName(QDateTime::currentDateTime());
    for (;;) {
        UiServices::FileDialog dialog;
        dialog.save = true;
        dialog.overwritePrompt = true;
        dialog.caption = gcProgramm;
        dialog.folder = protocolFolder();
        dialog.name = proposal;
        dialog.filters = {{"*.log", msg(ShellMessage::LogFilesFilter)},
                          {"*.txt", msg(ShellMessage::TextFilesFilter)},
                          {"*", msg(ShellMessage::AllFilesFilter)}};
        const std::string chosen = services_.chooseFile(owner, dialog);
        // An empty name means the dialog was cancelled, which ends the offer.
        if (chosen.empty())
            return;
        // Written as every file the program replaces: whole or not at all,
        // never through a link or into a file another user planted under
        // the name (predictable to the minute) in a shared folder.
        const int error = lsx::copyFileKeepTimeError(protocolFile(), chosen, lsx::CopyBits::Source);
        if (error == 0)
            return;
        services_.error(copyFailure(chosen, error));
        if (!services_.askYesNo(owner, gcProgramm, msg(ShellMessage::KeepProtocolCopy)))
            return;
        // After a failure the user may retry, and the dialog then opens on the name that failed
        // rather than a fresh dated proposal.
        proposal = chosen;
    }
}
