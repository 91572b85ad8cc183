/*
 * Runs an external program and turns its text output into numbers for the tests. runTool writes
 * the input into a file in a fresh TempDir, starts the program with that file as stdin and a pipe
 * as stdout, discards stderr, reads the pipe until end of file, then waits for the program and
 * records a test failure on a non-zero exit. numberRows splits that output into lines of numeric
 * tokens. TempDir removes its folder, and the stdin file inside it, when runTool returns.
 */
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tktest {

std::string runTool(const std::vector<std::string>& argv, const std::string& input) {
  TempDir dir;
  const std::string inputName = dir.path("stdin.txt");
  // stdin comes from a file instead of a second pipe, so the parent never has to write and read at
  // the same time, and a large input cannot stall on a full pipe.
  writeFile(inputName, input);

  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputName.c_str(), O_RDONLY, 0);
  // The child's stdout becomes the pipe's write end; the child then closes both original
  // descriptors, keeping only the duplicate on descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end before reading; otherwise read never returns 0 and the
  // loop below never ends.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return {};
  }
  std::string output;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    // A read interrupted by a signal is retried; any other error, or 0 at end of file, ends the
    // loop.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Retried on EINTR so that the child is always reaped and its status is available.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Checked only after all output is collected, so a failure message can include what the program
  // printed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << argv[0] << " failed; output:\n" << output;
  return output;
}

std::vector<std::vector<double>> numberRows(const std::string& text) {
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
      // from_chars does not accept a leading '+', so one is skipped. A token is kept only if it
      // parses completely, e.g. "+1.5 deg 2" gives {1.5, 2}; lines with no number give no row.
      if (*b == '+')
        ++b;
      const auto res = std::from_chars(b, word.data() + word.size(), v);
      if (res.ec == std::errc() && res.ptr == word.data() + word.size())
        row.push_back(v);
    }
    if (!row.empty())
      rows.push_back(row);
  }
  return rows;
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "terrakit_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which needs the writable buffer of templ. On failure,
  // dir_ keeps the unfilled template.
  if (!mkdtemp(templ.data()))
    ADD_FAILURE() << "mkdtemp failed";
  dir_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing, so the destructor
  // cannot throw.
  std::filesystem::remove_all(dir_, ec);
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

} // namespace tktest
