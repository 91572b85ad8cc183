#include "ui/shell/exitsequence.h"

#include "engine/protocol.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QDateTime>

#include <filesystem>

namespace fs = std::filesystem;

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
        std::error_code ec;
        fs::copy_file(protocolFile(), chosen, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            return;
        services_.error(
            lsx::fileFailure(chosen, msg(ShellMessage::ProtocolCopyFailed), ec.value()));
        if (!services_.askYesNo(owner, gcProgramm, msg(ShellMessage::KeepProtocolCopy)))
            return;
        proposal = chosen;
    }
}
