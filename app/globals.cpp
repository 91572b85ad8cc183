/*
 * Defines the program-wide settings and references declared in the header, with their start
 * values. The four object pointers stay null until their creators set them, and the folder and
 * file texts stay empty until the start-up fills them.
 */
#include "globals.h"

WINSHELL* goShell = nullptr;
DTACALCPAR* goCalcPar = nullptr;
DLGMSG* goMsg = nullptr;
GPRINTER* goDrucker = nullptr;

std::string gcProgramm = "Lattisculpt";
// The INI version check reads the number after the last blank of "Lattisculpt 5.14", giving 5.14.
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
bool glProtoSichern = false;
std::string gcSprache = "eng";
std::string gcFarben;
int gnGradient = 0;
int gnGradDir = 0;

std::string gcDateiQuelle;
std::string gcDateiZiel;
std::string gcDateiNtv2;
std::string gcPfadQuelle;
std::string gcPfadZiel;
std::string gcPfadNtv2;

bool glProtoGeschrieben = false;
