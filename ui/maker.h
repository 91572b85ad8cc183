// The program's maker and where to reach him: one home for every place
// that names the maker or opens one of his addresses.
//
// The maker's name and company line are part of the program: the greeting
// picture's company line, the "Copyright" key of the INI file and the
// folder text of the KML files. His postal text stands in the language
// files (the about box's address). His web site and e-mail address are not
// part of the program: they are read from INI section "Copyright" of the
// user's settings file, or else of the installation's copy:
//   Web=   the root of the maker's web site, "http://" or "https://", the
//          page names follow it (a missing final "/" is added)
//   Mail=  the maker's e-mail address
//   Paper= the full address of the published paper the web menu offers
// A value that is no such address counts as missing. A value that could
// open another address than the one it seems to name is refused: a web
// address with a user part ("http://name:secret@host/", also the look-alike
// "http://www.example.org@other.example/"), a Unicode control or format
// character (a right-to-left override, a zero-width space, NEL), or more
// than kMaxAddressBytes bytes (never cut to a shorter, different address).
// A page whose address is missing or refused is not opened: the user is
// told which key of which file to fill in or correct, instead of a browser
// showing a dead or a foreign link.
#pragma once

#include <cstddef>
#include <string>

class UiServices;

namespace maker {

inline constexpr const char* kName = "Varnholtsoft";
inline constexpr const char* kCompanyLine = "Copyright (c) Varnholtsoft";

// The INI section and keys of the addresses.
inline constexpr const char* kSection = "Copyright";
inline constexpr const char* kWebKey = "Web";
inline constexpr const char* kMailKey = "Mail";
inline constexpr const char* kPaperKey = "Paper";

// The longest address taken, in bytes.
inline constexpr std::size_t kMaxAddressBytes = 4095;

// The web root with a final "/"; "" when none is configured.
std::string webRoot();
// The e-mail address; "" when none is configured.
std::string mailAddress();
// The paper's address; "" when none is configured.
std::string paperAddress();
// A page of the maker's site: the web root followed by the page's name;
// "" when no web root is configured.
std::string page(const std::string& name);

// Opens the address in the browser (a "mailto:" link in the mail program)
// and says so when none could be started; an empty address is not opened,
// the message names the key (one of the keys above) to fill in, or to
// correct when its value is refused. True when a program was started.
bool open(UiServices& services, const std::string& address, const char* key);
// The message for an address that is not configured.
std::string notConfigured(const char* key);
// The message for a configured address that is refused.
std::string refused(const char* key);

} // namespace maker
