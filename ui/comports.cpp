/*
 * Builds the table from COM numbers to device files afresh on every request, from the LSX_COMPORTS
 * variable, the ComPorts INI key or a scan of /dev, and looks one number up in it. Nothing is
 * cached: comPortDevice rebuilds the whole table on each call, so a change to the environment, the
 * INI file or /dev shows on the next lookup.
 */
#include "ui/comports.h"

#include "settings/globals.h"
#include "lib/ini.h"
#include "lib/text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Devices of /dev whose names are prefix + digits, sorted by the number.
std::vector<std::string> devicesOf(const std::string& prefix)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than the prefix and start with it, so the bare prefix is
        // skipped.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // At most 6 digits keeps the number within strtol's and int's range. "ttyS12" gives 12; a
        // name with a non-digit after the prefix is skipped.
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), entry.path().string());
    }
    // Sorting the (number, path) pairs puts ttyS10 after ttyS2, which name order would not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (auto& [number, path] : found)
        devices.push_back(std::move(path));
    return devices;
}

} // namespace

std::map<int, std::string> parseComPortTable(const std::string& text)
{
    std::map<int, std::string> table;
    std::size_t from = 0;
    // The `<=` lets the last item after the final ';', or a text without ';', be read. When from
    // equals the size the item is empty, and from then passes the size.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find(';', from), text.size());
        const std::string item = text.substr(from, end - from);
        from = end + 1;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view entry = item;
        // The name is trimmed and upper-cased, so " com3 " is accepted. Lengths 4 to 6 allow up to
        // three digits before the range check.
        const std::string name = lsx::asciiUpper(std::string(lsx::trimmed(entry.substr(0, eq))));
        const std::string device(lsx::trimmed(entry.substr(eq + 1)));
        if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || device.empty())
            continue;
        const std::string digits = name.substr(3);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Leading zeros are accepted ("COM007" is 7); "COM0" gives 0 and is dropped.
        const int n = std::atoi(digits.c_str());
        if (n >= 1 && n <= 256)
            table[n] = device;
    }
    return table;
}

std::map<int, std::string> comPortTable()
{
    // A set, non-empty variable wins even when none of its entries parse; an empty one is ignored.
    if (const char* env = std::getenv("LSX_COMPORTS"); env && *env)
        return parseComPortTable(env);
    // The INI file is read only when the data folder is known, and an empty key falls through to
    // the scan.
    if (!gcPfadDaten.empty()) {
        const std::string ini = GETINISTRING("Config", "ComPorts", gcPfadDaten + "lattisculpt.ini");
        if (!ini.empty())
            return parseComPortTable(ini);
    }
    std::map<int, std::string> table;
    int n = 1;
    // Numbering runs on across the groups: two ttyS devices and ttyUSB0 give COM1, COM2 and COM3,
    // with no more than 256.
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
        for (std::string& device : devicesOf(prefix))
            if (n <= 256)
                table[n++] = std::move(device);
    return table;
}

std::string comPortDevice(int n)
{
    const std::map<int, std::string> table = comPortTable();
    const auto it = table.find(n);
    return it != table.end() ? it->second : std::string();
}
