// NTv2 ASCII (.gsa) to binary (.gsb) conversion.
//
// The ASCII form has one record per line: an 8-character key in columns
// 1-8 and its value behind it; texts are the 8 characters of columns 9-16,
// numbers the rest of the line. A node record holds four numbers in columns
// of 10 characters (1-10, 11-20, 21-30, 31-40). Fields are taken by column,
// so adjacent numbers without a blank between them ("-99.000000-99.000000")
// are read correctly. Only single sub-grid files in seconds are accepted.
#include "platform/terrakit/ntv2_format.h"
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace terrakit {

using namespace detail;
namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> parseDouble(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+')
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
    if (!s.empty() && s.front() == '+')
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
    AsciiReader(std::istream& in, const std::string& name) : in_(in), name_(name) {}

    // Next line without its line end; false (with the error set) at the end.
    bool next(std::string& line)
    {
        if (!std::getline(in_, line)) {
            if (in_.bad())
                readError_ = errno;
            ++line_;
            return false;
        }
        ++line_;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // A read error (a folder, a failing disk) is reported as such, not as the
    // defect that the missing line would otherwise be.
    int defect(Msg detail, std::initializer_list<std::string_view> args = {}) const
    {
        if (readError_ != 0)
            return fail(Msg::FileRead, {name_, std::generic_category().message(readError_)});
        return fail(Msg::AsciiDefect, {name_, num(line_), text(detail, args)});
    }

    // Reads a header record with the given key; value is the text behind it.
    bool record(const char* key, std::string& line, int& status)
    {
        if (!next(line)) {
            status = defect(Msg::DetailEndOfFile);
            return false;
        }
        std::string padded = line.substr(0, ntv2::kKeySize);
        padded.resize(ntv2::kKeySize, ' ');
        if (padded != key) {
            status = defect(Msg::DetailExpectedRecord, {trim(key)});
            return false;
        }
        return true;
    }

    bool number(const char* key, double& v, int& status)
    {
        std::string line;
        if (!record(key, line, status))
            return false;
        const auto parsed = parseDouble(std::string_view(line).substr(ntv2::kKeySize));
        if (!parsed) {
            status =
                defect(Msg::DetailNotNumber, {trim(std::string_view(line).substr(ntv2::kKeySize))});
            return false;
        }
        v = *parsed;
        return true;
    }

    bool integer(const char* key, long long& v, int& status)
    {
        std::string line;
        if (!record(key, line, status))
            return false;
        const auto parsed = parseInteger(std::string_view(line).substr(ntv2::kKeySize));
        if (!parsed) {
            status =
                defect(Msg::DetailNotNumber, {trim(std::string_view(line).substr(ntv2::kKeySize))});
            return false;
        }
        v = *parsed;
        return true;
    }

    // The 8 characters behind the key, padded with blanks.
    bool text8(const char* key, std::string& v, int& status)
    {
        std::string line;
        if (!record(key, line, status))
            return false;
        v = line.size() > ntv2::kKeySize ? line.substr(ntv2::kKeySize, 8) : std::string();
        v.resize(8, ' ');
        return true;
    }

private:
    std::istream& in_;
    const std::string& name_;
    long long line_ = 0;
    int readError_ = 0;
};

// Writes bytes to a new file beside target and renames it over target, so
// that target is either the complete new file or left as it was.
int replaceFile(const std::string& target, const std::vector<char>& bytes)
{
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + num(static_cast<long long>(getpid())) + "_" +
               num(static_cast<long long>(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(Msg::FileWrite, {target, std::generic_category().message(errno)});
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(Msg::FileWrite, {target, std::generic_category().message(err)});
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Msg::FileWrite, {target, std::generic_category().message(err)});
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Msg::FileWrite, {target, std::generic_category().message(err)});
    }
    return succeed();
}

// Number of nodes along an axis from min to max in steps of inc, or 0 when
// the limits are not a whole number of steps apart.
long long nodeCount(double min, double max, double inc)
{
    const double steps = (max - min) / inc;
    const double whole = std::round(steps);
    if (!(whole >= 1.0) || whole > 1e7 || std::fabs(steps - whole) > 1e-4)
        return 0;
    return static_cast<long long>(whole) + 1;
}

int convert(const std::string& asciiName, const std::string& binaryName)
{
    std::error_code ec;
    if (fs::exists(binaryName, ec) && fs::equivalent(asciiName, binaryName, ec))
        return fail(Msg::SameFile, {binaryName});

    std::ifstream in(asciiName, std::ios::binary);
    if (!in)
        return fail(Msg::FileOpen, {asciiName, std::generic_category().message(errno)});
    AsciiReader reader(in, asciiName);
    int status = 0;

    // Overview header.
    long long numOrec, numSrec, numFile;
    std::string gsType, version, systemF, systemT;
    double majorF, minorF, majorT, minorT;
    using namespace ntv2;
    if (!reader.integer(kOverviewKeys[NumOrec], numOrec, status))
        return status;
    if (numOrec != kOverviewRecords)
        return reader.defect(Msg::DetailMustBe, {"NUM_OREC", "11"});
    if (!reader.integer(kOverviewKeys[NumSrec], numSrec, status))
        return status;
    if (numSrec != kSubgridRecords)
        return reader.defect(Msg::DetailMustBe, {"NUM_SREC", "11"});
    if (!reader.integer(kOverviewKeys[NumFile], numFile, status))
        return status;
    if (numFile != 1)
        return reader.defect(Msg::DetailSubgrids);
    if (!reader.text8(kOverviewKeys[GsType], gsType, status))
        return status;
    if (trim(gsType) != "SECONDS")
        return reader.defect(Msg::DetailGsType);
    if (!reader.text8(kOverviewKeys[Version], version, status) ||
        !reader.text8(kOverviewKeys[SystemF], systemF, status) ||
        !reader.text8(kOverviewKeys[SystemT], systemT, status) ||
        !reader.number(kOverviewKeys[MajorF], majorF, status) ||
        !reader.number(kOverviewKeys[MinorF], minorF, status))
        return status;
    if (!validAxes(majorF, minorF))
        return reader.defect(Msg::DetailAxes);
    if (!reader.number(kOverviewKeys[MajorT], majorT, status) ||
        !reader.number(kOverviewKeys[MinorT], minorT, status))
        return status;
    if (!validAxes(majorT, minorT))
        return reader.defect(Msg::DetailAxes);

    // Sub-grid header.
    std::string subName, parent, created, updated;
    double sLat, nLat, eLong, wLong, latInc, longInc;
    long long gsCount;
    if (!reader.text8(kSubgridKeys[SubName], subName, status) ||
        !reader.text8(kSubgridKeys[Parent], parent, status) ||
        !reader.text8(kSubgridKeys[Created], created, status) ||
        !reader.text8(kSubgridKeys[Updated], updated, status) ||
        !reader.number(kSubgridKeys[SLat], sLat, status) ||
        !reader.number(kSubgridKeys[NLat], nLat, status) ||
        !reader.number(kSubgridKeys[ELong], eLong, status) ||
        !reader.number(kSubgridKeys[WLong], wLong, status) ||
        !reader.number(kSubgridKeys[LatInc], latInc, status) ||
        !reader.number(kSubgridKeys[LongInc], longInc, status) ||
        !reader.integer(kSubgridKeys[GsCount], gsCount, status))
        return status;
    constexpr double kPole = 90.0 * 3600.0 + 1e-6;
    if (!(latInc > 0.0) || !(longInc > 0.0) || sLat < -kPole || nLat > kPole)
        return reader.defect(Msg::DetailLimits);
    const long long rows = nodeCount(sLat, nLat, latInc);
    const long long cols = nodeCount(eLong, wLong, longInc);
    if (rows == 0 || cols == 0)
        return reader.defect(Msg::DetailLimits);
    if (gsCount != rows * cols || gsCount > INT32_MAX)
        return reader.defect(Msg::DetailCount, {num(gsCount), num(rows), num(cols)});

    // Room for the node records the file can hold (each takes at least 41
    // bytes), not for as many as a damaged header may claim.
    constexpr std::size_t kField = 10;
    const std::uintmax_t fileSize = fs::file_size(asciiName, ec);
    const long long nodesInFile =
        ec ? 0 : static_cast<long long>(fileSize / (kNodeFields * kField + 1));
    RecordWriter out;
    out.reserve(kRecordSize * std::size_t(kOverviewRecords + kSubgridRecords +
                                          std::min(gsCount, nodesInFile) + 1));
    out.integer(kOverviewKeys[NumOrec], kOverviewRecords);
    out.integer(kOverviewKeys[NumSrec], kSubgridRecords);
    out.integer(kOverviewKeys[NumFile], 1);
    out.text(kOverviewKeys[GsType], gsType);
    out.text(kOverviewKeys[Version], version);
    out.text(kOverviewKeys[SystemF], systemF);
    out.text(kOverviewKeys[SystemT], systemT);
    out.real(kOverviewKeys[MajorF], majorF);
    out.real(kOverviewKeys[MinorF], minorF);
    out.real(kOverviewKeys[MajorT], majorT);
    out.real(kOverviewKeys[MinorT], minorT);
    out.text(kSubgridKeys[SubName], subName);
    out.text(kSubgridKeys[Parent], parent);
    out.text(kSubgridKeys[Created], created);
    out.text(kSubgridKeys[Updated], updated);
    out.real(kSubgridKeys[SLat], sLat);
    out.real(kSubgridKeys[NLat], nLat);
    out.real(kSubgridKeys[ELong], eLong);
    out.real(kSubgridKeys[WLong], wLong);
    out.real(kSubgridKeys[LatInc], latInc);
    out.real(kSubgridKeys[LongInc], longInc);
    out.integer(kSubgridKeys[GsCount], static_cast<int32_t>(gsCount));

    // Node records: four fields of 10 characters; anything behind column 40
    // must be blank.
    std::string line;
    for (long long k = 0; k < gsCount; ++k) {
        if (!reader.next(line))
            return reader.defect(Msg::DetailEndOfFile);
        if (line.size() < kNodeFields * kField ||
            !trim(std::string_view(line).substr(kNodeFields * kField)).empty())
            return reader.defect(Msg::DetailNodeRecord);
        float f[4];
        for (std::size_t i = 0; i < kNodeFields; ++i) {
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

    // The closing record, after any blank lines.
    for (;;) {
        if (!reader.next(line))
            return reader.defect(Msg::DetailMissingEnd);
        if (trim(line).empty())
            continue;
        if (line.compare(0, 3, "END") != 0)
            return reader.defect(Msg::DetailExpectedRecord, {"END"});
        break;
    }
    out.end();
    return replaceFile(binaryName, out.bytes());
}

} // namespace

int convntvascii2bin(const std::string& asciiName, const std::string& binaryName)
{
    try {
        return convert(asciiName, binaryName);
    } catch (const std::bad_alloc&) {
        return fail(Msg::OutOfMemory, {asciiName});
    }
}

} // namespace terrakit
