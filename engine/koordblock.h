// KOORDBLOCK: the coordinates of n points, three doubles per point.
//
// Point i (counted from 1) occupies the doubles at positions 3i-2, 3i-1 and
// 3i (counted from 1): first coordinate, second coordinate, third coordinate
// (height or Z). What the three mean depends on the stage: as read from a
// point file (X, Y, Z; lon, lat, h; packed DMS; or E, N, h), geographic
// after normalisation (longitude, latitude in decimal degrees east- and
// north-positive, height in metres), or geocentric X, Y, Z in metres.
//
// The block owns its memory. An empty block stands for the "null" block of
// the original raw-memory design: no memory, no points. data() hands the
// contiguous doubles to the conversion functions and the geodesy layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Allocator of the block's doubles: a double made without a value stays
// unwritten (growPoints()); every other one is made as usual.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class KOORDBLOCK {
public:
    KOORDBLOCK() = default;
    // A block of n points, all coordinates 0.
    explicit KOORDBLOCK(uint32_t points) : v_(std::size_t{3} * points, 0.0) {}

    // Number of points the block holds (its size in bytes / 24).
    uint32_t points() const { return static_cast<uint32_t>(v_.size() / 3); }
    std::size_t bytes() const { return v_.size() * sizeof(double); }
    bool isNull() const { return v_.empty(); }

    double* data() { return v_.data(); }
    const double* data() const { return v_.data(); }

    // Double at position pos, counted from 1 (point i: 3i-2, 3i-1, 3i).
    double& at(std::size_t pos) { return v_[pos - 1]; }
    double at(std::size_t pos) const { return v_[pos - 1]; }

    // The three coordinates of point i, counted from 1.
    double& first(uint32_t i) { return v_[std::size_t{3} * i - 3]; }
    double& second(uint32_t i) { return v_[std::size_t{3} * i - 2]; }
    double& third(uint32_t i) { return v_[std::size_t{3} * i - 1]; }
    double first(uint32_t i) const { return v_[std::size_t{3} * i - 3]; }
    double second(uint32_t i) const { return v_[std::size_t{3} * i - 2]; }
    double third(uint32_t i) const { return v_[std::size_t{3} * i - 1]; }

    // Releases the memory: the block becomes null.
    void release() { Doubles().swap(v_); }

    // Resizes to n points, keeping the first min(n, points()) points; new
    // points are 0. Shrinking gives the memory back unless it is less than
    // an eighth of what the block keeps. False (block unchanged) when the
    // memory cannot be had.
    bool resizePoints(uint32_t n) noexcept;

    // Room for n points, so that growing up to n points moves nothing; the
    // size and the contents stay as they are. False when the memory cannot
    // be had (the block is unchanged then too).
    bool reservePoints(uint32_t n) noexcept;

    // Grows to n points (n not below points()) for a writer that fills
    // every new point itself: the new points are not set to 0 and hold no
    // defined value until written. False (block unchanged) when the memory
    // cannot be had.
    bool growPoints(uint32_t n) noexcept;

private:
    using Doubles = std::vector<double, UnsetAllocator<double>>;
    Doubles v_;
};

// Resizes a block to the given size in bytes (a multiple of 24): a null
// block stays null (false); size 0 releases the block (false, the block is
// null afterwards); a larger or smaller size keeps the contents that fit;
// an equal size changes nothing. True when the block now has that size.
bool MEMREALLOC2(KOORDBLOCK& block, uint32_t bytes) noexcept;

// Asks the system to back a large block that is about to be filled from its
// start with large pages (far fewer page faults). Only advice: the parts of
// the block that do not cover whole large pages keep the usual ones.
void adviseLargePages(void* data, std::size_t bytes) noexcept;

// A point's name in 12 bytes: up to 11 bytes are kept in place, a longer
// name on the heap. A row per point of a file of a million points stays
// small, and the usual names (running numbers, short point numbers) need no
// memory of their own.
class PointName {
public:
    PointName() noexcept { b_[kTag] = 0; }
    explicit PointName(std::string_view s) : PointName() { assign(s); }
    PointName(const PointName& o) : PointName(o.view()) {}
    PointName(PointName&& o) noexcept
    {
        std::memcpy(b_, o.b_, sizeof b_);
        o.b_[kTag] = 0;
    }
    PointName& operator=(const PointName& o)
    {
        if (this != &o)
            assign(o.view());
        return *this;
    }
    PointName& operator=(PointName&& o) noexcept
    {
        if (this != &o) {
            release();
            std::memcpy(b_, o.b_, sizeof b_);
            o.b_[kTag] = 0;
        }
        return *this;
    }
    ~PointName() { release(); }

