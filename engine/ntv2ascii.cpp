#include "engine/ntv2ascii.h"

#include "lib/filedir.h"
#include "engine/gridhilfe.h"
#include "lib/numbers.h"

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
