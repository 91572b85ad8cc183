// The open binary NTv2 grid and look-ups through it (208 -> 209).
//
// The whole file is read into memory when it is opened. A look-up finds the
// finest sub-grid that contains the position (limits inclusive), takes the
// cell around it (on the northern and western limits the last cell, with a
// fraction of 1) and interpolates both shifts bilinearly:
//   phi' = phi + dphi / 3600,  lambda' = lambda - dlambda_west / 3600.
// With validity areas on, a position is outside when a node that enters the
// interpolation with non-zero weight has an accuracy value below 0.
#include "lib/filedir.h"
#include "platform/terrakit/longitude.h"
#include "platform/terrakit/ntv2_format.h"
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <bit>
#include <cstring>
#include <vector>

namespace terrakit {
namespace detail {
namespace {

struct Subgrid {
    double sLat, nLat, eLong, wLong, latInc, longInc; // arc seconds, west-positive
    int64_t rows, cols;
    std::vector<float> nodes; // four per node, file order
};

struct Grid {
    std::vector<Subgrid> subgrids;
};

class OpenGrid {
public:
    std::shared_ptr<const Grid> get() const
    {
        std::shared_lock lock(mutex_);
        return grid_;
    }
    void set(std::shared_ptr<const Grid> grid)
    {
        std::unique_lock lock(mutex_);
        grid_ = std::move(grid);
    }

private:
    mutable std::shared_mutex mutex_;
    std::shared_ptr<const Grid> grid_;
};

OpenGrid& openGrid()
{
    static OpenGrid grid;
    return grid;
}

std::atomic<bool> gPolyValid{false};

// Reads the fields of a binary file in its own byte order.
class BinaryView {
public:
    BinaryView(const std::vector<char>& bytes, bool swap) : bytes_(bytes), swap_(swap) {}

