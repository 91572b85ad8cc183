/*
 * Keeps the shape files opened through one canvas under caller-chosen names, and forwards each
 * named operation to the file a name finds. ANAMES_ and AFILES_ grow and shrink together, so a
 * name's index is also its file's index. lookup scans the names in registration order and takes
 * the first one that begins with the given text. OCURRENT_ points at the file last opened or found
 * by SETSHAPEFILEOBJECT; a failed open, any close and DESTROY clear it.
 */
#include "graphics/shapefile/shapehandle.h"

SHAPEHANDLE::SHAPEHANDLE(std::unique_ptr<ShapeCanvas> oOwner) : OOWNER_(std::move(oOwner)) {}

SHAPEHANDLE::~SHAPEHANDLE()
{
    DESTROY();
}

void SHAPEHANDLE::DESTROY()
{
    // When DESTROY runs from the destructor, every SHAPEFILE is released before OOWNER_, the
    // canvas they were given.
    for (auto& file : AFILES_)
        file.reset();
    AFILES_.clear();
    ANAMES_.clear();
    OCURRENT_ = nullptr;
}

std::ptrdiff_t SHAPEHANDLE::lookup(const std::string& cName) const
{
    // compare works on the first cName.size() characters. A registered name shorter than cName
    // never matches, and an empty cName matches index 0.
    for (std::size_t i = 0; i < ANAMES_.size(); ++i)
        if (ANAMES_[i].compare(0, cName.size(), cName) == 0)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

SHAPEFILE* SHAPEHANDLE::find(const std::string& cName) const
{
    const std::ptrdiff_t i = lookup(cName);
    return i < 0 ? nullptr : AFILES_[static_cast<std::size_t>(i)].get();
}

std::string SHAPEHANDLE::lastError(const std::string& cName) const
{
    const SHAPEFILE* file = find(cName);
    return file ? file->lastError() : std::string();
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEFILEOBJECT(const std::string& cName, const std::string& cFileName)
{
    // Only spaces are trimmed from both ends of the file name; tabs and other blanks stay. A name
    // made only of spaces becomes empty.
    const auto blank = [](char c) { return c == ' '; };
    std::size_t b = 0, e = cFileName.size();
    while (b < e && blank(cFileName[b]))
        ++b;
    while (e > b && blank(cFileName[e - 1]))
        --e;
    const std::string fileName = cFileName.substr(b, e - b);

    // The lookup is by prefix. Opening "ROAD" while "ROADS" is registered reuses the ROADS file
    // and registers nothing new.
    if (SHAPEFILE* known = find(cName)) {
        OCURRENT_ = known;
        return *this;
    }
    auto file = std::make_unique<SHAPEFILE>(cName, this, OOWNER_.get(), fileName);
    // A file whose header fails is destroyed when this call returns. The current file is then
    // cleared, not left on the previous one.
    if (!file->READFILEHEADER()) {
        OCURRENT_ = nullptr;
        return *this;
    }
    OCURRENT_ = file.get();
    // The name and the file are appended together, which keeps the two vectors index-aligned.
    ANAMES_.push_back(cName);
    AFILES_.push_back(std::move(file));
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEFILECLOSE(const std::string& cName)
{
    const std::ptrdiff_t i = lookup(cName);
    // An unknown name leaves everything unchanged, the current file included.
    if (i < 0)
        return *this;
    // Both entries are erased at the same index, and erasing the unique_ptr destroys the file. The
    // current file is cleared even when a different file was the one closed.
    ANAMES_.erase(ANAMES_.begin() + i);
    AFILES_.erase(AFILES_.begin() + i);
    OCURRENT_ = nullptr;
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::PAINTSHAPEFIGURES(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->PAINTSHAPEFIGURES();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPESELECTBOX(const std::string& cName, double xmin, double ymin,
                                            double xmax, double ymax)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPESELECTBOX(xmin, ymin, xmax, ymax);
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEUNSELECTBOX(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPEUNSELECTBOX();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPESELECTAREA(const std::string& cName, double x, double y,
                                             double width, double height)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPESELECTAREA(x, y, width, height);
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEUNSELECTAREA(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPEUNSELECTAREA();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPECOLORRANDOM(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPECOLORRANDOM();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPECOLORNORMAL(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPECOLORNORMAL();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPECOLORTRANS(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPECOLORTRANS();
    return *this;
}

SHAPEHANDLE&
SHAPEHANDLE::SETSHAPECOLORARRAY(const std::string& cName,
                                const std::optional<std::vector<std::uint32_t>>& aColors)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPECOLORARRAY(aColors);
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEEXTRACTREC(const std::string& cName,
                                             const std::vector<double>& aPositions, bool lInvert)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPEEXTRACTREC(aPositions, lInvert);
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEUNEXTRACTREC(const std::string& cName)
{
    if (SHAPEFILE* f = find(cName))
        f->SETSHAPEUNEXTRACTREC();
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::GETSHAPEFIGCOORDREC(const std::string& cName, double position,
                                              std::int32_t& nRecordNumber, std::int32_t& nType,
                                              std::optional<ShapeCoordinates>& aCoords)
{
    // Without a file only nType is set, to -1; nRecordNumber and aCoords keep the caller's values.
    if (SHAPEFILE* f = find(cName))
        f->GETSHAPEFIGCOORDREC(position, nRecordNumber, nType, aCoords);
    else
        nType = -1;
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::GETSHAPEFIGBOXREC(const std::string& cName, double position,
                                            std::int32_t& nRecordNumber, std::int32_t& nType,
                                            std::optional<ShapeBox>& aBox, std::int32_t& nParts)
{
    if (SHAPEFILE* f = find(cName))
        f->GETSHAPEFIGBOXREC(position, nRecordNumber, nType, aBox, nParts);
    else
        nType = -1;
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::GETSHAPEFIGBOXID(const std::string& cName, double recordNumber,
                                           double& nPosition, std::int32_t& nType,
                                           std::optional<ShapeBox>& aBox, std::int32_t& nParts)
{
    if (SHAPEFILE* f = find(cName))
        f->GETSHAPEFIGBOXID(recordNumber, nPosition, nType, aBox, nParts);
    else
        nType = -1;
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::GETSHAPEFIGCOORDID(const std::string& cName, double recordNumber,
                                             double& nPosition, std::int32_t& nType,
                                             std::optional<ShapeCoordinates>& aCoords)
{
    if (SHAPEFILE* f = find(cName))
        f->GETSHAPEFIGCOORDID(recordNumber, nPosition, nType, aCoords);
    else
        nType = -1;
    return *this;
}

SHAPEHANDLE& SHAPEHANDLE::GETSHAPEFILEBOX(const std::string& cName, std::uint32_t& nRecords,
                                          std::optional<ShapeBox>& aBox)
{
    // Without a file the record count becomes 0 and aBox is left as it was.
    if (SHAPEFILE* f = find(cName))
        f->GETSHAPEFILEBOX(nRecords, aBox);
    else
        nRecords = 0;
    return *this;
}
