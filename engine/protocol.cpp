// The protocol log "protocol_lsx.log" in the protocol folder.
//
// Every entry opens the file, appends and closes it again, so that the user
// can read the log in an editor while the program runs. Only the first entry
// of the program's run creates the file; a log deleted later is not created
// again (its later entries are lost until the next start). A task whose
// entries cannot be written says so once, naming the file.
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <string>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "lib/filedir.h"

CalcEngine& CalcEngine::SCHREIBEPROTO(const std::string& text)
{
    const std::string name = host_.runFiles().protocolFolder + "protocol_lsx.log";
    std::string entry;
    int fd = -1;
    if (pProtoDatei != 0) {
        fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        pProtoDatei = fd < 0 ? -1 : 1;
    } else {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            pProtoDatei = 0;
        } else {
            pProtoDatei = 1;
            entry = name + "\r\n\r\n\r\n";
            host_.protocolCreated();
        }
    }
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        entry += text;
        entry += "\r\n";
        if (!lsx::writeAll(fd, entry))
            error = errno != 0 ? errno : EIO;
        if (::close(fd) != 0 && error == 0)
            error = errno;
    }
    // The user's record of the run is lost: said once per task.
    if (error != 0 && !protocolFailureSaid) {
        protocolFailureSaid = true;
        host_.MELDUNGHINWEIS(MSG(kMsgCannotWrite, {name, std::strerror(error)}),
                             "SystemExclamation");
    }
    return *this;
}
