/*
 * Builds the combo-box item lists and wraps the terrakit ellipsoid calls. Format items come from a
 * fixed table of 26 German/English name pairs and take their position plus one as their value.
 * Ellipsoid items are read from the terrakit catalogue by number, filtered, sorted, and then given
 * the user ellipsoid 1000 at the end. catalogueAxes and setUserEllipsoid pick terrakit's source or
 * target call by a flag.
 */
#include "ui/calcwindow/choices.h"

#include "lib/text.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>

namespace {

// {German, English}
constexpr const char* kFormats[26][2] = {
    {"Kartesische Koordinaten (X,Y,Z)", "Cartesian Coordinates (X,Y,Z)"},
    {"Kartesische Koordinaten (Nr,X,Y,Z)", "Cartesian Coordinates (No,X,Y,Z)"},
    {"Geographische Koord. [Grad] (L,B,H)", "Geographic Coordinates [deg] (lon,lat,hgt)"},
    {"Geographische Koord. [Grad] (Nr,L,B,H)", "Geographic Coordinates [deg] (No,lon,lat,hgt)"},
    {"Geographische Koord. [Grad] (B,L,H)", "Geographic Coordinates [deg] (lat,lon,hgt)"},
    {"Geographische Koord. [Grad] (Nr,B,L,H)", "Geographic Coordinates [deg] (No,lat,lon,hgt)"},
    {"Geographische Koord. [Grad] (L,B)", "Geographic Coordinates [deg] (lon,lat)"},
    {"Geographische Koord. [Grad] (Nr,L,B)", "Geographic Coordinates [deg] (No,lon,lat)"},
    {"Geographische Koord. [Grad] (B,L)", "Geographic Coordinates [deg] (lat,lon)"},
    {"Geographische Koord. [Grad] (Nr,B,L)", "Geographic Coordinates [deg] (No,lat,lon)"},
    {"Geogr. Koord. [Grad,Min,Sek] (L,B,H)", "Geogr. Coord. [deg,min,sec] (lon,lat,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,L,B,H)", "Geogr. Coord. [deg,min,sec] (No,lon,lat,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (B,L,H)", "Geogr. Coord. [deg,min,sec] (lat,lon,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,B,L,H)", "Geogr. Coord. [deg,min,sec] (No,lat,lon,hgt)"},
    {"Geogr. Koord. [Grad,Min,Sek] (L,B)", "Geogr. Coord. [deg,min,sec] (lon,lat)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,L,B)", "Geogr. Coord. [deg,min,sec] (No,lon,lat)"},
    {"Geogr. Koord. [Grad,Min,Sek] (B,L)", "Geogr. Coord. [deg,min,sec] (lat,lon)"},
    {"Geogr. Koord. [Grad,Min,Sek] (Nr,B,L)", "Geogr. Coord. [deg,min,sec] (No,lat,lon)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (E,N,H)",
     "UTM Coordinates (north) [8/7 digits] (E,N,hgt)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (Nr,E,N,H)",
     "UTM Coordinates (north) [8/7 digits] (No,E,N,hgt)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (E,N)", "UTM Coordinates (north) [8/7 digits] (E,N)"},
    {"UTM-Koordinaten (Nord) [8/7-stellig] (Nr,E,N)",
     "UTM Coordinates (north) [8/7 digits] (No,E,N)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (E,N,H)",
     "UTM Coordinates (south) [8/7 digits] (E,N,hgt)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (Nr,E,N,H)",
     "UTM Coordinates (south) [8/7 digits] (No,E,N,hgt)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (E,N)", "UTM Coordinates (south) [8/7 digits] (E,N)"},
    {"UTM-Koordinaten (Süd) [8/7-stellig] (Nr,E,N)",
     "UTM Coordinates (south) [8/7 digits] (No,E,N)"},
};

} // namespace

Choices coordinateFormats(bool german)
{
    Choices formats;
    for (int i = 0; i < 26; ++i)
        formats.emplace_back(kFormats[i][german ? 0 : 1], i + 1);
    return formats;
}

Choices ellipsoidChoices()
{
    Choices list;
    std::string name;
    // Numbers are tried from 1 upward. The loop stops at the first number for which getellname
    // fails, or after 999, so a gap in the catalogue ends the list at that point. name is
    // overwritten on each call.
    for (uint16_t n = 1; n < 1000 && terrakit::getellname(static_cast<int16_t>(n), name); ++n) {
        // A name already in the list is skipped, so when names repeat the lowest number is kept.
        if (std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == name; }))
            continue;
        // The test is case-insensitive: every name containing ntv2 in any letter case is left out.
        if (lsx::asciiLower(name).find("ntv2") != std::string::npos)
            continue;
        list.emplace_back(name, n);
    }
    // std::string compares character by character as unsigned bytes, so uppercase sorts before
    // lowercase and non-ASCII letters after all ASCII ones. stable_sort keeps equal names in
    // number order.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    // The user ellipsoid is appended after the sort, so it is always the last item, which
    // LISTBOXSELECT relies on. Its name comes from getellname(1000), whose result is not checked.
    terrakit::getellname(1000, name);
    list.emplace_back(name, 1000);
    return list;
}

void catalogueAxes(bool source, int number, double& a, double& b)
{
    // terrakit writes the axes into a and b. The number is narrowed to int16_t, which holds the
    // values 1..1000 used here.
    if (source)
        terrakit::getellsource(static_cast<int16_t>(number), a, b);
    else
        terrakit::getelltarget(static_cast<int16_t>(number), a, b);
}

void setUserEllipsoid(bool source, double a, double b)
{
    // The user ellipsoid always uses slot 1000, the same number that ellipsoidChoices appends as
    // the last item.
    if (source)
        terrakit::setuserellsource(1000, a, b);
    else
        terrakit::setuserelltarget(1000, a, b);
}
