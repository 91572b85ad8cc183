// The main data window's settings as a list of {key, value} text pairs, and
// the configuration file (.vlx) that holds such a list. No Qt.
//
// A configuration file: the header line "Lattisculpt VLX", then one pair a
// line, the key left-aligned in characters 1 to 20 (padded with blanks),
// the value from character 21 on as held, without control characters (line
// ends among them); every line ends in CR LF.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using SettingsPairs = std::vector<std::pair<std::string, std::string>>;

// The 33 keys in the order the window writes them.
inline constexpr std::array<const char*, 33> kSettingsKeys = {
    "ParaLesPfadQ", "ParaLesNamQ",    "ParaLesPfadZ", "ParaLesNamZ", "ParaSchrPfadN",
    "ParaSchrNamN", "ParaEllQ",       "ParaEllZ",     "ParaCombo",   "ParaBezQ",
    "ParaBezZ",     "ParaS_LAT",      "ParaN_LAT",    "ParaLAT_INC", "ParaW_LON",
    "ParaE_LON",    "ParaLON_INC",    "ParaAusreis",  "ParaAusOhne", "ParaModel",
    "ParaQuality",  "ParaKlaffungen", "ParaSystemF",  "ParaSystemT", "ParaSubName",
    "ParaKomma",    "ParaUeberLes",   "ParaSchrOrg",  "ParaSchrGeo", "ParaSchrEll",
    "ParaBinary",   "ParaNtv2Qual",   "ParaKom"};

// The order in which the INI section is read.
inline constexpr std::array<const char*, 33> kSettingsReadOrder = {
    "ParaCombo",      "ParaLesPfadQ", "ParaLesNamQ", "ParaLesPfadZ", "ParaLesNamZ",
    "ParaSchrPfadN",  "ParaSchrNamN", "ParaEllQ",    "ParaEllZ",     "ParaBezQ",
    "ParaBezZ",       "ParaAusreis",  "ParaAusOhne", "ParaModel",    "ParaQuality",
    "ParaKlaffungen", "ParaSystemF",  "ParaSystemT", "ParaSubName",  "ParaKomma",
    "ParaUeberLes",   "ParaSchrOrg",  "ParaSchrGeo", "ParaSchrEll",  "ParaBinary",
    "ParaNtv2Qual",   "ParaKom",      "ParaS_LAT",   "ParaN_LAT",    "ParaLAT_INC",
    "ParaW_LON",      "ParaE_LON",    "ParaLON_INC"};

// The keys whose values are names of files and folders.
inline constexpr std::array<const char*, 6> kNameKeys = {
    "ParaLesPfadQ", "ParaLesNamQ", "ParaLesPfadZ", "ParaLesNamZ", "ParaSchrPfadN", "ParaSchrNamN"};

// How a control of the form shows its key's value as it stands.
enum class SettingShown {
    Text, // a text field: the value is its text
    Flag, // a check box: "T" when checked, else "F" (flagValue)
};

// A key shown by one control.
struct SettingControl {
    const char* key;
    const char* control;
    SettingShown shown;
};

