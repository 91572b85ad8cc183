// Runs PROJ's command-line tools (cct) as independent reference for the
// engine tests: started with an argument list, never through a shell.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace enginetest {

// Runs program with args, feeding input on stdin; its stdout, or nothing
// when it cannot be started or fails.
inline std::optional<std::string> runTool(const std::vector<std::string>& args, const std::string& input)
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return std::nullopt;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return std::nullopt;
    }
    // Inputs are small: write all, then read all.
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

// cct with the given operation on rows of coordinates; the first three
// output columns of every row (nothing when cct cannot be run).
inline std::vector<std::array<double, 3>> cct(const std::vector<std::string>& operation,
                                              const std::vector<std::array<double, 3>>& rows,
                                              bool inverse = false)
{
    std::vector<std::string> args = {"cct", "-d", "10"};
    if (inverse)
        args.push_back("-I");
    args.insert(args.end(), operation.begin(), operation.end());
    std::ostringstream input;
    input.imbue(std::locale::classic());
    input.precision(17);
    for (const auto& r : rows)
        input << r[0] << ' ' << r[1] << ' ' << r[2] << " 0\n";
    const auto output = runTool(args, input.str());
    std::vector<std::array<double, 3>> result;
    if (!output)
        return result;
    std::istringstream lines(*output);
    lines.imbue(std::locale::classic());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::array<double, 3> r{};
        if (fields >> r[0] >> r[1] >> r[2])
            result.push_back(r);
    }
    return result;
}

}  // namespace enginetest
