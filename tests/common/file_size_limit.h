// A full disk for the tests, without root or a file system of its own: while
// a FileSizeLimit lives, no file of this process can grow beyond `bytes`; a
// write past it fails with EFBIG, as the program's own start-up
// (lsx::setUpProcess, which the test mains call) leaves SIGXFSZ ignored. The
// limit is restored when it goes. Header-only, for every test folder.
#pragma once

#include <sys/resource.h>

namespace lsxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit could be set (a test should assert it).
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

} // namespace lsxtest
