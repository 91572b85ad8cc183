#include "graphics/shapefile/shapefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <new>
#include <optional>
#include <random>

namespace {

// Main-file header (100 bytes): file code (big-endian) at 0, file length in
// 16-bit words (big-endian) at 24, shape type at 32, the box at 36 .. 67.
constexpr std::size_t kHeaderSize = 100;
constexpr std::int32_t kFileCode = 9994;
constexpr std::size_t kFileCodeAt = 0, kFileLengthAt = 24, kShapeTypeAt = 32;
constexpr std::size_t kXminAt = 36, kYminAt = 44, kXmaxAt = 52, kYmaxAt = 60;
// Record header: record number (big-endian) at 0, content length in words
// (big-endian) at 4. Index-file entries: record offset in words at 0, content
// length in words at 4, both big-endian, after a 100-byte header.
constexpr std::size_t kRecordHeaderSize = 8;
constexpr std::size_t kIndexEntrySize = 8;
// The largest block a shape file is read ahead in; larger reads go straight
// to the file. A run of reads that follow each other starts with a block of
// a page and doubles it at every further block, so that a few records in
// file order among others out of order cost little more than reading them
// alone.
constexpr std::size_t kReadAheadBlock = std::size_t{256} << 10;
constexpr std::size_t kFirstReadAhead = std::size_t{4} << 10;
// A read follows the one before when it starts at that one's end or at most
// this far after it (a record header and fixed part, a short skipped
// record), or within the run's current block size.
constexpr std::uint64_t kFollowingGap = std::uint64_t{4} << 10;
// Reads in a row that follow each other before a block is read ahead: the
// header and the content of one record always follow each other; the
// header of the next must follow too.
constexpr unsigned kRunBeforeReadAhead = 2;

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A whole number in 1 .. n, as a 0-based index; -1 otherwise.
std::int64_t positionIndex(double position, std::size_t n)
{
    if (!(position >= 1.0) || position > static_cast<double>(n) || position != std::floor(position))
        return -1;
    return static_cast<std::int64_t>(position) - 1;
}

// Program-wide random-colour state.
struct RandomColours {
    std::size_t count = 0;
    std::mt19937 generator;
};
RandomColours& randomColours()
{
    static RandomColours state;
    return state;
}

ShapePointRows pointRows(const ShapeGeometry& g, std::uint32_t start, std::uint32_t count)
{
    ShapePointRows rows;
    rows.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k)
        rows.push_back(g.point(start + k));
    return rows;
}

bool partsCoordinates(int type, ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    const auto g = parseVariablePart(type, part);
    if (!g)
        return false;
    std::vector<ShapePointRows> parts;
    parts.reserve(g->numParts());
    for (std::uint32_t k = 0; k < g->numParts(); ++k)
        parts.push_back(pointRows(*g, g->partStart(k), g->partCount(k)));
    aCoords = std::move(parts);
    return true;
}

} // namespace

void resetShapeRandomColours()
{
    randomColours() = RandomColours{};
}

// ---- ShapeFileSource ---------------------------------------------------------

ShapeFileSource::ShapeFileSource(const std::string& path)
{
    // O_NONBLOCK: a named pipe given as a shape file must not hang the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

ShapeFileSource::~ShapeFileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ShapeFileSource::ShapeFileSource(ShapeFileSource&& other) noexcept
    : fd_(other.fd_), size_(other.size_), ahead_(std::move(other.ahead_)), aheadAt_(other.aheadAt_),
      aheadLength_(other.aheadLength_), lastStart_(other.lastStart_), lastEnd_(other.lastEnd_),
      run_(other.run_), backwards_(other.backwards_), window_(other.window_),
      bytesRead_(other.bytesRead_), fileReads_(other.fileReads_)
{
    other.fd_ = -1;
    other.size_ = 0;
    other.dropReadAhead();
}

ShapeFileSource& ShapeFileSource::operator=(ShapeFileSource&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        ahead_ = std::move(other.ahead_);
        aheadAt_ = other.aheadAt_;
        aheadLength_ = other.aheadLength_;
        lastStart_ = other.lastStart_;
        lastEnd_ = other.lastEnd_;
        run_ = other.run_;
        backwards_ = other.backwards_;
        window_ = other.window_;
        bytesRead_ = other.bytesRead_;
        fileReads_ = other.fileReads_;
        other.fd_ = -1;
        other.size_ = 0;
        other.dropReadAhead();
    }
    return *this;
}

void ShapeFileSource::dropReadAhead() const
{
    aheadLength_ = 0;
    lastStart_ = 0;
    lastEnd_ = 0;
    run_ = 0;
    backwards_ = false;
    window_ = 0;
}

std::size_t ShapeFileSource::readSome(std::uint64_t offset, std::size_t n, unsigned char* out) const
{
    if (fd_ < 0 || offset >= size_)
        return 0;
    const std::uint64_t end = std::min<std::uint64_t>(offset + n, size_);
    const std::uint64_t gap = std::max<std::uint64_t>(kFollowingGap, window_);
    const bool forwards = offset >= lastEnd_ && offset - lastEnd_ <= gap;
    const bool before = !forwards && end <= lastStart_ && lastStart_ - end <= gap;
    if ((forwards || before) && (run_ == 0 || backwards_ == before)) {
        run_ = std::min(run_ + 1, kRunBeforeReadAhead);
        backwards_ = before;
    } else if (forwards || before) {
        // The run turns round: it starts again in the new direction.
        run_ = 1;
        backwards_ = before;
        window_ = 0;
    } else {
        run_ = 0;
        window_ = 0;
    }
    lastStart_ = offset;
    lastEnd_ = offset + n;
    if (n > kReadAheadBlock)
        return readAround(offset, n, out);
    if (offset < aheadAt_ || offset - aheadAt_ + n > aheadLength_) {
        // Out of the block: a read on its own goes straight to the file.
        if (run_ < kRunBeforeReadAhead)
            return readAround(offset, n, out);
        // A new block, no farther than the file's size: from offset on when
        // the run goes forwards, up to the read's end when it goes backwards.
        window_ = window_ == 0 ? kFirstReadAhead : std::min(window_ * 2, kReadAheadBlock);
        const std::size_t length = std::max(window_, n);
        if (ahead_.size() < kReadAheadBlock)
            ahead_.resize(kReadAheadBlock);
        aheadAt_ = backwards_ ? end - std::min<std::uint64_t>(end, length) : offset;
        aheadLength_ = 0;
        aheadLength_ = readFile(
            aheadAt_, static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - aheadAt_)),
            ahead_.data());
    }
    if (offset - aheadAt_ >= aheadLength_)
        return 0;
    const std::size_t got = std::min(n, aheadLength_ - static_cast<std::size_t>(offset - aheadAt_));
    std::copy_n(ahead_.data() + (offset - aheadAt_), got, out);
    return got;
}

