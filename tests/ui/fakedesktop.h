// A folder of fake desktop entries: a viewer for KML files (or files of the
// given MIME type) whose program records its arguments, one a line.
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_DATA_DIRS point into it while it
// lives.
#pragma once

#include "ui/launcher.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct FakeDesktop {
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    FakeDesktop(const std::filesystem::path& root, const std::string& id,
                const std::string& mime = "application/vnd.google-earth.kml+xml")
        : data(root / "xdgdata"), config(root / "xdgconfig"), log(root / "viewer.log")
    {
        std::filesystem::create_directories(data / "applications");
        std::filesystem::create_directories(config);
        const auto program = root / "viewer.sh";
        writeFile(program.string(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                        log.string() + "'; done\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        writeFile((data / "applications" / id).string(),
                  "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + program.string() +
                      " --open %f\n");
        writeFile((config / "mimeapps.list").string(),
                  "[Default Applications]\n" + mime + "=" + id + "\n");
        // The MIME database is loaded from the system's data folders before
        // they are hidden.
        (void)mimeTypeOfFile("x.txt");
        saved[0] = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        saved[1] = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        saved[2] = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_DIRS", (data / "none").c_str(), 1);
    }
    ~FakeDesktop()
    {
        setenv("XDG_DATA_HOME", saved[0].c_str(), 1);
        setenv("XDG_CONFIG_HOME", saved[1].c_str(), 1);
        setenv("XDG_DATA_DIRS", saved[2].c_str(), 1);
    }
    std::filesystem::path data, config, log;
    std::string saved[3];
};
