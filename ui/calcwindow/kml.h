// The KML files of the map service: the grid's outline with its four
// corners, and a one-point test file. No Qt.
//
// Both are UTF-8 XML with CR LF after every line. The descriptions are
// HTML that globe viewers render: in the texts taken from the window "&",
// "<" and ">" are written as character references, so they show as typed
// and never as markup; only the program's own "<br>" break lines. The
// descriptions go into CDATA sections, except that a "]]>" inside them
// is split across two sections, so that it cannot end the section early,
// and that characters XML 1.0 does not allow (control characters other than
// TAB, LF and CR, U+FFFE, U+FFFF) are left out and bytes that are no UTF-8
// become U+FFFD, so that every file is well-formed XML.
#pragma once

#include <string>
#include <string_view>

struct KmlGrid {
    bool german = false;
    std::string description; // the polygon's description (already built)
    std::string westText;    // the limit fields as typed (trimmed)
    std::string southText;
    std::string eastText;
    std::string northText;
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0; // WGS 84 [deg]
    std::string ellipsoidName;                               // the source ellipsoid's name
};

// A CDATA section holding the text.
std::string kmlCdata(std::string_view text);

// The polygon's description (HTML) from the two field texts (see the
// window's map service).
std::string kmlDescription(bool german, std::string_view sourceText, std::string_view gridName);

std::string kmlGridText(const KmlGrid& grid);
std::string kmlTestText(double lon, double lat);
