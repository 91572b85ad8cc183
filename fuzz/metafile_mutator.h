// The campaign's mutator of metafiles: it works on whole records, so that
// a campaign reaches combinations of them (a clip of many rectangles under
// a scaled picture, a dashed pen far below a pixel under it, the state
// saved and put back around each figure) rather than breaking the records
// it has. Each mutation inserts records drawn from a table of templates,
// deletes, duplicates (once or many times), swaps or moves whole records,
// or changes the bytes inside one record (the caller's byte mutator); the
// header's counts are set again afterwards. Bytes that are no metafile of
// whole records become a new one of a few templates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace metafilemutator {

// A metafile split into its records: the header, the records between, and
// the end-of-file record with whatever follows it.
struct Records {
    std::string header;
    std::vector<std::string> body;
    std::string end;
};

// The records of bytes: nullopt unless they start with a header record
// and each record's size is whole (a multiple of four, within the bytes).
std::optional<Records> split(std::string_view bytes);

// The records joined, the header's size, record count and handle count
// set to fit them.
std::string join(const Records& records);

// A group of records of one template (a pen made and selected, a clip path
// of a zig-zag, a figure, ...), kind picked by rng; the template's number
// count of kinds: templateCount().
std::vector<std::string> templateRecords(std::mt19937& rng);
std::vector<std::string> templateRecords(std::mt19937& rng, int kind);
int templateCount();

// A new metafile of a few templates.
std::string fresh(std::mt19937& rng);

// Changes the bytes of [data, data + size) in place, within maxSize bytes;
// returns the new size.
using ByteMutator =
    std::function<std::size_t(std::uint8_t* data, std::size_t size, std::size_t maxSize)>;

// One mutation of bytes (a new metafile where they are none), of any
// length: a caller that takes no more than so many bytes mutates
// otherwise where it comes out longer.
std::string mutate(std::string_view bytes, unsigned seed, const ByteMutator& mutateBytes);

} // namespace metafilemutator