std::size_t ShapeFileSource::readAround(std::uint64_t offset, std::size_t n,
                                        unsigned char* out) const
{
    const std::uint64_t from = aheadAt_, to = aheadAt_ + aheadLength_;
    if (aheadLength_ > 0 && offset >= from && offset < to) {
        // The read's first bytes are the block's last.
        const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(n, to - offset));
        std::copy_n(ahead_.data() + (offset - from), head, out);
        return head == n ? n : head + readFile(offset + head, n - head, out + head);
    }
    if (aheadLength_ > 0 && offset < from && offset + n > from && offset + n <= to) {
        // The read's last bytes are the block's first.
        const auto rest = static_cast<std::size_t>(from - offset);
        const std::size_t got = readFile(offset, rest, out);
        if (got < rest)
            return got;
        std::copy_n(ahead_.data(), n - rest, out + rest);
        return n;
    }
    return readFile(offset, n, out);
}

std::size_t ShapeFileSource::readFile(std::uint64_t offset, std::size_t n, unsigned char* out) const
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytesRead_ += done;
    ++fileReads_;
    return done;
}

unsigned char* RecordBytes::resizeForOverwrite(std::size_t n)
{
    if (n > capacity_) {
        // Grown by half again at least, so that a walk over records of
        // growing sizes makes few buffers.
        const std::size_t capacity = std::max(n, capacity_ + capacity_ / 2);
        bytes_ = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        capacity_ = capacity;
    }
    size_ = n;
    return bytes_.get();
}

bool ShapeFileSource::readAt(std::uint64_t offset, std::size_t n, RecordBytes& out) const
{
    out.clear();
    // The real size bounds the read before any buffer is made for it.
    if (fd_ < 0 || offset > size_ || n > size_ - offset)
        return false;
    if (readSome(offset, n, out.resizeForOverwrite(n)) == n)
        return true;
    out.clear();
    return false;
}

std::string indexFilePath(const std::string& mainFile)
{
    if (mainFile.size() < 4)
        return {};
    const std::string ext = mainFile.substr(mainFile.size() - 4);
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (ext[0] != '.' || lower(ext[1]) != 's' || lower(ext[2]) != 'h' || lower(ext[3]) != 'p')
        return {};
    const std::string stem = mainFile.substr(0, mainFile.size() - 4);
    const std::string sameCase = stem + ext.substr(0, 3) + (ext[3] == 'P' ? 'X' : 'x');
    for (const std::string& candidate : {sameCase, stem + ".shx", stem + ".SHX"})
        if (fileExists(candidate))
            return candidate;
    return {};
}

// ---- Life cycle and header -----------------------------------------------------

SHAPEFILE::SHAPEFILE(std::string cName, SHAPEHANDLE* oShapeHandle, ShapeCanvas* oOwner,
                     std::string cFileName)
    : OOWNER_(oOwner), OSHAPEHANDLE_(oShapeHandle), CNAME_(std::move(cName)),
      CFILENAME_(std::move(cFileName))
{
    if (OOWNER_) {
        FAREAWIDTH_ = OOWNER_->deviceWidth();
        FAREAHEIGHT_ = OOWNER_->deviceHeight();
    }
    PSHPHANDLE_ = ShapeFileSource(CFILENAME_);
}

SHAPEFILE::~SHAPEFILE() = default;

bool SHAPEFILE::READFILEHEADER()
{
    if (!PSHPHANDLE_.isOpen())
        return false;
    PSHPHANDLE_.dropReadAhead();
    unsigned char header[kHeaderSize];
    if (PSHPHANDLE_.readSome(0, kHeaderSize, header) < kHeaderSize)
        return false;
    const ByteView h(header, kHeaderSize);
    std::int32_t code = 0, words = 0;
    h.int32be(kFileCodeAt, code);
    if (code != kFileCode)
        return false;
    h.int32be(kFileLengthAt, words);
    NFILELENGTH_ = static_cast<std::uint32_t>(words) * 2u;
    h.int32le(kShapeTypeAt, NSHAPETYPE_);
    h.float64le(kXminAt, R8FILEXMIN_);
    h.float64le(kYminAt, R8FILEYMIN_);
    h.float64le(kXmaxAt, R8FILEXMAX_);
    h.float64le(kYmaxAt, R8FILEYMAX_);
    R8SELXMIN_ = R8FILEXMIN_;
    R8SELYMIN_ = R8FILEYMIN_;
    R8SELXMAX_ = R8FILEXMAX_;
    R8SELYMAX_ = R8FILEYMAX_;
    return R8FILEXMIN_ < R8FILEXMAX_ && R8FILEYMIN_ < R8FILEYMAX_;
}

// ---- Record walk ------------------------------------------------------------------

