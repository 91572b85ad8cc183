// The point-file reader: reads any bytes as a point file in each of the 26
// formats through the engine's fake test host; the lines to pass over and
// the decimal comma come from the high bits of the last byte (a last line
// end gives none of either). Checks every
// point read: finite coordinates within the reader's bound, a name, lines
// in ascending order, as many rows as points.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/calcengine.h"
#include "fuzz/fuzz_support.h"
#include "testing/fakehost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string skip = std::to_string((data[size - 1] >> 4) % 4);
    const bool comma = (data[size - 1] & 0x80) != 0;
    static FakeHost host;
    static CalcEngine engine{host};
    engine.aTexte = fakeMessageTable();
    for (uint16_t format = 1; format <= 26; ++format) {
        std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
        fuzzsupport::require(file != nullptr, "fmemopen");
        host.messages.clear();
        host.texts["UEBERLESEN"] = skip;
        host.checks["CHECKKOMMA"] = comma;
        KOORDBLOCK block;
        PointFileRows rows;
        uint32_t count = 0;
        std::string error;
        const bool ok = engine.NTV2LESEKOORD(file, 1, format, block, rows, count, error);
        std::fclose(file);
        const std::string where = "format " + std::to_string(format);
        if (!ok) {
            fuzzsupport::require(count == 0 && !error.empty(), "a failed read says why", where);
            continue;
        }
        fuzzsupport::require(rows.size() == count, "one row per point", where);
        fuzzsupport::require(count == 0 || block.points() >= count, "block holds the points",
                             where);
        uint32_t lastLine = 0;
        for (uint32_t i = 1; i <= count; ++i) {
            for (const double v : {block.first(i), block.second(i), block.third(i)})
                fuzzsupport::require(std::isfinite(v) && std::fabs(v) <= 61000000.0,
                                     "finite coordinates within the bound", where);
            fuzzsupport::require(!rows[i - 1].name.empty(), "every point has a name", where);
            fuzzsupport::require(rows[i - 1].line > lastLine, "lines ascend", where);
            lastLine = rows[i - 1].line;
        }
    }
    return 0;
}
