// Placeholder bodies: every call fails until the real implementation lands.
#include "terrakit.h"

namespace terrakit {

// Returning 0 is the failure result under the convention of terrakit.h, but no error text is
// recorded alongside it.
int setdllinit() { return 0; }
int setmultithreading(int16_t) { return 0; }
int setstaticuse(int16_t) { return 0; }
int setstringallocate(int16_t) { return 0; }
int seteventloop(int16_t) { return 0; }
// The hook is taken by value and then dropped, so it never runs and seteventloop has nothing to
// call.
void seteventloophook(std::function<void()>) {}
int setlanguage(int16_t) { return 0; }
// Output arguments such as name here, or the axes and pointers below, are never written, so after
// the 0 they still hold whatever the caller passed in.
int getellname(int16_t, std::string&) { return 0; }
int getellsource(int16_t, double&, double&) { return 0; }
int getelltarget(int16_t, double&, double&) { return 0; }
int setuserellsource(int16_t, double, double) { return 0; }
int setuserelltarget(int16_t, double, double) { return 0; }
int setuserrefsys(int16_t, double, double, double, double, double, double, double) { return 0; }
// Neither coordtrans4 nor coordtrans3 writes through xOut or yOut, so callers must not read them
// after a failure.
int coordtrans4(double, double, int16_t, int16_t, double*, double*, int16_t, int16_t, int16_t) { return 0; }
int coordtrans3(double, double, int16_t, int16_t, int16_t, double*, double*, int16_t, int16_t, int16_t, int16_t) { return 0; }
int distancegeo(double, double, double, double, double*, int16_t) { return 0; }
int gettranshelmert(const double*, const double*, uint32_t, int16_t, int16_t, int16_t*, double*, const void*) { return 0; }
int gettransresiduals(const double*, const double*, double*, uint32_t, int16_t, const double*) { return 0; }
int gettransresidualcoord(const double*, const double*, uint32_t, const double*, double*) { return 0; }
int gettransoutliers(const double*, const double*, uint32_t, double*, int32_t*, int32_t, int32_t*, int16_t) { return 0; }
int convntvascii2bin(const std::string&, const std::string&) { return 0; }
int setntvbinaryfile(const std::string&) { return 0; }
int closentvbinaryfile() { return 0; }
int setntvpolyvalid(int16_t) { return 0; }
// geterrorcode fails as well and leaves text as passed, so a caller gets no explanation for any of
// these failures.
int geterrorcode(std::string&) { return 0; }
int getdllversion(std::string&) { return 0; }
int getdisclaimer(std::string&) { return 0; }

} // namespace terrakit