namespace {

// An index-file entry: where its record's header starts, and the length of
// the record's content in 16-bit words.
struct IndexEntry {
    std::uint64_t pos = 0;
    std::uint64_t words = 0;
};

// The index-file entry at shxPos, which moves past it; none when the index
// file ends, or ends inside the entry.
std::optional<IndexEntry> nextIndexEntry(const ShapeFileSource& shx, std::uint64_t& shxPos)
{
    unsigned char e[kIndexEntrySize];
    if (shx.readSome(shxPos, kIndexEntrySize, e) < kIndexEntrySize)
        return std::nullopt;
    shxPos += kIndexEntrySize;
    const ByteView entry(e, kIndexEntrySize);
    std::int32_t offsetWords = 0, lengthWords = 0;
    entry.int32be(0, offsetWords);
    entry.int32be(4, lengthWords);
    return IndexEntry{std::uint64_t{static_cast<std::uint32_t>(offsetWords)} * 2,
                      static_cast<std::uint32_t>(lengthWords)};
}

// The length of a record's content in words, for content that starts at
// byte pos: the index file's length wins when it differs and fits; else the
// record header's, when it fits; none when neither fits.
std::optional<std::uint64_t> contentWords(const std::optional<IndexEntry>& index,
                                          std::uint64_t headerWords, std::uint64_t pos,
                                          std::uint64_t fileLength)
{
    if (index && index->words != headerWords && pos / 2 + index->words <= fileLength / 2)
        return index->words;
    if (pos / 2 + headerWords <= fileLength / 2)
        return headerWords;
    return std::nullopt;
}

// The bounding box of a record (a point's own place) from its content;
// the content holds the type's fixed part (and a point's X and Y).
ShapeBox contentBox(int type, const ByteView& c)
{
    if (type == SHAPE_POINT) {
        const ShapeXY p{c.float64leAt(4), c.float64leAt(12)};
        return {p, p};
    }
    return {{c.float64leAt(4), c.float64leAt(12)}, {c.float64leAt(20), c.float64leAt(28)}};
}

// A block's box cut into steps each way: step 0 at its lower edge, the
// last at its upper one, each edge of a kept box the step at or beyond it.
struct Steps {
    static constexpr std::uint16_t kLast = std::numeric_limits<std::uint16_t>::max();
    double from, to, step;

    Steps(double lo, double hi) : from(lo), to(hi), step(hi / kLast - lo / kLast) {}
    double at(std::uint16_t s) const { return s == kLast ? to : s == 0 ? from : from + s * step; }
    // How many steps v lies above the lower edge, held to the steps.
    double steps(double v) const
    {
        const double t = (v - from) / step;
        return step > 0 && t == t ? std::clamp(t, 0.0, double(kLast)) : 0.0;
    }
    std::uint16_t below(double v) const
    {
        auto s = static_cast<std::uint16_t>(std::floor(steps(v)));
        while (s > 0 && at(s) > v)
            --s;
        return s;
    }
    std::uint16_t above(double v) const
    {
        if (!(step > 0))
            return kLast;
        auto s = static_cast<std::uint16_t>(std::ceil(steps(v)));
        while (s < kLast && at(s) < v)
            ++s;
        return s;
    }
};

bool finite(const ShapeBox& b)
{
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y);
}

// The mark of a box kept in full beside the steps: its lower steps above
// its upper ones.
constexpr ShapeIndexBox kInFull{Steps::kLast, Steps::kLast, 0, 0};

// The value at the share q of the values (0: the least, 1: the most).
double quantile(std::vector<double>& v, double q)
{
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(q * double(v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

} // namespace

void ShapeKeptBoxes::reserve(std::size_t records)
{
    steps_.reserve(records);
    blocks_.reserve(records / kBlock + 1);
    pending_.reserve(kBlock);
}

void ShapeKeptBoxes::add()
{
    if (pending_.size() == kBlock)
        keepBlock();
    pending_.emplace_back();
}

void ShapeKeptBoxes::setLast(const ShapeBox& box)
{
    pending_.back() = box;
}

void ShapeKeptBoxes::finish()
{
    if (!pending_.empty())
        keepBlock();
}

void ShapeKeptBoxes::shrinkToFit()
{
    steps_.shrink_to_fit();
    blocks_.shrink_to_fit();
    inFull_.shrink_to_fit();
    edges_ = {};
    pending_ = {};
}

// The block's box spans the boxes of its records that lie near the middle
// half of them (within a thousand times its size about it), so that a few
// records far away leave the steps as fine as the rest need; those, and a
// box that is not of finite numbers or turned inside out, are kept in full
// beside the steps. Each other record's box is kept in the block's steps,
// rounded outward.
void ShapeKeptBoxes::keepBlock()
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kReach = 1024;
    const auto usable = [](const std::optional<ShapeBox>& b) {
        return b && finite(*b) && b->min.x <= b->max.x && b->min.y <= b->max.y;
    };
    auto& [lowX, lowY, highX, highY] = edges_;
    for (std::vector<double>& v : edges_)
        v.clear();
    for (const std::optional<ShapeBox>& b : pending_)
        if (usable(b)) {
            lowX.push_back(b->min.x);
            lowY.push_back(b->min.y);
            highX.push_back(b->max.x);
            highY.push_back(b->max.y);
        }
    ShapeBox near{{-kInf, -kInf}, {kInf, kInf}};
    if (!lowX.empty()) {
        const double x0 = quantile(lowX, 0.25), x1 = quantile(highX, 0.75);
        const double y0 = quantile(lowY, 0.25), y1 = quantile(highY, 0.75);
        const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
        near = {{x0 - kReach * w, y0 - kReach * h}, {x1 + kReach * w, y1 + kReach * h}};
    }
    const auto inside = [&](const ShapeBox& b) {
        return b.min.x >= near.min.x && b.max.x <= near.max.x && b.min.y >= near.min.y &&
               b.max.y <= near.max.y;
    };
    ShapeBox span{{kInf, kInf}, {-kInf, -kInf}};
    for (const std::optional<ShapeBox>& b : pending_)
        if (usable(b) && inside(*b)) {
            span.min.x = std::min(span.min.x, b->min.x);
            span.min.y = std::min(span.min.y, b->min.y);
            span.max.x = std::max(span.max.x, b->max.x);
            span.max.y = std::max(span.max.y, b->max.y);
        }
    if (!(span.min.x <= span.max.x))
        span = {};
    const Steps x(span.min.x, span.max.x), y(span.min.y, span.max.y);
    for (const std::optional<ShapeBox>& b : pending_) {
        if (!b) {
            steps_.push_back({});
        } else if (!usable(b) || !inside(*b)) {
            inFull_.emplace_back(steps_.size(), *b);
            steps_.push_back(kInFull);
        } else {
            steps_.push_back(
                {x.below(b->min.x), y.below(b->min.y), x.above(b->max.x), y.above(b->max.y)});
        }
    }
    blocks_.push_back(span);
    pending_.clear();
}

ShapeBox ShapeKeptBoxes::at(std::size_t i) const
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const ShapeIndexBox& k = steps_[i];
    if (k.xmin > k.xmax || k.ymin > k.ymax) {
        const auto full = std::lower_bound(
            inFull_.begin(), inFull_.end(), i,
            [](const std::pair<std::size_t, ShapeBox>& e, std::size_t at) { return e.first < at; });
        return full != inFull_.end() && full->first == i ? full->second
                                                         : ShapeBox{{-kInf, -kInf}, {kInf, kInf}};
    }
    const ShapeBox& span = blocks_[i / kBlock];
    const Steps x(span.min.x, span.max.x), y(span.min.y, span.max.y);
    return {{x.at(k.xmin), y.at(k.ymin)}, {x.at(k.xmax), y.at(k.ymax)}};
}

