/*
 * EndOfRun objects share one function-static set of (title, text) pairs. The outermost object
 * creates the set and clears it, so nested objects share it. errorBoxOnce suppresses a repeated
 * box only while some EndOfRun lives.
 */
#include "ui/uiservices.h"

#include "settings/globals.h"

#include <optional>
#include <set>

namespace {

// The boxes said while an EndOfRun lives; none while none lives.
std::optional<std::set<std::pair<std::string, std::string>>>& endOfRunBoxes()
{
    static std::optional<std::set<std::pair<std::string, std::string>>> boxes;
    return boxes;
}

} // namespace

// outermost_ is true only when no set exists yet.
EndOfRun::EndOfRun() : outermost_(!endOfRunBoxes())
{
    if (outermost_)
        endOfRunBoxes().emplace();
}

EndOfRun::~EndOfRun()
{
    if (outermost_)
        endOfRunBoxes().reset();
}

void EndOfRun::errorBoxOnce(UiServices& services, const std::string& title, const std::string& text)
{
    auto& boxes = endOfRunBoxes();
    // With no live EndOfRun every box is shown; emplace returning false means this pair was
    // already said.
    if (boxes && !boxes->emplace(title, text).second)
        return;
    services.errorBox(title, text);
}

bool UiServices::openUrlOrSay(const std::string& url)
{
    if (openUrl(url))
        return true;
    // Any language other than "ger" gets the English text.
    const bool german = gcSprache == "ger";
    // rfind at position 0 tests the prefix; substr(7) drops the seven characters of "mailto:".
    const bool mail = url.rfind("mailto:", 0) == 0;
    const std::string text =
        mail ? (german ? "Es konnte kein E-Mail-Programm gestartet werden für "
                       : "No e-mail program could be started for ")
             : (german ? "Es konnte kein Webbrowser gestartet werden für die Adresse "
                       : "No web browser could be started for the address ");
    error(text + (mail ? url.substr(7) : url));
    return false;
}
