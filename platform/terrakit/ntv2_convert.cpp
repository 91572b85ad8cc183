// NTv2 ASCII (.gsa) to binary (.gsb) conversion.
//
// The ASCII form has one record per line: an 8-character key in columns
// 1-8 and its value behind it; texts are the 8 characters of columns 9-16,
// numbers the rest of the line. A node record holds four numbers in columns
// of 10 characters (1-10, 11-20, 21-30, 31-40). Fields are taken by column,
// so adjacent numbers without a blank between them ("-99.000000-99.000000")
// are read correctly. Only single sub-grid files in seconds are accepted.
#include "lib/filedir.h"
#include "lib/text.h"
#include "platform/terrakit/ntv2_format.h"
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace terrakit {

using namespace detail;
namespace {

std::string_view trim(std::string_view s)
{
    return lsx::trimmed(s, lsx::kBlanksAndLineEnds);
}

// The strict number of a header value or a node field: the whole field,
// blanks and line ends around it aside, is one finite number in the usual
// decimal or exponent form ("-0.25", "+12.", ".5", "1.5E-01"), as the files
// of other NTv2 tools hold it. Anything else (another character, a second
// sign, a comma, blanks inside, "inf", "nan", a number beyond a double) is
// refused: the file is defective. This is the format's own grammar, not the
// program's number fields' (lsx::readNumber, which knows no exponent and
// reads as far as it can).
std::optional<double> parseDouble(std::string_view s)
{
    s = trim(s);
    if (s.starts_with('+') && !s.starts_with("+-"))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(std::string_view s)
{
    s = trim(s);
    if (s.starts_with('+') && !s.starts_with("+-"))
        s.remove_prefix(1);
    long long v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Little-endian record writer.
class RecordWriter {
public:
    void integer(const char* key, int32_t v)
    {
        put(key);
        putLE(static_cast<uint32_t>(v));
        pad(4);
    }
    void text(const char* key, std::string_view v)
    {
        put(key);
        for (std::size_t i = 0; i < ntv2::kKeySize; ++i)
            bytes_.push_back(i < v.size() ? v[i] : ' ');
    }
    void real(const char* key, double v)
    {
        put(key);
        putLE(std::bit_cast<uint64_t>(v));
    }
    void node(const float f[4])
    {
        for (int i = 0; i < 4; ++i)
            putLE(std::bit_cast<uint32_t>(f[i]));
    }
    void end()
    {
        put(ntv2::kEndKey);
        pad(8);
    }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    const std::vector<char>& bytes() const { return bytes_; }
    std::vector<char> take() { return std::move(bytes_); }

private:
    void put(const char* key) { bytes_.insert(bytes_.end(), key, key + ntv2::kKeySize); }
    void pad(std::size_t n) { bytes_.insert(bytes_.end(), n, '\0'); }
    template <class U>
    void putLE(U v)
    {
        for (std::size_t i = 0; i < sizeof(U); ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::vector<char> bytes_;
};

class AsciiReader {
public:
    AsciiReader(std::FILE* in, const std::string& name) : in_(in), name_(name) {}
    ~AsciiReader() { std::free(buffer_); }
    AsciiReader(const AsciiReader&) = delete;
    AsciiReader& operator=(const AsciiReader&) = delete;

    // Next line without its line end (LF, or CR LF); false at the end of
    // the file.
    bool next(std::string& line)
    {
        errno = 0;
        const ssize_t got = ::getline(&buffer_, &capacity_, in_);
        ++line_;
        if (got < 0) {
            if (std::ferror(in_))
                readError_ = errno != 0 ? errno : EIO;
            return false;
        }
        line.assign(buffer_, static_cast<std::size_t>(got));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Sets the error text of a defect in the current line and returns false.
    // A read error (a folder, a failing disk) is reported as such, not as the
    // defect that the missing line would otherwise be.
    bool defect(Msg detail, std::initializer_list<std::string_view> args = {}) const
    {
        if (readError_ != 0)
            fail(Msg::FileRead, {name_, std::generic_category().message(readError_)});
        else
            fail(Msg::AsciiDefect, {name_, num(line_), text(detail, args)});
        return false;
    }

    // Reads a header record with the given key; value is the text behind it
    // (empty when the line holds the key alone, possibly without the blanks
    // that pad it to 8 characters).
    bool record(const char* key, std::string_view& value)
    {
        if (!next(line_text_))
            return defect(Msg::DetailEndOfFile);
        const std::string_view line = line_text_;
        std::string name(line.substr(0, std::min(line.size(), ntv2::kKeySize)));
        name.resize(ntv2::kKeySize, ' ');
        if (name != key)
            return defect(Msg::DetailExpectedRecord, {trim(key)});
        value = line.size() > ntv2::kKeySize ? line.substr(ntv2::kKeySize) : std::string_view();
        return true;
    }

    // A number record; a key without a value is a defect.
    bool number(const char* key, double& v)
    {
        std::string_view value;
        if (!record(key, value))
            return false;
        if (trim(value).empty())
            return defect(Msg::DetailNoValue, {trim(key)});
        const auto parsed = parseDouble(value);
        if (!parsed)
            return defect(Msg::DetailNotNumber, {trim(value)});
        v = *parsed;
        return true;
    }

    bool integer(const char* key, long long& v)
    {
        std::string_view value;
        if (!record(key, value))
            return false;
        if (trim(value).empty())
            return defect(Msg::DetailNoValue, {trim(key)});
        const auto parsed = parseInteger(value);
        if (!parsed)
            return defect(Msg::DetailNotNumber, {trim(value)});
        v = *parsed;
        return true;
    }

    // The 8 characters behind the key, padded with blanks (an empty text,
    // whose blanks an editor may have stripped, is 8 blanks).
    bool text8(const char* key, std::string& v)
    {
        std::string_view value;
        if (!record(key, value))
            return false;
        v = std::string(value.substr(0, std::min<std::size_t>(value.size(), 8)));
        v.resize(8, ' ');
        return true;
    }

private:
    std::FILE* in_;
    char* buffer_ = nullptr; // getline's own buffer
    std::size_t capacity_ = 0;
    const std::string& name_;
    std::string line_text_;
    long long line_ = 0;
    int readError_ = 0;
};

// Writes bytes to a new file beside the target (a linked grid: the file
// the link names) and renames it over the target, so that it is either the
// complete new file or left as it was. A file that existed keeps its
// permissions; something other than a file is not replaced.
int replaceFile(const std::string& name, const std::vector<char>& bytes)
{
    const int err =
        lsx::replaceFileContentsError(name, std::string_view(bytes.data(), bytes.size()));
    if (err != 0)
        return fail(Msg::FileWrite, {name, std::generic_category().message(err)});
    return succeed();
}

// The header records of a single sub-grid file.
struct Header {
    std::string gsType, version, systemF, systemT;
    double majorF = 0, minorF = 0, majorT = 0, minorT = 0;
    std::string subName, parent, created, updated;
    double sLat = 0, nLat = 0, eLong = 0, wLong = 0, latInc = 0, longInc = 0;
    long long gsCount = 0;
};

bool readOverview(AsciiReader& reader, Header& h)
{
    using namespace ntv2;
    long long numOrec = 0, numSrec = 0, numFile = 0;
    if (!reader.integer(kOverviewKeys[NumOrec], numOrec))
        return false;
    if (numOrec != kOverviewRecords)
        return reader.defect(Msg::DetailMustBe, {"NUM_OREC", "11"});
    if (!reader.integer(kOverviewKeys[NumSrec], numSrec))
        return false;
    if (numSrec != kSubgridRecords)
        return reader.defect(Msg::DetailMustBe, {"NUM_SREC", "11"});
    if (!reader.integer(kOverviewKeys[NumFile], numFile))
        return false;
    if (numFile != 1)
        return reader.defect(Msg::DetailSubgrids);
    if (!reader.text8(kOverviewKeys[GsType], h.gsType))
        return false;
    if (trim(h.gsType) != kGsTypeSeconds)
        return reader.defect(Msg::DetailGsType);
    // Written as binary readers expect it (the record writer pads it with
    // blanks), whatever blanks stood around it.
    h.gsType = kGsTypeSeconds;
    if (!reader.text8(kOverviewKeys[Version], h.version) ||
        !reader.text8(kOverviewKeys[SystemF], h.systemF) ||
        !reader.text8(kOverviewKeys[SystemT], h.systemT) ||
        !reader.number(kOverviewKeys[MajorF], h.majorF) ||
        !reader.number(kOverviewKeys[MinorF], h.minorF))
        return false;
    if (!validAxes(h.majorF, h.minorF))
        return reader.defect(Msg::DetailAxes);
    if (!reader.number(kOverviewKeys[MajorT], h.majorT) ||
        !reader.number(kOverviewKeys[MinorT], h.minorT))
        return false;
    if (!validAxes(h.majorT, h.minorT))
        return reader.defect(Msg::DetailAxes);
    return true;
}

bool readSubgridHeader(AsciiReader& reader, Header& h)
{
    using namespace ntv2;
    if (!reader.text8(kSubgridKeys[SubName], h.subName) ||
        !reader.text8(kSubgridKeys[Parent], h.parent) ||
        !reader.text8(kSubgridKeys[Created], h.created) ||
        !reader.text8(kSubgridKeys[Updated], h.updated) ||
        !reader.number(kSubgridKeys[SLat], h.sLat) || !reader.number(kSubgridKeys[NLat], h.nLat) ||
        !reader.number(kSubgridKeys[ELong], h.eLong) ||
        !reader.number(kSubgridKeys[WLong], h.wLong) ||
        !reader.number(kSubgridKeys[LatInc], h.latInc) ||
        !reader.number(kSubgridKeys[LongInc], h.longInc) ||
        !reader.integer(kSubgridKeys[GsCount], h.gsCount))
        return false;
    const ntv2::Shape shape =
        ntv2::gridShape(h.sLat, h.nLat, h.eLong, h.wLong, h.latInc, h.longInc);
    if (shape.defect == ntv2::Shape::Poles)
        return reader.defect(Msg::DetailPoles);
    if (shape.defect != ntv2::Shape::None)
        return reader.defect(Msg::DetailLimits);
    if (h.gsCount != shape.rows * shape.cols || h.gsCount > INT32_MAX)
        return reader.defect(Msg::DetailCount, {num(h.gsCount), num(shape.rows), num(shape.cols)});
    return true;
}

void writeHeaders(const Header& h, RecordWriter& out)
{
    using namespace ntv2;
    out.integer(kOverviewKeys[NumOrec], kOverviewRecords);
    out.integer(kOverviewKeys[NumSrec], kSubgridRecords);
    out.integer(kOverviewKeys[NumFile], 1);
    out.text(kOverviewKeys[GsType], h.gsType);
    out.text(kOverviewKeys[Version], h.version);
    out.text(kOverviewKeys[SystemF], h.systemF);
    out.text(kOverviewKeys[SystemT], h.systemT);
    out.real(kOverviewKeys[MajorF], h.majorF);
    out.real(kOverviewKeys[MinorF], h.minorF);
    out.real(kOverviewKeys[MajorT], h.majorT);
    out.real(kOverviewKeys[MinorT], h.minorT);
    out.text(kSubgridKeys[SubName], h.subName);
    out.text(kSubgridKeys[Parent], h.parent);
    out.text(kSubgridKeys[Created], h.created);
    out.text(kSubgridKeys[Updated], h.updated);
    out.real(kSubgridKeys[SLat], h.sLat);
    out.real(kSubgridKeys[NLat], h.nLat);
    out.real(kSubgridKeys[ELong], h.eLong);
    out.real(kSubgridKeys[WLong], h.wLong);
    out.real(kSubgridKeys[LatInc], h.latInc);
    out.real(kSubgridKeys[LongInc], h.longInc);
    out.integer(kSubgridKeys[GsCount], static_cast<int32_t>(h.gsCount));
}

// Node records: four fields of 10 characters; anything behind column 40
// must be blank.
bool readNodes(AsciiReader& reader, long long count, RecordWriter& out)
{
    constexpr std::size_t kField = ntv2::kAsciiField;
    std::string line;
    for (long long k = 0; k < count; ++k) {
        if (!reader.next(line))
            return reader.defect(Msg::DetailEndOfFile);
        if (line.size() < ntv2::kNodeFields * kField ||
            !trim(std::string_view(line).substr(ntv2::kNodeFields * kField)).empty())
            return reader.defect(Msg::DetailNodeRecord);
        float f[ntv2::kNodeFields];
        for (std::size_t i = 0; i < ntv2::kNodeFields; ++i) {
            const std::string_view field = std::string_view(line).substr(i * kField, kField);
            const auto v = parseDouble(field);
            if (!v)
                return reader.defect(Msg::DetailNodeRecord);
            if (std::fabs(*v) > FLT_MAX)
                return reader.defect(Msg::DetailFloatRange, {trim(field)});
            f[i] = static_cast<float>(*v);
        }
        out.node(f);
        if ((k & 0xFFF) == 0xFFF)
            pumpEvents();
    }
    return true;
}

// The closing record, after any blank lines.
bool readEnd(AsciiReader& reader)
{
    std::string line;
    for (;;) {
        if (!reader.next(line))
            return reader.defect(Msg::DetailMissingEnd);
        if (trim(line).empty())
            continue;
        if (line.compare(0, 3, "END") != 0)
            return reader.defect(Msg::DetailExpectedRecord, {"END"});
        return true;
    }
}

// The binary form of the ASCII grid read from asciiPath (named asciiName in
// the error texts).
int convertToBytes(const std::string& asciiPath, const std::string& asciiName, RecordWriter& out)
{
    // Only a plain file is read: a pipe is refused at once instead of
    // waited on, as a folder is (both cannot be read as a grid).
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(lsx::openPlainStream(asciiPath),
                                                             &std::fclose);
    if (!in) {
        const int error = errno;
        return fail(error == EISDIR || error == EINVAL ? Msg::FileRead : Msg::FileOpen,
                    {asciiName, std::generic_category().message(error)});
    }
    AsciiReader reader(in.get(), asciiName);
    Header h;
    if (!readOverview(reader, h) || !readSubgridHeader(reader, h))
        return 0;

    // Room for the node records the file can hold (each takes at least 41
    // bytes), not for as many as a damaged header may claim.
    struct stat st {};
    const long long nodesInFile =
        ::fstat(::fileno(in.get()), &st) != 0
            ? 0
            : static_cast<long long>(static_cast<std::uintmax_t>(st.st_size) /
                                     (ntv2::kNodeFields * ntv2::kAsciiField + 1));
    out.reserve(ntv2::kRecordSize * std::size_t(ntv2::kOverviewRecords + ntv2::kSubgridRecords +
                                                std::min(h.gsCount, nodesInFile) + 1));
    writeHeaders(h, out);
    if (!readNodes(reader, h.gsCount, out) || !readEnd(reader))
        return 0;
    out.end();
    return succeed();
}

int convert(const std::string& asciiName, const std::string& binaryName)
{
    if (lsx::sameFile(asciiName, binaryName))
        return fail(Msg::SameFile, {binaryName});
    RecordWriter out;
    if (!convertToBytes(asciiName, asciiName, out))
        return 0;
    return replaceFile(binaryName, out.bytes());
}

} // namespace

int convntvascii2bin(const std::string& asciiName, const std::string& binaryName)
{
    return guarded([&] {
        try {
            return convert(asciiName, binaryName);
        } catch (const std::bad_alloc&) {
            return fail(Msg::OutOfMemory, {asciiName});
        }
    });
}

int convntvascii2mem(const std::string& asciiPath, const std::string& asciiName,
                     std::vector<char>& binary)
{
    binary.clear();
    return guarded([&] {
        try {
            RecordWriter out;
            if (!convertToBytes(asciiPath, asciiName, out))
                return 0;
            binary = out.take();
            return succeed();
        } catch (const std::bad_alloc&) {
            return fail(Msg::OutOfMemory, {asciiName});
        }
    });
}

} // namespace terrakit
