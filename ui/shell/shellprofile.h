// The shell's settings in the program's INI file, section "Config": the
// placement (placement.h), the language, the five window colours and the
// gradient, the four options (tooltips, greeting, exit question, protocol
// copy at exit), the three folders and the text editor. Read at the start
// into the program's globals, written back when the program ends.
//
// Stored values are checked when read: a language that is not installed,
// a folder that does not exist or an editor that cannot be started is
// replaced by its default; a folder the settings cannot hold
// (configurationCanHold) too, and said once the window is up, with the
// setting, the name and the default that stands in;
// a broken number reads as 0, a colour text too short for the five colours
// gives the default colours.
#pragma once

#include "ui/uimessages.h"
#include "ui/uiservices.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A fixed-width number of the settings (or of a language file): the slice
// of `text` as its number; blanks around it are ignored, anything else (or
// more than nine digits) reads as 0.
int profileNumber(const std::string& text, std::size_t from, std::size_t length);
// The number in `width` digits with leading zeros (a negative one as 0).
std::string profileDigits(long long value, int width);

class ShellProfile {
public:
    // The services must outlive the profile.
    explicit ShellProfile(UiServices& services);

    // Reads the section into the program's globals and returns the stored
    // placement ("" when there is none). A language the settings do not
    // name, or one that is not installed, becomes defaultLanguage(). What
    // the settings held and could not give (a folder they cannot hold) is
    // added to `refusals`, to be said once the window is up: the start reads
    // the settings before the message service exists.
    std::string load(const std::function<std::string()>& defaultLanguage,
                     std::vector<std::string>& refusals) const;
    // Writes the globals, and the placement when one is given (a minimised
    // window has none), in one replacement of the file: a failure or a kill
    // leaves the old settings whole. The program is ending, so a refusal is
    // said in a box that waits for the user (writeSettings). False when
    // nothing was written.
    bool save(const std::optional<std::string>& placement) const;

    // Writes the text editor alone, at once ("View protocol file" reads it
    // from the file when clicked); a refusal is said in a popup
    // (writeSettings). 0, or the reason it was refused (an errno).
    static int saveTextEditor(UiServices& services, const std::string& editor);

    // Why the settings cannot hold a name (configurationCanHold), in the
    // data window's words, with the name.
    static std::string notStorable(const std::string& name);
    // The refusal of a stored folder at the start: which setting (its name
    // in the shell's message table and its key), the folder and why
    // (notStorable), and that the default folder (userDataFolder()) stands
    // in its place. In the language of gcSprache.
    static std::string folderRefused(ShellMessage setting, const std::string& key,
                                     const std::string& folder);

private:
    UiServices& services_;
};
