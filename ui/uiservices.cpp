#include "ui/uiservices.h"

#include "settings/globals.h"

bool UiServices::openUrlOrSay(const std::string& url)
{
    if (openUrl(url))
        return true;
    const bool german = gcSprache == "ger";
    const bool mail = url.rfind("mailto:", 0) == 0;
    const std::string text =
        mail ? (german ? "Es konnte kein E-Mail-Programm gestartet werden für "
                       : "No e-mail program could be started for ")
             : (german ? "Es konnte kein Webbrowser gestartet werden für die Adresse "
                       : "No web browser could be started for the address ");
    error(text + (mail ? url.substr(7) : url));
    return false;
}
