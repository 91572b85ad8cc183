// The main data window's map service: the grid's outline shown in the
// globe viewer, a one-point test, and the terms of use the user accepts
// first.
//
// The outline is written as a KML file (kml.h) into the protocol folder and
// opened with the viewer: the default application of KML files when it is
// the viewer, else the viewer installed under the program folders, else
// whatever opens KML files. The answer to the terms is kept in the
// program's INI file ([Copyright] MapServerAccept=Yes/No); where it cannot
// be stored there (the settings file could not be read at the start, or
// the write fails), it is kept for the service's life, so the terms are
// not asked again at every press.
#pragma once

#include "engine/calcengine.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/calcwindow/calcform.h"

#include <optional>
#include <string>

class QWidget;

class MapService {
public:
    // Everything given must outlive the service; owner owns the question
    // box (may be null).
    MapService(CalcForm& form, CalcEngine& engine, CalcServices& services, QWidget* owner);

    // The grid's limits [deg] on the source ellipsoid as WGS 84 longitudes
    // and latitudes. False (reported) when a limit is missing, the limits
    // are no area, an ellipsoid is not chosen or the geodesy layer fails.
    bool gridCorners(double& west, double& south, double& east, double& north);
    // Shows the grid's outline once the terms are accepted (asks for them
    // first). False when they are not accepted.
    bool showGrid();
    // Shows the one-point test file.
    void showTest();
    // The box about the terms: accept, refuse, read them, test, help.
    void askTerms();
    // Whether the terms are accepted: the answer kept for the session, else
    // the stored one.
    bool termsAccepted() const;
    void openTerms();
    void showHelp();
    // Opens a KML file in the viewer; false when every way failed.
    bool startViewer(const std::string& file);

    // The address of the terms of use in the language ("ger", "eng", ...).
    static std::string termsPage(const std::string& language);

private:
    const std::string& msg(CalcMessage n) const { return engine_.message(n); }
    // Writes the KML file whole; a failure is said with the file and the
    // system's reason.
    bool writeKml(const std::string& file, const std::string& text);
    // Stores the answer to the terms ("Yes" or "No"); where it cannot be
    // stored, keeps it for the session, and says why unless the start has
    // said it (a settings file it could not read).
    void keepAnswer(const char* answer);

    CalcForm& form_;
    CalcEngine& engine_;
    CalcServices& services_;
    QWidget* owner_;
    std::string viewerFolder_;                 // the installed viewer's folder, once found
    std::optional<std::string> sessionAnswer_; // the answer the settings file could not take
};
