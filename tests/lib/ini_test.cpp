// INI files: the reading rules and the byte layout of what is written.
#include "lib/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "tests/common/coarse_volume.h"
#include "tests/common/copy_keeping_time.h"
#include "tests/common/file_size_limit.h"
#include "tests/lib/tempfolder.h"

namespace {

const std::string kCopyright = "[Copyright]\r\nCopyright=C\r\nVersion=Lattisculpt 5.14\r\n";

class IniFile : public ::testing::Test {
protected:
    TempFolder dir;
    std::string file = dir / "lattisculpt.ini";
};

TEST_F(IniFile, ReadingRules)
{
    dir.write("lattisculpt.ini", "\xEF\xBB\xBF[Copyright]\r\n"
                                 "Version=Lattisculpt 5.14\r\n"
                                 "\r\n"
                                 "  [ config ]  \n"
                                 "Sprache  =  eng  \n"
                                 "Quoted=\"  a b  \"\n"
                                 "Single='x'\n"
                                 "Lonely=\"\n"
                                 "Comment=abc ; not a comment\n"
                                 "Empty=\n"
                                 "sprache=second key of that name\r"
                                 "Eq=a=b\n"
                                 "[Config]\n"
                                 "Sprache=second section of that name\n"
                                 "Only=in the second section\n");
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"Copyright", "Version", "Lattisculpt 5.14"}, // after a byte-order mark
        {"Config", "Sprache", "eng"}, // blanks around names and value; first of two keys
        {"CONFIG", "SPRACHE", "eng"}, // case-insensitive
        {"Config", "Quoted", "a b"},  // quotes go, then the blanks
        {"Config", "Single", "x"},
        {"Config", "Lonely", "\""},
        {"Config", "Comment", "abc ; not a comment"},
        {"Config", "Empty", ""},
        {"Config", "Eq", "a=b"},
        {"Config", "Only", ""}, // the first section of a name wins
        {"Config", "Missing", ""},
        {"Nowhere", "Sprache", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(GETINISTRING(r.section, r.key, file), r.value);
    }
    EXPECT_EQ(GETINISTRING("Config", "Sprache", dir / "missing.ini"), "");
    EXPECT_EQ(GETINISTRING("Config", "Sprache", dir.path()), ""); // a folder is no INI file
}

TEST_F(IniFile, BufferSizeCutsLongValuesBeforeTrimming)
{
    const std::string x300(300, 'x');
    const std::string path = "/home/user/" + std::string(3000, 'p') + "/";
    dir.write("lattisculpt.ini", "[Config]\r\nLong=" + x300 + "\r\nPath=" + path +
                                     "\r\nCut=abc   def\r\nUml=a\xC3\xA4\xC3\xB6\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Long", file, 256), std::string(255, 'x'));
    EXPECT_EQ(GETINISTRING("Config", "Long", file, 1000), x300);
    EXPECT_EQ(GETINISTRING("Config", "Path", file), path); // the default holds a long Linux path
    EXPECT_EQ(GETINISTRING("Config", "Cut", file, 7), "abc");
    EXPECT_EQ(GETINISTRING("Config", "Uml", file, 3), "a"); // "a" and half an "ä": the half goes
    EXPECT_EQ(GETINISTRING("Config", "Uml", file, 4), "a\xC3\xA4");
    // A language file in another code page, read as bytes: "a", "b", degree
    // sign and plus-minus in Windows-1252 are four characters, cut after the
    // third; GETINISTRING gives the same cut as UTF-8.
    dir.write("lsx_ger.lng", "[LANGUAGE]\r\nGrad=ab\xB0\xB1\r\n");
    EXPECT_EQ(iniValueBytes("LANGUAGE", "Grad", dir / "lsx_ger.lng", 3), "ab");
    EXPECT_EQ(iniValueBytes("LANGUAGE", "Grad", dir / "lsx_ger.lng", 4), "ab\xB0");
    EXPECT_EQ(GETINISTRING("LANGUAGE", "Grad", dir / "lsx_ger.lng", 4), "ab\xC2\xB0");
    EXPECT_EQ(GETINISTRING("Config", "Long", file, 1), "");
    EXPECT_EQ(GETINISTRING("Config", "Long", file, 0), "");
}

