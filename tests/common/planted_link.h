// A symbolic link that another account plants: made in a child under that
// account (tests/common/unprivileged.h), so that it belongs to it, as a
// link another user put into a shared folder would. Header-only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/common/unprivileged.h"

namespace lsxtest {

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

// Makes `folder` as a shared folder such as the system's temporary one:
// everybody may write into it, and the sticky bit is set. False on failure.
inline bool makeSharedFolder(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 01777) == 0;
}

} // namespace lsxtest
