/*
 * Writes one section of the program's settings file through the INI writer and reports a refusal,
 * as a popup or once in a box at program end. The wording is built by settingsNotWritten from the
 * calculation messages' text table.
 */
#include "ui/calcwindow/settingsfile.h"

#include "engine/messages.h"
#include "lib/text.h"
#include "settings/globals.h"

#include <cstring>

int writeSettings(UiServices& services, SettingsRefusal saidIn, const std::string& section,
                  const lsx::IniValues& values)
{
    const std::string file = programIniFile();
    const int error = lsx::writeIniValuesError(section, values, file);
    // A file the start could not read: the start said so.
    if (error == 0 || settingsReadError() != 0)
        return error;
    const std::string text = settingsNotWritten(file, error);
    if (saidIn == SettingsRefusal::Box)
        EndOfRun::errorBoxOnce(services, gcProgramm, text);
    else
        services.error(text);
    return error;
}

std::string settingsNotWritten(const std::string& file, int error)
{
    const auto texts = GETSPRACHFILETEXT("DTACALCPAR");
    // Message numbers count from 1 and the table from 0. A table too short falls back to a bare
    // pattern filled with the file and the system's reason.
    const auto index = static_cast<std::size_t>(CalcMessage::kMsgCannotWrite) - 1;
    return lsx::fillIn(index < texts.size() ? texts[index] : "#: #", {file, std::strerror(error)});
}