    bool has(std::size_t offset, std::size_t n) const
    {
        return offset <= bytes_.size() && n <= bytes_.size() - offset;
    }
    bool key(std::size_t record, const char* expected) const
    {
        return std::memcmp(bytes_.data() + record, expected, ntv2::kKeySize) == 0;
    }
    int32_t integer(std::size_t record) const
    {
        return static_cast<int32_t>(load<uint32_t>(record + ntv2::kKeySize));
    }
    double real(std::size_t record) const
    {
        return std::bit_cast<double>(load<uint64_t>(record + ntv2::kKeySize));
    }
    std::string_view text(std::size_t record) const
    {
        return std::string_view(bytes_.data() + record + ntv2::kKeySize, 8);
    }
    float single(std::size_t offset) const { return std::bit_cast<float>(load<uint32_t>(offset)); }

private:
    template <class U>
    U load(std::size_t offset) const
    {
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            const std::size_t at = swap_ ? sizeof(U) - 1 - i : i;
            v |= static_cast<U>(static_cast<unsigned char>(bytes_[offset + at])) << (8 * i);
        }
        return v;
    }
    const std::vector<char>& bytes_;
    bool swap_;
};

// Parses a binary file; returns null with the error text set.
std::shared_ptr<Grid> parseGrid(const std::string& name, const std::vector<char>& bytes)
{
    using namespace ntv2;
    auto defect = [&](Msg detail, std::initializer_list<std::string_view> args = {}) {
        fail(Msg::BinaryDefect, {name, text(detail, args)});
        return std::shared_ptr<Grid>();
    };
    if (bytes.size() < kRecordSize * kOverviewRecords)
        return defect(Msg::DetailTooShort);
    const char* p = bytes.data();
    if (std::memcmp(p, kOverviewKeys[NumOrec], kKeySize) != 0)
        return defect(Msg::DetailHeader);
    // Byte order from NUM_OREC, which is 11.
    const bool little = static_cast<unsigned char>(p[8]) == kOverviewRecords && p[11] == 0;
    const bool big = static_cast<unsigned char>(p[11]) == kOverviewRecords && p[8] == 0;
    if (!little && !big)
        return defect(Msg::DetailHeader);
    const BinaryView view(bytes, big);
    const int32_t numOrec = view.integer(0);
    const std::size_t r = kRecordSize;
    if (!view.key(NumSrec * r, kOverviewKeys[NumSrec]) ||
        !view.key(NumFile * r, kOverviewKeys[NumFile]) ||
        !view.key(GsType * r, kOverviewKeys[GsType]))
        return defect(Msg::DetailHeader);
    const int32_t numSrec = view.integer(NumSrec * r);
    const int32_t numFile = view.integer(NumFile * r);
    if (numOrec < kOverviewRecords || numSrec < kSubgridRecords || numFile < 1)
        return defect(Msg::DetailHeader);
    if (!view.text(GsType * r).starts_with(kGsTypeSeconds))
        return defect(Msg::DetailGsType);

    auto grid = std::make_shared<Grid>();
    std::size_t offset = std::size_t(numOrec) * r;
    for (int32_t f = 0; f < numFile; ++f) {
        if (!view.has(offset, std::size_t(numSrec) * r))
            return defect(Msg::DetailTooShort);
        for (int k = 0; k < kSubgridRecords; ++k)
            if (!view.key(offset + k * r, kSubgridKeys[k]))
                return defect(Msg::DetailHeader);
        Subgrid s;
        s.sLat = view.real(offset + SLat * r);
        s.nLat = view.real(offset + NLat * r);
        s.eLong = view.real(offset + ELong * r);
        s.wLong = view.real(offset + WLong * r);
        s.latInc = view.real(offset + LatInc * r);
        s.longInc = view.real(offset + LongInc * r);
        const int64_t count = view.integer(offset + GsCount * r);
        const Shape shape = gridShape(s.sLat, s.nLat, s.eLong, s.wLong, s.latInc, s.longInc);
        if (shape.defect != Shape::None)
            return defect(shape.defect == Shape::Poles ? Msg::DetailPoles : Msg::DetailLimits);
        s.rows = shape.rows;
        s.cols = shape.cols;
        if (s.rows * s.cols != count)
            return defect(Msg::DetailCount,
                          {num(static_cast<long long>(count)), num(static_cast<long long>(s.rows)),
                           num(static_cast<long long>(s.cols))});
        offset += std::size_t(numSrec) * r;
        if (!view.has(offset, std::size_t(count) * r))
            return defect(Msg::DetailTruncated, {num(static_cast<long long>(f + 1))});
        s.nodes.resize(std::size_t(count) * kNodeFields);
        for (std::size_t i = 0; i < s.nodes.size(); ++i) {
            s.nodes[i] = view.single(offset + 4 * i);
            if (!std::isfinite(s.nodes[i]))
                return defect(Msg::DetailNodeValue,
                              {num(static_cast<long long>(i / kNodeFields + 1)),
                               num(static_cast<long long>(f + 1))});
        }
        offset += std::size_t(count) * r;
        grid->subgrids.push_back(std::move(s));
    }
    // The closing record: a file cut off after its last node is incomplete.
    if (!view.has(offset, r) || std::memcmp(bytes.data() + offset, "END", 3) != 0)
        return defect(Msg::DetailMissingEnd);
    return grid;
}

} // namespace

void resetGrid()
{
    openGrid().set(nullptr);
    gPolyValid = false;
}

int gridForward(double lon, double lat, double& lonOut, double& latOut)
{
    const std::shared_ptr<const Grid> grid = openGrid().get();
    if (!grid)
        return fail(Msg::NoGridOpen);

    // A position on a limit, written to the millimetre in projected or
    // geocentric coordinates, comes back from its conversion a fraction of
    // a millimetre either side of it: the limits hold within the width of
    // the 180th meridian (kOnMeridianDegrees, about a millimetre) [arc
    // seconds].
    constexpr double kEdge = kOnMeridianDegrees * 3600.0;
    const double phi = lat * 3600.0;
    const Subgrid* best = nullptr;
    double west = 0.0;
    for (const Subgrid& s : grid->subgrids) {
        if (phi < s.sLat - kEdge || phi > s.nLat + kEdge)
            continue;
        const auto holds = [&](double w) { return w >= s.eLong - kEdge && w <= s.wLong + kEdge; };
        // The longitude as given when the sub-grid holds it, else on the
        // sub-grid's branch, the turn nearest its middle: a grid from 179
        // to 181 degrees east holds -179.75 as 180.25, one from -181 to
        // -179 holds 179.75 as -180.25.
        double w = -lon * 3600.0;
        if (!holds(w))
            w = -longitudeNear(lon, -(s.eLong + s.wLong) / 2.0 / 3600.0) * 3600.0;
        if (!holds(w))
            continue;
        if (!best || s.latInc * s.longInc < best->latInc * best->longInc) {
            best = &s;
            west = w;
        }
    }
    if (!best)
        return fail(Msg::OutsideGrid, {num(lon), num(lat)});

    const Subgrid& s = *best;
    auto cell = [](double pos, int64_t n, int64_t& i0, double& frac) {
        if (n == 1) {
            i0 = 0;
            frac = 0.0;
            return;
        }
        const double clamped = std::clamp(pos, 0.0, double(n - 1));
        i0 = std::min<int64_t>(static_cast<int64_t>(std::floor(clamped)), n - 2);
        frac = clamped - double(i0);
    };
    int64_t row, col;
    double fy, fx;
    cell((phi - s.sLat) / s.latInc, s.rows, row, fy);
    cell((west - s.eLong) / s.longInc, s.cols, col, fx);
    const int64_t row1 = std::min(row + 1, s.rows - 1);
    const int64_t col1 = std::min(col + 1, s.cols - 1);
    const float* n00 = &s.nodes[std::size_t(row * s.cols + col) * ntv2::kNodeFields];
    const float* n01 = &s.nodes[std::size_t(row * s.cols + col1) * ntv2::kNodeFields];
    const float* n10 = &s.nodes[std::size_t(row1 * s.cols + col) * ntv2::kNodeFields];
    const float* n11 = &s.nodes[std::size_t(row1 * s.cols + col1) * ntv2::kNodeFields];
    const double w00 = (1.0 - fx) * (1.0 - fy), w01 = fx * (1.0 - fy);
    const double w10 = (1.0 - fx) * fy, w11 = fx * fy;

    if (gPolyValid.load(std::memory_order_relaxed)) {
        for (const auto& [node, weight] :
             {std::pair{n00, w00}, std::pair{n01, w01}, std::pair{n10, w10}, std::pair{n11, w11}})
            if (weight > 0.0 && (node[2] < 0.0f || node[3] < 0.0f))
                return fail(Msg::OutsideValidity, {num(lon), num(lat)});
    }
    const double dphi = w00 * n00[0] + w01 * n01[0] + w10 * n10[0] + w11 * n11[0];
    const double dlam = w00 * n00[1] + w01 * n01[1] + w10 * n10[1] + w11 * n11[1];
    latOut = lat + dphi / 3600.0;
    lonOut = lon - dlam / 3600.0;
    return 1;
}

} // namespace detail

