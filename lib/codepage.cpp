#include "codepage.h"

std::uint16_t LANG2LANGID(const std::string&) { return 0x400; }
unsigned LANG2CODEPAGE(const std::string&) { return 65001; }
bool CONVMULTIBYTE2UNICODE(const std::string&, const CodePageArg&, std::string&, std::size_t&) { return false; }
bool CONVUNICODE2MULTIBYTE(const std::string&, std::size_t, const CodePageArg&, std::string&, std::size_t&) { return false; }
bool CONVMULTIBYTE2MULTIBYTE(const std::string&, const CodePageArg&, std::string&, std::size_t&, const CodePageArg&) { return false; }
bool CONVMULTIBYTE2MULTIBYTE(std::string&, const CodePageArg&, const CodePageArg&) { return false; }
namespace lsx {
unsigned ansiCodePage() { return 65001; }
unsigned oemCodePage() { return 850; }
bool isValidCodePage(long long) { return false; }
std::uint16_t userDefaultLangId() { return 0x409; }
std::uint16_t systemDefaultLangId() { return 0x409; }
unsigned localeDefaultAnsiCodePage(std::uint16_t) { return 0; }
unsigned effectiveCodePage(long long) { return 65001; }
std::string utf8ToCp1252(std::string_view s) { return std::string(s); }
std::string cp1252ToUtf8(std::string_view s) { return std::string(s); }
}  // namespace lsx