std::size_t ShapeKeptBoxes::bytes() const
{
    return steps_.capacity() * sizeof(ShapeIndexBox) + blocks_.capacity() * sizeof(ShapeBox) +
           inFull_.capacity() * sizeof(inFull_[0]) +
           pending_.capacity() * sizeof(std::optional<ShapeBox>);
}

namespace {

// Where the record header of an indexed record starts: before its content,
// which holds the fixed part before the variable part (a null entry's
// offset is its content's).
std::uint64_t headerAt(const ShapeIndexEntry& e)
{
    return std::uint64_t{e.offset} - fixedPartSize(e.type) - kRecordHeaderSize;
}

} // namespace

bool SHAPEFILE::RUNSHAPEFIRST(bool lPaint)
{
    lastError_.clear();
    if (!PSHPHANDLE_.isOpen()) {
        lastError_ = CFILENAME_ + ": the file is not open";
        return false;
    }
    // Every walk reads the file as it is now.
    PSHPHANDLE_.dropReadAhead();
    WalkedRecords work;
    try {
        if (!walkRecords(lPaint, work))
            return false;
        work.boxes.finish();
        work.entries.shrink_to_fit();
        work.boxes.shrinkToFit();
        work.colours.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        lastError_ = CFILENAME_ + ": no memory for the record index after " +
                     std::to_string(work.entries.size()) + " records; the file is not indexed";
        return false;
    }
    NRECORDS_ = static_cast<std::uint32_t>(work.entries.size());
    PINDEX_ = std::move(work.entries);
    boxes_ = std::move(work.boxes);
    colours_ = std::move(work.colours);
    recordNumbers_ = {};
    return true;
}

