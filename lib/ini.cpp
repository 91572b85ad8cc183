#include "lib/ini.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/codepage.h"
#include "lib/digest.h"
#include "lib/filedir.h"
#include "lib/text.h"

namespace {

using lsx::sameIgnoringCase;
using lsx::trimmed;

// One line of the file: its text and the line end that followed it ("" for a
// last line without one).
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> splitLines(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto eol = bytes.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos) {
            lines.push_back({std::string(bytes.substr(pos)), ""});
            break;
        }
        const std::size_t endLen =
            (bytes[eol] == '\r' && eol + 1 < bytes.size() && bytes[eol + 1] == '\n') ? 2 : 1;
        lines.push_back(
            {std::string(bytes.substr(pos, eol - pos)), std::string(bytes.substr(eol, endLen))});
        pos = eol + endLen;
    }
    return lines;
}

// The section name of a header line, or false for any other line.
bool headerName(std::string_view line, std::string_view& name)
{
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() != '[')
        return false;
    const auto close = t.find(']');
    name =
        trimmed(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// Key and value of a "key=value" line; false for a line without "=".
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimmed(line.substr(0, eq));
    value = trimmed(line.substr(eq + 1));
    return true;
}

std::string unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

// Index range [first, last) of the lines of the first section of that name
// (the header excluded); false when the file has no such section.
bool findSection(const std::vector<Line>& lines, std::string_view section, std::size_t& first,
                 std::size_t& last)
{
    std::string_view name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!headerName(lines[i].text, name) || !sameIgnoringCase(name, section))
            continue;
        first = i + 1;
        last = first;
        while (last < lines.size() && !headerName(lines[last].text, name))
            ++last;
        return true;
    }
    return false;
}

bool findKey(const std::vector<Line>& lines, std::size_t first, std::size_t last,
             std::string_view key, std::size_t& index, std::string_view& value)
{
    std::string_view k;
    for (std::size_t i = first; i < last; ++i) {
        if (keyValue(lines[i].text, k, value) && !k.empty() && sameIgnoringCase(k, key)) {
            index = i;
            return true;
        }
    }
    return false;
}

// A small cache of parsed files, so that reading many keys of a language file
// does not parse it again for every key. An entry is valid while the file's
// stamp is unchanged (lsx::FileStamp: the file it is, its size, modification
// and change time) and the file holds the bytes it was parsed from: a
// volume without change times and with coarse modification times (FAT,
// exFAT) lets a rewrite keep its stamp, so the file is read each time and
// its digest compared (reading is the cheap part; the parse is what the
// cache saves).
struct Parsed {
    lsx::FileStamp stamp;
    lsx::Digest digest;
    std::vector<Line> lines;
};

class ParseCache {
public:
    std::shared_ptr<const Parsed> get(const std::string& path)
    {
        // Taken before the read: a write during the read leaves a stamp
        // that no longer matches.
        const lsx::FileStamp stamp = lsx::FileStamp::of(path);
        if (!stamp.present)
            return nullptr;
        std::lock_guard lock(mutex_);
        auto it = entries_.begin();
        while (it != entries_.end() && it->first != path)
            ++it;
        if (it != entries_.end() && it->second->stamp != stamp) {
            entries_.erase(it);
            it = entries_.end();
        }
        std::string bytes;
        if (!lsx::readWholeFile(path, bytes, kIniFileLimit)) {
            if (it != entries_.end())
                entries_.erase(it);
            return nullptr;
        }
        const lsx::Digest digest = lsx::digestOf(bytes);
        if (it != entries_.end()) {
            if (it->second->digest == digest) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().second;
            }
            entries_.erase(it);
        }
        auto parsed = std::make_shared<Parsed>();
        parsed->stamp = stamp;
        parsed->digest = digest;
        parsed->lines = splitLines(bytes);
        entries_.emplace_front(path, parsed);
        if (entries_.size() > kEntries)
            entries_.pop_back();
        return parsed;
    }

    void forget(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        entries_.remove_if([&](const auto& e) { return e.first == path; });
    }

private:
    static constexpr std::size_t kEntries = 8;
    std::mutex mutex_;
    std::list<std::pair<std::string, std::shared_ptr<const Parsed>>> entries_;
};

ParseCache& cache()
{
    static ParseCache c;
    return c;
}

// Cuts a text to at most n bytes without splitting a UTF-8 character.
// Bytes of other code pages (language files) are cut at n exactly.
void cutUtf8(std::string& s, std::size_t n)
{
    if (s.size() <= n)
        return;
    // When the first dropped byte continues a character whose first byte is
    // kept, that character is dropped whole.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t lead = n;
    while (lead > 0 && n - lead < 3 && (byte(lead) & 0xC0) == 0x80)
        --lead;
    const unsigned char b = byte(lead);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    s.resize(lead < n && length > n - lead ? lead : n);
}

std::string oneLine(std::string_view v)
{
    std::string s(v);
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

} // namespace

