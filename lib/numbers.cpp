#include "numbers.h"

long long INTEG(double) { return 0; }
double ATAN2(double, double) { return 0.0; }
std::string NORMNUM(double, int, bool, bool) { return {}; }
std::string NORMNUM(std::string_view, int, bool, bool) { return {}; }
std::string FORMNUM(double, int, int, bool) { return {}; }
std::string FORMNUM(std::string_view, int, int, bool) { return {}; }
std::string ROUNDTRAILDECI(std::string_view, std::uint16_t) { return {}; }
std::string DELTRAILZEROS(std::string_view) { return {}; }
namespace lsx {
double readNumber(std::string_view) { return 0.0; }
bool parseNumber(std::string_view, double&) { return false; }
std::string fixedText(double, int) { return {}; }
std::string fixedWidthText(double, int, int) { return {}; }
double roundDecimals(double v, int) { return v; }
std::string shortestText(double) { return {}; }
}  // namespace lsx
