// The items of the main data window's combo boxes, each {name, value}: the
// 26 coordinate formats of the point files and the ellipsoids of the
// geodesy layer's catalogue. Values are what the settings store (format
// 1..26, ellipsoid catalogue number; 1000 the user ellipsoid). Beside them,
// the axes behind an ellipsoid number.
#pragma once

#include <string>
#include <utility>
#include <vector>

using Choices = std::vector<std::pair<std::string, int>>;

// The formats in their order, named in German or English.
Choices coordinateFormats(bool german);

// The catalogue's ellipsoids in the geodesy layer's current language,
// sorted by name, each name once (the first number wins), without the
// NTv2 entries, and the user ellipsoid (1000) last.
Choices ellipsoidChoices();

// The axes [m] of the catalogue ellipsoid with this number, of the source
// (true) or target side.
void catalogueAxes(bool source, int number, double& a, double& b);
// Sets the geodesy layer's user ellipsoid (number 1000) of one side.
void setUserEllipsoid(bool source, double a, double b);
