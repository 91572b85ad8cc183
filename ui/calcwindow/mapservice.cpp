/*
 * Carries the map button's work from the form to the globe viewer. showGrid first checks the
 * terms, through termsAccepted and else askTerms. gridCorners then checks the four limit fields
 * and converts them with the geodesy layer, kml.h turns them into text, writeKml replaces the file
 * in the protocol folder and startViewer opens it. Two pieces of state last across presses:
 * sessionAnswer_, an answer the INI file did not take, and viewerFolder_, the viewer's folder once
 * found.
 */
#include "ui/calcwindow/mapservice.h"

#include "engine/griddefinition.h"
#include "engine/messages.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"
#include "settings/globals.h"
#include "ui/calcwindow/kml.h"
#include "ui/calcwindow/settingsfile.h"
#include "ui/launcher.h"

#include <cstring>

using enum CalcMessage;

using lsx::isBlank;

namespace {

using griddef::Axis;
using griddef::Role;

// The grid fields of the four limits [deg].
constexpr const char* kSouthField = griddef::field(Axis::Latitude, Role::Low).name;
constexpr const char* kNorthField = griddef::field(Axis::Latitude, Role::High).name;
constexpr const char* kWestField = griddef::field(Axis::Longitude, Role::Low).name;
constexpr const char* kEastField = griddef::field(Axis::Longitude, Role::High).name;

} // namespace

MapService::MapService(CalcForm& form, CalcEngine& engine, CalcServices& services, QWidget* owner)
    : form_(form), engine_(engine), services_(services), owner_(owner)
{}

// The checks run in a fixed order: empty fields, then the numbers, then the ellipsoid choice. The
// first failure is reported and ends the call with the outputs untouched.
bool MapService::gridCorners(double& west, double& south, double& east, double& north)
{
    // The first empty limit in the order of the grid fields is named.
    for (const griddef::Field& f : griddef::kFields)
        if (f.isLimit() && isBlank(form_.text(f.name), lsx::kBlanksAndLineEnds)) {
            form_.MELDUNGFEHLER(engine_.gridFieldMessage(kMsgLimitsIncomplete, f.name));
            return false;
        }
    const double s = lsx::readNumber(form_.text(kSouthField));
    const double n = lsx::readNumber(form_.text(kNorthField));
    const double w = lsx::readNumber(form_.text(kWestField));
    const double e = lsx::readNumber(form_.text(kEastField));
    // The limits must span a real area within the globe's range: west 5, east 15, south 47, north
    // 55 pass, while west 15 with east 5, or north 91, fail.
    if (w >= e || s >= n || w < -180.0 || e > 180.0 || s < -90.0 || n > 90.0) {
        form_.MELDUNGFEHLER(msg(kMsgLimitsInvalid));
        return false;
    }
    // Selections are 1-based row numbers into the engine's ellipsoid tables; below 1 means nothing
    // is chosen.
    const int rq = form_.selected("COMELLQ"), rz = form_.selected("COMELLZ");
    if (rq < 1 || rz < 1 || rq > static_cast<int>(engine_.aEllQuelle.size()) ||
        rz > static_cast<int>(engine_.aEllZiel.size())) {
        form_.MELDUNGFEHLER(msg(kMsgLimitsIncomplete));
        return false;
    }
    const auto src = engine_.aEllQuelle[static_cast<std::size_t>(rq - 1)];
    const auto tgt = engine_.aEllZiel[static_cast<std::size_t>(rz - 1)];
    // User ellipsoid 1000 takes the first two values of the chosen source row on the source side
    // and fixed axes on the target side. Each step runs only if the one before it succeeded.
    bool ok = terrakit::setuserellsource(1000, src[0], src[1]) != 0;
    ok = ok && terrakit::setuserelltarget(1000, 6378137.0, 6356752.31425) != 0;
    double x = 0.0, y = 0.0;
    ok = ok && terrakit::coordtrans4(w, s, 6, 1150, &x, &y, 6, 1150, 0) != 0;
    // The outputs are written per corner, so if the second corner fails, west and south are set
    // while east and north keep their old values.
    if (ok)
        west = x, south = y;
    ok = ok && terrakit::coordtrans4(e, n, 6, 1150, &x, &y, 6, 1150, 0) != 0;
    if (ok)
        east = x, north = y;
    if (!ok) {
        std::string error;
        terrakit::geterrorcode(error);
        form_.MELDUNGFEHLER(error);
    }
    // This runs on success and failure alike, returning the target user ellipsoid to the chosen
    // target row so later calculations do not see the fixed axes.
    terrakit::setuserelltarget(1000, tgt[0], tgt[1]);
    return ok;
}

bool MapService::termsAccepted() const
{
    // A kept session answer overrides the file. Otherwise only "yes", in any letter case, counts,
    // so a missing or empty entry means not accepted.
    if (sessionAnswer_)
        return *sessionAnswer_ == "Yes";
    return lsx::asciiLower(GETINISTRING("Copyright", "MapServerAccept", programIniFile())) == "yes";
}

