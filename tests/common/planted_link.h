// A symbolic link that another account plants: made in a child under that
// account (tests/common/unprivileged.h), so that it belongs to it, as a
// link another user put into a shared folder would. Header-only.
#pragma once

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

} // namespace lsxtest