bool SHAPEFILE::walkRecords(bool lPaint, WalkedRecords& work)
{
    ShapeFileSource shx;
    if (const std::string shxPath = indexFilePath(CFILENAME_); !shxPath.empty())
        shx = ShapeFileSource(shxPath);
    // The file length of the header counts 16-bit words; a word count above
    // 2^31 - 1 is read as unsigned, as every length is.
    const std::uint64_t fileLength = NFILELENGTH_;
    std::uint64_t pos = kHeaderSize;
    std::uint64_t shxPos = kHeaderSize;
    // A record's bytes: its content, or its header and content together.
    RecordBytes record;
    auto fail = [&](std::size_t p, std::uint64_t at, const char* what) {
        lastError_ = CFILENAME_ + ": record " + std::to_string(p) + " at byte " +
                     std::to_string(at) + ": " + what + "; the file is not indexed";
        return false;
    };
    // With an index file the record count is known before the walk: one
    // entry per record, counted from the index file's real size (never from
    // a number inside it). The index is made that size at once rather than
    // grown by doubling and shrunk again. Entries cannot bring more records
    // than the main file has record headers unless they list records twice,
    // so the main file's size bounds the guess too; such lists still grow.
    if (shx.isOpen() && shx.size() > kHeaderSize) {
        const std::uint64_t listed = (shx.size() - kHeaderSize) / kIndexEntrySize;
        const std::uint64_t mainSize = PSHPHANDLE_.size();
        const std::uint64_t headers =
            mainSize > kHeaderSize ? (mainSize - kHeaderSize) / kRecordHeaderSize : 0;
        const auto expected =
            static_cast<std::size_t>(std::min({listed, headers, std::uint64_t{UINT32_MAX}}));
        work.entries.reserve(expected);
        work.boxes.reserve(expected);
        if (LRECORDCOLOR_)
            work.colours.reserve(expected);
    }

    for (std::size_t p = 1;; ++p) {
        std::optional<IndexEntry> index;
        if (shx.isOpen()) {
            index = nextIndexEntry(shx, shxPos);
            if (!index)
                break;
            pos = index->pos;
        }
        if (pos >= fileLength)
            break;
        const std::uint64_t headerAt = pos;
        // A length from the index file that fits is the record's length
        // whatever its header says: header and content come in one read
        // (readAt bounds it by the file's real size first).
        const bool together =
            index && (pos + kRecordHeaderSize) / 2 + index->words <= fileLength / 2 &&
            PSHPHANDLE_.readAt(pos, static_cast<std::size_t>(kRecordHeaderSize + index->words * 2),
                               record);
        unsigned char h[kRecordHeaderSize];
        if (together) {
            std::copy_n(record.data(), kRecordHeaderSize, h);
        } else {
            const std::size_t got = PSHPHANDLE_.readSome(pos, kRecordHeaderSize, h);
            if (got == 0)
                break;
            if (got < kRecordHeaderSize)
                return fail(p, pos, "the record header is cut short");
        }
        pos += kRecordHeaderSize;
        const ByteView header(h, kRecordHeaderSize);
        std::int32_t lengthWords = 0;
        header.int32be(4, lengthWords);
        const std::optional<std::uint64_t> words =
            contentWords(index, static_cast<std::uint32_t>(lengthWords), pos, fileLength);
        if (!words)
            return fail(p, headerAt, "its content runs past the end of the file");
        const std::uint64_t length = *words * 2;

        if (work.entries.size() == UINT32_MAX)
            return fail(p, headerAt, "more records than an index can count");
        ShapeIndexEntry& e = work.entries.emplace_back();
        work.boxes.add();
        std::int32_t* colour = LRECORDCOLOR_ ? &work.colours.emplace_back(-1) : nullptr;
        if (length == 0)
            continue; // an all-zero entry; the next header follows at once
        // A null record (until its content says otherwise) at its content.
        e.offset = static_cast<std::uint32_t>(pos);
        e.length = static_cast<std::uint32_t>(length);
        // Content too short for a shape type: a null record, stepped over whole.
        if (length >= 4) {
            ByteView c;
            if (together) {
                c = ByteView(record.data() + kRecordHeaderSize, static_cast<std::size_t>(length));
            } else {
                if (!PSHPHANDLE_.readAt(pos, static_cast<std::size_t>(length), record))
                    return fail(p, headerAt, "its content is cut short");
                c = record.view();
            }
            std::int32_t own = -1;
            indexRecord(p, pos, c, lPaint, e, work.boxes, own);
            if (colour)
                *colour = own;
        }
        pos += length;
    }
    return true;
}

void SHAPEFILE::indexRecord(std::size_t p, std::uint64_t pos, const ByteView& c, bool lPaint,
                            ShapeIndexEntry& e, ShapeKeptBoxes& boxes, std::int32_t& colour)
{
    const int type = normalisedShapeType(c.int32leAt(0));
    if (type == SHAPE_NULL)
        return;
    const std::size_t fixed = fixedPartSize(type);
    // A record whose counts do not fit its length is a null record.
    const ByteView part = c.sub(fixed);
    if (c.size() < fixed || !parseVariablePart(type, part))
        return;
    e.type = static_cast<std::uint8_t>(type);
    e.offset = static_cast<std::uint32_t>(pos + fixed);
    e.length = static_cast<std::uint32_t>(c.size() - fixed);
    const ShapeBox own = contentBox(type, c);
    boxes.setLast(own);
    if (LRECORDCOLOR_) {
        colour = static_cast<std::int32_t>(GETSHAPECOLOR(static_cast<double>(p)));
        // Only a paint hands the colour on: a walk for a query leaves the
        // drawing context's colours alone.
        if (OOWNER_ && lPaint)
            OOWNER_->setRecordColour(type, static_cast<std::uint32_t>(colour));
    }
    if (lPaint && passesTests(static_cast<std::uint32_t>(p), own))
        paintRecord(type, part);
}

bool SHAPEFILE::passesTests(std::uint32_t position, const ShapeBox& box) const
{
    if (LSELECTTEST_ && !TESTSELECTION(box.min.x, box.min.y, box.max.x, box.max.y))
        return false;
    if (LEXTRACT_ && !TESTEXTRACTION(position))
        return false;
    return true;
}

bool SHAPEFILE::readForPaint(std::uint32_t p, const ShapeIndexEntry& e, RecordBytes& bytes,
                             ByteView& part, bool& passes)
{
    passes = !LEXTRACT_ || TESTEXTRACTION(p);
    if (!passes)
        return true;
    if (!LSELECTTEST_) {
        if (!PSHPHANDLE_.readAt(e.offset, e.length, bytes))
            return false;
        part = bytes.view();
        return true;
    }
    const ShapeBox kept = boxes_.at(p - 1);
    passes = TESTSELECTION(kept.min.x, kept.min.y, kept.max.x, kept.max.y);
    if (!passes)
        return true;
    // The record's own box decides: read with the variable part, from the
    // type on (a point's box is its X and Y).
    const std::size_t fixed = fixedPartSize(e.type);
    if (!PSHPHANDLE_.readAt(e.offset - fixed, fixed + e.length, bytes))
        return false;
    const ShapeBox box = contentBox(e.type, bytes.view());
    passes = TESTSELECTION(box.min.x, box.min.y, box.max.x, box.max.y);
    part = bytes.view().sub(fixed);
    return true;
}

bool SHAPEFILE::RUNSHAPEARRAY()
{
    lastError_.clear();
    if (!PSHPHANDLE_.isOpen())
        return false;
    PSHPHANDLE_.dropReadAhead();
    RecordBytes bytes;
    for (std::uint32_t p = 1; p <= NRECORDS_; ++p) {
        const ShapeIndexEntry& e = PINDEX_[p - 1];
        if (e.type == SHAPE_NULL)
            continue;
        ByteView part;
        bool passes = false;
        try {
            if (!readForPaint(p, e, bytes, part, passes)) {
                lastError_ =
                    CFILENAME_ + ": record " + std::to_string(p) + " can no longer be read";
                return false;
            }
            if (!passes)
                continue;
            if (LRECORDCOLOR_) {
                // Stored for the next paints; kept beside the index from
                // the first record that needs one.
                if (colours_.empty())
                    colours_.assign(NRECORDS_, -1);
                std::int32_t& colour = colours_[p - 1];
                if (colour == -1)
                    colour = static_cast<std::int32_t>(GETSHAPECOLOR(p));
                if (OOWNER_)
                    OOWNER_->setRecordColour(e.type, static_cast<std::uint32_t>(colour));
            }
        } catch (const std::bad_alloc&) {
            lastError_ = CFILENAME_ + ": no memory for record " + std::to_string(p);
            return false;
        }
        paintRecord(e.type, part);
    }
    return true;
}

