// Checks the language files shipped in ProgData/ against the rules of the
// text lookup and against the texts the windows ask for.
//
// The lookup reads a message table only up to the first number that both the
// current and the English file lack, fills "#" place-holders one after the
// other, and falls back to English key by key. A gap, a missing or surplus
// "#", a caption on an edit field or a misspelt control name therefore shows
// up only at run time in some window; these tests find them beforehand.
//
// The files are read with a small reader of our own that follows the INI
// rules of the program's reader (no comment syntax, keys and sections without
// regard to case, surrounding blanks removed), and is strict about anything
// those rules would read differently from what the author meant.

#include <gtest/gtest.h>

#include "lib/ini.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Upper-cases byte by byte so that section and key lookups ignore case. The cast to unsigned char
// keeps the bytes of UTF-8 sequences, which are negative where char is signed, out of
// std::toupper's undefined range.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips only spaces and tabs at both ends, the blanks the program's reader removes. "  a b\t"
// gives "a b", and a string of nothing but blanks gives "" rather than reaching substr with npos.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Accepts the bytes only if every lead byte is followed by as many continuation bytes (10xxxxxx)
// as it announces: one for C2 to DF, two for E0 to EF, three for F0 to F4. The lead bytes C0, C1
// and F5 to FF fail at once, and so does a stray continuation byte.
bool validUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // A sequence cut off by the end of the text fails here. With 5 bytes and a three-byte lead
        // at index 3, the test 3 + 2 >= 5 rejects it before s[5] would be read.
        if (follow > 0 && i + follow >= s.size())
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// Number of "#" place-holders: bare "#" signs, the escape "<#>" not counted.
int placeholders(const std::string& text)
{
    // Traced example: "# of <#> and #" counts 2. At the "<" the escape matches and i moves onto
    // ">", then the loop's ++i steps past it, so the "#" inside the escape is never counted.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "<#>") == 0) {
            i += 2;
            continue;
        }
        if (text[i] == '#')
            ++n;
    }
    return n;
}

// One "[name]" block. keys keeps the file's spelling and order for reports and comparisons; byKey
// is the case-blind lookup. Both hold the same pairs, because readLangFile drops a second key that
// differs only in case.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys; // in file order
    std::map<std::string, std::string> byKey;              // upper-case key -> value
};

// A parsed language file together with every problem found while reading it. Apart from an
// unreadable file, no problem stops the reading, so a file with problems still yields every
// section and key that could be read.
struct LangFile {
    std::string path;
    std::vector<Section> sections;
    // Sections are found by index rather than by pointer, because the sections vector grows while
    // the file is read and that growth may move the Section objects.
    std::map<std::string, std::size_t> byName; // upper-case section -> index
    std::vector<std::string> problems;

    const Section* section(const std::string& name) const
    {
        const auto it = byName.find(upper(name));
        // The lookup ignores case: section("language") finds "[Language]".
        return it == byName.end() ? nullptr : &sections[it->second];
    }
    // The value as the program reads it; "" when missing.
    std::string value(const std::string& sec, const std::string& key) const
    {
        // Returns "" both for a missing key and for a key with an empty value, so callers that
        // must tell these apart use has().
        const Section* s = section(sec);
        if (!s)
            return {};
        const auto it = s->byKey.find(upper(key));
        return it == s->byKey.end() ? std::string() : it->second;
    }
    bool has(const std::string& sec, const std::string& key) const
    {
        const Section* s = section(sec);
        // True also for a key that is present with an empty value, which value() alone cannot
        // show.
        return s && s->byKey.count(upper(key)) > 0;
    }
};

