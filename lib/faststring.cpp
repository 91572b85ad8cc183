#include "faststring.h"

std::vector<FastToken> FASTTOKENWHITEARRAY(std::string_view, std::string_view, std::uint16_t, bool) { return {}; }
std::vector<std::string> FASTTOKENWHITEARRAY(std::string_view, std::string_view, std::uint16_t) { return {}; }
std::string FASTTOKENWHITECOUNT3(std::string_view, std::string_view, std::uint16_t) { return {}; }
std::string FASTMAKELINES(std::string_view, std::uint16_t, std::string_view) { return {}; }
std::string FASTANSISELECT(std::string_view t, std::uint32_t) { return std::string(t); }
namespace lsx {
std::string fastAnsiSelectBytes(std::string_view t, std::uint32_t) { return std::string(t); }
}  // namespace lsx
