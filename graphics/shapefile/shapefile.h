// SHAPEFILE: one open ESRI shape file (.shp, with the .shx beside it when
// there is one), read only; the attribute table (.dbf) is never opened.
//
// Life cycle
//  - Construction opens the main file read-only and reads nothing.
//  - READFILEHEADER() checks the 100-byte header (file code 9994, a box
//    with Xmin < Xmax and Ymin < Ymax); the registry (SHAPEHANDLE) drops a
//    file that fails it.
//  - The first paint or query walks all records once and builds the record
//    index (RUNSHAPEFIRST); later paints replay the index (RUNSHAPEARRAY)
//    and queries read it. A failed walk leaves the file not indexed, with
//    the reason in lastError().
//
// Outside input: every count of a record is checked against the record's
// length before it is used (shapegeometry.h), and every read is checked
// against the file's real size before any buffer is made for it. A record
// whose counts do not fit its length is indexed as a null record: counted,
// never painted, queried as type 0.
//
// Record positions are 1-based places in the index (file order); record
// numbers are the numbers stored in the records' headers, taken as stored.
//
// Paint settings (select box, draw area, colour modes, extraction) stay with
// the object over any number of paints. GUI thread only.
#pragma once

#include "graphics/shapefile/shapecanvas.h"
#include "graphics/shapefile/shapegeometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SHAPEHANDLE;

// One entry of the record index (56 bytes). A null record holds its record
// number, type 0 and colour -1; a record of content length 0 stays all zero.
struct ShapeIndexEntry {
    std::int32_t recordNumber = 0;
    std::int32_t type = SHAPE_NULL; // normalised: 0, 1, 3, 5, 8 or 31
    std::uint32_t offset = 0;       // byte offset of the variable part in the main file
    std::uint32_t length = 0;       // bytes of the variable part
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::int32_t colour = 0; // the record's own colour, -1: none yet
    std::int32_t parts = 0;  // part count (0 for points and multipoints)
};
static_assert(sizeof(ShapeIndexEntry) == 56);
using ShapeRecordIndex = std::vector<ShapeIndexEntry>;

// A box {{xmin, ymin}, {xmax, ymax}}, world units.
struct ShapeBox {
    ShapeXY min;
    ShapeXY max;
    bool operator==(const ShapeBox&) const = default;
};

// Coordinates of one record: a point's {x, y}; a multipoint's rows; the
// point rows of each part of a polyline, polygon or multipatch.
using ShapePointRows = std::vector<ShapeXY>;
using ShapeCoordinates = std::variant<ShapeXY, ShapePointRows, std::vector<ShapePointRows>>;

