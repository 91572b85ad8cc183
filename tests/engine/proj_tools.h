// Runs PROJ's command-line tools (cct) as independent reference for the
// engine tests: started with an argument list, never through a shell.
#pragma once

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/run_program.h"

namespace enginetest {

// Runs program with args, feeding input on stdin; its stdout, or nothing
// when it cannot be started or fails.
inline std::optional<std::string> runTool(const std::vector<std::string>& args,
                                          const std::string& input)
{
    lsxtest::ProgramRun run = lsxtest::runProgram(args, input);
    if (!run.succeeded())
        return std::nullopt;
    return std::move(run.output);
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

} // namespace enginetest
