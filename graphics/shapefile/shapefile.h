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
//    and queries read it, and the file where the index does not hold what
//    they need (record numbers, boxes, part counts). A failed walk leaves
//    the file not indexed, with the reason in lastError().
//
// Outside input: every count of a record is checked against the record's
// length before it is used (shapegeometry.h), and every read is checked
// against the file's real size before any buffer is made for it. A record
// whose counts do not fit its length is indexed as a null record: counted,
// never painted, queried as type 0.
//
// Record positions are 1-based places in the index (file order); record
// numbers are the numbers stored in the records' headers, taken as stored.
// A query of a record the file no longer holds whole (cut short on disk
// since it was indexed) answers type -1, as for a position outside the
// index (a query by record number keeps the position it found).
//
// Paint settings (select box, draw area, colour modes, extraction) stay with
// the object over any number of paints. GUI thread only.
#pragma once

#include "graphics/shapefile/shapecanvas.h"
#include "graphics/shapefile/shapegeometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class SHAPEHANDLE;

// One entry of the record index (12 bytes, one per record, so that an open
// of a file of many small records touches little memory): where the
// record's variable part lies and its normalised type, all an in-order
// paint needs. A null record keeps the place of its whole content (offset
// and length of the content, type 0); a record of content length 0 is all
// zero. What else a paint or a query needs is read from the file where it
// is needed: the record number from the record header (before the content),
// the box and part count from the fixed part (before the variable part).
// The records' boxes, rounded outward (ShapeIndexBox), and their own colours
// are kept beside the index.
struct ShapeIndexEntry {
    std::uint32_t offset = 0;       // byte offset of the variable part in the main file
    std::uint32_t length = 0;       // bytes of the variable part
    std::uint8_t type = SHAPE_NULL; // normalised: 0, 1, 3, 5, 8 or 31
    bool operator==(const ShapeIndexEntry&) const = default;
};
static_assert(sizeof(ShapeIndexEntry) == 12);
using ShapeRecordIndex = std::vector<ShapeIndexEntry>;

// A box {{xmin, ymin}, {xmax, ymax}}, world units.
struct ShapeBox {
    ShapeXY min;
    ShapeXY max;
    bool operator==(const ShapeBox&) const = default;
};

// A record's box as the index keeps it, so that a paint with a select box
// reads no record whose box misses it: the box read from the record, its
// edges in 65 535 steps of the box of its block of records (ShapeKeptBoxes),
// rounded outward (8 bytes a record where doubles would take 32). It holds
// the record's own box, so that a record it rejects the exact box rejects
// too; a record it passes is read, and its own box decides.
struct ShapeIndexBox {
    std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
static_assert(sizeof(ShapeIndexBox) == 8);

// The records' boxes as the index keeps them, by position: each record's in
// steps of the box its block of kBlock records spans (the block's box kept
// in full, a few bytes a record), so that records lying near each other in
// the file, as a map's usually do, keep boxes as fine as their own sizes
// wherever the file reaches. A record far from the rest of its block, or
// whose box is not of finite numbers, is kept in full beside them; a null
// record as nothing a paint looks at.
class ShapeKeptBoxes {
public:
    static constexpr std::size_t kBlock = 256;

