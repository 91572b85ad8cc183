// Shape-file fixtures for the tests: real files written by GDAL's ogr2ogr
// from small GeoJSON and CSV sources, what GDAL's ogrinfo reads back from
// them, hand-made (broken) files, and a canvas that records what a shape
// file paints.
#pragma once

#include "graphics/shapefile/shapecanvas.h"
#include "tests/common/run_program.h"
#include "tests/lib/tempfolder.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace shapetest {

// ---- Writing with GDAL -------------------------------------------------------

// Writes folder/name.shp (with .shx and .dbf) from a source file already in
// the folder; extra arguments go to ogr2ogr. True on success.
inline bool ogr2ogr(const TempFolder& folder, const std::string& name, const std::string& source,
                    const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"ogr2ogr", "-f", "ESRI Shapefile", folder / (name + ".shp"),
                                     folder / source};
    args.insert(args.end(), extra.begin(), extra.end());
    return lsxtest::runProgram(args).succeeded();
}

// CSV sources carry their geometry as WKT in a column "wkt".
inline const std::vector<std::string> kCsvWkt = {"-oo", "GEOM_POSSIBLE_NAMES=wkt", "-oo",
                                                 "KEEP_GEOM_COLUMNS=NO"};

// ---- Reading back with GDAL --------------------------------------------------

// One feature as ogrinfo reports it: its geometry keyword ("" for none) and
// the X, Y of every innermost coordinate list (one entry per part).
struct OgrFeature {
    std::string keyword;
    std::vector<std::vector<ShapeXY>> parts;
};

// Parses a WKT geometry: every innermost "( ... )" group is one part; each
// comma-separated coordinate tuple gives its first two numbers.
inline OgrFeature parseWkt(const std::string& wkt)
{
    OgrFeature f;
    const std::size_t open = wkt.find('(');
    f.keyword = wkt.substr(0, wkt.find(' '));
    if (open == std::string::npos)
        return f;
    std::size_t i = open;
    while (i < wkt.size()) {
        const std::size_t close = wkt.find(')', i);
        if (close == std::string::npos)
            break;
        const std::size_t start = wkt.rfind('(', close);
        if (start != std::string::npos && start >= i) {
            std::vector<ShapeXY> part;
            std::stringstream tuples(wkt.substr(start + 1, close - start - 1));
            std::string tuple;
            while (std::getline(tuples, tuple, ',')) {
                std::istringstream values(tuple);
                ShapeXY p;
                values >> p.x >> p.y;
                part.push_back(p);
            }
            f.parts.push_back(part);
        }
        i = close + 1;
    }
    return f;
}

// One layer (one shape file) as ogrinfo reports it: its features in file
// order and its extent (xmin, ymin, xmax, ymax; empty when not reported).
struct OgrLayer {
    std::vector<OgrFeature> features;
    std::vector<double> extent;
};

// Every shape file of a folder by its layer name (the file's base name), as
// one `ogrinfo -al` over the folder lists them.
inline std::optional<std::map<std::string, OgrLayer>> ogrLayers(const std::string& folder)
{
    const lsxtest::ProgramRun run = lsxtest::runProgram({"ogrinfo", "-al", folder});
    if (!run.succeeded())
        return std::nullopt;
    std::map<std::string, OgrLayer> layers;
    OgrLayer* layer = nullptr;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = &layers[line.substr(12)];
            continue;
        }
        if (!layer)
            continue;
        if (line.rfind("Extent: (", 0) == 0) {
            std::vector<double> v(4);
            if (std::sscanf(line.c_str(), "Extent: (%lf, %lf) - (%lf, %lf)", &v[0], &v[1], &v[2],
                            &v[3]) == 4)
                layer->extent = v;
            continue;
        }
        if (line.rfind("OGRFeature(", 0) == 0) {
            layer->features.emplace_back();
            continue;
        }
        auto& features = layer->features;
        if (features.empty() || line.size() < 3 || line.compare(0, 2, "  ") != 0)
            continue;
        const std::string text = line.substr(2);
        // Geometry lines start with an upper-case WKT keyword and hold '(' or EMPTY.
        const std::string word = text.substr(0, text.find(' '));
        const bool upper = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
                                                std::string::npos;
        if (upper && word != "Metadata" && text.find(" = ") == std::string::npos)
            features.back() = parseWkt(text);
    }
    return layers;
}

// ---- Hand-made files ---------------------------------------------------------

