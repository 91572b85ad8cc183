/*
 * Defines the program-wide values declared in the header with their start defaults, and builds the
 * INI file and working folders from gcPfadDaten and the folder settings. The language calls pass
 * on to the lib/language.h overloads with gaSprachen, and for texts gcSprache, read at each call,
 * so they answer from the table and language current then.
 */
#include "settings/globals.h"

#include "lib/ini.h"

WINSHELL* goShell = nullptr;
DTACALCPAR* goCalcPar = nullptr;
DLGMSG* goMsg = nullptr;
GPRINTER* goDrucker = nullptr;

std::string gcProgramm = "Lattisculpt";
std::string gcVersion = "5.14";

std::string gcPfadProgData;
std::string gcPfadDaten;
std::string gcPfadIni;
bool glNetzwerk = false;
bool glIniNeu = false;

std::string gcTextEditor;
std::string gcPfadProto;
std::string gcPfadExtern;
std::string gcPfadKonfig;
bool glTooltip = true;
bool glBegruessung = true;
bool glEndeNachfrage = true;
bool glProtoSichern = true;
std::string gcSprache = "eng";
std::string gcFarben;
// The defaults that the settings load gives an empty entry.
int gnGradient = 15;
int gnGradDir = 7;

// The braces value-initialise the arrays, so all five entries of each start without a value.
WindowColours gaFarben{};
WindowColours gaFarbenStd{};
WindowColours gaFarbPinsel{};

LanguageTable gaSprachen;

std::string gcDateiQuelle;
std::string gcDateiZiel;
std::string gcDateiNtv2;
std::string gcPfadQuelle;
std::string gcPfadZiel;
std::string gcPfadNtv2;

bool glProtoGeschrieben = false;

std::string programIniFile()
{
    // gcPfadDaten ends with "/", so plain joining works; before start-up sets it, the result is
    // just "lattisculpt.ini".
    return gcPfadDaten + "lattisculpt.ini";
}

int settingsReadError()
{
    return lsx::unreadIniError(programIniFile());
}

std::string userDataFolder()
{
    return gcPfadDaten + "UserData/";
}

std::string protocolFolder()
{
    // The fallback is taken at each call, so clearing gcPfadProto moves protocols to UserData/ at
    // once.
    return gcPfadProto.empty() ? userDataFolder() : gcPfadProto;
}

std::string externalFolder()
{
    return gcPfadExtern.empty() ? userDataFolder() : gcPfadExtern;
}

std::vector<std::string> GETSPRACHFILETEXT(const std::string& windowClass,
                                           const std::string& suffix)
{
    // A language switch through gcSprache takes effect at the next call.
    return GETSPRACHFILETEXT(gaSprachen, gcSprache, windowClass, suffix);
}

std::vector<ControlText> GETSPRACHFILECONTROL(const std::string& windowClass,
                                              const std::vector<std::string>& controls)
{
    return GETSPRACHFILECONTROL(gaSprachen, gcSprache, windowClass, controls);
}

std::vector<std::vector<std::string>> GETSPRACHFILEMENUE(const std::string& windowClass,
                                                         const std::vector<std::string>& rows)
{
    return GETSPRACHFILEMENUE(gaSprachen, gcSprache, windowClass, rows);
}

std::string GETSPRACHPFAD(const std::string& code)
{
    return GETSPRACHPFAD(gaSprachen, code);
}

unsigned GETSPRACHCODEPAGE(const std::string& code)
{
    return GETSPRACHCODEPAGE(gaSprachen, code);
}

bool ISSPRACHE(const std::string& code)
{
    return ISSPRACHE(gaSprachen, code);
}