// The main file, read by offset. Reads past the file's real end fail before
// any buffer is made. Small reads that follow each other through the file
// are served from a block read ahead, so that such a walk costs a system
// call per block, not one or two per record: forwards (each read starting
// at, or a little after, the end of the one before, as a walk in file order
// reads: the block starts at the read) and backwards (each read ending at,
// or a little before, the start of the one before, as a walk against file
// order reads: the block ends where the read ends). The block grows from a
// page to kReadAheadBlock over a run of such reads. Any other read (records
// listed in no order, a single query) goes straight to the file for just
// its bytes, as if there were no block. Bytes served from the block are the
// file's bytes as they were when the block was read. The header read, every
// walk and every paint from the index start with a fresh block.
class ShapeFileSource {
public:
    ShapeFileSource() = default;
    explicit ShapeFileSource(const std::string& path);
    ~ShapeFileSource();
    ShapeFileSource(ShapeFileSource&& other) noexcept;
    ShapeFileSource& operator=(ShapeFileSource&& other) noexcept;
    ShapeFileSource(const ShapeFileSource&) = delete;
    ShapeFileSource& operator=(const ShapeFileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads n bytes at offset into out (resized to n). False, with out
    // untouched, when they are not all there.
    bool readAt(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out) const;
    // Reads up to n bytes at offset; the number of bytes read.
    std::size_t readSome(std::uint64_t offset, std::size_t n, unsigned char* out) const;
    // Forgets the block read ahead and the run of reads: later reads see
    // the file as it is then.
    void dropReadAhead() const;
    // Bytes read from the file so far, blocks read ahead included.
    std::uint64_t bytesRead() const { return bytesRead_; }
    // Reads made from the file so far (a block read ahead is one).
    std::uint64_t fileReads() const { return fileReads_; }

private:
    // Reads up to n bytes at offset: the part the block holds (its first or
    // its last bytes) from the block, the rest straight from the file.
    std::size_t readAround(std::uint64_t offset, std::size_t n, unsigned char* out) const;
    // Reads up to n bytes at offset straight from the file.
    std::size_t readFile(std::uint64_t offset, std::size_t n, unsigned char* out) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    // The block read ahead: the file's bytes from aheadAt_ on.
    mutable std::vector<unsigned char> ahead_;
    mutable std::uint64_t aheadAt_ = 0;
    mutable std::size_t aheadLength_ = 0;
    // The run of reads that follow each other: where the last read started
    // and ended, how many reads in a row followed the one before, in which
    // direction, and the size of the block the run reads next (0 before its
    // first block).
    mutable std::uint64_t lastStart_ = 0;
    mutable std::uint64_t lastEnd_ = 0;
    mutable unsigned run_ = 0;
    mutable bool backwards_ = false;
    mutable std::size_t window_ = 0;
    mutable std::uint64_t bytesRead_ = 0;
    mutable std::uint64_t fileReads_ = 0;
};

// The index file that belongs to a main file: the main file's path with its
// ".shp" extension (any letter case) replaced by ".shx" in the same case
// pattern, else ".shx", else ".SHX", the first that exists. A path without
// the ".shp" extension has no index file (empty result).
std::string indexFilePath(const std::string& mainFile);

class SHAPEFILE {
public:
    // Opens the main file; owner and registry may be null in tests that
    // only read.
    SHAPEFILE(std::string cName, SHAPEHANDLE* oShapeHandle, ShapeCanvas* oOwner,
              std::string cFileName);
    ~SHAPEFILE();
    SHAPEFILE(const SHAPEFILE&) = delete;
    SHAPEFILE& operator=(const SHAPEFILE&) = delete;

    // ---- Header, walk, replay ----------------------------------------------
    bool READFILEHEADER();
    // Walks all records into the index, painting those that pass the tests
    // when lPaint is set. False, with the file left not indexed and the
    // reason in lastError(), when a record header or content is cut short,
    // a length runs past the file, or the index cannot be held in memory.
    bool RUNSHAPEFIRST(bool lPaint);
    // Paints from the index; false at the first record that cannot be read.
    bool RUNSHAPEARRAY();

    // ---- Painting ------------------------------------------------------------
    // Maps the select box onto the draw area and paints every record that
    // passes the tests; the drawing context's settings are put back.
    bool PAINTSHAPEFIGURES();
    SHAPEFILE& DRAWPOINT(ByteView part);
    SHAPEFILE& DRAWMULTIPOINT(ByteView part);
    SHAPEFILE& DRAWPOLYLINE(ByteView part);
    SHAPEFILE& DRAWPOLYGON(ByteView part);
    SHAPEFILE& DRAWMULTIPATCH(ByteView part);

    // ---- Selection, colours, extraction ------------------------------------
    SHAPEFILE& SETSHAPESELECTBOX(double xmin, double ymin, double xmax, double ymax);
    SHAPEFILE& SETSHAPEUNSELECTBOX();
    bool TESTSELECTION(double xmin, double ymin, double xmax, double ymax) const;
    SHAPEFILE& SETSHAPESELECTAREA(double x, double y, double width, double height);
    SHAPEFILE& SETSHAPEUNSELECTAREA();
    SHAPEFILE& SETSHAPECOLORNORMAL();
    SHAPEFILE& SETSHAPECOLORTRANS();
    SHAPEFILE& SETSHAPECOLORRANDOM();
    // Colour values (red in the low byte) by record position; no value keeps
    // the previous array.
    SHAPEFILE& SETSHAPECOLORARRAY(const std::optional<std::vector<std::uint32_t>>& aColors);
    // The colour of the record at a position in the current colour mode.
    std::uint32_t GETSHAPECOLOR(double position);
    SHAPEFILE& SETSHAPEEXTRACTREC(const std::vector<double>& aPositions, bool lInvert);
    SHAPEFILE& SETSHAPEUNEXTRACTREC();
    bool TESTEXTRACTION(double position) const;