// Section and key names are matched without their surrounding blanks, as
// the file's names are read, both when reading and when writing.
std::string iniValueBytes(const std::string& sectionName, const std::string& keyName,
                          const std::string& file, int bufferSize)
{
    const std::string_view section = trimmed(sectionName), key = trimmed(keyName);
    if (bufferSize < 1)
        return {};
    const auto parsed = cache().get(file);
    if (!parsed)
        return {};
    std::size_t first = 0, last = 0, index = 0;
    std::string_view value;
    if (!findSection(parsed->lines, section, first, last) ||
        !findKey(parsed->lines, first, last, key, index, value)) {
        return {};
    }
    std::string text = unquote(value);
    const auto limit = static_cast<std::size_t>(bufferSize - 1);
    if (lsx::isValidUtf8(text))
        cutUtf8(text, limit);
    else if (text.size() > limit)
        text.resize(limit);
    return std::string(trimmed(text));
}

std::string GETINISTRING(const std::string& section, const std::string& key,
                         const std::string& file, int bufferSize)
{
    return lsx::textFromStoredBytes(iniValueBytes(section, key, file, bufferSize));
}

namespace {

// Puts key=value into the section of the lines by the writing rules.
void putValue(std::vector<Line>& lines, const std::string& section, const std::string& key,
              const std::string& value)
{
    // The value is written as UTF-8; bytes that are not (a text of the
    // Windows program's code page) are taken as GETINISTRING reads them.
    const std::string val = lsx::textFromStoredBytes(oneLine(value));

    std::size_t first = 0, last = 0, index = 0;
    std::string_view old;
    if (findSection(lines, section, first, last)) {
        if (findKey(lines, first, last, key, index, old)) {
            Line& line = lines[index];
            line.text = line.text.substr(0, line.text.find('=') + 1) + val;
        } else {
            std::size_t after = first; // just after the section's last non-blank line
            for (std::size_t i = first; i < last; ++i) {
                if (!trimmed(lines[i].text).empty())
                    after = i + 1;
            }
            if (lines[after - 1].end.empty())
                lines[after - 1].end = "\r\n";
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after),
                         Line{key + "=" + val, "\r\n"});
        }
    } else {
        std::string_view name;
        const bool hasSection = std::any_of(
            lines.begin(), lines.end(), [&](const Line& l) { return headerName(l.text, name); });
        if (!lines.empty() && lines.back().end.empty()) {
            if (lines.back().text.empty()) {
                lines.pop_back();
            } else {
                lines.back().end = "\r\n";
            }
        }
        if (hasSection && !lines.empty() && !trimmed(lines.back().text).empty())
            lines.push_back({"", "\r\n"});
        lines.push_back({"[" + section + "]", "\r\n"});
        lines.push_back({key + "=" + val, "\r\n"});
    }
}

// The files held unread, each with its reason.
struct HeldFiles {
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> files;
};

HeldFiles& heldFiles()
{
    static HeldFiles held;
    return held;
}

} // namespace

bool WRITEINISTRING(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file)
{
    return lsx::writeIniValues(section, {{key, value}}, file);
}

namespace lsx {

int writeIniValuesError(const std::string& sectionName, const IniValues& values,
                        const std::string& file)
{
    const std::string section(trimmed(sectionName));
    // Names that cannot be written as one header or key line are refused.
    if (section.empty() || section.find_first_of("]\r\n") != std::string::npos)
        return EINVAL;
    for (const auto& [keyName, value] : values) {
        const std::string_view key = trimmed(keyName);
        if (key.empty() || key.find_first_of("=\r\n") != std::string::npos || key.front() == '[')
            return EINVAL;
    }

    // What the start could not read is never replaced.
    if (const int unread = unreadIniError(file); unread != 0)
        return unread;

    std::vector<Line> lines;
    bool byteOrderMark = false;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        // Never replace what cannot be read.
        if (const int notPlain = lsx::notPlainFileError(st.st_mode); notPlain != 0)
            return notPlain;
        std::string bytes;
        if (const int error = lsx::readWholeFileError(file, bytes, kIniFileLimit); error != 0)
            return error;
        byteOrderMark = bytes.starts_with("\xEF\xBB\xBF");
        lines = splitLines(bytes);
    }
    for (const auto& [key, value] : values)
        putValue(lines, section, std::string(trimmed(key)), value);

    std::string out = byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (const auto& l : lines) {
        out += l.text;
        out += l.end;
    }
    // Never a file the next read refuses.
    if (out.size() > kIniFileLimit)
        return EFBIG;
    cache().forget(file);
    return lsx::replaceFileContentsError(file, out);
}

bool writeIniValues(const std::string& section, const IniValues& values, const std::string& file)
{
    return writeIniValuesError(section, values, file) == 0;
}

void holdUnreadIni(const std::string& file, int error)
{
    if (error == 0 || file.empty())
        return;
    HeldFiles& held = heldFiles();
    std::lock_guard lock(held.mutex);
    held.files.emplace_back(file, error);
}

int unreadIniError(const std::string& file)
{
    HeldFiles& held = heldFiles();
    std::lock_guard lock(held.mutex);
    for (const auto& [name, error] : held.files) {
        if (name == file || lsx::sameFile(name, file))
            return error;
    }
    return 0;
}

void releaseUnreadInis()
{
    HeldFiles& held = heldFiles();
    std::lock_guard lock(held.mutex);
    held.files.clear();
}

int iniFileReadError(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    std::string bytes;
    return lsx::readWholeFileError(file, bytes, kIniFileLimit);
}

} // namespace lsx