    void assign(std::string_view s);
    // The running number n as a name.
    static PointName number(uint32_t n) noexcept;
    std::string_view view() const noexcept
    {
        if (!onHeap())
            return {b_, static_cast<std::size_t>(b_[kTag])};
        const char* p = heap();
        uint32_t n = 0;
        std::memcpy(&n, p, sizeof n);
        return {p + sizeof n, n};
    }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    bool empty() const noexcept { return view().empty(); }

    friend bool operator==(const PointName& a, std::string_view b) noexcept
    {
        return a.view() == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const PointName& n);

private:
    static constexpr std::size_t kTag = 11; // length in place, or kHeap
    static constexpr char kHeap = '\x7F';   // the name is on the heap
    bool onHeap() const noexcept { return b_[kTag] == kHeap; }
    char* heap() const noexcept
    {
        char* p = nullptr;
        std::memcpy(&p, b_, sizeof p);
        return p;
    }
    void release() noexcept
    {
        if (onHeap())
            delete[] heap();
        b_[kTag] = 0;
    }

    char b_[12];
};
static_assert(sizeof(PointName) == 12);

// The row of a point of a point file.
struct PointFileRow {
    PointFileRow() = default;
    PointFileRow(std::string_view n, uint32_t l) : name(n), line(l) {}
    PointFileRow(PointName n, uint32_t l) : name(std::move(n)), line(l) {}
    PointName name;    // point number as cut from the line, or the running number
    uint32_t line = 0; // line number in the file, counted from 1 over every line
};

// One row per point of a point file, in file order. Line numbers that
// follow each other (point k+1 on the line after point k's) are kept as one
// run; a name that is the row's running number (point k "k", as in a file
// without a point-number column) is made when asked for. A file of a
// million points on a million lines, without names, thus keeps next to
// nothing. Once a row breaks the pattern, every row keeps its name (or its
// line number) of its own. Line 0 and the empty name: an empty row.
class PointFileRows {
public:
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    void clear() noexcept;

    // Row i, counted from 0.
    const PointFileRow operator[](std::size_t i) const
    {
        return {names_.empty() ? PointName::number(static_cast<uint32_t>(i + 1)) : names_[i],
                line(i)};
    }
    uint32_t line(std::size_t i) const;

    // A row named as given (an empty name: no name).
    void push_back(const PointFileRow& row) { add(row.name.view(), row.line); }
    void add(std::string_view name, uint32_t line);
    // A row named by the running number n.
    void addNumbered(uint32_t n, uint32_t line)
    {
        if (names_.empty() && n == count_ + 1) {
            addLine(line);
            ++count_;
        } else {
            push(PointName::number(n), line);
        }
    }

    // Room for n rows, so that adding up to them moves nothing; large rows
    // are advised to large pages (adviseLargePages). Only a hint: false
    // when the memory cannot be had.
    bool reserve(std::size_t n) noexcept;

    // Cuts to n rows, or adds empty rows up to n.
    void resize(std::size_t n);
    // Row `to` becomes what row `from` is (both counted from 0); the name
    // of row `from` is unspecified afterwards.
    void moveRow(std::size_t to, std::size_t from);

private:
    struct Run {
        uint32_t row;  // first row of the run
        uint32_t line; // its line; the run's next rows on the lines after it
    };
    void addLine(uint32_t line)
    {
        if (!runs_.empty()) {
            const Run& last = runs_.back();
            if (line - last.line == count_ - last.row && line > last.line)
                return;
        }
        addLineSlowly(line);
    }
    void addLineSlowly(uint32_t line);
    // Every row its name: from here on names_ is as long as the rows.
    void nameAll();
    // Every row its line number: from here on lines_ holds them.
    void lineAll();
    void push(PointName name, uint32_t line);

    std::size_t count_ = 0;
    std::size_t hint_ = 0;         // rows room is asked for
    std::vector<Run> runs_;        // while lineAll() has not been called
    bool allLines_ = false;        // lines_ holds every row's line
    std::vector<uint32_t> lines_;  // every row's line, after lineAll()
    std::vector<PointName> names_; // empty while row i is named i+1
};
