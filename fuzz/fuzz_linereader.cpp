// The large-file line reader: reads any bytes line by line, with a chunk
// size taken from the first byte, and checks the lines against a plain
// reference split (CR LF, CR and LF each end one line; a last line without
// a line end counts, an empty file has no line).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/linereader.h"

namespace {

std::vector<std::string> referenceLines(std::string_view s)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t end = s.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(s.substr(pos));
            break;
        }
        lines.emplace_back(s.substr(pos, end - pos));
        pos = end + 1;
        if (s[end] == '\r' && pos < s.size() && s[pos] == '\n')
            ++pos;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t chunk = size > 0 ? data[0] % 17 : 0; // 0 is the default size
    const int fd = ::memfd_create("lsx-fuzz-lines", MFD_CLOEXEC);
    fuzzsupport::require(fd >= 0, "memfd_create");
    fuzzsupport::require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(size),
                         "write");
    ::lseek(fd, 0, SEEK_SET);

    const std::vector<std::string> expected = referenceLines(bytes);
    std::size_t n = 0;
    for (;;) {
        const bool eof = FEOFLARGE(fd);
        std::string line = FREADLINELARGE(fd, chunk);
        if (lastFileError() == kFileErrorEof) {
            fuzzsupport::require(eof, "FEOFLARGE agrees with the end of the file");
            break;
        }
        fuzzsupport::require(!eof && lastFileError() == kFileErrorNone, "a line was read");
        fuzzsupport::require(n < expected.size() && line == expected[n], "lines as split",
                             "line " + std::to_string(n + 1));
        ++n;
    }
    fuzzsupport::require(n == expected.size(), "every line was read");
    ::close(fd);
    return 0;
}
