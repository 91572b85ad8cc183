/*
 * Implements the terrakit tests' shared helpers: running an external tool and checking that it
 * started and exited with status zero, converting numbers to and from text, reading the geodesy
 * layer's last error, and handling a scratch directory and whole-file reads and writes.
 */
#include "tests/platform/terrakit/tool_runner.h"

#include "tests/common/run_program.h"
#include "platform/terrakit/terrakit.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tktest {

std::string runTool(const std::vector<std::string>& argv, const std::string& input)
{
    const lsxtest::ProgramRun run = lsxtest::runProgram(argv, input);
    // Failures are recorded without aborting, so the test continues and any captured output is
    // still returned.
    if (!run.started)
        ADD_FAILURE() << "cannot start " << (argv.empty() ? std::string("(nothing)") : argv[0]);
    else
        EXPECT_EQ(run.exitStatus, 0) << argv[0] << " failed; output:\n" << run.output;
    return run.output;
}

std::string str(double v)
{
    char buf[64];
    // Without a format argument, to_chars gives the shortest text that reads back to the same
    // double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string lastError()
{
    std::string text;
    terrakit::geterrorcode(text);
    return text;
}

std::vector<std::vector<double>> numberRows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<double> row;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            double v = 0.0;
            const char* b = word.data();
            // from_chars rejects a leading '+', so it is skipped: "+1.5" yields 1.5.
            if (*b == '+')
                ++b;
            const auto res = std::from_chars(b, word.data() + word.size(), v);
            // Only fully consumed words count, so "12m" is dropped rather than read as 12.
            if (res.ec == std::errc() && res.ptr == word.data() + word.size())
                row.push_back(v);
        }
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "terrakit_XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so templ then holds the created path.
    if (!mkdtemp(templ.data()))
        ADD_FAILURE() << "mkdtemp failed";
    dir_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(dir_, ec);
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace tktest
