// Terrakit: Lattisculpt's geodesy layer.
//
// A small C-style library with one process-wide state (user ellipsoids per
// side, the user reference system, the open binary grid and its validity
// flag, the language of names and error texts, the last error). Every call
// returns nonzero on success and zero on failure; after a failure
// geterrorcode() hands back a text that says what went wrong. The library
// never throws across these calls and does not include Qt.
//
// Threads: the last error is kept per thread. gettranshelmert,
// gettransresiduals, gettransresidualcoord and helmerttrans read no shared
// state and allocate nothing, so the grid run may call them from several
// threads at once; coordtrans4, distancegeo and the getters take a shared
// lock on the state, the setters an exclusive one. The event-loop hook is
// only ever called on the thread that installed it.
//
// Conventions, fixed once for the whole program (stored settings and files
// depend on them):
//
// Coordinate system codes (argument "cs")
//   1, 6   geographic: longitude lambda, latitude phi in decimal degrees,
//          east- and north-positive.
//   3      UTM, northern hemisphere, 8-digit easting form: the zone is
//          floor(E / 1e6), the easting within the zone is E mod 1e6
//          (zone 32, easting 500000 m -> E = 32500000).
//   60     UTM, southern hemisphere, same easting form, northing with the
//          usual false northing of 10 000 000 m.
// Reference system codes (argument "rs")
//   1000 -> 1000  source user ellipsoid -> geocentric -> user Helmert
//                 (setuserrefsys) -> target user ellipsoid.
//   208  -> 209   forward through the binary NTv2 grid opened with
//                 setntvbinaryfile().
//   1150 -> 1150  ellipsoid change only, no datum shift: source user
//                 ellipsoid -> geocentric -> target user ellipsoid.
//   Any other pair fails with an error text.
//
// Helmert parameters p[0..6] = tx, ty, tz [m], rx, ry, rz [arc seconds],
// scale difference [ppm], in the position-vector convention:
//   X_t = T + (1 + s*1e-6) * R * X_s,
//   R = [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]]   (angles in radians)
// which is PROJ's "+proj=helmert +convention=position_vector" without +exact.
//
// Estimation (gettranshelmert): least squares, centroid-reduced, 7x7 normal
// equations. The first step is the Gauss-Newton step from zero, read as the
// solution of the model's linear form in t, s and (1 + s) * omega, which is
// the optimum itself; further steps reuse its factorisation and are counted
// until an update moves no point by more than 1e-7 m (normally the second
// step). Fewer than 3 points or a design of rank < 7 (for instance
// collinear points) fails.
//
// Residuals v = X_target - H(X_source) [m], three doubles per point.
// gettransresidualcoord distributes them by inverse-distance weighting
// (power 2); a position within 1 mm of an identical point takes that point's
// residual.
//
// Outliers (gettransoutliers): worst-first test on the 3D residual lengths d
// of the all-points estimate; sigma0 = max(sqrt(sum d^2 / (3n - 7)), 1 mm);
// the worst point is flagged while d > 3.76 * sigma0, the estimate repeated
// without the flagged points, at most n - 7 flags. Indices are 1-based and
// ascending, the value of each is its residual length in metres.
//
// Ellipsoid catalogue: a fixed, numbered table that is never reordered (its
// numbers are stored in settings and configuration files):
//   1 Airy 1830, 2 Modified Airy, 3 Australian National Spheroid,
//   4 Bessel 1841, 5 Bessel 1841 (Namibia), 6 Clarke 1866,
//   7 Clarke 1880 (mod.), 8 Everest 1830, 9 GRS 67, 10 GRS 80,
//   11 International 1924 (Hayford), 12 Helmert 1906, 13 Krassowsky 1940,
//   14 WGS 72, 15 WGS 84, 16 Sphere (6370997 m).
//   1000 is the user-defined ellipsoid, one per side, initially equal to 10.
//
// NTv2 binary grids: the standard layout (platform/terrakit/ntv2_format.h);
// converted from the ASCII form by convntvascii2bin() (fields read by
// column), written to a temporary file in the same folder and renamed, so a
// failed conversion leaves an earlier binary file untouched. Look-ups
// interpolate bilinearly; with validity areas on (setntvpolyvalid(1)) a
// position is outside the grid when a node that enters its interpolation
// with non-zero weight has an accuracy value below 0 (so every position
// inside a cell that has such a node is outside).
//
// Longitudes: transformations hand the output longitude back on the branch
// of the input (179.9999 deg moved east gives 180.0001 deg, not -179.9999),
// by longitudeNear() of platform/terrakit/longitude.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace terrakit {

// ---- initialisation and options -------------------------------------------
int setdllinit();
int setmultithreading(int16_t flag);
int setstaticuse(int16_t flag);
int setstringallocate(int16_t flag);
// 1 lets long calls (conversion, outliers on many points) call the event-loop
// hook now and then; 0 stops that.
int seteventloop(int16_t flag);
// The hook that seteventloop(1) lets long calls run; the application installs
// it (an empty function removes it).
void seteventloophook(std::function<void()> hook);
// 1 German, anything else English: names and error texts from now on.
int setlanguage(int16_t language);

