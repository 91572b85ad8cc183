// Reading an identical-point file into a point block and its rows.
//
// A point file is plain text, one point per line, in one of 26 coordinate
// formats (format numbers as in the window's format lists):
//
//   1- 2  Cartesian X Y Z                    stored X, Y, Z
//   3-10  geographic, decimal degrees        stored lon, lat, h (h = 0 if absent)
//  11-18  geographic, packed DDDMMSS.sss     stored lon, lat, h (still packed)
//  19-22  UTM north, 8/7-digit form          stored E, N, h
//  23-26  UTM south, 8/7-digit form          stored E, N, h
//
// Even format numbers have a leading point-number column. Formats 5, 6, 9,
// 10, 13, 14, 17, 18 have latitude before longitude in the file; the block
// always holds longitude first.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "lib/digest.h"
#include "lib/linereader.h"
#include "lib/numbers.h"
#include "lib/text.h"

using enum CalcMessage;

namespace {

constexpr uint32_t kGrowth = 5000;       // block growth step [points]
constexpr uint32_t kMaxPoints = 1000000; // points read per file at most
constexpr int kDetectLines = 51;         // lines examined for the separator
// No point line comes near this length; a longer line (a file without line
// ends, a file that is no point file) is refused instead of being held in
// memory whole.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// Bound on the magnitude of a number read. UTM eastings carry the zone in
// front of the six-digit easting, so zone 60 reaches 60 834 000.
constexpr double kMaxMagnitude = 61000000.0;

struct FormatInfo {
    int needed;       // numbers a line must hold
    bool latFirst;    // latitude before longitude in the file
    bool pointNumber; // leading point-number column
};

FormatInfo formatInfo(uint16_t format)
{
    FormatInfo f{2, false, format % 2 == 0};
    f.needed = (format <= 6 || (format >= 11 && format <= 14) || format == 19 || format == 20 ||
                format == 23 || format == 24)
                   ? 3
                   : 2;
    switch (format) {
    case 5:
    case 6:
    case 9:
    case 10:
    case 13:
    case 14:
    case 17:
    case 18: f.latFirst = true; break;
    default: break;
    }
    return f;
}

using lsx::LineReader;

// Letters and digits of point numbers: ASCII letters and digits, and every
// byte of a multi-byte UTF-8 character.
bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number of a line (see lsx::scanNumber) that starts at p, at a digit,
// "-" or "+": a sign alone is 0, a point straight after the sign starts the
// decimals ("-.5" is -0.5), and a text with more than one point counts up to
// its second point, the rest of it passed over. Returns where the number's
// text ends.
const char* scanNumber(const char* p, const char* end, double& value)
{
    const lsx::ScannedNumber number = lsx::scanNumber(p, end);
    value = number.value;
    p = number.end;
    while (p < end && (isDigit(*p) || *p == '.'))
        ++p;
    return p;
}

// Up to three numbers of a line (see scanNumber). Returns how many were
// found.
int scanNumbers(std::string_view line, double values[3])
{
    int found = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end && found < 3) {
        const char c = *p;
        if (isDigit(c) || c == '-' || c == '+')
            p = scanNumber(p, end, values[found++]);
        else
            ++p;
    }
    return found;
}

// Number of UTF-8 characters (continuation bytes not counted).
std::size_t utf8Length(std::string_view s)
{
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Byte offset of the k-th UTF-8 character (k counted from 0).
std::size_t utf8Offset(std::string_view s, std::size_t k)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == k)
                return i;
            ++chars;
        }
    }
    return s.size();
}

// The name as stored: a name longer than 10 characters becomes its first
// 4, "..", its last 4 (made in cut).
std::string_view storedName(std::string_view name, std::string& cut)
{
    const std::size_t n = name.size() <= 10 ? name.size() : utf8Length(name);
    if (n <= 10)
        return name;
    cut.assign(name.substr(0, utf8Offset(name, 4)));
    cut += "..";
    cut += name.substr(utf8Offset(name, n - 4));
    return cut;
}