LangFile readLangFile(const fs::path& path)
{
    LangFile f;
    f.path = path.string();
    // The file is read whole and in binary, so that CR bytes and a byte-order mark reach the
    // checks below unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    // A file that cannot be opened leaves in failed and nothing read. An existing empty file
    // passes this point and is caught later only because it has no sections.
    if (!in && bytes.empty()) {
        f.problems.push_back("cannot be read");
        return f;
    }
    // A byte-order mark is reported, not skipped. Left in place, it makes the first line start
    // with a byte that is neither "[" nor ";", so that line would also be reported as neither a
    // section nor a key.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        f.problems.push_back("starts with a byte-order mark");
    if (!validUtf8(bytes))
        f.problems.push_back("is not valid UTF-8");

    std::istringstream lines(bytes);
    std::string line;
    int number = 0;
    Section* current = nullptr;
    // getline splits at "\n" only. Removing a trailing "\r" makes CR LF files read the same as LF
    // files. number counts every line, blank ones included, so reported line numbers match an
    // editor's.
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string t = trim(line);
        if (t.empty())
            continue;
        if (t[0] == ';') {
            // Our reader knows no comments: a comment is only harmless while
            // it cannot be read as a key.
            if (t.find('=') != std::string::npos)
                f.problems.push_back(where + "comment holds \"=\" and would be read as a key");
            continue;
        }
        if (t[0] == '[') {
            // A line like "[LANGUAGE" is reported and skipped. current is left unchanged, so the
            // keys after it are added to the previous section.
            if (t.back() != ']') {
                f.problems.push_back(where + "section line without closing \"]\"");
                continue;
            }
            // Blanks inside the brackets are trimmed too, so "[ LANGUAGE ]" names the section
            // LANGUAGE.
            const std::string name = trim(t.substr(1, t.size() - 2));
            // A repeated section name, in any case, is reported and current is cleared. Each key
            // under the second header is then reported as outside any section instead of being
            // merged into the first.
            if (f.byName.count(upper(name))) {
                f.problems.push_back(where + "section [" + name + "] appears twice");
                current = nullptr;
                continue;
            }
            // The index is stored before push_back, so it equals the new section's position.
            // current is taken after the push_back, since that call may move the earlier sections.
            f.byName[upper(name)] = f.sections.size();
            f.sections.push_back(Section{name, {}, {}});
            current = &f.sections.back();
            continue;
        }
        // The first "=" splits key from value, so "A=b=c" gives key "A" and value "b=c". A line
        // without any "=", such as a stray word, is reported.
        const auto eq = t.find('=');
        if (eq == std::string::npos) {
            f.problems.push_back(where + "neither a section, a key nor a comment");
            continue;
        }
        // Keys before the first section header belong to no section and are reported.
        if (!current) {
            f.problems.push_back(where + "key outside any section");
            continue;
        }
        // Key and value are trimmed separately, so "KEY = text " gives "KEY" and "text". A line
        // that starts with "=" leaves an empty key.
        const std::string key = trim(t.substr(0, eq));
        const std::string value = trim(t.substr(eq + 1));
        if (key.empty()) {
            f.problems.push_back(where + "empty key");
            continue;
        }
        // A second key that matches an earlier one in any case is reported and dropped. The first
        // value stays in effect for value() and for every comparison.
        if (current->byKey.count(upper(key))) {
            f.problems.push_back(where + "key " + key + " appears twice in [" + current->name +
                                 "]");
            continue;
        }
        current->keys.emplace_back(key, value);
        current->byKey[upper(key)] = value;
    }
    return f;
}

const fs::path kProgData = LSX_PROGDATA_DIR;

// Every language file of the installation: lsx_???.lng.
std::vector<fs::path> languageFiles()
{
    std::vector<fs::path> files;
    // Example: "lsx_eng.lng" has 11 characters, starts with "lsx_" and has ".lng" from position 7,
    // so it is taken. "lsx_en.lng" (10 characters) and "lsx_eng.lng.bak" (15 characters) are not.
    for (const auto& entry : fs::directory_iterator(kProgData)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 11 && name.rfind("lsx_", 0) == 0 && name.substr(7) == ".lng")
            files.push_back(entry.path());
    }
    // Sorting gives the tests a fixed order of files, whatever order the directory lists them in.
    std::sort(files.begin(), files.end());
    return files;
}

