#include "ui/shell/shellprofile.h"

#include "engine/messages.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/calcwindow/settingsfile.h"
#include "ui/calcwindow/settingspairs.h"
#include "ui/launcher.h"
#include "ui/shell/shelltexts.h"

#include <algorithm>

namespace {

constexpr const char* kConfig = "Config";

std::string flag(bool on)
{
    return on ? "T" : "F";
}

// A missing option is on.
bool readFlag(const std::string& value)
{
    return value.empty() || value == "T";
}

} // namespace

int profileNumber(const std::string& text, std::size_t from, std::size_t length)
{
    if (from >= text.size())
        return 0;
    const std::string_view number = lsx::trimmed(std::string_view(text).substr(from, length), " ");
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(std::string(number));
}

std::string profileDigits(long long value, int width)
{
    std::string s = std::to_string(std::max(0LL, value));
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

ShellProfile::ShellProfile(UiServices& services) : services_(services) {}

std::string ShellProfile::load(const std::function<std::string()>& defaultLanguage,
                               std::vector<std::string>& refusals) const
{
    const std::string ini = programIniFile();
    const auto value = [&](const char* key) { return GETINISTRING(kConfig, key, ini); };

    const std::string language = value("Sprache");
    gcSprache = (!language.empty() && ISSPRACHE(language)) ? language : defaultLanguage();

    // Colours: five times red, green, blue in three digits; a shorter text
    // keeps the defaults.
    gaFarbenStd = {WindowColour{220, 250, 235}, WindowColour{255, 225, 225},
                   WindowColour{240, 225, 255}, WindowColour{153, 204, 153},
                   WindowColour{222, 240, 222}};
    const std::string colours = value("Farben");
    for (std::size_t colour = 0; colour < 5; ++colour) {
        if (colours.size() > 44) {
            const std::size_t at = 9 * colour;
            const auto part = [&](std::size_t offset) {
                return static_cast<std::uint8_t>(profileNumber(colours, at + offset, 3));
            };
            gaFarben[colour] = WindowColour{part(0), part(3), part(6)};
        } else {
            gaFarben[colour] = gaFarbenStd[colour];
        }
    }
    gaFarbPinsel = gaFarben;
    gcFarben = colours;

    const std::string gradient = value("Gradient");
    gnGradient = gradient.empty() ? 15 : profileNumber(gradient, 0, gradient.size());
    const std::string gradDir = value("GradDir");
    gnGradDir = gradDir.empty() ? 7 : profileNumber(gradDir, 0, gradDir.size());

    glTooltip = readFlag(value("Tooltip"));
    glBegruessung = readFlag(value("Begruessung"));
    glEndeNachfrage = readFlag(value("EndeNachfrage"));
    glProtoSichern = readFlag(value("ProtoSichern"));

    // A folder is taken as the file holds it (decoded, a folder that is not
    // UTF-8 would stand for another); one the settings cannot hold is
    // refused with the setting, its name and why (said by the caller), and
    // the default stands in its place.
    const auto folder = [&](const char* key, ShellMessage setting) {
        const std::string stored = iniValueBytes(kConfig, key, ini);
        if (!stored.empty() && !configurationCanHold(stored)) {
            refusals.push_back(folderRefused(setting, key, stored));
            return userDataFolder();
        }
        return (!stored.empty() && ISDIR(stored)) ? stored : userDataFolder();
    };
    gcPfadProto = folder("DateiPfadP", ShellMessage::ProtocolFolderSetting);
    gcPfadExtern = folder("DateiPfadX", ShellMessage::ExternalFolderSetting);
    gcPfadKonfig = folder("DateiPfadK", ShellMessage::ConfigurationFolderSetting);

    // A path, or a program with its arguments ("gedit --new-window").
    const std::string editor = value("TextEditor");
    gcTextEditor =
        (!editor.empty() && (ISDIR(editor) || editorExists(editor))) ? editor : std::string();
    return value("Ansicht");
}

bool ShellProfile::save(const std::optional<std::string>& placement) const
{
    lsx::IniValues values = {{"Farben", gcFarben},
                             {"Gradient", profileDigits(gnGradient, 3)},
                             {"GradDir", profileDigits(gnGradDir, 3)}};
    if (placement)
        values.emplace_back("Ansicht", *placement);
    values.insert(values.end(), {{"Sprache", gcSprache},
                                 {"Tooltip", flag(glTooltip)},
                                 {"Begruessung", flag(glBegruessung)},
                                 {"EndeNachfrage", flag(glEndeNachfrage)},
                                 {"ProtoSichern", flag(glProtoSichern)},
                                 {"DateiPfadP", gcPfadProto},
                                 {"DateiPfadX", gcPfadExtern},
                                 {"DateiPfadK", gcPfadKonfig},
                                 {"TextEditor", gcTextEditor}});
    // The program is ending: a refusal is said in a box that waits for the
    // user, once with the data window's refusal for the same reason.
    return writeSettings(services_, SettingsRefusal::Box, kConfig, values) == 0;
}

int ShellProfile::saveTextEditor(UiServices& services, const std::string& editor)
{
    return writeSettings(services, SettingsRefusal::Popup, kConfig, {{"TextEditor", editor}});
}

std::string ShellProfile::folderRefused(ShellMessage setting, const std::string& key,
                                        const std::string& folder)
{
    const std::vector<std::string> texts = GETSPRACHFILETEXT("WINSHELL");
    const std::string said = shellMessage(texts, ShellMessage::StoredFolderRefused);
    // Without the text (a language file of an older version), the refusal
    // is still said, by the name and why.
    if (said.find('#') == std::string::npos)
        return notStorable(folder);
    return lsx::fillIn(said, {shellMessage(texts, setting), key, notStorable(folder),
                              shownName(userDataFolder())});
}

std::string ShellProfile::notStorable(const std::string& name)
{
    const auto texts = GETSPRACHFILETEXT("DTACALCPAR");
    const std::size_t index = static_cast<std::size_t>(CalcMessage::kMsgNameNotStorable) - 1;
    return shownName(name) + ": " + (index < texts.size() ? texts[index] : "");
}
