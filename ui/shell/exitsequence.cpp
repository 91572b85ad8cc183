#include "ui/shell/exitsequence.h"

#include "engine/protocol.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QDateTime>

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

bool ShellExit::queryClose(QWidget* owner)
{
    if (glEndeNachfrage && !services_.askYesNo(owner, gcProgramm, msg(ShellMessage::ExitQuestion)))
        return false;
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
        dialog.filters = {{"*.log", "Log files"}, {"*.txt", "Text files"}, {"*", "All files"}};
        const std::string chosen = services_.chooseFile(owner, dialog);
        if (chosen.empty())
            return;
        // Written as every file the program replaces: whole or not at all,
        // never through a link or into a file another user planted under
        // the name (predictable to the minute) in a shared folder.
        const int error = lsx::copyFileKeepTimeError(protocolFile(), chosen);
        if (error == 0)
            return;
        services_.error(lsx::fileFailure(chosen, msg(ShellMessage::ProtocolCopyFailed), error));
        if (!services_.askYesNo(owner, gcProgramm, msg(ShellMessage::KeepProtocolCopy)))
            return;
        proposal = chosen;
    }
}