const LangFile& english()
{
    // Read once and kept for the whole test program. Its path is kProgData joined with the file
    // name, the same way directory_iterator forms its entries, so tests can skip English in
    // allFiles() by comparing path strings.
    static const LangFile f = readLangFile(kProgData / "lsx_eng.lng");
    return f;
}

std::vector<LangFile> allFiles()
{
    // Every call reads all files afresh, so each test works on its own copies.
    std::vector<LangFile> files;
    for (const auto& p : languageFiles())
        files.push_back(readLangFile(p));
    return files;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // True for an empty tail. A tail longer than s gives false before compare could be called with
    // an out-of-range position.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// --- what the program asks for --------------------------------------------

// One numbered message a window shows, with the number of "#" it fills in.
struct Message {
    // section is a message table such as "DTACALCPAR_STRING", number is the n of its key
    // STRING_nnn, and hashes is the count of "#" that the text must hold, as placeholders() counts
    // them.
    const char* section;
    int number;
    int hashes;
};

std::string messageKey(int n)
{
    // Numbers are printed with at least three digits: 7 gives "STRING_007" and 123 gives
    // "STRING_123". Numbers up to 999 produce the ten-character keys that
    // MessageTablesAreNumberedWithoutGaps demands.
    char key[16];
    std::snprintf(key, sizeof key, "STRING_%03d", n);
    return key;
}

std::vector<Message> messagesInUse()
{
    std::vector<Message> m;
    // Main data window and engine. Numbers with values to fill in:
    const std::map<int, int> filled = {{8, 1},   {11, 3},  {12, 3},  {17, 1},  {18, 1},  {25, 1},
                                       {28, 2},  {69, 1},  {70, 1},  {71, 1},  {72, 2},  {74, 1},
                                       {81, 1},  {83, 2},  {86, 1},  {88, 3},  {94, 3},  {97, 1},
                                       {98, 1},  {99, 1},  {102, 1}, {103, 1}, {104, 1}, {114, 3},
                                       {117, 1}, {139, 1}, {140, 1}, {144, 1}};
    // A number missing from filled takes no value: 13 gets 0 hashes, while 11 gets 3. The ranges
    // leave out 2, 3, 22, 96, 113 and everything above 147, so those numbers are not checked as in
    // use. {1, 1} stands for the single number 1.
    const std::vector<std::pair<int, int>> ranges = {
        {1, 1}, {4, 21}, {23, 95}, {97, 112}, {114, 147}};
    for (const auto& [from, to] : ranges)
        for (int n = from; n <= to; ++n) {
            const auto it = filled.find(n);
            m.push_back({"DTACALCPAR_STRING", n, it == filled.end() ? 0 : it->second});
        }
    // Numbers 10 and 14 each fill in one value and are added separately below. 2 to 5, 9, 12 and
    // 13 are not listed.
    for (int n : {1, 6, 7, 8, 11, 15, 16, 17, 18, 19})
        m.push_back({"WINSHELL_STRING", n, 0});
    m.push_back({"WINSHELL_STRING", 10, 1});
    m.push_back({"WINSHELL_STRING", 14, 1});
    for (int n = 1; n <= 3; ++n)
        m.push_back({"DLGMSG_STRING", n, 0});
    for (int n = 1; n <= 3; ++n)
        m.push_back({"DLGSPRACHE_STRING", n, 0});
    for (int n = 1; n <= 8; ++n)
        m.push_back({"DLGEDITOR_STRING", n, 0});
    for (int n = 1; n <= 6; ++n)
        m.push_back({"DLGFARBEN_STRING", n, 0});
    for (int n : {1, 2, 5, 6, 13, 14, 15, 16, 17})
        m.push_back({"DLGURHEBER_STRING", n, 0});
    // Number 4 is the only one in this table that takes a value. 3 and 7 to 12 are not listed.
    m.push_back({"DLGURHEBER_STRING", 4, 1});
    // Each of the three MAKER_STRING messages fills in one value.
    for (int n = 1; n <= 3; ++n)
        m.push_back({"MAKER_STRING", n, 1});
    return m;
}

// Controls of the windows whose texts come from the window's control section
// (its class name followed by "_CONTROL").
// captioned: the control shows a caption from the file (button, check box,
// radio button, group box, fixed text). Value controls (edits, lists,
// icons, sliders) take descriptions only: a caption would overwrite the
// value that the window put into them.
struct Control {
    // name is the upper-case control name as it stands before "_C" or "_D" in the keys. captioned
    // decides whether a "_C" key is allowed, and for captioned controls it is also required.
    const char* name;
    bool captioned;
};

const std::map<std::string, std::vector<Control>>& controlsByWindow()
{
    // Built once, on first use. The map is keyed by window class name, to which
    // ControlTextsBelongToTheForms appends "_CONTROL". Control names are upper-case because that
    // test looks them up with upper-cased keys.
    static const std::map<std::string, std::vector<Control>> table = {
        {"DTACALCPAR",
         {{"GRUPPE1", true},
          {"BUTDATEIOEFFNENQ", true},
          {"BUTDATEIEDITQ", true},
          {"DATEINAMEQ", false},
          {"EDITBEZQ", false},
          {"COMFORMQ", false},
          {"COMELLQ", false},
          {"HALBACHSGQ", false},
          {"HALBACHSKQ", false},
          {"FLATTENINGQ", false},
          {"GRUPPE2", true},
          {"BUTDATEIOEFFNENZ", true},
          {"BUTDATEIEDITZ", true},
          {"DATEINAMEZ", false},
          {"EDITBEZZ", false},
          {"COMFORMZ", false},
          {"COMELLZ", false},
          {"HALBACHSGZ", false},
          {"HALBACHSKZ", false},
          {"FLATTENINGZ", false},
          {"GRUPPE6", true},
          {"S_LAT", false},
          {"N_LAT", false},
          {"W_LON", false},
          {"E_LON", false},
          {"LAT_INC", false},
          {"LON_INC", false},
          {"POINTCOUNT", false},
          {"MASHLAT", false},
          {"MASHLON", false},
          {"BUTANALYSIEREN", true},
          {"ICONAPPANAL", false},
          {"GRUPPE3", true},
          {"BUTDATEIOEFFNENN", true},
          {"BUTDATEIEDITN", true},
          {"DATEINAMEN", false},
          {"RADIOHELM", true},
          {"RADIOPOLY", true},
          {"RADIOZWANG", true},
          {"SYSTEMQ", false},
          {"SYSTEMZ", false},
          {"GITTERNAME", false},
          {"BUTBERECHNEN", true},
          {"ICONAPPCALC", false},
          {"GRUPPE5", true},
          {"CHECKKOMMA", true},
          {"UEBERLESEN", false},
          {"CHECKORGOUT", true},
          {"CHECKGEOOUT", true},
          {"CHECKELLPAR", true},
          {"CHECKAUSREISTEST", true},
          {"CHECKAUSREISOHNE", true},
          {"CHECKQUALITAET", true},
          {"CHECKKLAFFUNGEN", true},
          {"CHECKERZEUGEGSB", true},
          {"CHECKPRUEFEGSB", true},
          {"BUTSCULPT", false},
          {"BUTHONE", false},
          {"GRUPPE4", true},
          {"KOM", false},
          {"BUTKONFSICHERN", true},
          {"BUTKONFLADEN", true},
          {"BUTEDITPROTODATEI", true},
          {"BUTSTANDARD", true},
          {"BUTNTV2HILFE", true},
          {"BUTONLINEINFO", true},
          {"BUTINFO", false},
          {"BUTBEENDEN", true},
          {"TEXT11", true},
          {"TEXT4", true},
          {"TEXT1", true},
          {"TEXT2", true},
          {"TEXT13", true},
          {"TEXT15", true},
          {"TEXT12", true},
          {"TEXT8", true},
          {"TEXT5", true},
          {"TEXT6", true},
          {"TEXT14", true},
          {"TEXT16", true},
          {"TEXT9", true},
          {"TEXT10", true},
          {"TEXT17", true},
          {"TEXT18", true},
          {"TEXT19", true},
          {"TEXT20", true},
          {"TEXT21", true},
          {"TEXT22", true},
          {"TEXT23", true},
          {"TEXT24", true},
          {"TEXT25", true},
          {"TEXT26", true},
          {"TEXT27", true},
          {"TEXT28", true},
          {"BUTMAPSERVICEGE", true},
          {"BUTMAPSERVICEINFO", false},
          {"BUTMODELLHIL", false},
          {"BUTFORMATHIL", false},
          {"BUTBEGRENZUNGHIL", false},
          {"BUTQUALITAETHIL", false},
          {"BUTPROTOKOLLHIL", false}}},
        {"DLGSPRACHE",
         {{"CHOOSEHILFE", true},
          {"CHOOSEABBRECHEN", true},
          {"CHOOSEWEITER", true},
          {"COMCHOOSE", false}}},
        {"DLGEDITOR",
         {{"TEXT1", true},
          {"EDITTEXT", false},
          {"BUTSUCHTEXTED", true},
          {"TEXT3", true},
          {"EDITPROTO", false},
          {"BUTSUCHPROTOPATH", true},
          {"TEXT2", true},
          {"EDITEXTERN", false},
          {"BUTSUCHEXTERNPATH", true},
          {"EDITHILFE", true},
          {"EDITABBRECHEN", true},
          {"EDITWEITER", true}}},
        {"DLGFARBEN",
         {{"FARBFELD1", false},
          {"FARBFELD2", false},
          {"FARBFELD3", false},
          {"FARBFELD4", false},
          {"FARBFELD5", false},
          {"FARBRICHTUNG", true},
          {"FARBSTANDARD", true},
          {"FARBHILFE", true},
          {"FARBABBRECHEN", true},
          {"FARBWEITER", true},
          {"FESTERTEXT1", true},
          {"FESTERTEXT2", true},
          {"GRUPPENFELD1", false},
          {"GRUPPENFELD2", false},
          {"GRUPPENFELD3", false},
          {"GRUPPENFELD4", false},
          {"GRADIENTSLIDER", false}}},
        {"DLGURHEBER",
         {{"TEXT1", false},
          {"TEXT2", false},
          {"MULTILINEEDIT", false},
          {"GROUPBOX1", true},
          {"TEXT5", true},
          {"FIXEDICON1", false},
          {"TEXT4", true},
          {"URHEBERINTERNET", true},
          {"URHEBEREMAIL", true},
          {"URHEBEROK", true}}},
    };
    return table;
}

// Column 2 of the shell's menu table for its popup and command rows: the
// keys of the menu texts.
const std::vector<std::string>& menuNames()
{
    // Each name N stands for two keys of section WINSHELL_MENUE, N_C and N_D.
    // EveryMenuRowHasItsTexts requires both in every file.
    static const std::vector<std::string> names = {"PROGRAMM",
                                                   "PROSPRACHE",
                                                   "PROFARBENEINSTELLEN",
                                                   "PROEDITOREINSTELLEN",
                                                   "PRODRUCKEREINSTELLEN",
                                                   "PROTOOLTIPEINSTELLEN",
                                                   "PROBEGRUESSUNG",
                                                   "PROENDENACHFRAGE",
                                                   "PROPROTOSICHERN",
                                                   "PROBEENDEN",
                                                   "AKTIONEN",
                                                   "PRODRUCKENF",
                                                   "PROSPEICHERNGIF",
                                                   "PROSPEICHERNBMP",
                                                   "PROMAPSERVICEGE",
                                                   "PRODATEIBEARBPROTO",
                                                   "HILFE",
                                                   "HILNTV2CREATE",
                                                   "HILMODELLE",
                                                   "HILMAPSERVICEHILFE",
                                                   "HILHANDBUCHINDEX",
                                                   "HILSCHLAGWORT",
                                                   "HILURHEBERHINWEIS",
                                                   "WWW",
                                                   "WWWONLINEINFO",
                                                   "WWWFAQ",
                                                   "WWWREFERENZ1",
                                                   "WWWREFERENZ2",
                                                   "WWWREFERENZ3",
                                                   "WWWHISTORIE"};
    return names;
}

// --- tests -------------------------------------------------------------------

TEST(LanguageFiles, EnglishAndGermanAreInstalled)
{
    const auto files = languageFiles();
    std::set<std::string> names;
    for (const auto& p : files)
        names.insert(p.filename().string());
    EXPECT_TRUE(names.count("lsx_eng.lng"));
    EXPECT_TRUE(names.count("lsx_ger.lng"));
}

TEST(LanguageFiles, ReadWithoutProblems)
{
    // A file that opened but held nothing, or only blanks and comments, has no problems yet no
    // sections, so it fails the second expectation.
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
        EXPECT_FALSE(f.sections.empty());
    }
}

