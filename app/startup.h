// The program's start: folders, INI file, runtime conventions, the geodesy
// layer and the windows.
//
// Installation layout, relative to the installation root R (the program's
// folder when it holds "ProgData/", else <program folder>/../share/lattisculpt/):
//   R/ProgData/   language files "lsx_???.lng", help files "lattisculpt_?.html"
//   R/UserData/   sample point data, files "test*.*"
// and the marker file <program folder>/lattisculpt.aef, which on a local
// disk puts the program into development mode.
//
// The user's data folder ($XDG_DATA_HOME/lattisculpt/, by default
// ~/.local/share/lattisculpt/) receives "lattisculpt.ini", copies of the help
// files and the folder "UserData/" with copies of the sample data. Copies keep
// the source's modification time; a file is copied again only when the
// source's day is later than the copy's.
//
// Paths keep their letter case exactly.
#pragma once

#include "app/services.h"
#include "ui/maker.h"

#include <ctime>
#include <functional>
#include <string>

// Everything the start-up takes from the process and the computer, so that
// tests can run it in a folder of their own.
struct StartEnvironment {
    std::string programFolder;     // folder of the executable, ending in "/"
    std::string xdgDataHome;       // $XDG_DATA_HOME ("" when unset)
    std::string home;              // $HOME ("" when unset)
    std::string accountHome;       // the user's home folder from the password database
    std::string developmentFolder; // the fixed folder of development mode, ending in "/"
    std::string userName;          // the user's logon name
    // Drive type of a path (codes of GETDRIVETYPDATEI); the default asks the
    // file system.
    std::function<int(const std::string& path)> driveType;
    // Initialises the geodesy layer and sets its options; false with the
    // layer's error text on failure. The default uses the real layer.
    std::function<bool(std::string& error)> initGeodesy;

    // The values of the running process.
    static StartEnvironment fromProcess();
};

// The fixed texts of the start-up (shown in English before any language
// file has been read).
inline constexpr const char* kErrAccessDirectory = "Error on access to directory";
inline constexpr const char* kErrCreateDataDirectory =
    "Error on create the programs data directory";
inline constexpr const char* kErrCopyFiles = "Error on copy files to";
inline constexpr const char* kErrCreateIni = "Error on create INI-file";
// Followed by one line per INI file that is there but cannot be read:
// "<file>: <the system's reason>".
inline constexpr const char* kErrReadIni =
    "Error on read INI-file; the program runs with its default settings and leaves the file "
    "unchanged";
// Caption of the error box that shows the geodesy layer's own error text
// (that box is not titled with the product name).
inline constexpr const char* kGeodesyErrorTitle = "Error";
// The first key of the INI file's "Copyright" section: the maker's company line.
inline constexpr const char* kCopyrightLine = maker::kCompanyLine;
// Names of the INI file and of the development marker.
inline constexpr const char* kIniName = "lattisculpt.ini";
inline constexpr const char* kMarkerName = "lattisculpt.aef";

// Decides the installation type and the folders, copies help and sample
// files and creates or upgrades the INI file(s). Sets gcPfadProgData,
// gcPfadDaten, gcPfadIni, glNetzwerk and glIniNeu. On failure shows one
// information box (title gcProgramm) with the first error and returns
// false. An INI file that is there but cannot be read is left as it is and
// held unread for the run (lsx::holdUnreadIni, settingsReadError()): one
// information box names it with the reason, and the start goes on.
bool GETPFADE(AppServices& services, const StartEnvironment& environment);

// The program's life: GETPFADE, runtime conventions, geodesy layer, windows,
// event loop. Needs a QApplication. Returns the process exit code: 0 after a
// normal end, 1 when the start failed (the reason has been shown).
int START(AppServices& services, const StartEnvironment& environment);

// Removes the temporary files that a killed earlier run of the program left
// in the folders it writes into (data and INI folders, the protocol, list,
// configuration and NTv2 folders of the settings) and that date from before
// startedAt (lsx::removeStaleTemporaries). START does this once the windows
// have read the settings. Returns the number of files removed.
int removeStaleTemporaryFiles(std::time_t startedAt);

// The version number in a version text: the number after the last blank
// ("Lattisculpt 5.14" gives 5.14); 0 when that is not a number.
double versionNumber(const std::string& text);
