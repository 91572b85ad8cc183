// Bounded reading of shape-file bytes.
//
// Shape files are outside input. Every number is read through a ByteView,
// which knows how many bytes it covers and refuses any read past its end;
// the record readers never touch a byte outside the record they were given.
//
// Byte orders (ESRI Shapefile Technical Description, 1998): the file code,
// file length, record numbers, content lengths and index-file entries are
// big-endian 32-bit integers; every other integer is a little-endian 32-bit
// integer and every double a little-endian IEEE 754 double. Lengths and
// offsets in the headers count 16-bit words.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class ByteView {
public:
    ByteView() = default;
    ByteView(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteView(std::string_view s)
        : data_(reinterpret_cast<const unsigned char*>(s.data())), size_(s.size())
    {}

    std::size_t size() const { return size_; }
    const unsigned char* data() const { return data_; }

    // Whether n bytes starting at offset lie inside the view (no overflow).
    bool holds(std::size_t offset, std::size_t n) const
    {
        return offset <= size_ && n <= size_ - offset;
    }
    // The bytes from offset on, at most n of them; empty when offset is
    // past the end.
    ByteView sub(std::size_t offset, std::size_t n = SIZE_MAX) const
    {
        if (offset > size_)
            return {};
        const std::size_t rest = size_ - offset;
        return {data_ + offset, n < rest ? n : rest};
    }

    // Each reader returns false, leaving the output alone, when the value
    // does not lie wholly inside the view.
    bool int32le(std::size_t offset, std::int32_t& out) const
    {
        if (!holds(offset, 4))
            return false;
        const unsigned char* p = data_ + offset;
        out = static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                        std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        return true;
    }
    bool uint32le(std::size_t offset, std::uint32_t& out) const
    {
        std::int32_t v = 0;
        if (!int32le(offset, v))
            return false;
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool int32be(std::size_t offset, std::int32_t& out) const
    {
        if (!holds(offset, 4))
            return false;
        const unsigned char* p = data_ + offset;
        out = static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                        std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
        return true;
    }
    // The eight bytes are loaded whole and turned round only on a big-endian
    // host: a walk over the coordinates of a record costs a load a number.
    bool float64le(std::size_t offset, double& out) const
    {
        if (!holds(offset, 8))
            return false;
        std::uint64_t bits = 0;
        std::memcpy(&bits, data_ + offset, sizeof bits);
        if constexpr (std::endian::native == std::endian::big)
            bits = byteSwapped(bits);
        out = std::bit_cast<double>(bits);
        return true;
    }

    // Unchecked forms for offsets a caller has already proved inside the
    // view (the validated point and part tables of a record).
    std::int32_t int32leAt(std::size_t offset) const
    {
        std::int32_t v = 0;
        int32le(offset, v);
        return v;
    }
    double float64leAt(std::size_t offset) const
    {
        double v = 0.0;
        float64le(offset, v);
        return v;
    }

private:
    static constexpr std::uint64_t byteSwapped(std::uint64_t v)
    {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i, v >>= 8)
            r = r << 8 | (v & 0xFF);
        return r;
    }

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The first four bytes of a byte string as a big-endian signed 32-bit
// integer (first byte most significant): 00 00 27 0A is 9994, FF FF FF FE
// is -2. A string shorter than four bytes gives 0.
std::int32_t GCHBIGENDTOL(std::string_view bytes);