TEST(LanguageFiles, LanguageSectionNamesFileAndCodePage)
{
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        // The language code is the three characters after "lsx_": "lsx_ger.lng" must declare
        // LANG_ISO=ger. The offsets hold because languageFiles() returns only names of that exact
        // shape.
        const std::string code = fs::path(f.path).filename().string().substr(4, 3);
        EXPECT_EQ(f.value("LANGUAGE", "LANG_ISO"), code);
        EXPECT_FALSE(f.value("LANGUAGE", "LANG_TEXT").empty());
        // Our files are UTF-8, the program's code page: no conversion and no
        // code-page question when the user switches to the language.
        EXPECT_EQ(f.value("LANGUAGE", "LANG_CODEPAGE_FILE"), "65001");
        // 65001 is the Windows code page number of UTF-8. It is required for the program side as
        // well as for the file.
        EXPECT_EQ(f.value("LANGUAGE", "LANG_CODEPAGE_COMP"), "65001");
    }
}

TEST(LanguageFiles, SameSectionsAndKeysAsEnglish)
{
    const LangFile& eng = english();
    for (const auto& f : allFiles()) {
        if (f.path == eng.path)
            continue;
        SCOPED_TRACE(f.path);
        // Keys are compared as "SECTION/KEY" in upper case, so differences of case alone pass.
        // Values are not compared here.
        std::set<std::string> mine, theirs;
        for (const auto& s : f.sections)
            for (const auto& [k, v] : s.keys)
                mine.insert(upper(s.name) + "/" + upper(k));
        for (const auto& s : eng.sections)
            for (const auto& [k, v] : s.keys)
                theirs.insert(upper(s.name) + "/" + upper(k));
        // missing lists the English keys that this file lacks, and extra the reverse. std::set
        // keeps both ranges sorted, as set_difference needs.
        std::vector<std::string> missing, extra;
        std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                            std::back_inserter(missing));
        std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                            std::back_inserter(extra));
        EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
        EXPECT_TRUE(extra.empty()) << "not in English: " << ::testing::PrintToString(extra);
    }
}

