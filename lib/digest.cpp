/*
 * Computes 128-bit XXH3 digests of byte strings and files, either in one call or incrementally
 * through DigestState, which owns an XXH3 state released by its Free deleter. fileDigest feeds a
 * file block by block into a DigestState and reports input errors as errno values.
 */
#include "lib/digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include <xxhash.h>

#include "lib/filedir.h"

namespace lsx {

namespace {

Digest digestFrom(XXH128_hash_t h)
{
    return Digest{h.low64, h.high64};
}

} // namespace

void DigestState::Free::operator()(XXH3_state_s* state) const
{
    XXH3_freeState(state);
}

// Throws std::bad_alloc when the state cannot be allocated. The reset must come before the first
// update.
DigestState::DigestState() : state_(XXH3_createState())
{
    if (!state_)
        throw std::bad_alloc();
    XXH3_128bits_reset(state_.get());
}

DigestState::~DigestState() = default;

void DigestState::add(const void* bytes, std::size_t size)
{
    if (size > 0)
        XXH3_128bits_update(state_.get(), bytes, size);
}

Digest DigestState::value() const
{
    return digestFrom(XXH3_128bits_digest(state_.get()));
}

Digest digestOf(std::string_view bytes)
{
    return digestFrom(XXH3_128bits(bytes.data(), bytes.size()));
}

// Returns 0 and sets digest on success. Otherwise it returns the errno of the failed open or read
// and leaves digest unchanged. Interrupted reads are retried.
int fileDigest(const std::string& path, Digest& digest)
{
    const int fd = openPlainFile(path, O_RDONLY);
    if (fd < 0)
        return errno;
    DigestState state;
    // Blocks that stay in the processor's cache between the copy out of
    // the page cache and the digest.
    std::vector<char> block(std::size_t{1} << 17);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        state.add(block.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (error == 0)
        digest = state.value();
    return error;
}

} // namespace lsx
