// The NTv2 ASCII records: header layout, node records, the protocol copy,
// names and the binary file's name.
#include "engine/gridnode.h"
#include "engine/ntv2ascii.h"
#include "engine/protocolblocks.h"

#include "lib/numbers.h"
#include "lib/text.h"

#include <gtest/gtest.h>

#include "tests/common/file_size_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

Ntv2Header example()
{
    Ntv2Header k;
    k.systemF = "SOURCE";
    k.systemT = "TARGET";
    k.subgrid = "GRID_1";
    k.source = {6378137.0, 6356752.314140356};
    k.target = {6377397.155, 6356078.962818189};
    k.date = {2026, 3, 7, 12, 0, 0};
    // 47..55 N, 5..16 E, half a degree: 16 x 22 meshes.
    k.grid.S_LAT = 47.0;
    k.grid.N_LAT = 55.0;
    k.grid.W_LON = 5.0;
    k.grid.E_LON = 16.0;
    k.grid.LAT_INC = 0.5;
    k.grid.LON_INC = 0.5;
    k.grid.GS_COUNT = 17 * 23;
    return k;
}

TEST(Ntv2Ascii, HeadersOfAGridFrom47To55NorthAnd5To16East)
{
    EXPECT_EQ(
        ntv2Overview(example()),
        "NUM_OREC 11\r\nNUM_SREC 11\r\nNUM_FILE  1\r\nGS_TYPE SECONDS \r\nVERSION NTv2.0  \r\n"
        "SYSTEM_FSOURCE  \r\nSYSTEM_TTARGET  \r\nMAJOR_F  6378137.000\r\nMINOR_F  6356752.314\r\n"
        "MAJOR_T  6377397.155\r\nMINOR_T  6356078.963\r\n");
    EXPECT_EQ(ntv2Subgrid(example()),
              "SUB_NAMEGRID_1  \r\nPARENT  NONE    \r\nCREATED 20260307\r\nUPDATED 20260307\r\n"
              "S_LAT     169200.000000\r\nN_LAT     198000.000000\r\nE_LONG    -57600.000000\r\n"
              "W_LONG    -18000.000000\r\nLAT_INC     1800.000000\r\nLONG_INC    1800.000000\r\n"
              "GS_COUNT   391\r\n");
}

TEST(Ntv2Ascii, ProtocolCopyDropsPaddingAndLeadingBlanks)
{
    EXPECT_EQ(
        ntv2OverviewProtocol(example()),
        "NUM_OREC 11\r\nNUM_SREC 11\r\nNUM_FILE 1\r\nGS_TYPE  SECONDS\r\nVERSION  NTv2.0\r\n"
        "SYSTEM_F SOURCE\r\nSYSTEM_T TARGET\r\nMAJOR_F  6378137.000\r\nMINOR_F  6356752.314\r\n"
        "MAJOR_T  6377397.155\r\nMINOR_T  6356078.963\r\n");
    EXPECT_EQ(ntv2SubgridProtocol(example()),
              "SUB_NAME GRID_1\r\nPARENT   NONE\r\nCREATED  20260307\r\nUPDATED  20260307\r\n"
              "S_LAT    169200.000000\r\nN_LAT    198000.000000\r\nE_LONG   -57600.000000\r\n"
              "W_LONG   -18000.000000\r\nLAT_INC  1800.000000\r\nLONG_INC 1800.000000\r\n"
              "GS_COUNT 391\r\n");
}

