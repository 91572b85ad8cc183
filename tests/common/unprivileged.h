// Permission tests without the privileges of root. Root passes every
// permission check, so a test that needs "Permission denied" runs its part
// in a forked child under an ordinary account: the test program's own when
// it is not root, else "nobody". Header-only, for every test folder.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace lsxtest {

struct UnprivilegedAccount {
    bool available = false;
    std::string why; // when not available: the reason, for GTEST_SKIP
    uid_t uid = 0;
    gid_t gid = 0;
};

inline UnprivilegedAccount unprivilegedAccount()
{
    UnprivilegedAccount account;
    if (::geteuid() != 0) {
        account.available = true;
        account.uid = ::geteuid();
        account.gid = ::getegid();
        return account;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        account.why = "running as root and no account \"nobody\" to drop to";
        return account;
    }
    account.available = true;
    account.uid = nobody->pw_uid;
    account.gid = nobody->pw_gid;
    return account;
}

// Runs `body` in a forked child under the account and returns the text it
// returned. A child that cannot take the account returns "cannot drop
// privileges: <reason>"; one that ends otherwise than by returning gives
// "child failed".
inline std::string runUnprivileged(const UnprivilegedAccount& account,
                                   const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "child failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        if (::geteuid() == account.uid ||
            (::setgroups(0, nullptr) == 0 && ::setgid(account.gid) == 0 &&
             ::setuid(account.uid) == 0))
            result = body();
        else
            result = std::string("cannot drop privileges: ") + std::strerror(errno);
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(channel[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "child failed";
    return result;
}

} // namespace lsxtest
