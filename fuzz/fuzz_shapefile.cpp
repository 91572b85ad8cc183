// The shape-file reader: opens any bytes as a .shp file, first alone, then
// with the same bytes as its .shx, and when the header is accepted paints
// it through a canvas that checks what it is given (every part inside the
// record's points), replays the index, and asks every query of every
// record. Indexed records answer their type; a failed walk says why.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "graphics/shapefile/shapefile.h"

namespace {

// Draws nothing: it checks that each part's start and count lie inside the record's points, and
// adds one point of each part and every polygon point to sink. The device is a fixed 640 x 480
// with a colour table of 411 entries.
struct CheckingCanvas : ShapeCanvas {
    int deviceWidth() const override { return 640; }
    int deviceHeight() const override { return 480; }
    std::size_t colourTableLength() const override { return 411; }
    std::uint32_t colourOfNumber(double n) const override { return static_cast<std::uint32_t>(n); }
    void setRecordColour(int, std::uint32_t) override {}
    // Runs the walk at once and returns its result, so a frame paints exactly when the walk
    // succeeds.
    bool paintFrame(const ShapePaintFrame&, const std::function<bool()>& walk) override
    {
        return walk();
    }
    int markerSurface() const override { return 3; }
    void paintPoint(double, double) override {}
    void paintCross(double, double) override {}
    void paintPointGroup(std::span<const ShapeXY>) override {}
    void paintParts(const ShapeGeometry& g, bool, int) override
    {
        std::uint64_t total = 0;
        for (std::uint32_t k = 0; k < g.numParts(); ++k) {
            // The sum is taken in 64 bits, so a huge start plus count cannot wrap round and pass
            // the check.
            fuzzsupport::require(std::uint64_t{g.partStart(k)} + g.partCount(k) <= g.numPoints(),
                                 "a part lies inside the record's points");
            total += g.partCount(k);
            // Reads the part's last point, at start + count - 1, or the point at start when the
            // count is zero.
            sink += g.point(g.partStart(k) + (g.partCount(k) ? g.partCount(k) - 1 : 0)).x;
        }
        fuzzsupport::require(total <= g.numPoints(), "the parts share out the points");
    }
    void paintPolygon(std::span<const ShapeXY> points, int) override
    {
        for (const ShapeXY& p : points)
            sink += p.y;
    }
    double sink = 0;
};

void readAll(const std::string& path)
{
    CheckingCanvas canvas;
    // Returns at once when the header is refused; every later call needs an accepted header.
    SHAPEFILE file("F", nullptr, &canvas, path);
    if (!file.READFILEHEADER())
        return;
    file.SETSHAPECOLORARRAY(std::vector<std::uint32_t>{1, 2, 3});
    const bool painted = file.PAINTSHAPEFIGURES();
    fuzzsupport::require(painted || !file.lastError().empty(), "a failed walk says why");
    // Painting a second time on the same object checks that a walk which succeeded once can be
    // repeated.
    if (painted)
        fuzzsupport::require(file.PAINTSHAPEFIGURES() || !file.lastError().empty(),
                             "a failed replay says why");
    std::uint32_t count = 0;
    std::optional<ShapeBox> box;
    file.GETSHAPEFILEBOX(count, box);
    // Record numbers run from 1 to the count the box query gave back.
    for (std::uint32_t p = 1; p <= count; ++p) {
        std::int32_t number = 0, type = 0, parts = 0;
        std::optional<ShapeCoordinates> coords;
        file.GETSHAPEFIGCOORDREC(p, number, type, coords);
        // A type of -1 is exempt from both checks; a type of 0 needs no coordinates.
        fuzzsupport::require(type == -1 || type == file.index()[p - 1].type,
                             "a record answers its indexed type");
        fuzzsupport::require(type == 0 || type == -1 || coords.has_value(),
                             "a readable record has coordinates");
        file.GETSHAPEFIGBOXREC(p, number, type, box, parts);
        double position = 0;
        file.GETSHAPEFIGBOXID(number, position, type, box, parts);
        // The number given by the box query is looked up again by id; it may be found at an
        // earlier record when numbers repeat, hence the range 1 to p.
        fuzzsupport::require(position >= 1 && position <= p, "a record number is found");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shp = fuzzsupport::scratchFolder() + "fuzz.shp";
    const std::string shx = fuzzsupport::scratchFolder() + "fuzz.shx";
    fuzzsupport::writeFile(shp, bytes);
    // Removes the .shx left by the previous input, so the first read has only the .shp; the second
    // read has the same bytes as both files.
    std::remove(shx.c_str());
    readAll(shp);
    fuzzsupport::writeFile(shx, bytes);
    readAll(shp);
    return 0;
}
