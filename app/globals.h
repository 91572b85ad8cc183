// Program-wide settings and references of Lattisculpt.
//
// Folder values end with "/". Logical settings are stored in the INI file
// as "T" and "F". This header includes no Qt: the engine reads the run
// files and folders from here too.
#pragma once

#include <string>

class WINSHELL;
class DTACALCPAR;
class DLGMSG;
class GPRINTER;

// The program's four long-lived objects, each set once by its creator.
extern WINSHELL* goShell;
extern DTACALCPAR* goCalcPar;
extern DLGMSG* goMsg;
extern GPRINTER* goDrucker;

// Program identity.
extern std::string gcProgramm;   // "Lattisculpt"
extern std::string gcVersion;    // "5.14"

// Folders.
extern std::string gcPfadProgData;  // installation data: language and help files
extern std::string gcPfadDaten;     // the user's data folder: INI file, help, UserData/
extern std::string gcPfadIni;       // folder of the installation's INI copy
extern bool glNetzwerk;             // running from a network file system
extern bool glIniNeu;               // INI file created in this run

// Settings of the INI section "Config".
extern std::string gcTextEditor;
extern std::string gcPfadProto;     // protocol folder
extern std::string gcPfadExtern;    // folder of the coordinate lists
extern std::string gcPfadKonfig;    // folder of configuration files
extern bool glTooltip;
extern bool glBegruessung;
extern bool glEndeNachfrage;
extern bool glProtoSichern;
extern std::string gcSprache;       // three-letter code of the current language
extern std::string gcFarben;
extern int gnGradient;
extern int gnGradDir;

// Run files and their folders.
extern std::string gcDateiQuelle;
extern std::string gcDateiZiel;
extern std::string gcDateiNtv2;
extern std::string gcPfadQuelle;
extern std::string gcPfadZiel;
extern std::string gcPfadNtv2;

// The protocol file was created since the program started.
extern bool glProtoGeschrieben;