// ---- Painting ------------------------------------------------------------------------

bool SHAPEFILE::PAINTSHAPEFIGURES()
{
    if (!OOWNER_)
        return false;
    if (!LSELECTAREA_) {
        FAREAX_ = 0;
        FAREAY_ = 0;
        FAREAWIDTH_ = OOWNER_->deviceWidth();
        FAREAHEIGHT_ = OOWNER_->deviceHeight();
    }
    ShapePaintFrame frame;
    frame.areaX = FAREAX_;
    frame.areaY = FAREAY_;
    frame.areaWidth = FAREAWIDTH_;
    frame.areaHeight = FAREAHEIGHT_;
    frame.xmin = R8SELXMIN_;
    frame.ymin = R8SELYMIN_;
    frame.xmax = R8SELXMAX_;
    frame.ymax = R8SELYMAX_;
    frame.clip = LSELECTAREA_ && LSELECTBOX_;
    return OOWNER_->paintFrame(frame, [this] {
        if (!PSHPHANDLE_.isOpen())
            return false;
        return NRECORDS_ == 0 ? RUNSHAPEFIRST(true) : RUNSHAPEARRAY();
    });
}

void SHAPEFILE::paintRecord(int type, ByteView part)
{
    switch (type) {
    case SHAPE_POINT: DRAWPOINT(part); break;
    case SHAPE_MULTIPOINT: DRAWMULTIPOINT(part); break;
    case SHAPE_POLYLINE: DRAWPOLYLINE(part); break;
    case SHAPE_POLYGON: DRAWPOLYGON(part); break;
    case SHAPE_MULTIPATCH: DRAWMULTIPATCH(part); break;
    default: break;
    }
}

