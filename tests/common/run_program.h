// Starts a command-line tool (PROJ's cct, geod, GDAL's tools) as an
// independent reference for the tests: with an argument list, never through
// a shell. Header-only, so that every test folder can use it without a
// library of its own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace lsxtest {

struct ProgramRun {
    bool started = false;
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string output;  // everything it wrote to standard output

    bool succeeded() const { return started && exitStatus == 0; }
};

// Runs args[0] (looked up in PATH) with the given arguments. Standard input
// is an in-memory file holding input, so a program that writes much while
// reading cannot block on us; standard error is passed through.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::string& input = {})
{
    ProgramRun run;
    if (args.empty())
        return run;
    const int in = ::memfd_create("stdin", MFD_CLOEXEC);
    if (in < 0)
        return run;
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(in, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(in);
            return run;
        }
        done += static_cast<std::size_t>(n);
    }
    ::lseek(in, 0, SEEK_SET);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

} // namespace lsxtest
