#include "engine/ntv2ascii.h"

#include "lib/filedir.h"
#include "engine/gridhelpers.h"
#include "lib/numbers.h"

#include <cerrno>

using gridhelpers::fourDigits;
using gridhelpers::trimLeft;
using gridhelpers::twoDigits;

namespace {

std::string number(double v, int w, int d)
{
    return lsx::fixedWidthText(v, w, d);
}

std::string integer(long long v, int w)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < w)
        s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string pad8(const std::string& s)
{
    return s + std::string(8 - std::min<std::size_t>(8, s.size()), ' ');
}

std::string dateField(const CalcTime& t)
{
    return fourDigits(t.year) + twoDigits(t.month) + twoDigits(t.day);
}

std::string gsCount(int32_t n)
{
    return integer(n, n > 999999 ? 7 : 6);
}

// The number fields of the sub-grid header, in record order.
struct LimitFields {
    std::string s, n, e, w, dlat, dlon;
};
LimitFields limitFields(const Ntv2Header& header)
{
    // NTv2 counts longitudes west-positive.
    const GridDefinition& g = header.grid;
    return {number(griddef::arcSeconds(g.S_LAT), 15, 6),
            number(griddef::arcSeconds(g.N_LAT), 15, 6),
            number(griddef::arcSeconds(g.E_LON * (-1.0)), 15, 6),
            number(griddef::arcSeconds(g.W_LON * (-1.0)), 15, 6),
            number(g.latIncSeconds(), 15, 6),
            number(g.lonIncSeconds(), 15, 6)};
}

// One record of the file: the key (8 characters) and its value directly
// behind it.
void record(std::string& s, const char* key, std::string_view value)
{
    s.append(key, terrakit::ntv2::kKeySize).append(value).append(kNtv2LineEnd);
}

// Its copy in the protocol: the key, one blank, the value.
void protoRecord(std::string& s, const char* key, std::string_view value)
{
    s.append(key, terrakit::ntv2::kKeySize).append(" ").append(value).append(kNtv2LineEnd);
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
    using namespace terrakit::ntv2;
    std::string s;
    record(s, kOverviewKeys[NumOrec], " 11");
    record(s, kOverviewKeys[NumSrec], " 11");
    record(s, kOverviewKeys[NumFile], "  1");
    record(s, kOverviewKeys[GsType], "SECONDS ");
    record(s, kOverviewKeys[Version], "NTv2.0  ");
    record(s, kOverviewKeys[SystemF], pad8(header.systemF));
    record(s, kOverviewKeys[SystemT], pad8(header.systemT));
    record(s, kOverviewKeys[MajorF], number(header.source[0], 12, 3));
    record(s, kOverviewKeys[MinorF], number(header.source[1], 12, 3));
    record(s, kOverviewKeys[MajorT], number(header.target[0], 12, 3));
    record(s, kOverviewKeys[MinorT], number(header.target[1], 12, 3));
    return s;
}

std::string ntv2Subgrid(const Ntv2Header& header)
{
    using namespace terrakit::ntv2;
    const LimitFields g = limitFields(header);
    const std::string d = dateField(header.date);
    std::string s;
    record(s, kSubgridKeys[SubName], pad8(header.subgrid));
    record(s, kSubgridKeys[Parent], "NONE    ");
    record(s, kSubgridKeys[Created], d);
    record(s, kSubgridKeys[Updated], d);
    record(s, kSubgridKeys[SLat], g.s);
    record(s, kSubgridKeys[NLat], g.n);
    record(s, kSubgridKeys[ELong], g.e);
    record(s, kSubgridKeys[WLong], g.w);
    record(s, kSubgridKeys[LatInc], g.dlat);
    record(s, kSubgridKeys[LongInc], g.dlon);
    record(s, kSubgridKeys[GsCount], gsCount(header.grid.GS_COUNT));
    return s;
}

std::string ntv2OverviewProtocol(const Ntv2Header& header)
{
    using namespace terrakit::ntv2;
    std::string s;
    protoRecord(s, kOverviewKeys[NumOrec], "11");
    protoRecord(s, kOverviewKeys[NumSrec], "11");
    protoRecord(s, kOverviewKeys[NumFile], "1");
    protoRecord(s, kOverviewKeys[GsType], "SECONDS");
    protoRecord(s, kOverviewKeys[Version], "NTv2.0");
    protoRecord(s, kOverviewKeys[SystemF], header.systemF);
    protoRecord(s, kOverviewKeys[SystemT], header.systemT);
    protoRecord(s, kOverviewKeys[MajorF], trimLeft(number(header.source[0], 12, 3)));
    protoRecord(s, kOverviewKeys[MinorF], trimLeft(number(header.source[1], 12, 3)));
    protoRecord(s, kOverviewKeys[MajorT], trimLeft(number(header.target[0], 12, 3)));
    protoRecord(s, kOverviewKeys[MinorT], trimLeft(number(header.target[1], 12, 3)));
    return s;
}

std::string ntv2SubgridProtocol(const Ntv2Header& header)
{
    using namespace terrakit::ntv2;
    const LimitFields g = limitFields(header);
    const std::string d = dateField(header.date);
    std::string s;
    protoRecord(s, kSubgridKeys[SubName], header.subgrid);
    protoRecord(s, kSubgridKeys[Parent], "NONE");
    protoRecord(s, kSubgridKeys[Created], d);
    protoRecord(s, kSubgridKeys[Updated], d);
    protoRecord(s, kSubgridKeys[SLat], trimLeft(g.s));
    protoRecord(s, kSubgridKeys[NLat], trimLeft(g.n));
    protoRecord(s, kSubgridKeys[ELong], trimLeft(g.e));
    protoRecord(s, kSubgridKeys[WLong], trimLeft(g.w));
    protoRecord(s, kSubgridKeys[LatInc], trimLeft(g.dlat));
    protoRecord(s, kSubgridKeys[LongInc], trimLeft(g.dlon));
    protoRecord(s, kSubgridKeys[GsCount], trimLeft(gsCount(header.grid.GS_COUNT)));
    return s;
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