// A message table is read up to the first number missing in both files, so
// every number up to the last one must be present, in every file.
TEST(LanguageFiles, MessageTablesAreNumberedWithoutGaps)
{
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        for (const auto& s : f.sections) {
            // Only sections whose name ends in "_STRING", in any case, count as message tables.
            if (!endsWith(upper(s.name), "_STRING"))
                continue;
            SCOPED_TRACE(s.name);
            std::set<int> numbers;
            for (const auto& [key, value] : s.keys) {
                const std::string k = upper(key);
                // A key must be exactly "STRING_" plus three digits: "STRING_007" passes,
                // "STRING_7" and "STRING_0007" fail. The ASSERT ends the whole test at the first
                // bad key, so later sections and files go unchecked in that run.
                const bool wellFormed = k.size() == 10 && k.rfind("STRING_", 0) == 0 &&
                                        std::all_of(k.begin() + 7, k.end(), [](char c) {
                                            return std::isdigit(static_cast<unsigned char>(c));
                                        });
                ASSERT_TRUE(wellFormed) << "key " << key;
                // stoi("007") gives 7. All three characters were checked as digits above, so stoi
                // cannot throw here.
                numbers.insert(std::stoi(k.substr(7)));
                EXPECT_FALSE(value.empty()) << key << " is empty";
            }
            ASSERT_FALSE(numbers.empty());
            EXPECT_EQ(*numbers.begin(), 1);
            EXPECT_LE(*numbers.rbegin(), 200);
            // Numbers start at 1 and cannot repeat, because the reader drops duplicate keys. The
            // set's size therefore equals its largest number only when nothing is missing: {1, 2,
            // 4} has size 3 but its largest number is 4.
            EXPECT_EQ(static_cast<int>(numbers.size()), *numbers.rbegin()) << "a number is missing";
        }
        // The main data window's table is complete up to 200: its numbers
        // 180 to 199 are reserved for new messages and must keep existing.
        const Section* calc = f.section("DTACALCPAR_STRING");
        ASSERT_NE(calc, nullptr);
        // Together with the upper bound of 200 above, this makes the table hold exactly the keys
        // STRING_001 to STRING_200.
        for (int n = 1; n <= 200; ++n)
            EXPECT_TRUE(calc->byKey.count(messageKey(n))) << n;
    }
}

