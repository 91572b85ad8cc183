// A home folder of the test program's own. Every test program makes one at
// its start, before anything reads the environment, and removes it at its
// end: HOME and the XDG folders point into it, so nothing a test does (Qt's
// file dialogs keep their state in the configuration folder, the program
// its settings in the data folder) reaches the home of the developer or the
// build machine, and no test sees what an earlier run or another test left
// there. Programs the tests start inherit it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace lsxtest {

class PrivateHome {
public:
    PrivateHome()
    {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "lsx-test-home-XXXXXX").string();
        if (ec)
            pattern = "/tmp/lsx-test-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("no private home folder for the tests");
            std::exit(2);
        }
        folder_ = pattern;
        set("HOME", "");
        set("XDG_CONFIG_HOME", "/.config");
        set("XDG_DATA_HOME", "/.local/share");
        set("XDG_CACHE_HOME", "/.cache");
        set("XDG_STATE_HOME", "/.local/state");
        // Qt wants the runtime folder private to the user.
        set("XDG_RUNTIME_DIR", "/runtime");
        ::chmod((folder_ + "/runtime").c_str(), 0700);
    }
    ~PrivateHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& folder() const { return folder_; }

private:
    void set(const char* name, const char* below)
    {
        const std::string path = folder_ + below;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        ::setenv(name, path.c_str(), 1);
    }

    std::string folder_;
};

} // namespace lsxtest
