// Runs PROJ's and GDAL's command-line tools as independent references for
// the geodesy layer's tests, and small helpers those tests share.
#pragma once

#include <string>
#include <vector>

namespace tktest {

// Runs argv[0] (looked up in PATH) with the given arguments, feeding input on
// standard input; returns standard output. Fails the current test when the
// program cannot start or exits with a non-zero status.
std::string runTool(const std::vector<std::string>& argv, const std::string& input = {});

// The whitespace-separated numbers of each line of text (lines without any
// number are left out).
std::vector<std::vector<double>> numberRows(const std::string& text);

// Shortest round-trip text of a number, for tool arguments and input.
std::string str(double v);

// The geodesy layer's text of its last error.
std::string lastError();

// A fresh, empty directory for one test; removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string readFile(const std::string& name);
void writeFile(const std::string& name, const std::string& bytes);

} // namespace tktest