// Separator of a file with point numbers: the first of TAB, ';', ',' that
// occurs in every examined line, or none (0: the name ends at the first
// character that cannot be part of it).
char detectSeparator(LineReader& reader, long skip, bool decimalComma)
{
    const char candidates[3] = {'\t', ';', ','};
    bool alive[3] = {true, true, !decimalComma};
    int examined = 0;
    long lineNo = 0;
    std::string line;
    while (examined < kDetectLines && reader.next(line)) {
        ++lineNo;
        if (lineNo <= skip || line.empty())
            continue;
        ++examined;
        for (int k = 0; k < 3; ++k)
            if (alive[k] && line.find(candidates[k]) == std::string::npos)
                alive[k] = false;
        if (!alive[0] && !alive[1] && !alive[2])
            break;
    }
    for (int k = 0; k < 3; ++k)
        if (alive[k])
            return candidates[k];
    return 0;
}

// A UTF-16 byte order mark at the start of the first line.
bool hasUtf16Mark(std::string_view line)
{
    if (line.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(line[0]);
    const auto b1 = static_cast<unsigned char>(line[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
}

// Takes the point number off the start of rest into name (which stays empty
// when the line has none). False for a point line without the file's
// separator: its name cannot be told from its numbers.
bool takeName(std::string_view& rest, char separator, std::string_view& name)
{
    std::size_t start = 0;
    while (start < rest.size() && !isNameChar(rest[start]))
        ++start;
    if (start >= rest.size())
        return true;
    std::size_t end = std::string_view::npos;
    if (start + 1 == rest.size()) {
        end = rest.size();
    } else if (separator != 0) {
        const std::size_t at = rest.find(separator, start + 1);
        if (at != std::string_view::npos)
            end = at;
        else if (double v[3]; scanNumbers(rest, v) >= 2)
            // A point line past the examined ones without the file's
            // separator: guessing would make coordinates up.
            return false;
    } else {
        end = start + 1;
        while (end < rest.size() && isNameChar(rest[end]))
            ++end;
    }
    if (end != std::string_view::npos) {
        name = rest.substr(start, end - start);
        rest.remove_prefix(end);
    }
    return true;
}

// The points a file read from offset start holds, judged by the bytes its
// first `points` points took (what the reader has handed out so far) and
// the file's size; 0 when that cannot be told (not a plain file).
uint32_t expectedPoints(std::FILE* file, long start, const LineReader& reader, uint32_t points)
{
    struct stat st {};
    const int fd = ::fileno(file);
    if (start < 0 || fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const long at = std::ftell(file);
    if (at < 0)
        return 0;
    const double used =
        static_cast<double>(at) - static_cast<double>(reader.unread()) - static_cast<double>(start);
    const double size = static_cast<double>(st.st_size) - static_cast<double>(start);
    if (used <= 0.0 || size <= used)
        return points;
    return static_cast<uint32_t>(std::min(points * size / used, double{kMaxPoints}));
}

// The points read so far: the block and the row list. The capacity grows by
// kGrowth points when it is full; the block is resized with it. The row list
// holds the stored points only while the read goes on and is filled up to
// the capacity with empty rows when the read fails (abandon()), so that a
// failed read leaves it as long as the block's capacity.
class PointStore {
public:
    PointStore(const CalcEngine& engine, KOORDBLOCK& block, PointFileRows& rows)
        : eng_(engine), block_(block), rows_(rows)
    {}

    uint32_t points() const { return points_; }

    // Room for the first kGrowth points.
    bool open(std::string& error)
    {
        rows_.clear();
        block_ = KOORDBLOCK();
        if (block_.resizePoints(capacity_)) {
            rows_.reserve(capacity_);
            return true;
        }
        abandon();
        error = eng_.message(kMsgNoMemory);
        return false;
    }

    // The file is expected to hold about `points` points: memory for them
    // is set aside at once, so that growing up to them moves nothing. Only
    // a hint: the capacity still grows in its steps, and a wrong guess only
    // costs a move later or some unused memory.
    void expect(uint32_t points)
    {
        points = std::min(points, kMaxPoints);
        // The capacity after the step that follows the last point.
        const uint32_t capacity = (points / kGrowth + 1) * kGrowth;
        if (capacity <= capacity_)
            return;
        block_.reservePoints(capacity);
        adviseLargePages(block_.data(), std::size_t{24} * capacity);
        rows_.reserve(capacity);
    }

    // One point line's numbers (found of them, 2 or 3) as the next point;
    // false with the error for a line that is refused. An empty name: the
    // point is named by its number.
    bool add(std::string_view name, const double values[3], int found, const FormatInfo& info,
             uint32_t lineNo, std::string& error)
    {
        ++points_;
        const bool tooLarge = std::fabs(values[0]) > kMaxMagnitude ||
                              std::fabs(values[1]) > kMaxMagnitude ||
                              (found == 3 && std::fabs(values[2]) > kMaxMagnitude);
        if (tooLarge) {
            // The point's row stays empty.
            error = eng_.message(kMsgValueTooLarge);
            return false;
        }
        if (found < info.needed) {
            // The row gets the line number only.
            rows_.add(std::string_view(), lineNo);
            error = eng_.message(kMsgTooFewCoordinates) + " " + CalcEngine::numberText(lineNo);
            return false;
        }
        if (name.empty())
            rows_.addNumbered(points_, lineNo);
        else
            rows_.add(storedName(name, cut_), lineNo);
        double* p = block_.data() + std::size_t{3} * (points_ - 1);
        p[0] = info.latFirst ? values[1] : values[0];
        p[1] = info.latFirst ? values[0] : values[1];
        p[2] = info.needed == 3 ? values[2] : 0.0;
        written_ = points_;
        if (points_ == capacity_) {
            capacity_ += kGrowth;
            // Every new point is written before it counts (or set to 0 by
            // abandon()): no need to clear it first.
            if (!block_.growPoints(capacity_)) {
                block_.release();
                error = eng_.message(kMsgNoMemory);
                return false;
            }
        }
        return true;
    }

    // The block and the rows cut to the points read.
    bool finish(std::string& error)
    {
        if (points_ >= capacity_)
            return true;
        if (points_ == 0) {
            block_.release();
        } else if (!MEMREALLOC2(block_, points_ * 24u)) {
            block_.release();
            error = eng_.message(kMsgNoMemory);
            abandon();
            return false;
        }
        return true;
    }

    // The read failed: the row list as long as the capacity, the rows
    // beyond the points stored empty and the block's points beyond them 0.
    void abandon()
    {
        if (block_.points() > written_)
            std::fill(block_.data() + std::size_t{3} * written_,
                      block_.data() + std::size_t{3} * block_.points(), 0.0);
        try {
            rows_.resize(capacity_);
        } catch (const std::bad_alloc&) {
            // The rows stored so far stay; the read fails anyway.
        }
    }

private:
    const CalcEngine& eng_;
    KOORDBLOCK& block_;
    PointFileRows& rows_;
    uint32_t points_ = 0;
    uint32_t written_ = 0; // points whose coordinates are in the block
    uint32_t capacity_ = kGrowth;
    std::string cut_; // a long name as stored
};

} // namespace

bool CalcEngine::NTV2LESEKOORD(std::FILE* file, uint16_t fileNo, uint16_t format, KOORDBLOCK& block,
                               PointFileRows& rows, uint32_t& count, std::string& error,
                               std::optional<lsx::Digest>* digest)
{
    if (digest)
        digest->reset();
    const bool source = fileNo == 1;
    const FormatInfo info = formatInfo(format);
    error.clear();
    count = 0;
    PointStore store(*this, block, rows);
    if (!store.open(error))
        return false;

    const double skipValue = lsx::readNumber(host_.text("UEBERLESEN"));
    const long skip = skipValue > 0.0 ? static_cast<long>(std::min(skipValue, 65535.0)) : 0;
    const bool decimalComma = host_.checked("CHECKKOMMA");

    char separator = 0;
    if (info.pointNumber) {
        LineReader detector(file);
        detector.setMaxLine(kMaxLineBytes); // the read below says so
        separator = detectSeparator(detector, skip, decimalComma);
        std::rewind(file);
    }

    host_.MELDUNGHINWEIS(message(source ? kMsgReadingSource : kMsgReadingTarget), "");
    INITSTATUSTIMER();

    const long start = std::ftell(file);
    LineReader reader(file);
    reader.setMaxLine(kMaxLineBytes);
    std::optional<lsx::DigestState> digestState;
    if (digest) {
        digestState.emplace();
        reader.digestInto(&*digestState);
    }
    std::string_view line; // the reader's own memory, until its next line
    std::string commaFree; // the line's rest with decimal commas as points
    uint32_t lineNo = 0;
    bool ok = true;
    while (ok && store.points() < kMaxPoints) {
        if (!reader.next(line)) {
            if (reader.error() != 0) {
                error = message(kMsgReadFailed, {numberText(lineNo)}) + "\r\n" +
                        std::strerror(reader.error());
                ok = false;
            } else if (reader.tooLong()) {
                const CalcFiles files = host_.runFiles();
                error = message(kMsgLineTooLong,
                                {numberText(lineNo + 1), source ? files.source : files.target,
                                 numberText(static_cast<long long>(kMaxLineBytes))});
                ok = false;
            }
            break;
        }
        ++lineNo;
        VOEVENTLOOP();
        if (lAbbruch) {
            error = message(kMsgCancelled);
            ok = false;
            break;
        }
        if (lineNo == 1 && hasUtf16Mark(line)) {
            // A UTF-16 file would read as a heap of wrong numbers.
            error = message(kMsgUtf16File);
            ok = false;
            break;
        }
        if (lineNo <= skip)
            continue;
        std::string_view rest(line);
        if (lineNo == 1 && rest.substr(0, 3) == "\xEF\xBB\xBF")
            rest.remove_prefix(3);
        if (lsx::isBlank(rest, lsx::kWhiteSpace))
            continue;

        std::string_view name; // within line
        if (info.pointNumber && !takeName(rest, separator, name)) {
            error = message(kMsgNoSeparator, {numberText(lineNo)});
            ok = false;
            break;
        }
        if (decimalComma) {
            commaFree.assign(rest);
            std::replace(commaFree.begin(), commaFree.end(), ',', '.');
            rest = commaFree;
        }
        double values[3] = {0.0, 0.0, 0.0};
        const int found = scanNumbers(rest, values);
        if (found < 2)
            continue;
        ok = store.add(name, values, found, info, lineNo, error);
        if (ok && store.points() == kGrowth)
            store.expect(expectedPoints(file, start, reader, kGrowth));
        if (lStatusTakt) {
            host_.MELDUNGHINWEIS(message(source ? kMsgSourceReadSoFar : kMsgTargetReadSoFar,
                                         {numberText(store.points())}),
                                 "");
            lStatusTakt = false;
        }
    }

    if (ok && store.points() == kMaxPoints) {
        // Lines after the last point read are left unread; say so when
        // there are more.
        if (reader.next(line))
            host_.MELDUNGHINWEIS(message(kMsgPointLimit, {numberText(kMaxPoints)}),
                                 "SystemExclamation");
    }
    if (ok)
        ok = store.finish(error);
    else
        store.abandon();
    count = ok ? store.points() : 0;
    // The bytes after the last point read belong to the file the points
    // came from; a file that cannot be read to its end gets no digest.
    if (ok && digest && reader.readRest())
        *digest = digestState->value();
    return ok;
}