TEST(LanguageFiles, PlaceholdersAgreeWithEnglish)
{
    const LangFile& eng = english();
    for (const auto& f : allFiles()) {
        if (f.path == eng.path)
            continue;
        SCOPED_TRACE(f.path);
        for (const auto& s : f.sections)
            for (const auto& [key, value] : s.keys) {
                // Only the number of "#" is compared, not their order or the text around them, so
                // "# of #" and "#, #" agree.
                if (!eng.has(s.name, key))
                    continue; // reported by SameSectionsAndKeysAsEnglish
                EXPECT_EQ(placeholders(value), placeholders(eng.value(s.name, key)))
                    << s.name << "/" << key << ": " << value;
            }
    }
}

// Only the escapes "<LF>" and "<#>" exist; the program's reader strips a pair
// of quotes around a value; a value is read with a buffer of 1000 bytes.
TEST(LanguageFiles, ValuesSurviveTheReader)
{
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        for (const auto& s : f.sections)
            for (const auto& [key, value] : s.keys) {
                const std::string where = s.name + "/" + key + ": ";
                // The limit is one below the 1000-byte buffer. size() counts bytes, so a character
                // like "ü" takes two of them.
                EXPECT_LE(value.size(), 999u) << where << "longer than the read buffer";
                // A value enclosed in matching quote marks, such as 'text', would lose them. A
                // value that starts with a quote but ends with another character, such as "a" b,
                // passes. Values that do not start with a quote are not checked here.
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
                    EXPECT_NE(value.front(), value.back()) << where << "quotes would be stripped";
                }
                // Every "<" must open one of the two escapes: "a<LF>b" passes, while "a < b"
                // fails, and so does "<lf>", because compare is case-sensitive.
                for (std::size_t i = value.find('<'); i != std::string::npos;
                     i = value.find('<', i + 1))
                    EXPECT_TRUE(value.compare(i, 4, "<LF>") == 0 || value.compare(i, 3, "<#>") == 0)
                        << where << "unknown escape in " << value;
                // The test c >= 0 keeps bytes of 0x80 and above out of the check whether char is
                // signed or not, so UTF-8 text passes. A tab inside a value counts as a control
                // character; tabs at its ends were already trimmed away.
                EXPECT_TRUE(std::none_of(value.begin(), value.end(),
                                         [](char c) { return c >= 0 && c < 0x20; }))
                    << where << "control character";
            }
    }
}

