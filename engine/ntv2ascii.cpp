#include "engine/ntv2ascii.h"

#include "lib/filedir.h"
#include "engine/gridhilfe.h"
#include "lib/numbers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using gridhilfe::links;

namespace {

std::string zahl(double v, int w, int d)
{
    return lsx::fixedWidthText(v, w, d);
}

std::string ganz(long long v, int w)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < w)
        s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string auf8(const std::string& s)
{
    return s + std::string(8 - std::min<std::size_t>(8, s.size()), ' ');
}

std::string datum(const CalcTime& t)
{
    auto zwei = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string j = std::to_string(t.year);
    while (j.size() < 4)
        j.insert(0, "0");
    return j + zwei(t.month) + zwei(t.day);
}

std::string gsCount(int32_t n)
{
    return ganz(n, n > 999999 ? 7 : 6);
}

// The number fields of the sub-grid header, in record order.
struct Grenzen {
    std::string s, n, e, w, dlat, dlon;
};
Grenzen grenzen(const Ntv2Kopf& k)
{
    return {zahl(k.S_LAT * 3600.0, 15, 6),          zahl(k.N_LAT * 3600.0, 15, 6),
            zahl(k.E_LON * (-1.0) * 3600.0, 15, 6), zahl(k.W_LON * (-1.0) * 3600.0, 15, 6),
            zahl(k.LAT_INC * 3600.0, 15, 6),        zahl(k.LON_INC * 3600.0, 15, 6)};
}

} // namespace

std::string ntv2Name(std::string_view name)
{
    std::string t = gridhilfe::trim(name);
    if (t.size() <= 8)
        return t;
    std::size_t cut = 8;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
        --cut;
    t.resize(cut);
    return t;
}

std::string ntv2Uebersicht(const Ntv2Kopf& k)
{
    std::string s;
    const std::string_view e = kNtv2Zeilenende;
    s.append("NUM_OREC 11").append(e);
    s.append("NUM_SREC 11").append(e);
    s.append("NUM_FILE  1").append(e);
    s.append("GS_TYPE SECONDS ").append(e);
    s.append("VERSION NTv2.0  ").append(e);
    s.append("SYSTEM_F").append(auf8(k.systemF)).append(e);
    s.append("SYSTEM_T").append(auf8(k.systemT)).append(e);
    s.append("MAJOR_F ").append(zahl(k.quelle[0], 12, 3)).append(e);
    s.append("MINOR_F ").append(zahl(k.quelle[1], 12, 3)).append(e);
    s.append("MAJOR_T ").append(zahl(k.ziel[0], 12, 3)).append(e);
    s.append("MINOR_T ").append(zahl(k.ziel[1], 12, 3)).append(e);
    return s;
}

std::string ntv2Teilgitter(const Ntv2Kopf& k)
{
    const Grenzen g = grenzen(k);
    const std::string d = datum(k.datum);
    std::string s;
    const std::string_view e = kNtv2Zeilenende;
    s.append("SUB_NAME").append(auf8(k.gitter)).append(e);
    s.append("PARENT  NONE    ").append(e);
    s.append("CREATED ").append(d).append(e);
    s.append("UPDATED ").append(d).append(e);
    s.append("S_LAT   ").append(g.s).append(e);
    s.append("N_LAT   ").append(g.n).append(e);
    s.append("E_LONG  ").append(g.e).append(e);
    s.append("W_LONG  ").append(g.w).append(e);
    s.append("LAT_INC ").append(g.dlat).append(e);
    s.append("LONG_INC").append(g.dlon).append(e);
    s.append("GS_COUNT").append(gsCount(k.GS_COUNT)).append(e);
    return s;
}

std::string ntv2UebersichtProto(const Ntv2Kopf& k)
{
    std::string s;
    const std::string_view e = kNtv2Zeilenende;
    s.append("NUM_OREC 11").append(e);
    s.append("NUM_SREC 11").append(e);
    s.append("NUM_FILE 1").append(e);
    s.append("GS_TYPE  SECONDS").append(e);
    s.append("VERSION  NTv2.0").append(e);
    s.append("SYSTEM_F ").append(k.systemF).append(e);
    s.append("SYSTEM_T ").append(k.systemT).append(e);
    s.append("MAJOR_F  ").append(links(zahl(k.quelle[0], 12, 3))).append(e);
    s.append("MINOR_F  ").append(links(zahl(k.quelle[1], 12, 3))).append(e);
    s.append("MAJOR_T  ").append(links(zahl(k.ziel[0], 12, 3))).append(e);
    s.append("MINOR_T  ").append(links(zahl(k.ziel[1], 12, 3))).append(e);
    return s;
}

std::string ntv2TeilgitterProto(const Ntv2Kopf& k)
{
    const Grenzen g = grenzen(k);
    const std::string d = datum(k.datum);
    std::string s;
    const std::string_view e = kNtv2Zeilenende;
    s.append("SUB_NAME ").append(k.gitter).append(e);
    s.append("PARENT   NONE").append(e);
    s.append("CREATED  ").append(d).append(e);
    s.append("UPDATED  ").append(d).append(e);
    s.append("S_LAT    ").append(links(g.s)).append(e);
    s.append("N_LAT    ").append(links(g.n)).append(e);
    s.append("E_LONG   ").append(links(g.e)).append(e);
    s.append("W_LONG   ").append(links(g.w)).append(e);
    s.append("LAT_INC  ").append(links(g.dlat)).append(e);
    s.append("LONG_INC ").append(links(g.dlon)).append(e);
    s.append("GS_COUNT ").append(links(gsCount(k.GS_COUNT))).append(e);
    return s;
}

std::string ntv2BinaerName(const std::string& asciiName)
{
    std::string ordner, name;
    GETPATHCOMPONENTS(asciiName, &ordner, nullptr, nullptr, &name);
    return ordner + name + ".gsb";
}

Ntv2AsciiWriter::Ntv2AsciiWriter(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        error_ = errno != 0 ? errno : EIO;
    else
        output_ = [this](std::string_view chunk) { return writeFile(chunk); };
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

bool Ntv2AsciiWriter::writeFile(std::string_view chunk)
{
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (lsx::writeAll(fd_, chunk))
        return true;
    // Part of the chunk may be in the file: cut it back to the last whole
    // record, keeping errno of the failed write.
    const int err = errno;
    if (start >= 0 && ::ftruncate(fd_, start) == 0)
        ::lseek(fd_, start, SEEK_SET);
    errno = err;
    return false;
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

bool Ntv2AsciiWriter::headers(const Ntv2Kopf& k)
{
    return flush() && put(ntv2Uebersicht(k) + ntv2Teilgitter(k));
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

bool Ntv2AsciiWriter::finish()
{
    gathered_.append(kNtv2Ende).append(kNtv2Zeilenende);
    return close();
}

bool Ntv2AsciiWriter::close()
{
    bool done = flush();
    output_ = nullptr;
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && ok()) {
            error_ = errno != 0 ? errno : EIO;
            done = false;
        }
        fd_ = -1;
    }
    return done;
}
