// The main data window's settings: the form's defaults, the settings pairs
// read from and written to the form, their section in the program's INI
// file and the configuration files (.vlx).
//
// Works on the form through CalcForm and on the engine's ellipsoid rows and
// flags; asks questions and shows file dialogs through the services. The
// run's folders and files are the program's globals (gcPfadQuelle,
// gcDateiQuelle, ...). Stored values are checked as typed ones are: a file
// name that names no file is dropped, axes outside the usable range never
// reach the run. A file or folder name that the settings cannot hold
// (configurationCanHold), in a configuration file or in the settings file,
// is refused with the name and why, and nothing is taken in its place.
#pragma once

#include "engine/calcengine.h"
#include "ui/calcwindow/choices.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/calcwindow/calcform.h"
#include "ui/calcwindow/settingspairs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

// The largest configuration file read, in bytes (one the program writes
// holds about two kilobytes).
inline constexpr std::uint64_t kConfigurationFileLimit = std::uint64_t{1} << 20;

class FormSettings {
public:
    // Everything given must outlive the settings; the lists are read when
    // used (they change with the language). owner owns the dialogs (may be
    // null).
    FormSettings(CalcForm& form, CalcEngine& engine, CalcServices& services, QWidget* owner,
                 const Choices& formats, const Choices& ellipsoids);

    // The defaults: formats and ellipsoids from the 16-digit combination
    // (four 4-digit numbers: source format, source ellipsoid, target
    // format, target ellipsoid; an unknown format becomes 1, an unknown
    // ellipsoid the user ellipsoid 1000; a combination of another length
    // the default one), no files, empty limits, the Helmert model, every
    // option off.
    void applyDefaults(const std::string& combination = {});
    // After a Yes to the question: the user ellipsoids back to the geodesy
    // layer's and the defaults.
    void resetToStandard();

    // The form's settings as pairs, in the order of kSettingsKeys.
    SettingsPairs pairs();
    // Shows the settings of these pairs; missing keys take defaults. A
    // relative file name is read in `listFolder` (ending in "/"; the folder
    // of the configuration file that held the pairs) when one is given.
    void apply(const SettingsPairs& pairs, const std::string& listFolder = {});
    // The settings section of the program's INI file.
    void readIni();
    // Writes the pairs to the INI file when the window ends; a failure is
    // said in a box that waits for the user.
    void writeIni();

    // Asks for a file name and writes the pairs as a configuration file.
    void saveConfiguration();
    // Reads a configuration file (the given one, else one the user picks)
    // and shows its settings; an unreadable or foreign file is reported and
    // changes nothing. True when the settings were taken over.
    bool loadConfiguration(const std::optional<std::string>& file);

private:
    const std::string& msg(CalcMessage n) const { return engine_.message(n); }
    std::string cannotOpen(const std::string& name, int error) const;
    // True when the settings can hold the name; else false, said with the
    // name (message 188).
    bool storable(const std::string& name);
    void rememberConfigurationFolder(const std::string& file);
    void applyFile(int which, const std::optional<std::string>& value, const std::string& folder);
    void applyEllipsoidPair(bool source, const std::optional<std::string>& value);
    void setModel(int pressed, bool on);

    CalcForm& form_;
    CalcEngine& engine_;
    CalcServices& services_;
    QWidget* owner_;
    const Choices& formats_;
    const Choices& ellipsoids_;
};
