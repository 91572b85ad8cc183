#include "ui/maker.h"

#include "lib/ini.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/uiservices.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cctype>
#include <limits>

namespace maker {

namespace {

// The value as stored, whatever its length: a long one is refused, not cut.
std::string configured(const char* key)
{
    constexpr int kWhole = std::numeric_limits<int>::max();
    std::string value = GETINISTRING(kSection, key, programIniFile(), kWhole);
    if (value.empty() && !gcPfadIni.empty() && gcPfadIni != gcPfadDaten)
        value = GETINISTRING(kSection, key, gcPfadIni + "lattisculpt.ini", kWhole);
    return value;
}

// A Unicode control or format character: C0, DEL, C1 (NEL), the bidirectional
// overrides and isolates, zero-width spaces and joiners, the byte-order mark.
bool controlOrFormat(const std::string& value)
{
    const QList<uint> characters = QString::fromStdString(value).toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) {
        const QChar::Category category = QChar::category(static_cast<char32_t>(c));
        return category == QChar::Other_Control || category == QChar::Other_Format;
    });
}

// A web address whose host part holds a user part ("name:secret@").
bool userPart(const std::string& value)
{
    const std::size_t scheme = value.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::size_t from = scheme + 3;
    const std::size_t to = value.find_first_of("/?#", from);
    return value.substr(from, to == std::string::npos ? std::string::npos : to - from).find('@') !=
           std::string::npos;
}

// Whether the key's stored value is refused.
bool refusedValue(const char* key, const std::string& value)
{
    return value.size() > kMaxAddressBytes || controlOrFormat(value) ||
           (std::string(key) != kMailKey && userPart(value));
}

bool blankOrControl(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 ||
           std::iscntrl(static_cast<unsigned char>(c)) != 0;
}

// A web address: http or https, a host, no blanks or control characters.
bool webAddress(const std::string& value)
{
    const std::string lower = lsx::asciiLower(value);
    std::size_t host = 0;
    if (lower.rfind("https://", 0) == 0)
        host = 8;
    else if (lower.rfind("http://", 0) == 0)
        host = 7;
    else
        return false;
    return value.size() > host && value[host] != '/' &&
           std::none_of(value.begin(), value.end(), blankOrControl);
}

// An e-mail address: one "@" with text on both sides; nothing that would
// turn the mail link into more than an address.
bool mail(const std::string& value)
{
    const std::size_t at = value.find('@');
    return at != std::string::npos && at > 0 && at + 1 < value.size() &&
           value.find('@', at + 1) == std::string::npos &&
           value.find_first_of("?&:/\\<>\"") == std::string::npos &&
           std::none_of(value.begin(), value.end(), blankOrControl);
}

std::string message(int n)
{
    const std::vector<std::string> texts = GETSPRACHFILETEXT("MAKER");
    if (n >= 1 && static_cast<std::size_t>(n) <= texts.size() && texts[n - 1] != "-")
        return texts[static_cast<std::size_t>(n - 1)];
    switch (n) {
    case 1:
        return "No address is configured for this page. Enter it under the key # in section "
               "[Copyright] of the settings file";
    case 2:
        return "No e-mail address is configured. Enter it under the key # in section "
               "[Copyright] of the settings file";
    default:
        return "The address under the key # is refused: it holds a user name or password, an "
               "invisible or control character, or more than 4095 bytes. Correct it in section "
               "[Copyright] of the settings file";
    }
}

// A long path in lines of at most about `width` characters, broken after a
// "/", so a narrow message shows it whole instead of cutting its middle.
std::string brokenPath(const std::string& path, std::size_t width)
{
    std::string out, line;
    std::size_t from = 0;
    while (from < path.size()) {
        std::size_t to = path.find('/', from + 1);
        to = to == std::string::npos ? path.size() : to + 1;
        const std::string piece = path.substr(from, to - from);
        if (!line.empty() && line.size() + piece.size() > width) {
            out += line + "<LF>";
            line.clear();
        }
        line += piece;
        from = to;
    }
    return out + line;
}

} // namespace

std::string webRoot()
{
    std::string root = configured(kWebKey);
    if (!webAddress(root) || refusedValue(kWebKey, root))
        return {};
    if (root.back() != '/')
        root += '/';
    return root;
}

std::string mailAddress()
{
    const std::string address = configured(kMailKey);
    return mail(address) && !refusedValue(kMailKey, address) ? address : std::string();
}

std::string paperAddress()
{
    const std::string address = configured(kPaperKey);
    return webAddress(address) && !refusedValue(kPaperKey, address) ? address : std::string();
}

std::string page(const std::string& name)
{
    const std::string root = webRoot();
    return root.empty() ? std::string() : root + name;
}

namespace {

// Message n with the key in place of its "#", followed by the settings file.
std::string aboutKey(int n, const char* key)
{
    std::string text = message(n);
    const std::size_t at = text.find('#');
    if (at != std::string::npos)
        text.replace(at, 1, std::string("\"") + key + "=\"");
    return text + ":<LF>" + brokenPath(programIniFile(), 36);
}

} // namespace

std::string notConfigured(const char* key)
{
    return aboutKey(std::string(key) == kMailKey ? 2 : 1, key);
}

std::string refused(const char* key)
{
    return aboutKey(3, key);
}

bool open(UiServices& services, const std::string& address, const char* key)
{
    if (address.empty() || address == "mailto:") {
        const std::string stored = configured(key);
        services.error(!stored.empty() && refusedValue(key, stored) ? refused(key)
                                                                    : notConfigured(key));
        return false;
    }
    return services.openUrlOrSay(address);
}

} // namespace maker