// Settings files of the Windows program hold its ANSI code page: a value
// that is not valid UTF-8 reads as Windows-1252 and is written back as
// UTF-8; UTF-8 values stay as they are, also in a file that mixes both.
TEST_F(IniFile, LinesOfTheWindowsCodePageReadAsCp1252AndAreWrittenBackAsUtf8)
{
    struct Case {
        const char* name;
        std::string stored;   // the value's bytes in the file
        std::string expected; // what GETINISTRING gives, and what a write leaves
    };
    const Case cases[] = {
        {"Windows-1252 umlaut", "M\xFCnchen", "M\xC3\xBCnchen"},
        {"Windows-1252 euro and quotes", "\x80 \x84x\x93",
         "\xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C"},
        {"UTF-8 umlaut", "M\xC3\xBCnchen", "M\xC3\xBCnchen"},
        {"UTF-8 that looks like Windows-1252 twice", "\xC3\x83\xC2\xBC", "\xC3\x83\xC2\xBC"},
        {"plain ASCII", "/home/user/Daten/", "/home/user/Daten/"},
        {"a cut UTF-8 sequence", "abc\xC3", "abc\xC3\x83"},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("lattisculpt.ini", "[Config]\r\nDateiPfadP=" + c.stored +
                                         "\r\nTextEditor=\xE9"
                                         "diteur \xA0\r\nSprache=ger\r\n");
        EXPECT_EQ(GETINISTRING("Config", "DateiPfadP", file), c.expected);
        EXPECT_EQ(GETINISTRING("Config", "TextEditor", file), "\xC3\xA9"
                                                              "diteur \xC2\xA0");
        // Saved again as the program saves its settings: each value read is
        // written back, as UTF-8.
        for (const char* key : {"DateiPfadP", "TextEditor"})
            ASSERT_TRUE(WRITEINISTRING("Config", key, GETINISTRING("Config", key, file), file));
        EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nDateiPfadP=" + c.expected +
                                                   "\r\nTextEditor=\xC3\xA9"
                                                   "diteur \xC2\xA0\r\n"
                                                   "Sprache=ger\r\n");
        EXPECT_EQ(GETINISTRING("Config", "DateiPfadP", file), c.expected);
    }
    // Another key written leaves the other lines' bytes as they are; they
    // still read as before.
    dir.write("lattisculpt.ini", "[Config]\r\nOrt=M\xFCnchen\r\n");
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nOrt=M\xFCnchen\r\nSprache=eng\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Ort", file), "M\xC3\xBCnchen");
    // A value handed over in the Windows code page is written as UTF-8.
    ASSERT_TRUE(WRITEINISTRING("Config", "Ort", "K\xF6ln", file));
    EXPECT_EQ(GETINISTRING("Config", "Ort", file), "K\xC3\xB6ln");
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nOrt=K\xC3\xB6ln\r\nSprache=eng\r\n");
}

TEST_F(IniFile, NewSectionFollowsOneEmptyLine)
{
    dir.write("lattisculpt.ini", kCopyright);
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), kCopyright + "\r\n[Config]\r\nSprache=eng\r\n");
    ASSERT_TRUE(WRITEINISTRING("ProgrammFen", "ParaCombo", "1", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"),
              kCopyright + "\r\n[Config]\r\nSprache=eng\r\n\r\n[ProgrammFen]\r\nParaCombo=1\r\n");
}

TEST_F(IniFile, FirstSectionOfANewOrEmptyFileHasNoEmptyLineBeforeIt)
{
    ASSERT_TRUE(WRITEINISTRING("Copyright", "Copyright", "C", file));
    ASSERT_TRUE(WRITEINISTRING("Copyright", "Version", "Lattisculpt 5.14", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), kCopyright);
    dir.write("empty.ini", "");
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", dir / "empty.ini"));
    EXPECT_EQ(dir.read("empty.ini"), "[Config]\r\nSprache=eng\r\n");
}

