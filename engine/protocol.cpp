// The protocol log "protocol_lsx.log" in the protocol folder.
//
// Every entry opens the file, appends and closes it again, so that the user
// can read the log in an editor while the program runs. The first entry of
// the program's run creates the file (emptying what an earlier run left);
// later entries append to it, and when the file is missing by then (the
// protocol folder was changed, or the log was deleted) they create it again,
// with its name on top, instead of losing the user's record. An entry goes
// into the file whole or not at all: what a full disk took of it is cut off
// again. A task whose entries cannot be written says so once, naming the
// file and the system's reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <string>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "engine/protocol.h"
#include "lib/filedir.h"

using enum CalcMessage;

namespace {

// Appends the entry as one piece: on a failure the file is cut back to its
// size before, so no half line stays. 0, or the system's reason.
int appendWhole(int fd, const std::string& entry)
{
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return errno;
    errno = 0;
    if (lsx::writeAll(fd, entry))
        return 0;
    const int error = errno != 0 ? errno : EIO;
    [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    return error;
}

} // namespace

CalcEngine& CalcEngine::SCHREIBEPROTO(const std::string& text)
{
    const std::string name = host_.runFiles().protocolFolder + kProtocolFileName;
    const bool createdBefore = pProtoDatei != 0;
    bool fresh = false;
    int fd = -1;
    // Only a plain file takes entries: a pipe or a device in the log's
    // place is refused at once (an entry never waits for a reader), and a
    // link or a plain file another user planted in a shared folder is not
    // written through.
    if (createdBefore) {
        fd = lsx::openPlainFile(name, O_WRONLY | O_APPEND);
        // Missing: a new protocol folder, or the log was deleted. It starts
        // again; an existing log is never emptied after the first entry.
        if (fd < 0 && errno == ENOENT) {
            fd = lsx::openPlainFile(name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0644);
            fresh = fd >= 0;
        }
    } else {
        fd = lsx::openPlainFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        fresh = fd >= 0;
    }
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const std::string entry = (fresh ? name + "\r\n\r\n\r\n" : std::string()) + text + "\r\n";
        error = appendWhole(fd, entry);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        // A log that did not take its first entry goes again, so that the
        // next entry puts the name on top.
        if (error != 0 && fresh)
            ::unlink(name.c_str());
    }
    if (error == 0) {
        pProtoDatei = 1;
        if (fresh)
            host_.protocolCreated();
    } else {
        // A failed first creation leaves 0: the next entry creates the file
        // anew. After that, -1: the next entry appends or creates.
        pProtoDatei = createdBefore ? -1 : 0;
    }
    // The user's record of the run is lost: said once per task.
    if (error != 0 && !protocolFailureSaid) {
        protocolFailureSaid = true;
        host_.MELDUNGHINWEIS(cannotWrite(name, error), "SystemExclamation");
    }
    return *this;
}