inline void be32(std::string& s, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((u >> shift) & 0xFF));
}
inline void le32(std::string& s, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift <= 24; shift += 8)
        s.push_back(static_cast<char>((u >> shift) & 0xFF));
}
inline void f64(std::string& s, double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (int shift = 0; shift <= 56; shift += 8)
        s.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// Record contents.
inline std::string pointContent(double x, double y, std::int32_t type = 1)
{
    std::string c;
    le32(c, type);
    f64(c, x);
    f64(c, y);
    return c;
}
inline std::string boxOf(const std::vector<ShapeXY>& pts)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const ShapeXY& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    if (pts.empty())
        x0 = y0 = x1 = y1 = 0;
    std::string s;
    f64(s, x0), f64(s, y0), f64(s, x1), f64(s, y1);
    return s;
}
// A polyline (3), polygon (5) or multipatch (31) with the given part table
// (taken as it is, so that broken tables can be written) and points.
inline std::string partsContent(std::int32_t type, const std::vector<std::int32_t>& parts,
                                const std::vector<ShapeXY>& pts,
                                const std::vector<std::int32_t>& partTypes = {},
                                std::optional<std::int32_t> numParts = {},
                                std::optional<std::int32_t> numPoints = {})
{
    std::string c;
    le32(c, type);
    c += boxOf(pts);
    le32(c, numParts.value_or(static_cast<std::int32_t>(parts.size())));
    le32(c, numPoints.value_or(static_cast<std::int32_t>(pts.size())));
    for (std::int32_t p : parts)
        le32(c, p);
    for (std::int32_t t : partTypes)
        le32(c, t);
    for (const ShapeXY& p : pts)
        f64(c, p.x), f64(c, p.y);
    return c;
}
inline std::string multipointContent(const std::vector<ShapeXY>& pts,
                                     std::optional<std::int32_t> numPoints = {})
{
    std::string c;
    le32(c, 8);
    c += boxOf(pts);
    le32(c, numPoints.value_or(static_cast<std::int32_t>(pts.size())));
    for (const ShapeXY& p : pts)
        f64(c, p.x), f64(c, p.y);
    return c;
}

struct HandRecord {
    std::int32_t number;
    std::string content;                    // written as it is (an odd length is padded)
    std::optional<std::int32_t> words = {}; // declared length in words, else from the content
};

// A main file: the header (file code, length, type, box) and the records.
// fileWords overrides the header's file length.
inline std::string mainFile(const std::vector<HandRecord>& records, double xmin = 0,
                            double ymin = 0, double xmax = 100, double ymax = 100,
                            std::int32_t type = 1, std::int32_t code = 9994,
                            std::optional<std::int32_t> fileWords = {})
{
    std::string body;
    for (const HandRecord& r : records) {
        std::string content = r.content;
        if (content.size() % 2)
            content.push_back('\0');
        be32(body, r.number);
        be32(body, r.words.value_or(static_cast<std::int32_t>(content.size() / 2)));
        body += content;
    }
    std::string h;
    be32(h, code);
    h.append(20, '\0');
    be32(h, fileWords.value_or(static_cast<std::int32_t>((100 + body.size()) / 2)));
    le32(h, 1000);
    le32(h, type);
    f64(h, xmin), f64(h, ymin), f64(h, xmax), f64(h, ymax);
    h.append(32, '\0');
    return h + body;
}

// An index file with (offset in words, length in words) entries.
inline std::string indexFile(const std::vector<std::pair<std::int32_t, std::int32_t>>& entries)
{
    std::string s;
    be32(s, 9994);
    s.append(96, '\0');
    for (const auto& [offset, words] : entries)
        be32(s, offset), be32(s, words);
    return s;
}

// ---- A canvas that records -----------------------------------------------------

struct RecordingCanvas : ShapeCanvas {
    struct Call {
        std::string what; // "point", "cross", "group", "polyline", "polygon", "ring"
        std::vector<std::vector<ShapeXY>> parts;
        int fillMode = 0;
        std::uint32_t lineColour = 0, fillColour = 0;
    };
    std::vector<Call> calls;
    std::vector<ShapePaintFrame> frames;
    std::uint32_t lineColour = 0, fillColour = 0;
    int marker = 1;
    int width = 200, height = 100;

    int deviceWidth() const override { return width; }
    int deviceHeight() const override { return height; }
    std::size_t colourTableLength() const override { return 411; }
    std::uint32_t colourOfNumber(double n) const override
    {
        return static_cast<std::uint32_t>(n) * 0x010101u;
    }
    void setRecordColour(int type, std::uint32_t colour) override
    {
        (type == 5 || type == 31 ? fillColour : lineColour) = colour;
    }
    bool paintFrame(const ShapePaintFrame& frame, const std::function<bool()>& walk) override
    {
        frames.push_back(frame);
        const std::uint32_t l = lineColour, f = fillColour;
        const bool ok = walk();
        lineColour = l, fillColour = f;
        return ok;
    }
    int markerSurface() const override { return marker; }
    void add(const std::string& what, std::vector<std::vector<ShapeXY>> parts, int fill = 0)
    {
        calls.push_back({what, std::move(parts), fill, lineColour, fillColour});
    }
    void paintPoint(double x, double y) override { add("point", {{{x, y}}}); }
    void paintCross(double x, double y) override { add("cross", {{{x, y}}}); }
    void paintPointGroup(std::span<const ShapeXY> pts) override
    {
        add("group", {std::vector<ShapeXY>(pts.begin(), pts.end())});
    }
    void paintParts(const ShapeGeometry& g, bool polygon, int fillMode) override
    {
        std::vector<std::vector<ShapeXY>> parts;
        for (std::uint32_t k = 0; k < g.numParts(); ++k) {
            parts.emplace_back();
            for (std::uint32_t i = 0; i < g.partCount(k); ++i)
                parts.back().push_back(g.point(g.partStart(k) + i));
        }
        add(polygon ? "polygon" : "polyline", std::move(parts), fillMode);
    }
    void paintPolygon(std::span<const ShapeXY> pts, int fillMode) override
    {
        add("ring", {std::vector<ShapeXY>(pts.begin(), pts.end())}, fillMode);
    }
};

} // namespace shapetest
