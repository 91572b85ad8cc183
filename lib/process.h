// What the program sets up for its whole process before anything else runs.
// Header-only, so that the test programs' mains set up the same.
#pragma once

#include <csignal>

namespace lsx {

// Under a file-size limit (ulimit -f, a service's file-size limit) the
// system ends a process that writes past it with SIGXFSZ, halfway through a
// line and without a word. Ignored, such a write fails with EFBIG instead,
// and every writer takes its own error path, naming the file. The program's
// main calls this first; the test mains do the same, so that tests run as
// the program does.
inline void setUpProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace lsx