SHAPEFILE& SHAPEFILE::DRAWPOINT(ByteView part)
{
    const auto g = parseVariablePart(SHAPE_POINT, part);
    if (!g || !OOWNER_)
        return *this;
    const ShapeXY p = g->point(0);
    if (OOWNER_->markerSurface() == 1)
        OOWNER_->paintPoint(p.x, p.y);
    else
        OOWNER_->paintCross(p.x, p.y);
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWMULTIPOINT(ByteView part)
{
    const auto g = parseVariablePart(SHAPE_MULTIPOINT, part);
    if (!g || !OOWNER_)
        return *this;
    try {
        const ShapePointRows rows = pointRows(*g, 0, g->numPoints());
        OOWNER_->paintPointGroup(rows);
    } catch (const std::bad_alloc&) {
        // The record is not drawn.
    }
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWPOLYLINE(ByteView part)
{
    const auto g = parseVariablePart(SHAPE_POLYLINE, part);
    if (g && OOWNER_ && g->numParts() > 0)
        OOWNER_->paintParts(*g, false, NFILLMODE_);
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWPOLYGON(ByteView part)
{
    const auto g = parseVariablePart(SHAPE_POLYGON, part);
    if (g && OOWNER_ && g->numParts() > 0)
        OOWNER_->paintParts(*g, true, NFILLMODE_);
    return *this;
}

SHAPEFILE& SHAPEFILE::DRAWMULTIPATCH(ByteView part)
{
    const auto g = parseVariablePart(SHAPE_MULTIPATCH, part);
    if (!g || !OOWNER_)
        return *this;
    try {
        for (std::uint32_t k = 0; k < g->numParts(); ++k) {
            const std::uint32_t start = g->partStart(k), count = g->partCount(k);
            const std::int32_t kind = g->partType(k);
            if (kind == PATCH_TRIANGLE_STRIP || kind == PATCH_TRIANGLE_FAN) {
                for (std::uint32_t t = 0; t + 2 < count; ++t) {
                    const std::uint32_t first = kind == PATCH_TRIANGLE_STRIP ? start + t : start;
                    const ShapeXY triangle[3] = {g->point(first), g->point(start + t + 1),
                                                 g->point(start + t + 2)};
                    OOWNER_->paintPolygon(triangle, NFILLMODE_);
                }
            } else {
                const ShapePointRows ring = pointRows(*g, start, count);
                OOWNER_->paintPolygon(ring, NFILLMODE_);
            }
        }
    } catch (const std::bad_alloc&) {
        // The rest of the record is not drawn.
    }
    return *this;
}

// ---- Selection, colours, extraction ------------------------------------------------

SHAPEFILE& SHAPEFILE::SETSHAPESELECTBOX(double xmin, double ymin, double xmax, double ymax)
{
    R8SELXMIN_ = xmin;
    R8SELYMIN_ = ymin;
    R8SELXMAX_ = xmax;
    R8SELYMAX_ = ymax;
    LSELECTBOX_ = true;
    if (R8FILEXMAX_ > R8SELXMAX_ || R8FILEXMIN_ < R8SELXMIN_ || R8FILEYMAX_ > R8SELYMAX_ ||
        R8FILEYMIN_ < R8SELYMIN_)
        LSELECTTEST_ = true;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPEUNSELECTBOX()
{
    R8SELXMIN_ = R8FILEXMIN_;
    R8SELYMIN_ = R8FILEYMIN_;
    R8SELXMAX_ = R8FILEXMAX_;
    R8SELYMAX_ = R8FILEYMAX_;
    LSELECTBOX_ = false;
    LSELECTTEST_ = false;
    return *this;
}

bool SHAPEFILE::TESTSELECTION(double xmin, double ymin, double xmax, double ymax) const
{
    return !(xmax < R8SELXMIN_ || xmin > R8SELXMAX_ || ymax < R8SELYMIN_ || ymin > R8SELYMAX_);
}

SHAPEFILE& SHAPEFILE::SETSHAPESELECTAREA(double x, double y, double width, double height)
{
    FAREAX_ = x;
    FAREAY_ = y;
    FAREAWIDTH_ = width;
    FAREAHEIGHT_ = height;
    LSELECTAREA_ = true;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPEUNSELECTAREA()
{
    LSELECTAREA_ = false;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPECOLORNORMAL()
{
    NCOLORMODE_ = 0;
    LRECORDCOLOR_ = false;
    NFILLMODE_ = 1;
    colours_ = {};
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPECOLORTRANS()
{
    NCOLORMODE_ = 0;
    LRECORDCOLOR_ = false;
    NFILLMODE_ = 0;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPECOLORRANDOM()
{
    NCOLORMODE_ = 2;
    LRECORDCOLOR_ = true;
    NFILLMODE_ = 1;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPECOLORARRAY(const std::optional<std::vector<std::uint32_t>>& aColors)
{
    NCOLORMODE_ = 1;
    LRECORDCOLOR_ = true;
    NFILLMODE_ = 1;
    if (aColors)
        ACOLORS_ = *aColors;
    return *this;
}

std::uint32_t SHAPEFILE::GETSHAPECOLOR(double position)
{
    if (NCOLORMODE_ == 1) {
        const std::int64_t i = positionIndex(position, ACOLORS_.size());
        return i < 0 ? 0u : ACOLORS_[static_cast<std::size_t>(i)];
    }
    if (NCOLORMODE_ == 2 && OOWNER_) {
        RandomColours& state = randomColours();
        if (state.count == 0) {
            state.count = OOWNER_->colourTableLength();
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            state.generator.seed(static_cast<std::uint32_t>(local.tm_hour * 3600 +
                                                            local.tm_min * 60 + local.tm_sec));
        }
        const double r = std::uniform_real_distribution<double>(0.0, 1.0)(state.generator);
        const double number = std::trunc(r * static_cast<double>(state.count) - 1.0) + 1.0;
        return OOWNER_->colourOfNumber(number);
    }
    return 0;
}

SHAPEFILE& SHAPEFILE::SETSHAPEEXTRACTREC(const std::vector<double>& aPositions, bool lInvert)
{
    AEXTRACT_ = aPositions;
    LEXTRACT_ = true;
    LEXTRACTINVERT_ = lInvert;
    return *this;
}

SHAPEFILE& SHAPEFILE::SETSHAPEUNEXTRACTREC()
{
    AEXTRACT_.clear();
    LEXTRACT_ = false;
    LEXTRACTINVERT_ = false;
    return *this;
}

bool SHAPEFILE::TESTEXTRACTION(double position) const
{
    bool found = false;
    for (double v : AEXTRACT_)
        if (v == position) {
            found = true;
            break;
        }
    return LEXTRACTINVERT_ ? !found : found;
}

// ---- Queries ----------------------------------------------------------------------------

bool SHAPEFILE::readyForQuery()
{
    if (!PSHPHANDLE_.isOpen())
        return false;
    return NRECORDS_ != 0 || RUNSHAPEFIRST(false);
}

const ShapeIndexEntry* SHAPEFILE::entryAt(double position) const
{
    const std::int64_t i = positionIndex(position, NRECORDS_);
    return i < 0 ? nullptr : &PINDEX_[static_cast<std::size_t>(i)];
}

std::int32_t SHAPEFILE::recordColour(double position) const
{
    const std::int64_t i = positionIndex(position, colours_.size());
    return i < 0 ? -1 : colours_[static_cast<std::size_t>(i)];
}

std::uint32_t SHAPEFILE::findRecordNumber(double recordNumber)
{
    if (recordNumbers_.size() != NRECORDS_) {
        // Read once, from the record headers, in the index's order.
        std::vector<std::int32_t> numbers;
        try {
            numbers.reserve(NRECORDS_);
            PSHPHANDLE_.dropReadAhead();
            for (const ShapeIndexEntry& e : PINDEX_) {
                std::int32_t number = 0;
                unsigned char h[4];
                if (e.offset != 0) {
                    if (PSHPHANDLE_.readSome(headerAt(e), sizeof h, h) < sizeof h)
                        return 0;
                    ByteView(h, sizeof h).int32be(0, number);
                }
                numbers.push_back(number);
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
        recordNumbers_ = std::move(numbers);
    }
    for (std::uint32_t p = 1; p <= NRECORDS_; ++p)
        if (recordNumbers_[p - 1] == recordNumber)
            return p;
    return 0;
}

bool SHAPEFILE::readHead(const ShapeIndexEntry& e, RecordHead& head)
{
    head = {};
    if (e.offset == 0)
        return true; // content length 0: record number 0, no box
    // The record header, then the content up to what the box and part
    // count need: a point's X and Y, or the fixed part and the count after
    // it (the walk found them all inside the record).
    const std::size_t fixed = fixedPartSize(e.type);
    const std::size_t need = e.type == SHAPE_NULL    ? 0
                             : e.type == SHAPE_POINT ? fixed + 16
                                                     : fixed + 4;
    RecordBytes bytes;
    try {
        if (!PSHPHANDLE_.readAt(headerAt(e), kRecordHeaderSize + need, bytes))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    const ByteView read = bytes.view();
    read.int32be(0, head.recordNumber);
    if (e.type == SHAPE_NULL)
        return true;
    const ByteView c = read.sub(kRecordHeaderSize);
    head.box = contentBox(e.type, c);
    if (e.type != SHAPE_POINT && e.type != SHAPE_MULTIPOINT)
        head.parts = c.int32leAt(fixed);
    return true;
}

bool SHAPEFILE::readCoordinates(const ShapeIndexEntry& e, std::int32_t* recordNumber,
                                std::optional<ShapeCoordinates>& aCoords)
{
    if (e.offset == 0) {
        // Content length 0: record number 0, a null record.
        if (recordNumber)
            *recordNumber = 0;
        return true;
    }
    // The variable part, after the record header and the fixed part when
    // the record number is asked for too: one read either way. A null
    // record has no coordinates to read.
    const std::uint64_t from = recordNumber ? headerAt(e) : e.offset;
    const std::uint64_t end = e.type == SHAPE_NULL ? from + 4 : std::uint64_t{e.offset} + e.length;
    if (e.type == SHAPE_NULL && !recordNumber)
        return true;
    RecordBytes bytes;
    try {
        if (!PSHPHANDLE_.readAt(from, static_cast<std::size_t>(end - from), bytes))
            return false;
        const ByteView read = bytes.view();
        if (recordNumber)
            read.int32be(0, *recordNumber);
        const ByteView part = read.sub(static_cast<std::size_t>(e.offset - from));
        switch (e.type) {
        case SHAPE_NULL: return true;
        case SHAPE_POINT: return COORDPOINT(part, aCoords);
        case SHAPE_MULTIPOINT: return COORDMULTIPOINT(part, aCoords);
        case SHAPE_POLYLINE: return COORDPOLYLINE(part, aCoords);
        case SHAPE_POLYGON: return COORDPOLYGON(part, aCoords);
        case SHAPE_MULTIPATCH: return COORDMULTIPATCH(part, aCoords);
        default: return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

SHAPEFILE& SHAPEFILE::GETSHAPEFILEBOX(std::uint32_t& nRecords, std::optional<ShapeBox>& aBox)
{
    if (readyForQuery()) {
        nRecords = NRECORDS_;
        aBox = ShapeBox{{R8FILEXMIN_, R8FILEYMIN_}, {R8FILEXMAX_, R8FILEYMAX_}};
    } else {
        nRecords = 0;
        aBox.reset();
    }
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGCOORDREC(double position, std::int32_t& nRecordNumber,
                                          std::int32_t& nType,
                                          std::optional<ShapeCoordinates>& aCoords)
{
    const ShapeIndexEntry* e = readyForQuery() ? entryAt(position) : nullptr;
    aCoords.reset();
    if (e && readCoordinates(*e, &nRecordNumber, aCoords)) {
        nType = e->type;
        return *this;
    }
    nType = -1;
    nRecordNumber = 0;
    aCoords.reset();
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGCOORDID(double recordNumber, double& nPosition,
                                         std::int32_t& nType,
                                         std::optional<ShapeCoordinates>& aCoords)
{
    if (readyForQuery()) {
        nPosition = 0;
        if (const std::uint32_t p = findRecordNumber(recordNumber); p != 0) {
            nPosition = p;
            const ShapeIndexEntry& e = PINDEX_[p - 1];
            nType = e.type;
            aCoords.reset();
            if (readCoordinates(e, nullptr, aCoords))
                return *this;
        }
    }
    nType = -1;
    aCoords.reset();
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGBOXREC(double position, std::int32_t& nRecordNumber,
                                        std::int32_t& nType, std::optional<ShapeBox>& aBox,
                                        std::int32_t& nParts)
{
    const ShapeIndexEntry* e = readyForQuery() ? entryAt(position) : nullptr;
    RecordHead head;
    if (!e || !readHead(*e, head)) {
        nType = -1;
        nRecordNumber = 0;
        aBox.reset();
        return *this;
    }
    nType = e->type;
    nRecordNumber = head.recordNumber;
    nParts = head.parts;
    if (e->type == SHAPE_NULL)
        aBox.reset();
    else
        aBox = head.box;
    return *this;
}

SHAPEFILE& SHAPEFILE::GETSHAPEFIGBOXID(double recordNumber, double& nPosition, std::int32_t& nType,
                                       std::optional<ShapeBox>& aBox, std::int32_t& nParts)
{
    const std::uint32_t p = readyForQuery() ? findRecordNumber(recordNumber) : 0;
    nPosition = p;
    const ShapeIndexEntry* e = p == 0 ? nullptr : &PINDEX_[p - 1];
    RecordHead head;
    // A null record has no box to read.
    if (!e || (e->type != SHAPE_NULL && !readHead(*e, head))) {
        nType = -1;
        aBox.reset();
        return *this;
    }
    nType = e->type;
    if (e->type == SHAPE_NULL) {
        aBox.reset();
        return *this;
    }
    aBox = head.box;
    nParts = head.parts;
    return *this;
}

bool SHAPEFILE::COORDPOINT(ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    const auto g = parseVariablePart(SHAPE_POINT, part);
    if (!g)
        return false;
    aCoords = g->point(0);
    return true;
}

bool SHAPEFILE::COORDMULTIPOINT(ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    const auto g = parseVariablePart(SHAPE_MULTIPOINT, part);
    if (!g)
        return false;
    aCoords = pointRows(*g, 0, g->numPoints());
    return true;
}

bool SHAPEFILE::COORDPOLYLINE(ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    return partsCoordinates(SHAPE_POLYLINE, part, aCoords);
}

bool SHAPEFILE::COORDPOLYGON(ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    return partsCoordinates(SHAPE_POLYGON, part, aCoords);
}

bool SHAPEFILE::COORDMULTIPATCH(ByteView part, std::optional<ShapeCoordinates>& aCoords)
{
    return partsCoordinates(SHAPE_MULTIPATCH, part, aCoords);
}