    void reserve(std::size_t records);
    // The next record's box (nullopt: a null record, or one whose box is not
    // read), set once it is known.
    void add();
    void setLast(const ShapeBox& box);
    // The last block kept (after the last record).
    void finish();
    void shrinkToFit();
    std::size_t size() const { return steps_.size() + pending_.size(); }
    // Record i's kept box (0-based, after finish()): never inside its own.
    ShapeBox at(std::size_t i) const;
    // The bytes kept (their capacity).
    std::size_t bytes() const;

private:
    void keepBlock();
    std::vector<ShapeIndexBox> steps_;
    std::vector<ShapeBox> blocks_;
    // The boxes kept in full, by record (0-based), in order.
    std::vector<std::pair<std::size_t, ShapeBox>> inFull_;
    // The block being gathered: the records' own boxes (nullopt: none),
    // and room for their edges while it is kept.
    std::vector<std::optional<ShapeBox>> pending_;
    std::array<std::vector<double>, 4> edges_;
};
using ShapeRecordBoxes = ShapeKeptBoxes;

// Bytes read from a file: a buffer whose new bytes are left unset when it
// grows (the read that follows writes every one of them), and that keeps
// its memory for the next, smaller record.
class RecordBytes {
public:
    // Room for n bytes, their values unset; the size becomes n. Throws
    // std::bad_alloc when the memory cannot be had.
    unsigned char* resizeForOverwrite(std::size_t n);
    void clear() { size_ = 0; }
    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    ByteView view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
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
    // Reads n bytes at offset into out (resized to n, its bytes not set
    // before the read). False, with out empty, when they are not all there;
    // the file's real size refuses a read past its end before out grows.
    bool readAt(std::uint64_t offset, std::size_t n, RecordBytes& out) const;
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
    // The bytes the index keeps (entries, boxes, colours, as allocated).
    std::size_t indexBytes() const
    {
        return PINDEX_.capacity() * sizeof(ShapeIndexEntry) + boxes_.bytes() +
               colours_.capacity() * sizeof(std::int32_t);
    }
    // The colour stored for the record at a position, -1 when none is (and
    // outside 1 .. NRECORDS_).
    std::int32_t recordColour(double position) const;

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
    // What a box query reads of a record: its number, and for a record that
    // is not null its box and part count.
    struct RecordHead {
        std::int32_t recordNumber = 0;
        ShapeBox box;
        std::int32_t parts = 0;
    };
    // Common start of every query: the file is open and indexed.
    bool readyForQuery();
    // The position's entry, or nullptr outside 1 .. NRECORDS_.
    const ShapeIndexEntry* entryAt(double position) const;
    // The first position holding a record number, 0 when none does (or the
    // record numbers cannot be read).
    std::uint32_t findRecordNumber(double recordNumber);
    // The record number, box and part count of an entry, read from the
    // file; false when they cannot be read.
    bool readHead(const ShapeIndexEntry& e, RecordHead& head);
    // The coordinates of an entry (none for a null record) and, when asked
    // for, its record number, read from the file; false when they cannot be
    // read or their counts do not fit.
    bool readCoordinates(const ShapeIndexEntry& e, std::int32_t* recordNumber,
                         std::optional<ShapeCoordinates>& aCoords);
    bool passesTests(std::uint32_t position, const ShapeBox& box) const;
    // The variable part of the entry at position p read for a replay into
    // bytes, when the record passes the tests: with a select box, a record
    // whose kept box misses it is not read at all. Sets passes; false when
    // the record cannot be read.
    bool readForPaint(std::uint32_t p, const ShapeIndexEntry& e, RecordBytes& bytes, ByteView& part,
                      bool& passes);
    void paintRecord(int type, ByteView part);
    // What the first walk gathers: the index, the boxes and the colours.
    struct WalkedRecords {
        ShapeRecordIndex entries;
        ShapeRecordBoxes boxes;
        std::vector<std::int32_t> colours;
    };
    // The first walk's records into work; false (the reason in lastError())
    // when a record header or content is cut short, or a length runs past
    // the file.
    bool walkRecords(bool lPaint, WalkedRecords& work);
    // Indexes the record at position p whose content c starts at byte pos:
    // its type, box, colour and place, painting it when lPaint is set and it
    // passes the tests.
    void indexRecord(std::size_t p, std::uint64_t pos, const ByteView& c, bool lPaint,
                     ShapeIndexEntry& e, ShapeKeptBoxes& boxes, std::int32_t& colour);

    std::string lastError_;
    // The records' boxes by position, rounded outward.
    ShapeKeptBoxes boxes_;
    // The records' own colours by position, -1 where none is stored; empty
    // when none is (no colour mode asked for them since the last reset).
    std::vector<std::int32_t> colours_;
    // The record numbers by position, read from the record headers on the
    // first query by record number; empty until then.
    std::vector<std::int32_t> recordNumbers_;
};

// The random-colour state shared by every shape file of the program: the
// colour count (0 until the first random colour) and the generator, seeded
// once with the seconds since midnight. Tests may reset it.
void resetShapeRandomColours();