TEST_F(IniFile, SecondKeyChangesOnlyItsSection)
{
    const std::string before =
        kCopyright + "\r\n[Config]\r\nSprache=eng\r\n\r\n[ProgrammFen]\r\nParaCombo=1\r\n";
    dir.write("lattisculpt.ini", before);
    ASSERT_TRUE(WRITEINISTRING("Config", "Tooltip", "T", file));
    EXPECT_EQ(
        dir.read("lattisculpt.ini"),
        kCopyright +
            "\r\n[Config]\r\nSprache=eng\r\nTooltip=T\r\n\r\n[ProgrammFen]\r\nParaCombo=1\r\n");
    ASSERT_TRUE(
        WRITEINISTRING("config", "TOOLTIP", "F", file)); // existing key: only its value changes
    EXPECT_EQ(
        dir.read("lattisculpt.ini"),
        kCopyright +
            "\r\n[Config]\r\nSprache=eng\r\nTooltip=F\r\n\r\n[ProgrammFen]\r\nParaCombo=1\r\n");
}

TEST_F(IniFile, WritingFindsSectionAndKeyInAnyCase)
{
    // A hand-edited "[config]" must not get a second "[Config]" beside it.
    dir.write("lattisculpt.ini", "[config]\r\nsprache = ger\r\n");
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[config]\r\nsprache =eng\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Sprache", file), "eng");
    // A longer section name is another section.
    dir.write("other.ini", "[ConfigOld]\r\nA=1\r\n");
    ASSERT_TRUE(WRITEINISTRING("Config", "A", "2", dir / "other.ini"));
    EXPECT_EQ(dir.read("other.ini"), "[ConfigOld]\r\nA=1\r\n\r\n[Config]\r\nA=2\r\n");
}

