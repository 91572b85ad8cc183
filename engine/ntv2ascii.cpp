#include "engine/ntv2ascii.h"

#include "lib/filedir.h"
#include "engine/datetext.h"
#include "lib/numbers.h"
#include "lib/text.h"

#include <array>
#include <cerrno>

namespace {

// One header record: its key, its value, and how the file places the value
// in its field. The file pads a value to the field's width (a number with
// blanks in front, a text with blanks behind); the protocol shows the value
// as it is.
struct HeaderRecord {
    const char* key;
    std::string value;
    std::size_t width = 0;
    bool number = false;
};
using HeaderRecords = std::array<HeaderRecord, 11>;
static_assert(terrakit::ntv2::kOverviewRecords == 11 && terrakit::ntv2::kSubgridRecords == 11);

HeaderRecord text(const char* key, std::string value)
{
    return {key, std::move(value), 8, false};
}

HeaderRecord count(const char* key, long long n, std::size_t width)
{
    return {key, std::to_string(n), width, true};
}

// The "w.d" form of the value (w stars when it needs more room).
HeaderRecord decimal(const char* key, double v, int width, int decimals)
{
    const std::string field = lsx::fixedWidthText(v, width, decimals);
    return {key, std::string(lsx::trimmedLeft(field, " ")), field.size(), true};
}

HeaderRecords overviewRecords(const Ntv2Header& header)
{
    using namespace terrakit::ntv2;
    return {{
        count(kOverviewKeys[NumOrec], kOverviewRecords, 3),
        count(kOverviewKeys[NumSrec], kSubgridRecords, 3),
        count(kOverviewKeys[NumFile], 1, 3),
        text(kOverviewKeys[GsType], std::string(kGsTypeSeconds)),
        text(kOverviewKeys[Version], "NTv2.0"),
        text(kOverviewKeys[SystemF], header.systemF),
        text(kOverviewKeys[SystemT], header.systemT),
        decimal(kOverviewKeys[MajorF], header.source[0], 12, 3),
        decimal(kOverviewKeys[MinorF], header.source[1], 12, 3),
        decimal(kOverviewKeys[MajorT], header.target[0], 12, 3),
        decimal(kOverviewKeys[MinorT], header.target[1], 12, 3),
    }};
}

HeaderRecords subgridRecords(const Ntv2Header& header)
{
    using namespace terrakit::ntv2;
    const GridDefinition& g = header.grid;
    const std::string date = compactDate(header.date);
    // NTv2 counts longitudes west-positive.
    return {{
        text(kSubgridKeys[SubName], header.subgrid),
        text(kSubgridKeys[Parent], "NONE"),
        text(kSubgridKeys[Created], date),
        text(kSubgridKeys[Updated], date),
        decimal(kSubgridKeys[SLat], griddef::arcSeconds(g.S_LAT), 15, 6),
        decimal(kSubgridKeys[NLat], griddef::arcSeconds(g.N_LAT), 15, 6),
        decimal(kSubgridKeys[ELong], griddef::arcSeconds(g.E_LON * (-1.0)), 15, 6),
        decimal(kSubgridKeys[WLong], griddef::arcSeconds(g.W_LON * (-1.0)), 15, 6),
        decimal(kSubgridKeys[LatInc], g.latIncSeconds(), 15, 6),
        decimal(kSubgridKeys[LongInc], g.lonIncSeconds(), 15, 6),
        count(kSubgridKeys[GsCount], g.GS_COUNT, g.GS_COUNT > 999999 ? 7 : 6),
    }};
}

// The records as the file holds them: the key (8 characters) and the value
// in its field directly behind it.
std::string fileRecords(const HeaderRecords& records)
{
    std::string s;
    for (const HeaderRecord& r : records) {
        const std::size_t pad = r.width > r.value.size() ? r.width - r.value.size() : 0;
        s.append(r.key, terrakit::ntv2::kKeySize);
        s.append(r.number ? pad : 0, ' ').append(r.value).append(r.number ? 0 : pad, ' ');
        s.append(kNtv2LineEnd);
    }
    return s;
}

// Their copy in the protocol: the key, one blank, the value.
std::string protocolRecords(const HeaderRecords& records)
{
    std::string s;
    for (const HeaderRecord& r : records)
        s.append(r.key, terrakit::ntv2::kKeySize).append(" ").append(r.value).append(kNtv2LineEnd);
    return s;
}

} // namespace

std::string ntv2Name(std::string_view name)
{
    std::string t(lsx::trimmed(name, " "));
    if (t.size() <= 8)
        return t;
    std::size_t cut = 8;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
        --cut;
    t.resize(cut);
    return t;
}

std::string ntv2Overview(const Ntv2Header& header)
{
    return fileRecords(overviewRecords(header));
}

std::string ntv2Subgrid(const Ntv2Header& header)
{
    return fileRecords(subgridRecords(header));
}

std::string ntv2OverviewProtocol(const Ntv2Header& header)
{
    return protocolRecords(overviewRecords(header));
}

std::string ntv2SubgridProtocol(const Ntv2Header& header)
{
    return protocolRecords(subgridRecords(header));
}

std::string ntv2BinaryName(const std::string& asciiName)
{
    std::string folder, name;
    GETPATHCOMPONENTS(asciiName, &folder, nullptr, nullptr, &name);
    return folder + name + ".gsb";
}

Ntv2AsciiWriter::Ntv2AsciiWriter(const std::string& path)
{
    file_.emplace(path);
    if (!file_->ok())
        error_ = file_->error();
    else
        output_ = [this](std::string_view chunk) {
            if (file_->write(chunk))
                return true;
            errno = file_->error();
            return false;
        };
    gathered_.reserve(kChunk);
}

Ntv2AsciiWriter::Ntv2AsciiWriter(Output output) : output_(std::move(output))
{
    gathered_.reserve(kChunk);
}

Ntv2AsciiWriter::~Ntv2AsciiWriter()
{
    close();
}

bool Ntv2AsciiWriter::put(std::string_view chunk)
{
    if (!ok())
        return false;
    if (chunk.empty())
        return true;
    if (!output_) { // closed already
        error_ = EBADF;
        return false;
    }
    errno = 0;
    if (!output_(chunk)) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool Ntv2AsciiWriter::headers(const Ntv2Header& header)
{
    return flush() && put(ntv2Overview(header) + ntv2Subgrid(header));
}

bool Ntv2AsciiWriter::records(const char* data, std::size_t bytes)
{
    if (!ok())
        return false;
    if (gathered_.size() + bytes > kChunk && !flush())
        return false;
    // A run of records as large as a chunk goes to the file directly.
    if (bytes >= kChunk)
        return put(std::string_view(data, bytes));
    gathered_.append(data, bytes);
    return true;
}

bool Ntv2AsciiWriter::flush()
{
    const bool written = put(gathered_);
    gathered_.clear();
    return written;
}

bool Ntv2AsciiWriter::complete()
{
    gathered_.append(kNtv2End).append(kNtv2LineEnd);
    const bool done = flush();
    output_ = nullptr;
    return done;
}

bool Ntv2AsciiWriter::finish()
{
    bool done = complete();
    if (file_) {
        const int err = file_->commit(); // discards the file after a failure
        if (err != 0 && ok())
            error_ = err;
        done = done && err == 0;
        file_.reset();
    }
    return done;
}

bool Ntv2AsciiWriter::close()
{
    if (file_) {
        // Nothing of an unfinished file replaces the earlier one.
        gathered_.clear();
        output_ = nullptr;
        file_.reset();
        return ok();
    }
    const bool done = flush();
    output_ = nullptr;
    return done;
}
