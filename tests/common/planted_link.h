// A symbolic link, a plain file or a pipe that another account plants:
// made in a child under that account (tests/common/unprivileged.h), so
// that it belongs to it, as one another user put into a shared folder
// would.
// Header-only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/common/unprivileged.h"

namespace lsxtest {

// Why the account cannot plant anything for a test that needs another
// user ("" when it can): there is none, or it is the test's own (the tests
// do not run as root). Such a test skips.
inline std::string whyNoOtherAccount(const UnprivilegedAccount& account)
{
    if (!account.available)
        return account.why;
    if (account.uid == ::geteuid())
        return "no second account to plant links and files (the tests do not run as root)";
    return {};
}

// Plants `link` -> `target` as the account: "" when it was made, else the
// reason it was not.
inline std::string plantLink(const UnprivilegedAccount& account, const std::string& target,
                             const std::string& link)
{
    const std::string result = runUnprivileged(account, [&] {
        return std::string(::symlink(target.c_str(), link.c_str()) == 0 ? "planted"
                                                                        : std::strerror(errno));
    });
    return result == "planted" ? std::string() : result;
}

// Plants a plain file holding `bytes` as the account, readable and writable
// by everybody (mode 0666, whatever the umask): "" when it was made, else
// the reason it was not.
inline std::string plantFile(const UnprivilegedAccount& account, const std::string& file,
                             const std::string& bytes)
{
    const std::string result = runUnprivileged(account, [&] {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return std::string(std::strerror(errno));
        const bool whole =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        const bool shared = ::fchmod(fd, 0666) == 0;
        ::close(fd);
        return std::string(whole && shared ? "planted" : "not written");
    });
    return result == "planted" ? std::string() : result;
}

// Plants a named pipe as the account, everybody may write to it (mode
// 0666, whatever the umask): "" when it was made, else the reason it was
// not.
inline std::string plantPipe(const UnprivilegedAccount& account, const std::string& pipe)
{
    const std::string result = runUnprivileged(account, [&] {
        if (::mkfifo(pipe.c_str(), 0600) != 0)
            return std::string(std::strerror(errno));
        return std::string(::chmod(pipe.c_str(), 0666) == 0 ? "planted" : std::strerror(errno));
    });
    return result == "planted" ? std::string() : result;
}

// Makes `folder` as a shared folder such as the system's temporary one:
// everybody may write into it, and the sticky bit is set. False on failure.
inline bool makeSharedFolder(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 01777) == 0;
}

} // namespace lsxtest