using namespace detail;

// A failed open also closes the grid opened before, so that no look-up goes
// through a grid the caller did not ask for.
int setntvbinaryfile(const std::string& binaryName)
{
    return guarded([&]() -> int {
        openGrid().set(nullptr);
        // Only a plain file is read: a pipe is refused at once instead of
        // waited on, as a folder is (both cannot be read as a grid).
        const int fd = lsx::openPlainFile(binaryName, O_RDONLY);
        if (fd < 0) {
            const int error = errno;
            return fail(error == EISDIR || error == EINVAL ? Msg::FileRead : Msg::FileOpen,
                        {binaryName, std::generic_category().message(error)});
        }
        std::vector<char> bytes;
        char chunk[1 << 16];
        int error = 0;
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                error = got < 0 ? errno : 0;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        ::close(fd);
        if (error != 0)
            return fail(Msg::FileRead, {binaryName, std::generic_category().message(error)});
        std::shared_ptr<Grid> grid = parseGrid(binaryName, bytes);
        if (!grid)
            return 0;
        openGrid().set(std::move(grid));
        return succeed();
    });
}

int closentvbinaryfile()
{
    openGrid().set(nullptr);
    return succeed();
}

int setntvpolyvalid(int16_t flag)
{
    gPolyValid = flag == 1;
    return succeed();
}

} // namespace terrakit
