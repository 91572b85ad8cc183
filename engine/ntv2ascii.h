// The NTv2 grid-shift file in its ASCII form (".gsa"), as this program
// writes it, and the copy of its headers in the protocol. The records, their
// keys and order are those of platform/terrakit/ntv2_format.h; this writer
// adds its number forms: every record ends with CR LF; axes with 3 decimals
// in 12 characters, limits and increments with 6 decimals in 15, GS_COUNT
// in 6 (7 above 999999); node values right-aligned in their 10-character
// columns with 6 decimals (a value of -10 or less touches the field before
// it); the closing record "END" padded to 16 characters.
#pragma once

#include "engine/calchost.h"
#include "engine/geofunc.h"
#include "engine/griddefinition.h"
#include "lib/replacement.h"
#include "platform/terrakit/ntv2_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct Ntv2Header {
    std::string systemF;    // source system name, at most 8 bytes
    std::string systemT;    // target system name
    std::string subgrid;    // sub-grid name
    EllipsoidAxes source{}; // source semi-axes [m]
    EllipsoidAxes target{}; // target semi-axes [m]
    CalcTime date;          // CREATED and UPDATED
    GridDefinition grid;    // limits, mesh widths, GS_COUNT
};

inline constexpr std::string_view kNtv2LineEnd = "\r\n";
inline constexpr std::string_view kNtv2End = "END             ";
static_assert(kNtv2End.substr(0, terrakit::ntv2::kKeySize) == terrakit::ntv2::kEndKey);

// A name trimmed of blanks on both sides and cut to its first 8 bytes
// (never inside a UTF-8 character).
std::string ntv2Name(std::string_view name);

// The 11 overview records, each ended by CR LF.
std::string ntv2Overview(const Ntv2Header& header);
// The 11 sub-grid records, each ended by CR LF.
std::string ntv2Subgrid(const Ntv2Header& header);
// The protocol copies: one line per record, each ended by CR LF; record
// names followed by one more blank, names unpadded, numbers as in the file
// without their leading blanks.
std::string ntv2OverviewProtocol(const Ntv2Header& header);
std::string ntv2SubgridProtocol(const Ntv2Header& header);

// Name of the binary grid: the extension of the file name replaced by
// "gsb", or ".gsb" appended when the file name has none (a dot in a folder
// name does not count).
std::string ntv2BinaryName(const std::string& asciiName);

// Writes one NTv2 ASCII file: the 22 header records at once, then the node
// records, then the closing record. Node records are gathered into chunks
// of up to kChunk bytes; every write holds whole records only.
//
// A file goes to a temporary file beside it (lsx::ReplacementFile) that
// takes the file's name only when finish() has written the closing record
// and every byte reached the disk: a cancelled, failed or killed run leaves
// an earlier file of that name byte for byte as it was. After the first
// failure nothing more is written; error() tells its errno.
class Ntv2AsciiWriter {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    // Where the chunks go: writes all of chunk and returns true, or returns
    // false with errno set. Tests stand in their own output.
    using Output = std::function<bool(std::string_view chunk)>;

    // Starts the file's replacement (nothing is visible under the name
    // before finish()).
    explicit Ntv2AsciiWriter(const std::string& path);
    // Writes through the given output instead of a file.
    explicit Ntv2AsciiWriter(Output output);
    ~Ntv2AsciiWriter();
    Ntv2AsciiWriter(const Ntv2AsciiWriter&) = delete;
    Ntv2AsciiWriter& operator=(const Ntv2AsciiWriter&) = delete;

    bool ok() const { return error_ == 0; }
    // errno of the first failure (0: none).
    int error() const { return error_; }

    // The overview and sub-grid records, in one write.
    bool headers(const Ntv2Header& header);
    // Node records: bytes is a whole number of records.
    bool records(const char* data, std::size_t bytes);
    // Writes the gathered records to the file.
    bool flush();
    // The gathered records and the closing record; then the file takes its
    // name. True when every byte reached the disk and the file replaced
    // the earlier one.
    bool finish();
    // The gathered records and the closing record, without the name: the
    // complete file stays a temporary (replacement()) until the caller
    // commits it, alone or as one of a pair. True when every byte was
    // written.
    bool complete();
    // The temporary of a file (nullptr for an output, and once the file
    // took its name or was discarded).
    lsx::ReplacementFile* replacement() { return file_ ? &*file_ : nullptr; }
    // Ends without the closing record: a file is discarded (the earlier one
    // stays); an output gets the gathered records. True when that worked.
    bool close();

private:
    bool put(std::string_view chunk);

    std::optional<lsx::ReplacementFile> file_;
    Output output_;
    std::string gathered_;
    int error_ = 0;
};