    // ---- Queries (out arguments as the registry passes them on) ------------
    SHAPEFILE& GETSHAPEFILEBOX(std::uint32_t& nRecords, std::optional<ShapeBox>& aBox);
    SHAPEFILE& GETSHAPEFIGCOORDREC(double position, std::int32_t& nRecordNumber,
                                   std::int32_t& nType, std::optional<ShapeCoordinates>& aCoords);
    SHAPEFILE& GETSHAPEFIGCOORDID(double recordNumber, double& nPosition, std::int32_t& nType,
                                  std::optional<ShapeCoordinates>& aCoords);
    SHAPEFILE& GETSHAPEFIGBOXREC(double position, std::int32_t& nRecordNumber, std::int32_t& nType,
                                 std::optional<ShapeBox>& aBox, std::int32_t& nParts);
    SHAPEFILE& GETSHAPEFIGBOXID(double recordNumber, double& nPosition, std::int32_t& nType,
                                std::optional<ShapeBox>& aBox, std::int32_t& nParts);
    // The coordinate readers: false (coordinates unset) when the variable
    // part's counts do not fit it.
    static bool COORDPOINT(ByteView part, std::optional<ShapeCoordinates>& aCoords);
    static bool COORDMULTIPOINT(ByteView part, std::optional<ShapeCoordinates>& aCoords);
    static bool COORDPOLYLINE(ByteView part, std::optional<ShapeCoordinates>& aCoords);
    static bool COORDPOLYGON(ByteView part, std::optional<ShapeCoordinates>& aCoords);
    static bool COORDMULTIPATCH(ByteView part, std::optional<ShapeCoordinates>& aCoords);

    // Why the last walk or replay failed ("" after success).
    const std::string& lastError() const { return lastError_; }
    const ShapeRecordIndex& index() const { return PINDEX_; }

    // ---- Fields --------------------------------------------------------------
    ShapeCanvas* OOWNER_ = nullptr;
    SHAPEHANDLE* OSHAPEHANDLE_ = nullptr;
    ShapeFileSource PSHPHANDLE_;
    ShapeRecordIndex PINDEX_;
    std::int32_t NSHAPETYPE_ = 0;
    std::uint32_t NRECORDS_ = 0;
    std::uint32_t NFILELENGTH_ = 0;
    std::uint16_t NFILLMODE_ = 0;
    std::uint16_t NCOLORMODE_ = 0;
    std::string CNAME_;
    std::string CFILENAME_;
    double FAREAX_ = 0, FAREAY_ = 0, FAREAWIDTH_ = 0, FAREAHEIGHT_ = 0;
    bool LSELECTBOX_ = false;
    bool LSELECTTEST_ = false;
    bool LEXTRACT_ = false;
    bool LEXTRACTINVERT_ = false;
    bool LSELECTAREA_ = false;
    bool LRECORDCOLOR_ = false;
    double R8SELXMIN_ = 0, R8SELYMIN_ = 0, R8SELXMAX_ = 0, R8SELYMAX_ = 0;
    double R8FILEXMIN_ = 0, R8FILEYMIN_ = 0, R8FILEXMAX_ = 0, R8FILEYMAX_ = 0;
    std::vector<std::uint32_t> ACOLORS_;
    std::vector<double> AEXTRACT_;

private:
    // Common start of every query: the file is open and indexed.
    bool readyForQuery();
    // The position's entry, or nullptr outside 1 .. NRECORDS_.
    const ShapeIndexEntry* entryAt(double position) const;
    // The first position holding a record number, 0 when none does.
    std::uint32_t findRecordNumber(double recordNumber) const;
    bool readCoordinates(const ShapeIndexEntry& e, std::optional<ShapeCoordinates>& aCoords);
    bool passesTests(std::uint32_t position, const ShapeIndexEntry& e) const;
    void paintRecord(int type, ByteView part);
    // The first walk's records into work; false (the reason in lastError())
    // when a record header or content is cut short, or a length runs past
    // the file.
    bool walkRecords(bool lPaint, ShapeRecordIndex& work);
    // Indexes the record at position p whose content c starts at byte pos:
    // its type, colour, box and place, painting it when lPaint is set and it
    // passes the tests.
    void indexRecord(std::size_t p, std::uint64_t pos, const ByteView& c, bool lPaint,
                     ShapeIndexEntry& e);

    std::string lastError_;
};

// The random-colour state shared by every shape file of the program: the
// colour count (0 until the first random colour) and the generator, seeded
// once with the seconds since midnight. Tests may reset it.
void resetShapeRandomColours();