TEST_F(IniFile, KeepsForeignBytesAndRepairsAMissingLastLineEnd)
{
    dir.write("lattisculpt.ini", "\xEF\xBB\xBF; remark\n[A]\nx=1\n\n\n[B]\ny=2");
    ASSERT_TRUE(WRITEINISTRING("B", "z", "3", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"),
              "\xEF\xBB\xBF; remark\n[A]\nx=1\n\n\n[B]\ny=2\r\nz=3\r\n");
    ASSERT_TRUE(WRITEINISTRING("A", "w", "0", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"),
              "\xEF\xBB\xBF; remark\n[A]\nx=1\nw=0\r\n\n\n[B]\ny=2\r\nz=3\r\n");
}

TEST_F(IniFile, ValuesCannotForgeLinesAndBadNamesAreRefused)
{
    ASSERT_TRUE(WRITEINISTRING("Config", "TextEditor", "/usr/bin/ed\r\n[Evil]\r\nx=1", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nTextEditor=/usr/bin/ed  [Evil]  x=1\r\n");
    EXPECT_EQ(GETINISTRING("Evil", "x", file), "");
    for (const auto& [section, key] :
         {std::pair{"", "k"}, {"S", ""}, {"a]b", "k"}, {"S", "a=b"}, {"S\n", "k"}, {"S", "[k"}}) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_FALSE(WRITEINISTRING(section, key, "v", file));
    }
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nTextEditor=/usr/bin/ed  [Evil]  x=1\r\n");
}

TEST_F(IniFile, FailedWritesLeaveEverythingAsItWas)
{
    EXPECT_FALSE(WRITEINISTRING("Config", "Sprache", "eng", dir / "no/such/folder/x.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(WRITEINISTRING("Config", "Sprache", "eng", dir / "folder.ini"));
    if (::geteuid() != 0) { // root reads and writes anything
        dir.write("locked.ini", "[Config]\r\nSprache=ger\r\n");
        ::chmod((dir / "locked.ini").c_str(), 0);
        EXPECT_FALSE(WRITEINISTRING("Config", "Sprache", "eng", dir / "locked.ini"));
        ::chmod((dir / "locked.ini").c_str(), 0644);
        EXPECT_EQ(dir.read("locked.ini"), "[Config]\r\nSprache=ger\r\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
              ::geteuid() != 0 ? 2 : 1)
        << "no temporary file is left behind";
}

// Several keys in one replacement give the file that key-by-key writes
// give, and they change together or not at all.
TEST_F(IniFile, SeveralKeysAreWrittenInOneReplacement)
{
    const std::string before = kCopyright + "\r\n[Config]\r\nSprache=ger\r\n\r\n[B]\r\ny=2\r\n";
    const lsx::IniValues values = {{"Farben", "001"},
                                   {"sprache ", "eng"}, // an existing key in another spelling
                                   {"Tooltip", "line\r\nend"},
                                   {"Farben", "002"}}; // a later value of a key wins
    dir.write("one.ini", before);
    dir.write("each.ini", before);
    ASSERT_TRUE(lsx::writeIniValues("Config", values, dir / "one.ini"));
    for (const auto& [k, v] : values)
        ASSERT_TRUE(WRITEINISTRING("Config", k, v, dir / "each.ini"));
    EXPECT_EQ(dir.read("one.ini"), dir.read("each.ini"));
    EXPECT_EQ(GETINISTRING("Config", "Farben", dir / "one.ini"), "002");
    EXPECT_EQ(GETINISTRING("Config", "Tooltip", dir / "one.ini"), "line  end");
    ASSERT_TRUE(lsx::writeIniValues("New", {{"a", "1"}, {"b", "2"}}, dir / "fresh.ini"));
    EXPECT_EQ(dir.read("fresh.ini"), "[New]\r\na=1\r\nb=2\r\n");

    // One name that cannot be written refuses them all.
    EXPECT_FALSE(lsx::writeIniValues("Config", {{"Sprache", "x"}, {"a=b", "y"}}, dir / "one.ini"));
    EXPECT_EQ(GETINISTRING("Config", "Sprache", dir / "one.ini"), "eng");

    // A full disk: all old values stay, none of the new ones arrives.
    const std::string written = dir.read("one.ini");
    {
        lsxtest::FileSizeLimit full(written.size() + 10);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(lsx::writeIniValues(
            "Config", {{"Sprache", "fra"}, {"Long", std::string(200, 'x')}}, dir / "one.ini"));
    }
    EXPECT_EQ(dir.read("one.ini"), written);
}

// A failed write tells why, so that the caller can name the reason; the
// true/false form agrees with it.
TEST_F(IniFile, FailedWriteGivesTheSystemsReason)
{
    dir.write("plain", "not a folder");
    std::filesystem::create_directory(dir / "folder.ini");
    const lsx::IniValues good = {{"Sprache", "eng"}};
    struct Case {
        const char* what;
        std::string section;
        lsx::IniValues values;
        std::string file;
        int error;
    } const cases[] = {
        {"written", "Config", good, dir / "ok.ini", 0},
        {"file in place of the folder", "Config", good, dir / "plain/x.ini", ENOTDIR},
        {"missing folder", "Config", good, dir / "none/x.ini", ENOENT},
        {"a folder of the name", "Config", good, dir / "folder.ini", EISDIR},
        {"key that cannot be one line", "Config", {{"a=b", "1"}}, dir / "ok.ini", EINVAL},
        {"section that cannot be one line", "A]B", good, dir / "ok.ini", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lsx::writeIniValuesError(c.section, c.values, c.file), c.error)
            << std::strerror(c.error);
        EXPECT_EQ(lsx::writeIniValues(c.section, c.values, c.file), c.error == 0);
    }
    {
        lsxtest::FileSizeLimit full(8);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(
            lsx::writeIniValuesError("Config", {{"Long", std::string(200, 'x')}}, dir / "ok.ini"),
            EFBIG);
    }
    EXPECT_EQ(dir.read("ok.ini"), "[Config]\r\nSprache=eng\r\n");
}

// A file larger than any settings or language file is neither read nor
// rewritten: its values read as missing, a write is refused with EFBIG and
// the file stays as it was.
TEST_F(IniFile, FileAboveTheBoundIsNeitherReadNorReplaced)
{
    dir.write("huge.ini", "[Config]\r\nSprache=ger\r\n");
    std::filesystem::resize_file(dir / "huge.ini", kIniFileLimit + 1);
    EXPECT_EQ(GETINISTRING("Config", "Sprache", dir / "huge.ini"), "");
    EXPECT_EQ(lsx::writeIniValuesError("Config", {{"Sprache", "eng"}}, dir / "huge.ini"), EFBIG);
    EXPECT_EQ(std::filesystem::file_size(dir / "huge.ini"), kIniFileLimit + 1);

    std::filesystem::resize_file(dir / "huge.ini", kIniFileLimit);
    EXPECT_EQ(GETINISTRING("Config", "Sprache", dir / "huge.ini"), "ger");
}

// A write never makes a file the next read refuses: one whose result would
// pass the bound is refused with EFBIG and the file stays byte for byte; a
// result of exactly the bound is written and read back.
TEST_F(IniFile, AWriteThatWouldPassTheBoundIsRefused)
{
    const std::string head = "[Config]\r\nSprache=ger\r\nFill=";
    const std::string before = head + std::string(kIniFileLimit - head.size() - 20, 'x') + "\r\n";
    dir.write("full.ini", before);
    const std::string tail = "Key=\r\n"; // a new key's line, before its value
    const std::size_t room = kIniFileLimit - before.size() - tail.size();
    EXPECT_EQ(
        lsx::writeIniValuesError("Config", {{"Key", std::string(room + 1, 'v')}}, dir / "full.ini"),
        EFBIG);
    EXPECT_FALSE(WRITEINISTRING("Config", "Key", std::string(room + 1, 'v'), dir / "full.ini"));
    EXPECT_EQ(dir.read("full.ini"), before);
    EXPECT_EQ(
        lsx::writeIniValuesError("Config", {{"Key", std::string(room, 'v')}}, dir / "full.ini"), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "full.ini"), kIniFileLimit);
    EXPECT_EQ(GETINISTRING("Config", "Key", dir / "full.ini"), std::string(room, 'v'));
    EXPECT_EQ(lsx::iniFileReadError(dir / "full.ini"), 0);
}

// A settings file held unread (the start could not read it) is written by
// nobody: every write is refused with the reason it was not read, under
// any of its names, and the file stays byte for byte; other files are
// written as usual, and after the release the file is written again.
TEST_F(IniFile, AFileHeldUnreadIsNeverWritten)
{
    const std::string held = "[Config]\r\nSprache=ger\r\n";
    dir.write("lattisculpt.ini", held);
    std::filesystem::create_symlink(file, dir / "other-name.ini");
    lsx::holdUnreadIni(file, EACCES);
    EXPECT_EQ(lsx::unreadIniError(file), EACCES);
    EXPECT_EQ(lsx::unreadIniError(dir / "other-name.ini"), EACCES);
    EXPECT_EQ(lsx::unreadIniError(dir / "free.ini"), 0);
    EXPECT_EQ(lsx::writeIniValuesError("Config", {{"Sprache", "eng"}}, file), EACCES);
    EXPECT_FALSE(WRITEINISTRING("Copyright", "MapServerAccept", "Yes", file));
    EXPECT_EQ(lsx::writeIniValuesError("Config", {{"Sprache", "eng"}}, dir / "other-name.ini"),
              EACCES);
    EXPECT_EQ(dir.read("lattisculpt.ini"), held);
    EXPECT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", dir / "free.ini"));

    lsx::releaseUnreadInis();
    EXPECT_EQ(lsx::unreadIniError(file), 0);
    EXPECT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nSprache=eng\r\n");
}

// Whether a file that is there could be read: the reason tells a caller
// that the file holds settings it cannot see (not a file without them).
TEST_F(IniFile, ReadErrorTellsAFileThatIsThereButCannotBeRead)
{
    dir.write("plain.ini", kCopyright);
    dir.write("huge.ini", kCopyright);
    std::filesystem::resize_file(dir / "huge.ini", kIniFileLimit + 1);
    dir.write("bound.ini", kCopyright);
    std::filesystem::resize_file(dir / "bound.ini", kIniFileLimit);
    std::filesystem::create_directory(dir / "folder.ini");
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    const std::pair<std::string, int> cases[] = {
        {"plain.ini", 0},    {"missing.ini", 0},     {"plain.ini/x.ini", 0}, {"bound.ini", 0},
        {"huge.ini", EFBIG}, {"folder.ini", EISDIR}, {"pipe.ini", EINVAL}, // never waited on
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(lsx::iniFileReadError(dir / name), error) << name;
}

TEST_F(IniFile, ReadsSeeEveryWrite)
{
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(WRITEINISTRING("Config", "Counter", std::to_string(i), file));
        ASSERT_EQ(GETINISTRING("Config", "Counter", file), std::to_string(i));
    }
    // A change by another program is seen too, also one of the same size
    // that keeps the file's modification time.
    dir.write("lattisculpt.ini", "[Config]\r\nCounter=changed outside\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Counter", file), "changed outside");
    lsxtest::rewriteKeepingTime(file, "[Config]\r\nCounter=rewritten, same\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Counter", file), "rewritten, same");
    lsxtest::renameInKeepingTime(file, "[Config]\r\nCounter=renamed in, old\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Counter", file), "renamed in, old");
}

// On a volume without change times and with coarse modification times
// (FAT, exFAT) a change of the same size keeps the file's stamp: written
// within one step of the clock, rewritten with the old time put back, or
// renamed in with it. The read still sees it, and a file left alone is
// still read from the parse kept.
TEST_F(IniFile, ReadsSeeChangesThatKeepTheStampOnACoarseVolume)
{
    const lsxtest::CoarseVolume volume;
    dir.write("lattisculpt.ini", "[Config]\r\nCounter=as first written\r\n");
    ASSERT_EQ(GETINISTRING("Config", "Counter", file), "as first written");
    const lsx::FileStamp first = lsx::FileStamp::of(file);
    const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
        {"written again at once",
         [&](const std::string& text) { dir.write("lattisculpt.ini", text); }},
        {"rewritten, time put back",
         [&](const std::string& text) { lsxtest::rewriteKeepingTime(file, text); }},
        {"renamed in with the old time",
         [&](const std::string& text) { lsxtest::renameInKeepingTime(file, text); }},
    };
    int k = 0;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::string value = "change number " + std::to_string(++k) + "!";
        ASSERT_EQ(value.size(), std::string("as first written").size());
        change("[Config]\r\nCounter=" + value + "\r\n");
        // The stamp is as the volume keeps it: the change leaves it.
        const lsx::FileStamp now = lsx::FileStamp::of(file);
        if (now.modified == first.modified) {
            EXPECT_EQ(now, first);
        }
        EXPECT_EQ(GETINISTRING("Config", "Counter", file), value);
        EXPECT_EQ(GETINISTRING("Config", "Counter", file), value);
    }
}