// The protocol copy shows each record of the file with the same key and
// value: the file's field without the blanks that pad it.
TEST(Ntv2Ascii, ProtocolCopyShowsEveryFileRecordUnpadded)
{
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t a = 0, e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2)
            out.push_back(text.substr(a, e - a));
        return out;
    };
    std::vector<Ntv2Header> headers(4, example());
    // Empty names: eight blanks in the file, nothing in the protocol.
    headers[1].systemF = headers[1].systemT = headers[1].subgrid = "";
    // A seven-digit node count and a name of eight bytes with a blank inside.
    headers[2].grid.GS_COUNT = 1234567;
    headers[2].subgrid = "GRID 1.A";
    // Values beyond their fields: stars in both.
    headers[3].source = {123456789.0, -12345678.0};
    headers[3].grid.S_LAT = -1e9;
    for (const Ntv2Header& h : headers) {
        const std::vector<std::string> file = lines(ntv2Overview(h) + ntv2Subgrid(h));
        const std::vector<std::string> protocol =
            lines(ntv2OverviewProtocol(h) + ntv2SubgridProtocol(h));
        ASSERT_EQ(file.size(), 22u);
        ASSERT_EQ(protocol.size(), file.size());
        for (std::size_t k = 0; k < file.size(); ++k) {
            SCOPED_TRACE(file[k]);
            EXPECT_EQ(protocol[k], file[k].substr(0, 8) + " " +
                                       std::string(lsx::trimmed(file[k].substr(8), " ")));
        }
    }
    EXPECT_EQ(ntv2Subgrid(headers[1]).substr(0, 18), "SUB_NAME        \r\n");
    EXPECT_EQ(ntv2Subgrid(headers[2]).substr(ntv2Subgrid(headers[2]).rfind("GS_COUNT")),
              "GS_COUNT1234567\r\n");
    EXPECT_NE(ntv2Overview(headers[3]).find("MAJOR_F ************\r\n"), std::string::npos);
    EXPECT_NE(ntv2OverviewProtocol(headers[3]).find("MAJOR_F  ************\r\n"),
              std::string::npos);
    EXPECT_NE(ntv2SubgridProtocol(headers[3]).find("S_LAT    ***************\r\n"),
              std::string::npos);
}

// The grid limits block of the protocol: the shorter unit is padded to the
// longer one; increments in arc seconds.
TEST(Ntv2Ascii, ProtocolLimitsBlockPadsTheShorterUnit)
{
    EXPECT_EQ(limitsBlock("Grenzen", "Grad", "Bogensekunden",
                          GridDefinition{.S_LAT = 47.5,
                                         .N_LAT = 55.0,
                                         .W_LON = -8.5,
                                         .E_LON = 16.0,
                                         .LAT_INC = 0.25,
                                         .LON_INC = 0.125}),
              "Grenzen\r\n"
              "S_LAT    [Grad]          47.5000000000\r\n"
              "N_LAT    [Grad]          55.0000000000\r\n"
              "W_LONG   [Grad]          -8.5000000000\r\n"
              "E_LONG   [Grad]          16.0000000000\r\n"
              "LAT_INC  [Bogensekunden] 900.0000000000\r\n"
              "LONG_INC [Bogensekunden] 450.0000000000\r\n");
    // Widths of 10 000" or more need more than a form field's 15 characters:
    // the protocol writes them whole, never as the field's stars.
    EXPECT_EQ(limitsBlock("Limits", "deg", "sec",
                          GridDefinition{.S_LAT = -60.0,
                                         .N_LAT = 84.0,
                                         .W_LON = -150.0,
                                         .E_LON = 174.0,
                                         .LAT_INC = 24.0,
                                         .LON_INC = 27.0}),
              "Limits\r\n"
              "S_LAT    [deg] -60.0000000000\r\n"
              "N_LAT    [deg] 84.0000000000\r\n"
              "W_LONG   [deg] -150.0000000000\r\n"
              "E_LONG   [deg] 174.0000000000\r\n"
              "LAT_INC  [sec] 86400.0000000000\r\n"
              "LONG_INC [sec] 97200.0000000000\r\n");
}

TEST(Ntv2Ascii, NodeCountTakesSevenDigitsAboveAMillionLessOne)
{
    const struct {
        int32_t nodeCount;
        const char* record;
    } cases[] = {
        {999999, "GS_COUNT999999\r\n"},
        {1000000, "GS_COUNT1000000\r\n"},
        {9, "GS_COUNT     9\r\n"},
    };
    for (const auto& f : cases) {
        Ntv2Header k = example();
        k.grid.GS_COUNT = f.nodeCount;
        const std::string t = ntv2Subgrid(k);
        EXPECT_EQ(t.substr(t.rfind("GS_COUNT")), f.record) << f.nodeCount;
    }
}

TEST(Ntv2Ascii, NodeRecords)
{
    const struct {
        double dphi, dlam, q;
        const char* record;
    } cases[] = {
        {1.234567, -0.5, 0.5, "  1.234567 -0.500000  0.500000  0.500000"},
        {0.0, 0.0, -99.0, "  0.000000  0.000000-99.000000-99.000000"},
        // A negative zero and a tiny negative that rounds to zero carry no sign.
        {-0.0, -4e-7, 0.0, "  0.000000  0.000000  0.000000  0.000000"},
        {-12.25, 999.9999994, 1.0 / 3.0, "-12.250000999.999999  0.333333  0.333333"},
        // The exact binary value decides: 2.5e-6 is stored just above the
        // half and rounds up, 5e-7 just below and rounds down; -1.5e-6 is
        // above the half in magnitude and rounds away from zero.
        {0.0000025, -0.0000015, 0.75, "  0.000003 -0.000002  0.750000  0.750000"},
        {0.0000005, 0.0, 0.0, "  0.000000  0.000000  0.000000  0.000000"},
    };
    for (const auto& f : cases) {
        char record[41];
        EXPECT_TRUE(ntv2NodeRecord(f.dphi, f.dlam, f.q, record));
        EXPECT_STREQ(record, f.record);
    }
}