// The program reads the files with its own INI reader; every value must come
// out of it as this test's reader sees it (comments, quotes and blanks
// included), with the buffer the text lookup uses.
TEST(LanguageFiles, ProgramReaderAgrees)
{
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        for (const auto& s : f.sections)
            for (const auto& [key, value] : s.keys)
                EXPECT_EQ(GETINISTRING(s.name, key, f.path, 1000), value) << s.name << "/" << key;
    }
}

TEST(LanguageFiles, MessagesInUseHaveTextsWithTheirPlaceholders)
{
    const auto messages = messagesInUse();
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        for (const auto& m : messages) {
            const std::string key = messageKey(m.number);
            const std::string text = f.value(m.section, key);
            // "-" counts as no text. This check runs on every file, English included, unlike the
            // comparisons with English: DTACALCPAR_STRING/STRING_088 must hold three "#", and
            // STRING_013 none.
            EXPECT_FALSE(text.empty() || text == "-") << m.section << "/" << key << " has no text";
            EXPECT_EQ(placeholders(text), m.hashes) << m.section << "/" << key << ": " << text;
        }
    }
}

TEST(LanguageFiles, ControlTextsBelongToTheForms)
{
    const auto& windows = controlsByWindow();
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        for (const auto& [window, controls] : windows) {
            const std::string sectionName = window + "_CONTROL";
            const Section* s = f.section(sectionName);
            // Every window in the table must have its control section in every file. The ASSERT
            // ends the test for the remaining files too.
            ASSERT_NE(s, nullptr) << sectionName;
            std::map<std::string, bool> known;
            for (const auto& c : controls)
                known[c.name] = c.captioned;
            for (const auto& [key, value] : s->keys) {
                const std::string k = upper(key);
                // Each key must end in "_C" (caption) or "_D" (description). Cutting off those two
                // characters gives the control name, so "butBerechnen_c" looks up BUTBERECHNEN.
                const bool caption = endsWith(k, "_C");
                ASSERT_TRUE(caption || endsWith(k, "_D")) << sectionName << "/" << key;
                const auto it = known.find(k.substr(0, k.size() - 2));
                ASSERT_NE(it, known.end()) << sectionName << "/" << key << ": no such control";
                // A caption on a value control fails: EDITBEZQ_C would overwrite the edit field's
                // text, whereas EDITBEZQ_D is allowed.
                if (caption) {
                    EXPECT_TRUE(it->second) << sectionName << "/" << key
                                            << ": a caption would overwrite the control's value";
                }
            }
            // Every captioned control needs a non-empty caption. Descriptions stay optional, and
            // value controls need no key at all.
            for (const auto& c : controls) {
                if (c.captioned) {
                    EXPECT_FALSE(f.value(sectionName, std::string(c.name) + "_C").empty())
                        << sectionName << "/" << c.name << "_C";
                }
            }
        }
    }
}