TEST_F(IniFile, WritingThroughASymbolicLinkKeepsTheLink)
{
    dir.write("real.ini", "[Config]\r\nSprache=ger\r\n");
    std::filesystem::create_symlink(dir / "real.ini", file);
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(dir.read("real.ini"), "[Config]\r\nSprache=eng\r\n");
}

// A link whose target does not exist yet is followed: the write creates the
// target and the link stays a link.
TEST_F(IniFile, WritingThroughADanglingLinkCreatesItsTarget)
{
    std::filesystem::create_directory(dir / "settings");
    std::filesystem::create_symlink("settings/new.ini", file);
    ASSERT_TRUE(WRITEINISTRING("Config", "Sprache", "eng", file));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(dir.read("settings/new.ini"), "[Config]\r\nSprache=eng\r\n");
    EXPECT_EQ(GETINISTRING("Config", "Sprache", file), "eng");
}

// Names with blanks around them mean the same section and key in reading and
// writing: a second write changes the line the first one wrote.
TEST_F(IniFile, NamesWithSurroundingBlanksAreTrimmedAlike)
{
    ASSERT_TRUE(WRITEINISTRING(" Config\t", " Sprache ", "ger", file));
    ASSERT_TRUE(WRITEINISTRING("Config ", "Sprache\t", "eng", file));
    EXPECT_EQ(dir.read("lattisculpt.ini"), "[Config]\r\nSprache=eng\r\n");
    EXPECT_EQ(GETINISTRING(" Config ", " Sprache ", file), "eng");
    EXPECT_EQ(GETINISTRING("Config", "Sprache", file), "eng");
    EXPECT_FALSE(WRITEINISTRING("  ", "Sprache", "x", file));
    EXPECT_FALSE(WRITEINISTRING("Config", " \t ", "x", file));
}

} // namespace
