// The shell's exit questions: the exit question (option glEndeNachfrage)
// and the offer of a dated copy of the protocol file when the protocol was
// written in this run (option glProtoSichern).
//
// The copy keeps the chosen name exactly and the protocol's modification
// time; it replaces a file of that name whole or not at all, and a link or
// a file another user planted there is refused (lsx::copyFileKeepTimeError),
// as is anything that is no plain file.
// A new copy gets the protocol's permission bits less the umask, as any new
// file (a private protocol keeps a private copy). A failed copy is reported
// with the system's reason, a name another user holds (whatever they put
// there) in words besides, and offered again, so the protocol is not lost
// at the next start. The save dialog names its filters in the program's
// language. The protocol question never stops the close.
#pragma once

#include "ui/uiservices.h"
#include "ui/uimessages.h"

#include <string>
#include <vector>

class QDateTime;
class QWidget;

class ShellExit {
public:
    // The services and the shell's message table must outlive the part.
    ShellExit(UiServices& services, const std::vector<std::string>& texts);

    // The questions before a close (QUERYCLOSE); true lets the close go
    // ahead. owner owns the boxes and dialogs.
    bool queryClose(QWidget* owner);

    // The protocol file.
    static std::string protocolFile();
    // The name proposed for its copy at `now`:
    // protocol_lsx_<year month day hour minute, twelve digits>.log
    static std::string protocolCopyName(const QDateTime& now);

private:
    std::string msg(ShellMessage n) const;
    // The message of a copy to `file` that failed with `error` (errno).
    std::string copyFailure(const std::string& file, int error) const;
    void copyProtocol(QWidget* owner);

    UiServices& services_;
    const std::vector<std::string>& texts_;
};