TEST(LanguageFiles, EveryMenuRowHasItsTexts)
{
    const auto& names = menuNames();
    const std::set<std::string> known(names.begin(), names.end());
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.path);
        const Section* s = f.section("WINSHELL_MENUE");
        ASSERT_NE(s, nullptr);
        // Each listed row needs both a non-empty caption and a non-empty description.
        for (const auto& name : names) {
            EXPECT_FALSE(f.value("WINSHELL_MENUE", name + "_C").empty()) << name << "_C";
            EXPECT_FALSE(f.value("WINSHELL_MENUE", name + "_D").empty()) << name << "_D";
        }
        // Every key in the section must belong to a listed row: "WWWFAQ_D" passes. A key without a
        // suffix, such as "WWWFAQ", stops the test at the ASSERT, and an unknown row is reported.
        for (const auto& [key, value] : s->keys) {
            const std::string k = upper(key);
            ASSERT_TRUE(endsWith(k, "_C") || endsWith(k, "_D")) << key;
            EXPECT_TRUE(known.count(k.substr(0, k.size() - 2))) << key << ": no such menu row";
            // Menu texts get no escapes replaced and no values filled in.
            EXPECT_EQ(value.find_first_of("#<"), std::string::npos) << key << ": " << value;
        }
    }
}

} // namespace
