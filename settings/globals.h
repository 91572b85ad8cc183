// Program-wide settings and references of Lattisculpt.
//
// Folder values end with "/". Logical settings are stored in the INI file
// as "T" and "F". Every value here lives for the whole run and is read and
// written on the GUI thread only. This header includes no Qt; the window
// classes are only declared. The engine does not read these: the main data
// window hands it the run's files and folders through its CalcHost.
#pragma once

#include "lib/language.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class WINSHELL;
class DTACALCPAR;
class DLGMSG;
class GPRINTER;

// The program's four long-lived objects, each set once by its creator:
// the shell window, the main data window, the message service and the
// printing device. Null until then and again after their end.
extern WINSHELL* goShell;
extern DTACALCPAR* goCalcPar;
extern DLGMSG* goMsg;
extern GPRINTER* goDrucker;

// Program identity: the product name (captions, message titles, the INI
// file's version entry) and the version.
extern std::string gcProgramm; // "Lattisculpt"
extern std::string gcVersion;  // "5.14"

// Folders, set by the start-up.
extern std::string gcPfadProgData; // installation data: language and help files
extern std::string gcPfadDaten;    // the user's data folder: INI file, help, UserData/
extern std::string gcPfadIni;      // folder of the installation's INI copy
extern bool glNetzwerk;            // running from a network file system
extern bool glIniNeu;              // INI file created in this run

// Settings of the INI section "Config" (read and written by the shell). An
// empty folder is "not set": it is stored empty, and the program works in
// userDataFolder() instead, as the next start's settings read does.
extern std::string gcTextEditor; // program that opens text files
extern std::string gcPfadProto;  // protocol folder (protocolFolder() is the one in use)
extern std::string gcPfadExtern; // folder of the coordinate lists (externalFolder())
extern std::string gcPfadKonfig; // folder of configuration files
extern bool glTooltip;           // tooltips on
extern bool glBegruessung;       // greeting at start
extern bool glEndeNachfrage;     // ask before the program ends
extern bool glProtoSichern;      // offer a dated copy of the protocol at the end
extern std::string gcSprache;    // three-letter code of the current language
extern std::string gcFarben;     // the "Farben" text exactly as read
extern int gnGradient;           // intensity of the background gradient
extern int gnGradDir;            // style of the background gradient

// gcPfadDaten + "lattisculpt.ini": the program's INI file (the user's).
std::string programIniFile();
// Why the program's INI file could not be read at the start, an errno; 0
// when it was read or made. While it is not 0 the run keeps the default
// settings, and the file is never written: what it holds is unknown, so the
// start-up holds it unread (lsx::holdUnreadIni) and the INI writer refuses
// every write into it. The start-up has said which file and why; a writer
// that is refused need not say it again.
int settingsReadError();
// gcPfadDaten + "UserData/": the folder of the samples, and the folder of a
// protocol, external or configuration folder that is not set or is gone.
std::string userDataFolder();
// The folders the program writes into and reads from: the setting, or
// userDataFolder() while it is not set.
std::string protocolFolder();
std::string externalFolder();

// An RGB colour of the windows, each component 0 to 255.
struct WindowColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const WindowColour&, const WindowColour&) = default;
};
// Five window colours; an entry without a value is "empty" (before the
// settings are read).
//   1 edit fields, 2 file-name and count fields, 3 combo boxes,
//   4 window background and help buttons, 5 gradient colour.
using WindowColours = std::array<std::optional<WindowColour>, 5>;
extern WindowColours gaFarben;     // the current colours
extern WindowColours gaFarbenStd;  // the five defaults
extern WindowColours gaFarbPinsel; // the colour of each window brush (one per current colour)

// The installed languages, one row per usable language file (built by the
// shell when it starts); empty at program start.
extern LanguageTable gaSprachen;

// Run files and their folders.
extern std::string gcDateiQuelle; // source identical-point file
extern std::string gcDateiZiel;   // target identical-point file
extern std::string gcDateiNtv2;   // NTv2 ASCII output file
extern std::string gcPfadQuelle;
extern std::string gcPfadZiel;
extern std::string gcPfadNtv2;

// The protocol file was written since the program started.
extern bool glProtoGeschrieben;

// The texts of the current language (gcSprache, gaSprachen), for a window of
// class `windowClass` ("DTACALCPAR", "WINSHELL", ...); the rules are those of
// language.h.
std::vector<std::string> GETSPRACHFILETEXT(const std::string& windowClass,
                                           const std::string& suffix = "_STRING");
std::vector<ControlText> GETSPRACHFILECONTROL(const std::string& windowClass,
                                              const std::vector<std::string>& controls);
std::vector<std::vector<std::string>> GETSPRACHFILEMENUE(const std::string& windowClass,
                                                         const std::vector<std::string>& rows);
std::string GETSPRACHPFAD(const std::string& code);
unsigned GETSPRACHCODEPAGE(const std::string& code);
bool ISSPRACHE(const std::string& code);
