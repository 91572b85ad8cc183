// SHAPEHANDLE: the shape files opened through one drawing context, by name.
//
// Names are the caller's (PAINTSHAPECANVAS uses the file's path) and keep
// their letter case: two names that differ only in case are two names, so
// two files whose paths differ only in case are two files. Lookup takes the
// first registered name that begins with the given name: "ROAD" finds a
// registered "ROADS", "ROADS" does not find "ROAD", and the empty name finds
// the first file opened.
//
// Only files whose header passed READFILEHEADER are registered. Every
// action on an unregistered name does nothing; queries on it answer type -1
// or record count 0 and leave their other outputs alone. Nothing is
// reported otherwise. GUI thread only.
#pragma once

#include "graphics/shapefile/shapefile.h"

#include <memory>
#include <string>
#include <vector>

class SHAPEHANDLE {
public:
    // The registry paints through oOwner, which it keeps.
    explicit SHAPEHANDLE(std::unique_ptr<ShapeCanvas> oOwner);
    ~SHAPEHANDLE();
    SHAPEHANDLE(const SHAPEHANDLE&) = delete;
    SHAPEHANDLE& operator=(const SHAPEHANDLE&) = delete;

    // Closes every registered file, first to last.
    void DESTROY();

    // Registers the file under the name unless the name is registered
    // already (then that file becomes current and cFileName is ignored).
    SHAPEHANDLE& SETSHAPEFILEOBJECT(const std::string& cName, const std::string& cFileName);
    SHAPEHANDLE& SETSHAPEFILECLOSE(const std::string& cName);
    SHAPEHANDLE& PAINTSHAPEFIGURES(const std::string& cName);
    SHAPEHANDLE& SETSHAPESELECTBOX(const std::string& cName, double xmin, double ymin, double xmax,
                                   double ymax);
    SHAPEHANDLE& SETSHAPEUNSELECTBOX(const std::string& cName);
    SHAPEHANDLE& SETSHAPESELECTAREA(const std::string& cName, double x, double y, double width,
                                    double height);
    SHAPEHANDLE& SETSHAPEUNSELECTAREA(const std::string& cName);
    SHAPEHANDLE& SETSHAPECOLORRANDOM(const std::string& cName);
    SHAPEHANDLE& SETSHAPECOLORNORMAL(const std::string& cName);
    SHAPEHANDLE& SETSHAPECOLORTRANS(const std::string& cName);
    SHAPEHANDLE& SETSHAPECOLORARRAY(const std::string& cName,
                                    const std::optional<std::vector<std::uint32_t>>& aColors);
    SHAPEHANDLE& SETSHAPEEXTRACTREC(const std::string& cName, const std::vector<double>& aPositions,
                                    bool lInvert = false);
    SHAPEHANDLE& SETSHAPEUNEXTRACTREC(const std::string& cName);
    SHAPEHANDLE& GETSHAPEFIGCOORDREC(const std::string& cName, double position,
                                     std::int32_t& nRecordNumber, std::int32_t& nType,
                                     std::optional<ShapeCoordinates>& aCoords);
    SHAPEHANDLE& GETSHAPEFIGBOXREC(const std::string& cName, double position,
                                   std::int32_t& nRecordNumber, std::int32_t& nType,
                                   std::optional<ShapeBox>& aBox, std::int32_t& nParts);
    SHAPEHANDLE& GETSHAPEFIGBOXID(const std::string& cName, double recordNumber, double& nPosition,
                                  std::int32_t& nType, std::optional<ShapeBox>& aBox,
                                  std::int32_t& nParts);
    SHAPEHANDLE& GETSHAPEFIGCOORDID(const std::string& cName, double recordNumber,
                                    double& nPosition, std::int32_t& nType,
                                    std::optional<ShapeCoordinates>& aCoords);
    SHAPEHANDLE& GETSHAPEFILEBOX(const std::string& cName, std::uint32_t& nRecords,
                                 std::optional<ShapeBox>& aBox);

    // The registered file a name finds, or nullptr.
    SHAPEFILE* find(const std::string& cName) const;
    // The last walk's failure text of the file a name finds ("" when none).
    std::string lastError(const std::string& cName) const;
    ShapeCanvas* owner() const { return OOWNER_.get(); }

    // ---- Fields ----------------------------------------------------------------
    std::vector<std::string> ANAMES_;
    std::vector<std::unique_ptr<SHAPEFILE>> AFILES_;
    SHAPEFILE* OCURRENT_ = nullptr;

private:
    std::unique_ptr<ShapeCanvas> OOWNER_;
    // Position of the first registered name that begins with cName, or -1.
    std::ptrdiff_t lookup(const std::string& cName) const;
};