TEST(Ntv2Ascii, ValuesBeyondTheFieldWidthAreRefused)
{
    char record[41];
    EXPECT_FALSE(ntv2NodeRecord(-100.0, 0.0, 0.0, record));
    EXPECT_FALSE(ntv2NodeRecord(0.0, 999.9999996, 0.0, record));
    EXPECT_TRUE(ntv2NodeRecord(-99.9999994, 0.0, 0.0, record));
}

// The node loop's own 10.6 writer gives the utility library's text for
// every value: random magnitudes, values next to exact halves of the last
// decimal (above, on and below them), zeros of both signs, field limits.
TEST(Ntv2Ascii, RecordNumbersEqualTheLibraryFormatting)
{
    std::vector<double> values = {0.0,   -0.0,        1e-7,        -4e-7,       5e-7,
                                  -5e-7, 999.9999994, 999.9999995, -99.9999994, -99.9999995,
                                  -99.0, 1000.0,      -100.0,      0.75,        1.0 / 3.0};
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> same(-1.0, 1.0);
    std::uniform_int_distribution<long long> whole(-99999999, 999999999);
    for (int k = 0; k < 200000; ++k) {
        values.push_back(same(rng) * std::pow(10.0, k % 5 - 2));
        const double half = (static_cast<double>(whole(rng)) + 0.5) / 1e6;
        values.push_back(half);
        values.push_back(std::nextafter(half, 1e9));
        values.push_back(std::nextafter(half, -1e9));
    }
    for (double v : values) {
        char eigen[10];
        const std::string bib = lsx::fixedWidthText(v, 10, 6);
        const bool fits = bib.find('*') == std::string::npos;
        ASSERT_EQ(ntv2Number10_6(v, eigen), fits) << v;
        if (fits) {
            ASSERT_EQ(std::string(eigen, 10), bib) << std::hexfloat << v;
        }
    }
}

TEST(Ntv2Ascii, NamesAreTrimmedAndCutToEightBytes)
{
    const struct {
        const char* onState;
        const char* offState;
    } cases[] = {
        {"  ETRS89/DREF91  ", "ETRS89/D"},
        {"GRID_1", "GRID_1"},
        {"   ", ""},
        // Never half a UTF-8 character: "Gö" is 3 bytes, 7 + 2 would split.
        {"ABCDEFGö", "ABCDEFG"},
        {"ABCDEFö", "ABCDEFö"},
    };
    for (const auto& f : cases)
        EXPECT_EQ(ntv2Name(f.onState), f.offState) << f.onState;
}

TEST(Ntv2Ascii, BinaryFileName)
{
    const struct {
        const char* ascii;
        const char* binaryFile;
    } cases[] = {
        {"/grids/de.gsa", "/grids/de.gsb"},
        {"/grids/de", "/grids/de.gsb"},
        {"/grids.old/de", "/grids.old/de.gsb"},
        {"/grids/de.new.gsa", "/grids/de.new.gsb"},
        {"C:\\grids.old\\de", "C:\\grids.old\\de.gsb"},
        {"/grids/De.GSA", "/grids/De.gsb"},
        {"/grids/de.gsb", "/grids/de.gsb"},
    };
    for (const auto& f : cases)
        EXPECT_EQ(ntv2BinaryName(f.ascii), f.binaryFile) << f.ascii;
}

// Node records of a writer test: record i reads its number, so a cut
// record or a lost one shows.
std::string nodeRecords(std::size_t count)
{
    std::string text;
    text.reserve(count * 42);
    char record[41];
    for (std::size_t i = 0; i < count; ++i) {
        ntv2NodeRecord(static_cast<double>(i % 1000), 0.5, 0.0, record);
        text.append(record, 40).append("\r\n");
    }
    return text;
}

