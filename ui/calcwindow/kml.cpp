/*
 * Builds the text of the two KML files as strings the caller writes: the grid outline with its
 * four corner points, and the one-point test. Each line goes through a local lambda that appends
 * CR LF. User texts pass through fieldText, which trims them and turns &, < and > into references.
 * Descriptions then pass through kmlCdata, which uses xmlCharacters and utf8Sequence to drop what
 * XML cannot hold before wrapping the rest in CDATA sections.
 */
#include "ui/calcwindow/kml.h"

#include "lib/numbers.h"
#include "lib/text.h"
#include "ui/maker.h"

namespace {

constexpr const char* kNamespace = "http://www.opengis.net/kml/2.2";

// The limits and the corner coordinates share this one format, so the ring and the corner points
// get the same text for the same value.
std::string deg6(double value)
{
    return FORMNUM(value, 15, 6);
}

// A text of the user's as the balloon's HTML shows it, not as markup: "&",
// "<" and ">" become character references. Only the program's own "<br>"
// breaks lines.
std::string shownAsText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Example: "a<b & c" becomes "a&lt;b &amp; c"; every other byte, UTF-8 sequences included, is
    // copied unchanged.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// A field's text without the blanks and line ends around it, as the
// balloon shows text.
std::string fieldText(std::string_view text)
{
    // Trims before escaping, so an all-blank field gives an empty string.
    return shownAsText(lsx::trimmed(text, lsx::kBlanksAndLineEnds));
}

// Length of the UTF-8 sequence at the start of text and its code point;
// 0 when the bytes are no well-formed sequence.
std::size_t utf8Sequence(std::string_view text, char32_t& code)
{
    // text must hold at least one byte, since byte(0) is read before any length check;
    // xmlCharacters calls this only while text is not empty.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(0);
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF give 0, as do continuation bytes 0x80 to 0xBF
    // standing first.
    std::size_t length = b0 < 0x80                  ? 1
                         : b0 >= 0xC2 && b0 <= 0xDF ? 2
                         : b0 >= 0xE0 && b0 <= 0xEF ? 3
                         : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                    : 0;
    // A sequence cut off by the end of the text counts as malformed, e.g. a lone 0xC3 as the last
    // byte.
    if (length == 0 || length > text.size())
        return 0;
    // The lead byte keeps 7 - length payload bits. Example: "é" is C3 A9; 0xC3 & 0x1F = 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    code = length == 1 ? b0 : b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // The least code point per length rejects overlong forms, e.g. E0 80 80 decodes to 0, below
    // 0x800; values past U+10FFFF and the UTF-16 surrogates are rejected too.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// XML 1.0 allows TAB, LF, CR and the characters from U+0020 on, except the
// surrogates, U+FFFE and U+FFFF.
bool xmlAllows(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// The text as XML can hold it: characters XML does not allow are left out,
// bytes that are no UTF-8 become U+FFFD.
std::string xmlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = utf8Sequence(text, c);
        // Only one byte is skipped, so each stray byte of a broken sequence gives its own U+FFFD
        // and decoding resumes at the next byte.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        // A disallowed character is dropped without replacement; an allowed one is copied as its
        // original bytes.
        if (xmlAllows(c))
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

} // namespace

std::string kmlCdata(std::string_view original)
{
    // Filtering first means the split below works on exactly the text that is written out.
    const std::string allowed = xmlCharacters(original);
    const std::string_view text = allowed;
    std::string out = "<![CDATA[";
    std::size_t from = 0;
    // Each "]]>" is cut after its "]]", so one section ends with "]]" and the next starts with
    // ">". Example: "a]]>b" gives "<![CDATA[a]]]]><![CDATA[>b]]>". The search resumes at at + 2,
    // so overlapping forms such as "]]]>" are found too.
    for (std::size_t at; (at = text.find("]]>", from)) != std::string_view::npos; from = at + 2)
        out.append(text.substr(from, at + 2 - from)).append("]]><![CDATA[");
    out.append(text.substr(from));
    return out + "]]>";
}

std::string kmlDescription(bool german, std::string_view sourceText, std::string_view gridName)
{
    std::string d;
    // Each part appears only when its field holds more than blanks and line ends; "<br>" separates
    // them when both do.
    if (!lsx::isBlank(sourceText, lsx::kBlanksAndLineEnds))
        d += (german ? "Quellbezugssystem: " : "Source Reference System: ") + fieldText(sourceText);
    if (!lsx::isBlank(gridName, lsx::kBlanksAndLineEnds)) {
        if (!d.empty())
            d += "<br>";
        d += (german ? "NTv2-Gitter: " : "NTv2 grid: ") + fieldText(gridName);
    }
    // With both fields blank the description is just the label, e.g. "NTv2 grid" in English.
    if (d.empty())
        d = german ? "NTv2-Gitter" : "NTv2 grid";
    return d;
}

std::string kmlGridText(const KmlGrid& g)
{
    const std::string W = deg6(g.west), S = deg6(g.south), E = deg6(g.east), N = deg6(g.north);
    const std::string unit = g.german ? "Grad" : "degree";
    std::string t;
    const auto line = [&t](const std::string& s) { t += s + "\r\n"; };
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(std::string("<kml xmlns=\"") + kNamespace + "\">");
    line(" <Folder>");
    line(std::string("  <name>") +
         (g.german ? std::string("Mit ") + maker::kName + " Lattisculpt erzeugte KML-Datei"
                   : std::string("With ") + maker::kName + " Lattisculpt generated KML file") +
         "</name>");
    line("  <Style id=\"VS_PolyStyle\">");
    line("   <LineStyle>");
    line("    <width>3</width>");
    line("    <color>ff7f7f7f</color>");
    line("   </LineStyle>");
    line("   <PolyStyle>");
    line("    <color>40ff0000</color>");
    line("   </PolyStyle>");
    line("  </Style>");
    line("  <Style id=\"VS_BalloonStyle\">");
    line("   <BalloonStyle>");
    line("    <text>");
    // The viewer fills $[name] and $[description] from each placemark using this style; only the
    // corner points refer to it.
    line("     <![CDATA[<b>$[name]</b><br><br>$[description]]]>");
    line("    </text>");
    line("   </BalloonStyle>");
    line("  </Style>");
    line("  <Placemark>");
    line("   <name>Lattisculpt</name>");
    line("   <description>");
    line("    " + kmlCdata(g.description));
    line("   </description>");
    line("   <styleUrl>#VS_PolyStyle</styleUrl>");
    line("   <Polygon>");
    line("    <outerBoundaryIs>");
    line("     <LinearRing>");
    line("      <coordinates>");
    // The ring runs W/S, W/N, E/N, E/S and repeats W/S to close it; each point is
    // longitude,latitude.
    for (const auto& [lon, lat] : {std::pair{W, S}, {W, N}, {E, N}, {E, S}, {W, S}})
        line("       " + lon + "," + lat);
    line("      </coordinates>");
    line("     </LinearRing>");
    line("    </outerBoundaryIs>");
    line("   </Polygon>");
    line("  </Placemark>");
    // The members refer to strings above that live until the function returns.
    struct Corner {
        const char* name;
        const std::string& lonText;
        const std::string& latText;
        const std::string& lon;
        const std::string& lat;
    };
    const Corner corners[] = {{"W_LON / S_LAT", g.westText, g.southText, W, S},
                              {"W_LON / N_LAT", g.westText, g.northText, W, N},
                              {"E_LON / N_LAT", g.eastText, g.northText, E, N},
                              {"E_LON / S_LAT", g.eastText, g.southText, E, S}};
    for (const Corner& c : corners) {
        line("  <Placemark>");
        line("   <description>");
        // Balloon text: the typed longitude and latitude with the unit, then the source
        // ellipsoid's name, each trimmed and escaped; the point itself uses the converted values
        // at altitude 0.
        line("    " + kmlCdata(fieldText(c.lonText) + " " + unit + "<br>" + fieldText(c.latText) +
                               " " + unit + "<br>" + fieldText(g.ellipsoidName)));
        line("   </description>");
        line(std::string("   <name>") + c.name + "</name>");
        line("   <styleUrl>#VS_BalloonStyle</styleUrl>");
        line("   <Point>");
        line("    <coordinates>" + c.lon + "," + c.lat + ",0.0</coordinates>");
        line("   </Point>");
        line("  </Placemark>");
    }
    line(" </Folder>");
    line("</kml>");
    return t;
}

std::string kmlTestText(double lon, double lat)
{
    std::string t;
    const auto line = [&t](const std::string& s) { t += s + "\r\n"; };
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(std::string("<kml xmlns=\"") + kNamespace + "\">");
    line(" <Folder>");
    line("  <name>Lattisculpt.kml</name>");
    line("  <Placemark>");
    line(std::string("   <name>") + maker::kName + "</name>");
    // Unlike the grid file, this has no style and no description.
    line("   <Point>    <coordinates>" + FORMNUM(lon, 20, 8) + "," + FORMNUM(lat, 20, 8) +
         ",0.0</coordinates>");
    line("   </Point>");
    line("  </Placemark>");
    line(" </Folder>");
    line("</kml>");
    return t;
}