// ---- ellipsoids -----------------------------------------------------------
// Display name of the ellipsoid `number` (a catalogue entry, or 1000, the
// user-defined one); false for a number the catalogue does not hold.
int getellname(int16_t number, std::string& name);
// Semi-axes a, b [m] of ellipsoid `number` on the source or target side; for
// 1000 the side's user-defined ellipsoid as last set.
int getellsource(int16_t number, double& a, double& b);
int getelltarget(int16_t number, double& a, double& b);
// Defines the user-defined ellipsoid (number must be 1000) of one side; a
// and b finite, 0 < b <= a.
int setuserellsource(int16_t number, double a, double b);
int setuserelltarget(int16_t number, double a, double b);
// Sets the seven Helmert parameters of user reference system 1000
// (number must be 1); order and units as above.
int setuserrefsys(int16_t number, double p1, double p2, double p3, double p4, double p5, double p6,
                  double p7);

// ---- coordinate transformations -------------------------------------------
// One point from (csIn, rsIn) to (csOut, rsOut); see the codes above. flag is
// reserved and must be 0.
int coordtrans4(double x, double y, int16_t csIn, int16_t rsIn, double* xOut, double* yOut,
                int16_t csOut, int16_t rsOut, int16_t flag);
// UTM (cs 3 or 60) to geographic (cs 1 or 6) on the source user ellipsoid
// (not a sphere), without datum shift (rsIn and rsOut must be 1000). zoneIn
// 0 takes the zone from the 8-digit easting; a zone 1..60 given here also
// accepts a plain 6-digit easting. zoneOut and flag are reserved (0). The
// easting within the zone must lie in (0, 1e6) m, the northing in
// [0, 1e7] m.
int coordtrans3(double x, double y, int16_t csIn, int16_t rsIn, int16_t zoneIn, double* xOut,
                double* yOut, int16_t csOut, int16_t rsOut, int16_t zoneOut, int16_t flag);
// Geodesic distance [m] between two points (degrees) on the ellipsoid
// `number` (1000: the target user ellipsoid, else a catalogue entry).
int distancegeo(double lon1, double lat1, double lon2, double lat2, double* distance,
                int16_t number);

// ---- thread-safe Helmert application (added for the parallel grid run) ----
// The arithmetic of coordtrans4(lon, lat, 6, 1000, &lonOut, &latOut, 6, 1000, 0)
// with the parameters, source and target axes passed in instead of taken from
// the library's state: geographic (height 0) on the source ellipsoid ->
// geocentric -> Helmert (conventions above) -> geographic on the target
// ellipsoid. coordtrans4 for 1000 -> 1000 computes exactly this (it calls
// it), so that a grid computed on several threads equals one computed through
// coordtrans4 bit for bit. Reads no state, sets no error text, allocates
// nothing; safe on any thread. Fails (0, outputs untouched) on a longitude
// outside -180..180, a latitude outside -90..90, unusable axes or non-finite
// values. Defined in helmert_apply.cpp.
int helmerttrans(double lon, double lat, const double sourceAxes[2], const double parameters[7],
                 const double targetAxes[2], double* lonOut, double* latOut);

// ---- Helmert estimation, residuals and outliers ---------------------------
// Blocks hold three doubles per point (geocentric X, Y, Z in metres), paired
// by position. kind must be 1; reserved must be null.
int gettranshelmert(const double* source, const double* target, uint32_t n, int16_t kind,
                    int16_t maxIterations, int16_t* iterations, double parameters[7],
                    const void* reserved);
// residuals: 3n doubles out, v = target - H(source).
int gettransresiduals(const double* source, const double* target, double* residuals, uint32_t n,
                      int16_t kind, const double parameters[7]);
// Corrects one geocentric position by the residuals of the n identical
// points given by their target positions.
int gettransresidualcoord(const double* target, const double* residuals, uint32_t n,
                          const double in[3], double out[3]);
// Up to capacity outliers: 1-based ascending indices and their residual
// lengths [m]; found = the number of all outliers, which may exceed capacity
// (then the largest ones are handed back). flag is reserved (0).
int gettransoutliers(const double* source, const double* target, uint32_t n, double* values,
                     int32_t* indices, int32_t capacity, int32_t* found, int16_t flag);

// ---- NTv2 grids --------------------------------------------------------------
// Converts the ASCII grid (one sub-grid, GS_TYPE SECONDS, the layout above)
// into the binary form; fails with the file, line and defect for a
// malformed, inconsistent or incomplete (no END record) ASCII file.
int convntvascii2bin(const std::string& asciiName, const std::string& binaryName);
// The same conversion into memory: the ASCII grid is read from asciiPath
// (for example a temporary not yet under its name), the error texts name
// it asciiName, and the bytes of the binary form are handed back in binary
// (emptied on a failure).
int convntvascii2mem(const std::string& asciiPath, const std::string& asciiName,
                     std::vector<char>& binary);
// Reads a binary grid into memory for 208 -> 209; a failure leaves no grid
// open. Either byte order is read.
int setntvbinaryfile(const std::string& binaryName);
int closentvbinaryfile();
// 1 honours the validity areas (accuracy values below 0), 0 ignores them.
int setntvpolyvalid(int16_t flag);

// ---- texts -------------------------------------------------------------------
// The last error's text (empty when the last call succeeded).
int geterrorcode(std::string& text);
int getdllversion(std::string& text);
int getdisclaimer(std::string& text);

} // namespace terrakit