void MapService::keepAnswer(const char* answer)
{
    // An answer that cannot be stored holds for the session (a refusal is
    // said where the file is written).
    if (writeSettings(services_, SettingsRefusal::Popup, "Copyright",
                      {{"MapServerAccept", answer}}) == 0)
        sessionAnswer_.reset();
    else
        sessionAnswer_ = answer;
}

bool MapService::showGrid()
{
    if (!termsAccepted()) {
        askTerms();
        if (!termsAccepted())
            return false;
    }
    KmlGrid g;
    // Once the terms are accepted the result is true, even when the limits or the write fail;
    // those failures are already reported.
    if (!gridCorners(g.west, g.south, g.east, g.north))
        return true;
    g.german = gcSprache == "ger";
    g.description = kmlDescription(g.german, form_.text("EDITBEZQ"), form_.text("GITTERNAME"));
    g.westText = form_.text(kWestField);
    g.southText = form_.text(kSouthField);
    g.eastText = form_.text(kEastField);
    g.northText = form_.text(kNorthField);
    g.ellipsoidName = form_.selectedText("COMELLQ");
    const std::string file = protocolFolder() + "lattisculpt.kml";
    // Written whole or not at all: the viewer never gets a broken file.
    if (!writeKml(file, kmlGridText(g)))
        return true;
    if (!startViewer(file))
        form_.MELDUNGFEHLER(msg(kMsgViewerFailed));
    return true;
}

void MapService::showTest()
{
    // One file name for the test and the grid (the test replaces the grid's).
    const std::string file = protocolFolder() + "lattisculpt.kml";
    if (!writeKml(file, kmlTestText(8.68333333, 50.11666667)))
        return;
    if (!startViewer(file))
        form_.MELDUNGFEHLER(msg(kMsgViewerFailed));
}

bool MapService::writeKml(const std::string& file, const std::string& text)
{
    const int error = lsx::replaceFileContentsError(file, text);
    if (error != 0)
        form_.MELDUNGFEHLER(engine_.cannotWrite(file, error));
    return error == 0;
}

bool MapService::startViewer(const std::string& file)
{
    // Tried in order: the default KML application when its desktop id names the globe viewer
    // (case-insensitive), then the viewer in the program folders, then the default application
    // whatever it is. A command's first argument is the program and the rest are its arguments.
    const auto cmd = defaultCommandFor(file, "application/vnd.google-earth.kml+xml");
    const auto start = [this](const DesktopCommand& c) {
        return services_.startProgram(
            c.arguments.front(),
            std::vector<std::string>(c.arguments.begin() + 1, c.arguments.end()));
    };
    if (cmd) {
        const std::string id = lsx::asciiLower(cmd->desktopId);
        if ((id.find("googleearth") != std::string::npos ||
             id.find("google-earth") != std::string::npos) &&
            start(*cmd))
            return true;
    }
    // The lookup runs only while the folder is empty, so a found folder is reused and a failed
    // lookup is retried at the next call.
    if (viewerFolder_.empty())
        viewerFolder_ = GETAPPPATH("google-earth-pro", "google/earth/pro");
    if (!viewerFolder_.empty() &&
        services_.startProgram(viewerFolder_ + "google-earth-pro", {file}))
        return true;
    return cmd && start(*cmd);
}

void MapService::askTerms()
{
    const int r = services_.choose(owner_, msg(kMsgTermsTitle), msg(kMsgTermsQuestion),
                                   {6, 7, msg(kMsgShowTermsButton), msg(kMsgTestViewerButton), 9});
    // r is the position of the pressed button in the list above, counted from 1; any other value,
    // such as a closed box, changes nothing.
    switch (r) {
    case 1: keepAnswer("Yes"); break;
    case 2: keepAnswer("No"); break;
    case 3:
        // Reading the terms records "No" only when no answer exists yet, in the session or in the
        // file, so an earlier Yes is kept.
        if (!sessionAnswer_ &&
            GETINISTRING("Copyright", "MapServerAccept", programIniFile()).empty())
            keepAnswer("No");
        openTerms();
        break;
    // Test and help store no answer, so showGrid still finds the terms unaccepted and returns
    // false.
    case 4: showTest(); break;
    case 5: showHelp(); break;
    default: break;
    }
}

std::string MapService::termsPage(const std::string& language)
{
    // Any language other than "ger" and "bos" gets the English page.
    const std::string hl = language == "ger" ? "de" : language == "bos" ? "bs" : "en";
    return "https://www.google.com/help/terms_maps/?hl=" + hl;
}

void MapService::openTerms()
{
    services_.openUrlOrSay(termsPage(gcSprache));
}

void MapService::showHelp()
{
    services_.showHelp("a_kartendienst");
}