// The keys that one control shows as it stands, in the order of
// kSettingsKeys: the one table from which the settings are both written and
// shown. The other keys (folders, files, axes, the formats and ellipsoids,
// the model's three buttons) have rules of their own.
inline constexpr std::array<SettingControl, 23> kSettingsControls = {{
    {"ParaBezQ", "EDITBEZQ", SettingShown::Text},
    {"ParaBezZ", "EDITBEZZ", SettingShown::Text},
    {"ParaS_LAT", "S_LAT", SettingShown::Text},
    {"ParaN_LAT", "N_LAT", SettingShown::Text},
    {"ParaLAT_INC", "LAT_INC", SettingShown::Text},
    {"ParaW_LON", "W_LON", SettingShown::Text},
    {"ParaE_LON", "E_LON", SettingShown::Text},
    {"ParaLON_INC", "LON_INC", SettingShown::Text},
    {"ParaAusreis", "CHECKAUSREISTEST", SettingShown::Flag},
    {"ParaAusOhne", "CHECKAUSREISOHNE", SettingShown::Flag},
    {"ParaQuality", "CHECKQUALITAET", SettingShown::Flag},
    {"ParaKlaffungen", "CHECKKLAFFUNGEN", SettingShown::Flag},
    {"ParaSystemF", "SYSTEMQ", SettingShown::Text},
    {"ParaSystemT", "SYSTEMZ", SettingShown::Text},
    {"ParaSubName", "GITTERNAME", SettingShown::Text},
    {"ParaKomma", "CHECKKOMMA", SettingShown::Flag},
    {"ParaUeberLes", "UEBERLESEN", SettingShown::Text},
    {"ParaSchrOrg", "CHECKORGOUT", SettingShown::Flag},
    {"ParaSchrGeo", "CHECKGEOOUT", SettingShown::Flag},
    {"ParaSchrEll", "CHECKELLPAR", SettingShown::Flag},
    {"ParaBinary", "CHECKERZEUGEGSB", SettingShown::Flag},
    {"ParaNtv2Qual", "CHECKPRUEFEGSB", SettingShown::Flag},
    {"ParaKom", "KOM", SettingShown::Text},
}};

// The entry of kSettingsControls for the key; null for a key with a rule
// of its own (or none).
inline const SettingControl* settingControl(std::string_view key)
{
    for (const SettingControl& c : kSettingsControls)
        if (key == c.key)
            return &c;
    return nullptr;
}

inline constexpr const char* kVlxHeader = "Lattisculpt VLX";
inline constexpr const char* kDefaultCombination = "0005100000051000";

// The value of the first pair with exactly this key; nothing when there is
// none or its value is blank (a blank value counts as missing).
std::optional<std::string> pairValue(const SettingsPairs& pairs, std::string_view key);

// A flag value: true only when the first character is "T".
inline bool flagValue(std::string_view value)
{
    return !value.empty() && value[0] == 'T';
}

// A number with exactly `decimals` decimals, rounded and written by the
// library's formatter (lsx::fixedText), right-aligned in `width` characters,
// padded on the left with zeros (after a minus sign) or blanks; never cut.
// Numbers stored as settings are read back with lsx::readNumber.
std::string fixedNumber(double value, int width, int decimals, char pad);

// The two axes in the 30-character form of the settings (15 characters
// each, 7 decimals, zero-padded).
std::string axesValue(double a, double b);

// True when the settings file and a configuration file give the value back
// as it is: UTF-8 without control characters (vlxText leaves them out, the
// settings file turns a line end into a blank) and without a blank or tab at
// either end (the settings file's reader drops them). A file name that
// fails this would be stored as another name.
// Every name that enters the settings (chosen in a dialog, read from a
// configuration file or from the settings file, typed as a folder) is held
// to this rule on its bytes, before anything decodes it; a name that fails
// is refused with the window's message 188 and never replaced by another.
bool configurationCanHold(std::string_view value);

// A name as a message shows it: in quotes, so that a blank at its end can be
// seen; each one-byte control character written as an escape ("\n",
// "\x1B"), and so is each byte that is not part of a UTF-8 character
// ("\xFF").
std::string shownName(std::string_view name);

// The configuration file's bytes for this list: one line per pair, the
// control characters of keys and values left out.
std::string vlxText(const SettingsPairs& pairs);
// The list a configuration file holds; nothing when its first line is not
// the header. Lines may end in CR LF or LF; a UTF-8 byte-order mark is
// skipped. Every line after the header becomes one pair: key = its first 20
// characters without trailing blanks, value = the rest, untrimmed. A key or
// value that is not valid UTF-8 (a file of the Windows program) is read as
// Windows-1252 (lsx::textFromStoredBytes), except the values of the file
// and folder keys (kNameKeys): a name is kept as its bytes, and the window
// decides when it applies them (a file or folder of exactly those bytes is
// that name, which it refuses; otherwise the name is the Windows program's),
// so a decoded name never stands for another file. The file the window
// writes is UTF-8.
std::optional<SettingsPairs> parseVlx(std::string_view bytes);
