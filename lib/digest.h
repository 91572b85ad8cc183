// Digests of file contents: what tells that a file still holds the bytes it
// held when it was read where its stamp (lsx::FileStamp) cannot tell. A
// FAT or exFAT volume keeps no change time, keeps modification times in
// steps of up to two seconds, and its drivers may give a file the number
// of its directory entry: a file rewritten there with its old time put back (touch -d, cp -p,
// rsync -a --inplace), or within one step of the clock, keeps its stamp.
//
// The digest is XXH3 with 128 bits: fast enough to be computed while a file
// is read and to read a file once more for it, and made for telling
// contents apart, not for withstanding a collision built on purpose (whoever
// could build one can write the file anyway).
//
// This header includes no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct XXH3_state_s;

namespace lsx {

struct Digest {
    std::uint64_t low = 0, high = 0;
    friend bool operator==(const Digest&, const Digest&) = default;
};

// A digest computed piece by piece as the bytes pass; value() may be asked
// at any time and is the digest of everything added so far.
class DigestState {
public:
    DigestState();
    ~DigestState();
    DigestState(const DigestState&) = delete;
    DigestState& operator=(const DigestState&) = delete;

    void add(const void* bytes, std::size_t size);
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    Digest value() const;

private:
    struct Free {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, Free> state_;
};

// The digest of the bytes.
Digest digestOf(std::string_view bytes);

// The digest of the bytes the file holds now, read through its name as a
// plain file (a pipe or a device is refused, never waited on): 0, or the
// system's error number (digest unchanged).
int fileDigest(const std::string& path, Digest& digest);

} // namespace lsx
