// Digests of contents: pieces add up to the digest of the whole, a single
// changed byte changes it, a file's digest is that of its bytes, and the
// line reader's digest is that of the bytes it read, however it stopped.
#include "lib/digest.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/linereader.h"
#include "tests/lib/tempfolder.h"

namespace {

std::string randomBytes(std::mt19937& random, std::size_t size)
{
    const char alphabet[] = {'1', '2', '.', ' ', '\r', '\n', 'x'};
    std::uniform_int_distribution<int> pick(0, 6);
    std::string s;
    for (std::size_t i = 0; i < size; ++i)
        s += alphabet[pick(random)];
    return s;
}

TEST(Digest, PiecesGiveTheDigestOfTheWholeAndEveryByteCounts)
{
    std::mt19937 random(86);
    for (const std::size_t size : {0, 1, 15, 16, 17, 240, 241, 1000, 70000}) {
        SCOPED_TRACE(size);
        const std::string bytes = randomBytes(random, size);
        const lsx::Digest whole = lsx::digestOf(bytes);
        for (const std::size_t piece : {1, 3, 64, 4096}) {
            lsx::DigestState state;
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                state.add(std::string_view(bytes).substr(at, piece));
            EXPECT_EQ(state.value(), whole) << piece;
        }
        if (size == 0)
            continue;
        // One byte changed, at the start, the middle or the end; and the
        // same bytes one longer.
        for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            std::string other = bytes;
            other[at] = static_cast<char>(other[at] ^ 1);
            EXPECT_NE(lsx::digestOf(other), whole) << at;
        }
        EXPECT_NE(lsx::digestOf(bytes + '\0'), whole);
    }
}

TEST(Digest, OfAFileIsThatOfItsBytesAndNothingElseIsRead)
{
    TempFolder t;
    std::mt19937 random(7);
    const std::string big = randomBytes(random, (std::size_t{1} << 20) * 3 + 5);
    t.write("big.txt", big);
    t.write("empty.txt", "");
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(t / "folder"));
    const struct {
        const char* name;
        int error;
        std::string bytes;
    } rows[] = {
        {"big.txt", 0, big},    {"empty.txt", 0, ""}, {"missing.txt", ENOENT, ""},
        {"folder", EISDIR, ""}, {"pipe", EINVAL, ""}, // refused, never waited on
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        lsx::Digest d{1, 2};
        EXPECT_EQ(lsx::fileDigest(t / r.name, d), r.error);
        const lsx::Digest expected = r.error == 0 ? lsx::digestOf(r.bytes) : lsx::Digest{1, 2};
        EXPECT_EQ(d, expected);
    }
}

// The reader adds every byte it reads; read to its end after any line, or
// after a line too long, it has the digest of the whole file, whatever the
// size of its buffer.
TEST(Digest, TheLineReaderDigestsEveryByteOfTheFile)
{
    TempFolder t;
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        const std::string bytes = randomBytes(random, static_cast<std::size_t>(round * 37));
        t.write("f.txt", bytes);
        for (const std::size_t buffer : {1, 7, 64, 4096}) {
            for (const int lines : {0, 1, 5, 1000}) {
                SCOPED_TRACE(std::to_string(round) + " " + std::to_string(buffer) + " " +
                             std::to_string(lines));
                std::FILE* file = std::fopen((t / "f.txt").c_str(), "rb");
                ASSERT_NE(file, nullptr);
                lsx::LineReader reader(file, buffer);
                reader.setMaxLine(round % 2 == 0 ? 6 : 1000);
                lsx::DigestState digest;
                reader.digestInto(&digest);
                std::string_view line;
                for (int k = 0; k < lines && reader.next(line); ++k) {
                }
                EXPECT_TRUE(reader.readRest());
                EXPECT_FALSE(reader.next(line));
                std::fclose(file);
                EXPECT_EQ(digest.value(), lsx::digestOf(bytes));
            }
        }
    }
}

} // namespace