// A file written in chunks holds whole records after every chunk: the 22
// header records are the first chunk, each later one ends on a node record
// or on the closing record.
bool wholeRecords(std::string text, std::size_t headerBytes)
{
    const std::string end = "END             \r\n";
    if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
        text.resize(text.size() - end.size());
    return text.size() >= headerBytes && (text.size() - headerBytes) % 42 == 0 &&
           text.compare(text.size() - 2, 2, "\r\n") == 0;
}

TEST(Ntv2AsciiWriter, EveryWriteEndsOnARecord)
{
    const std::string headers = ntv2Overview(example()) + ntv2Subgrid(example());
    const std::string records = nodeRecords(60000); // about 2.4 chunks
    std::vector<std::string> chunks;
    {
        Ntv2AsciiWriter writer([&](std::string_view c) {
            chunks.emplace_back(c);
            return true;
        });
        ASSERT_TRUE(writer.headers(example()));
        // As the grid run hands them over: one record, then runs of records
        // of any length, one of them larger than a chunk.
        std::size_t at = 0;
        for (const std::size_t n : {1, 7, 500, 30000, 3, 29489}) {
            ASSERT_TRUE(writer.records(records.data() + at, n * 42));
            at += n * 42;
        }
        ASSERT_EQ(at, records.size());
        ASSERT_TRUE(writer.finish());
    }
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front(), headers);
    std::string file;
    for (const std::string& c : chunks) {
        file += c;
        EXPECT_TRUE(wholeRecords(file, headers.size())) << "after " << file.size() << " bytes";
    }
    EXPECT_EQ(file, headers + records + "END             \r\n");
}

TEST(Ntv2AsciiWriter, AFailedWriteStopsTheFileAfterItsLastWholeRecord)
{
    const std::string records = nodeRecords(60000);
    std::string file;
    int writes = 0;
    Ntv2AsciiWriter writer([&](std::string_view c) {
        if (++writes > 2) {
            errno = ENOSPC;
            return false;
        }
        file += c;
        return true;
    });
    EXPECT_TRUE(writer.headers(example()));
    for (std::size_t at = 0; at < records.size(); at += 42 * 100)
        writer.records(records.data() + at, 42 * 100);
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.error(), ENOSPC);
    EXPECT_EQ(writes, 3); // nothing more is tried after the failure
    const std::size_t headerBytes = ntv2Overview(example()).size() + ntv2Subgrid(example()).size();
    EXPECT_TRUE(wholeRecords(file, headerBytes));
    EXPECT_GT(file.size(), headerBytes);
    EXPECT_EQ(file.find("END"), std::string::npos);
}

// The file system takes only part of a chunk (here: the file size limit is
// reached inside it): the earlier file of the name stays byte for byte, and
// no part of the new one is left beside it. Only a finished file takes the
// name.
TEST(Ntv2AsciiWriter, OnlyAFinishedFileReplacesTheEarlierOne)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lsx_writer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "grid.gsa").string();
    const std::string headers = ntv2Overview(example()) + ntv2Subgrid(example());
    const std::string records = nodeRecords(60000);
    const auto write = [&](bool finish) {
        Ntv2AsciiWriter writer(name);
        writer.headers(example());
        for (std::size_t at = 0; at < records.size(); at += 42 * 10)
            writer.records(records.data() + at, 42 * 10);
        const bool done = finish ? writer.finish() : writer.close();
        return std::pair{done, writer.error()};
    };
    const auto fileText = [&] {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        std::ofstream(name, std::ios::binary) << "earlier grid";
    }
    {
        lsxtest::FileSizeLimit limit(headers.size() + Ntv2AsciiWriter::kChunk + 1000);
        ASSERT_TRUE(limit.active());
        const auto [finished, error] = write(true);
        EXPECT_FALSE(finished);
        EXPECT_EQ(error, EFBIG);
    }
    EXPECT_EQ(fileText(), "earlier grid");
    EXPECT_TRUE(write(false).first); // ended without the closing record
    EXPECT_EQ(fileText(), "earlier grid");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(write(true).first);
    EXPECT_EQ(fileText(), headers + records + "END             \r\n");
    std::filesystem::remove_all(folder);
}

TEST(Ntv2AsciiWriter, AFileThatCannotBeCreatedTellsWhy)
{
    Ntv2AsciiWriter writer("/nonexistent-folder-of-lsx/grid.gsa");
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.error(), ENOENT);
    EXPECT_FALSE(writer.headers(example()));
    EXPECT_FALSE(writer.finish());
}

} // namespace
