// Settings pairs, the INI section and configuration files (.vlx).
#include "tests/ui/calcwindow/windowtest.h"

#include "lib/codepage.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "tests/common/file_size_limit.h"
#include "ui/calcwindow/formsettings.h"
#include "ui/calcwindow/settingspairs.h"

#include <cerrno>
#include <cstring>

namespace {

using calctest::readFile;
using calctest::WindowTest;
using calctest::writeFile;

TEST(SettingsPairsTest, ValueFormsAndReading)
{
    EXPECT_EQ(axesValue(6377397.155, 6356078.962818), "6377397.15500006356078.9628180");
    EXPECT_EQ(axesValue(637739.5, 6356078.0), "0637739.50000006356078.0000000");
    EXPECT_EQ(fixedNumber(6378137.0, 15, 7, ' '), "6378137.0000000");
    EXPECT_EQ(fixedNumber(7, 4, 0, '0'), "0007");
    // Rounded as every number the program writes: a half (6378137.00390625
    // is one exactly) away from zero; no "-0".
    EXPECT_EQ(axesValue(6378137.00390625, -0.0), "6378137.00390630000000.0000000");
    EXPECT_EQ(fixedNumber(-2.5, 5, 0, '0'), "-0003");
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"  12.5abc", 12.5},
                          {"-3", -3.0},
                          {"6378137,5", 6378137.0},
                          {"", 0.0},
                          {"abc", 0.0},
                          {"inf", 0.0},
                          {".5", 0.5},
                          {"1e5", 1.0}})
        EXPECT_EQ(lsx::readNumber(c.text), c.value) << c.text;
    for (const auto& [v, t] : {std::pair{"T", true},
                               {"Txyz", true},
                               {"t", false},
                               {" T", false},
                               {"", false},
                               {"F", false}})
        EXPECT_EQ(flagValue(v), t) << v;
    const SettingsPairs pairs = {
        {"ParaKom", "  first "}, {"ParaKom", "second"}, {"parakom", "x"}, {"ParaBezQ", "   "}};
    EXPECT_EQ(pairValue(pairs, "ParaKom"), "  first ");
    EXPECT_EQ(pairValue(pairs, "ParaBezQ"), std::nullopt);
    EXPECT_EQ(pairValue(pairs, "ParaModel"), std::nullopt);
}

TEST(SettingsPairsTest, ConfigurationFileLines)
{
    const SettingsPairs pairs = {{"ParaBezQ", "  DHDN  "}, {"ParaKom", ""}};
    const std::string text = vlxText(pairs);
    EXPECT_EQ(text, "Lattisculpt VLX\r\nParaBezQ              DHDN  \r\nParaKom             \r\n");
    EXPECT_EQ(parseVlx(text), pairs);
    // LF-only lines, a byte-order mark, a short line, an unpadded key.
    const auto p = parseVlx("\xEF\xBB\xBFLattisculpt VLX\nParaCombo           0005100000051000\n"
                            "ParaKomMy job\n\n");
    ASSERT_TRUE(p);
    EXPECT_EQ(pairValue(*p, "ParaCombo"), "0005100000051000");
    EXPECT_EQ(pairValue(*p, "ParaKom"), std::nullopt);
    for (const char* bad : {"", "ParaCombo           0005100000051000\r\n", "Lattisculpt\r\n"})
        EXPECT_FALSE(parseVlx(bad)) << bad;
}

// Configuration files of the Windows program are in its ANSI code page:
// such a line reads as Windows-1252, a UTF-8 line as it stands, and what the
// program writes back is UTF-8.
TEST(SettingsPairsTest, ConfigurationFilesOfBothEncodings)
{
    struct Case {
        const char* name;
        std::string line; // after the header
        std::string key, value;
    };
    const Case cases[] = {
        {"Windows-1252", "ParaBezQ            M\xFCnchen \xB0\x80", "ParaBezQ",
         "M\xC3\xBCnchen \xC2\xB0\xE2\x82\xAC"},
        {"UTF-8", "ParaBezQ            M\xC3\xBCnchen \xC2\xB0\xE2\x82\xAC", "ParaBezQ",
         "M\xC3\xBCnchen \xC2\xB0\xE2\x82\xAC"},
        // 20 bytes of key field in the Windows program's code page.
        {"Windows-1252 in the key field", "Para\xDC" + std::string(15, ' ') + "x", "Para\xC3\x9C",
         "x"},
        {"ASCII", "ParaKom             /data/x ", "ParaKom", "/data/x "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = parseVlx("Lattisculpt VLX\r\n" + c.line + "\r\n");
        ASSERT_TRUE(p);
        ASSERT_EQ(p->size(), 1u);
        EXPECT_EQ(p->front(), std::make_pair(c.key, c.value));
        const std::string written = vlxText(*p);
        EXPECT_TRUE(lsx::isValidUtf8(written));
        EXPECT_EQ(parseVlx(written), p);
    }
    // A file or folder name keeps its bytes, so that the rule for names sees
    // them; decoded, it would name another file.
    const auto name = parseVlx("Lattisculpt VLX\r\nParaLesNamQ         /x/M\xFCnchen.txt\r\n"
                               "ParaLesPfadZ        /x/K\xF6ln/\r\n");
    ASSERT_TRUE(name);
    EXPECT_EQ(pairValue(*name, "ParaLesNamQ"), "/x/M\xFCnchen.txt");
    EXPECT_EQ(pairValue(*name, "ParaLesPfadZ"), "/x/K\xF6ln/");
    // One file with lines of both encodings: each line on its own.
    const auto mixed = parseVlx("Lattisculpt VLX\r\nParaBezQ            K\xF6ln\r\n"
                                "ParaBezZ            K\xC3\xB6ln\r\n");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(pairValue(*mixed, "ParaBezQ"), "K\xC3\xB6ln");
    EXPECT_EQ(pairValue(*mixed, "ParaBezZ"), "K\xC3\xB6ln");
    // A UTF-8 character across the end of the key field: key and value are
    // each read on their own, and both come out as UTF-8.
    const auto cut = parseVlx("Lattisculpt VLX\r\n" + std::string(19, 'K') + "\xC3\xA4x\r\n");
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 1u);
    EXPECT_TRUE(lsx::isValidUtf8(cut->front().first)) << cut->front().first;
    EXPECT_TRUE(lsx::isValidUtf8(cut->front().second)) << cut->front().second;
}

class SettingsTest : public WindowTest {
protected:
    // The file, the window's text without its full stop, the system's reason.
    std::string cannotOpen(const std::string& file, int error)
    {
        const std::string text = msg(47);
        EXPECT_TRUE(text.ends_with('.'));
        return file + ": " + text.substr(0, text.size() - 1) + ": " + std::strerror(error);
    }
};

TEST_F(SettingsTest, SampleConfigurationIsAppliedAndRoundTripsByteForByte)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->text("DATEINAMEQ"), userData("test1_source.txt"));
    EXPECT_EQ(gcDateiZiel, userData("test1_target.txt"));
    EXPECT_EQ(window->comboValue("COMFORMQ"), 4);
    EXPECT_EQ(window->comboValue("COMELLQ"), 4);
    EXPECT_EQ(window->comboValue("COMELLZ"), 10);
    EXPECT_FALSE(window->enabled("HALBACHSGQ"));
    EXPECT_EQ(window->text("SYSTEMQ"), "BESSEL");
    EXPECT_EQ(window->text("UEBERLESEN"), "1");
    EXPECT_TRUE(window->checked("CHECKPRUEFEGSB"));
    EXPECT_TRUE(window->checked("RADIOHELM"));
    EXPECT_TRUE(window->engine().lBreiteGueltig && window->engine().lLaengeGueltig);

    const std::string b = gcPfadDaten + "b.vlx", c = gcPfadDaten + "c.vlx";
    services.files = {b};
    window->BUTKONFSICHERN();
    services.yesNo = {true};
    window->BUTSTANDARD();
    EXPECT_EQ(window->text("SYSTEMQ"), "");
    window->BUTKONFLADEN(b);
    services.files = {c};
    window->BUTKONFSICHERN();
    const std::string bytes = readFile(b);
    EXPECT_EQ(bytes, readFile(c));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 34);
    EXPECT_EQ(bytes.find("\r\n"), std::string("Lattisculpt VLX").size());
    EXPECT_EQ(gcPfadKonfig, gcPfadDaten);
}

TEST_F(SettingsTest, DescriptionsKeepTheirBlanksInAConfiguration)
{
    window->setText("EDITBEZQ", "  source DHDN  ");
    window->setText("KOM", " My job ");
    const std::string f = gcPfadDaten + "blanks.vlx";
    services.files = {f};
    window->BUTKONFSICHERN();
    window->GRUNDEINSTELLUNG();
    window->BUTKONFLADEN(f);
    EXPECT_EQ(window->text("EDITBEZQ"), "  source DHDN  ");
    EXPECT_EQ(window->text("KOM"), " My job ");
}

// A line end in a value can never start a line of its own in a
// configuration file: whatever reaches the pairs, the file holds one line
// per key, and reading it back changes no other setting.
TEST_F(SettingsTest, LineEndsInAValueCannotForgeAnotherSetting)
{
    window->setText("EDITBEZQ", "desc\r\nParaBezZ INJECTED");
    window->setText("EDITBEZZ", "target");
    EXPECT_EQ(window->text("EDITBEZQ"), "descParaBezZ INJECTED");
    const std::string f = gcPfadDaten + "injected.vlx";
    services.files = {f};
    window->BUTKONFSICHERN();
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    window->GRUNDEINSTELLUNG();
    window->BUTKONFLADEN(f);
    EXPECT_EQ(window->text("EDITBEZQ"), "descParaBezZ INJECTED");
    EXPECT_EQ(window->text("EDITBEZZ"), "target");

    // Values that bypass the fields (a folder or file name may hold any
    // byte but "/" and NUL) lose their control characters in the file.
    SettingsPairs pairs = window->PROFILPRG2ARRAY();
    const auto set = [&](const char* key, const std::string& value) {
        for (auto& [k, v] : pairs)
            if (k == key)
                v = value;
    };
    set("ParaLesNamQ", "/data/a\nParaModel           FFT");
    set("ParaKom", "job\r\nParaKomma           T\x1B\xC2\x85");
    const std::string text = vlxText(pairs);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 34);
    const auto back = parseVlx(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), pairs.size());
    EXPECT_EQ(pairValue(*back, "ParaLesNamQ"), "/data/aParaModel           FFT");
    EXPECT_EQ(pairValue(*back, "ParaKom"), "jobParaKomma           T");
    EXPECT_EQ(pairValue(*back, "ParaModel"), pairValue(pairs, "ParaModel"));
    EXPECT_EQ(pairValue(*back, "ParaKomma"), pairValue(pairs, "ParaKomma"));
}

TEST_F(SettingsTest, DamagedOrMissingConfigurationChangesNothing)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    const auto before = window->PROFILPRG2ARRAY();
    const std::string damaged = gcPfadDaten + "damaged.vlx";
    for (const char* bytes :
         {"", "ParaCombo           0005100000051000\r\n", "Lattisculp VLX\r\n"}) {
        writeFile(damaged, bytes);
        services.calls.clear();
        window->BUTKONFLADEN(damaged);
        EXPECT_EQ(services.errors(), std::vector<std::string>{damaged + ": " + msg(48)}) << bytes;
        EXPECT_EQ(window->PROFILPRG2ARRAY(), before);
    }
    // A file that cannot be opened is named with the system's reason.
    writeFile(gcPfadDaten + "plain", "a file, not a folder");
    const std::pair<std::string, int> unopened[] = {{gcPfadDaten + "missing.vlx", ENOENT},
                                                    {gcPfadDaten + "plain/x.vlx", ENOTDIR}};
    for (const auto& [file, error] : unopened) {
        services.calls.clear();
        window->BUTKONFLADEN(file);
        EXPECT_EQ(services.errors(), std::vector<std::string>{cannotOpen(file, error)});
        EXPECT_EQ(window->PROFILPRG2ARRAY(), before);
    }
}

// A file far larger than any configuration (a sparse 3 GB one here) is
// refused before it is read, naming the file and the bound; a file of
// exactly the bound is still read.
TEST_F(SettingsTest, ConfigurationLargerThanTheBoundIsRefusedUnread)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    const auto before = window->PROFILPRG2ARRAY();
    const std::string huge = gcPfadDaten + "huge.vlx";
    writeFile(huge, std::string(kVlxHeader) + "\r\n");
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
    const std::string bounded = gcPfadDaten + "bounded.vlx";
    const std::string comment = std::string(kVlxHeader) + "\r\nParaKom             ";
    writeFile(bounded, comment + std::string(kConfigurationFileLimit - comment.size(), 'k'));
    const std::string over = gcPfadDaten + "over.vlx";
    writeFile(over, readFile(bounded) + "k");

    for (const std::string& file : {huge, over}) {
        services.calls.clear();
        window->BUTKONFLADEN(file);
        EXPECT_EQ(services.errors(),
                  std::vector<std::string>{cannotOpen(file, EFBIG) + " (max. 1 MB)"});
        EXPECT_EQ(window->PROFILPRG2ARRAY(), before);
    }
    services.calls.clear();
    window->BUTKONFLADEN(bounded);
    EXPECT_TRUE(services.errors().empty());
    EXPECT_NE(window->PROFILPRG2ARRAY(), before);
}

TEST_F(SettingsTest, FailedSaveIsReportedAndLeavesTheOldFile)
{
    writeFile(gcPfadDaten + "plain", "a file, not a folder");
    const std::pair<std::string, int> unwritable[] = {{gcPfadDaten + "nofolder/x.vlx", ENOENT},
                                                      {gcPfadDaten + "plain/x.vlx", ENOTDIR}};
    for (const auto& [target, error] : unwritable) {
        services.calls.clear();
        services.files = {target};
        window->BUTKONFSICHERN();
        EXPECT_EQ(services.errors(), std::vector<std::string>{cannotOpen(target, error)});
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST_F(SettingsTest, HeaderOnlyFileGivesTheDefaults)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    const std::string f = gcPfadDaten + "empty.vlx";
    writeFile(f, "Lattisculpt VLX\r\n");
    window->BUTKONFLADEN(f);
    EXPECT_EQ(window->comboValue("COMFORMQ"), 5);
    EXPECT_EQ(window->comboValue("COMELLQ"), 1000);
    EXPECT_EQ(window->comboValue("COMELLZ"), 1000);
    for (const char* n : {"HALBACHSGQ", "HALBACHSKQ", "FLATTENINGQ", "HALBACHSGZ"})
        EXPECT_TRUE(window->enabled(n)) << n;
    EXPECT_EQ(gcPfadQuelle, gcPfadDaten + "UserData/");
    EXPECT_EQ(gcDateiQuelle, "");
    EXPECT_EQ(window->text("EDITBEZQ"), msg(56));
    EXPECT_EQ(window->text("KOM"), msg(56));
    EXPECT_EQ(window->text("S_LAT"), "");
    EXPECT_EQ(window->text("UEBERLESEN"), "0");
    EXPECT_TRUE(window->checked("RADIOHELM"));
    EXPECT_EQ(window->text("HALBACHSGQ"), "6378137.0000000");
    EXPECT_FALSE(window->text("FLATTENINGQ").empty());
}

TEST_F(SettingsTest, PairsAreAppliedByTheirRules)
{
    struct Case {
        const char* name;
        SettingsPairs pairs;
        std::function<void(DTACALCPAR&)> check;
    };
    const std::vector<Case> cases = {
        {"lower-case T is false",
         {{"ParaAusreis", "t"}, {"ParaBinary", "Txyz"}},
         [](DTACALCPAR& w) {
             EXPECT_FALSE(w.checked("CHECKAUSREISTEST"));
             EXPECT_TRUE(w.checked("CHECKERZEUGEGSB"));
         }},
        {"model TFT",
         {{"ParaModel", "TFT"}},
         [](DTACALCPAR& w) {
             EXPECT_TRUE(w.checked("RADIOHELM"));
             EXPECT_FALSE(w.checked("RADIOPOLY"));
             EXPECT_TRUE(w.checked("RADIOZWANG"));
         }},
        {"model FFF",
         {{"ParaModel", "FFF"}},
         [](DTACALCPAR& w) {
             EXPECT_FALSE(w.checked("RADIOHELM") || w.checked("RADIOPOLY") ||
                          w.checked("RADIOZWANG"));
         }},
        {"combination of 15 characters",
         {{"ParaCombo", "001310000005100"}},
         [](DTACALCPAR& w) { EXPECT_EQ(w.comboValue("COMFORMQ"), 5); }},
        {"format 27 and unknown ellipsoid",
         {{"ParaCombo", "0027999900130004"}, {"ParaEllZ", "6377397.15500006356078.9628180"}},
         [](DTACALCPAR& w) {
             EXPECT_EQ(w.comboValue("COMFORMQ"), 1);
             EXPECT_EQ(w.comboValue("COMELLQ"), 1000);
             EXPECT_TRUE(w.enabled("HALBACHSGQ"));
             EXPECT_EQ(w.comboValue("COMFORMZ"), 13);
             EXPECT_EQ(w.comboValue("COMELLZ"), 4);
             EXPECT_FALSE(w.enabled("HALBACHSGZ"));
         }},
        {"missing axes with a catalogue ellipsoid",
         {{"ParaCombo", "0005000400051000"}},
         [](DTACALCPAR& w) {
             EXPECT_EQ(w.comboValue("COMELLQ"), 1000);
             EXPECT_FALSE(w.enabled("HALBACHSGQ"));
         }},
        {"coupled flags are applied as stored",
         {{"ParaBinary", "F"}, {"ParaNtv2Qual", "T"}},
         [](DTACALCPAR& w) {
             EXPECT_FALSE(w.checked("CHECKERZEUGEGSB"));
             EXPECT_TRUE(w.checked("CHECKPRUEFEGSB"));
         }},
        {"first of a repeated key, exact key",
         {{"ParaKom", "one"}, {"ParaKom", "two"}, {"parasystemf", "X"}},
         [](DTACALCPAR& w) {
             EXPECT_EQ(w.text("KOM"), "one");
             EXPECT_EQ(w.text("SYSTEMQ"), "");
         }},
        {"Windows path of a sample file",
         {{"ParaLesNamQ", "c:\\old\\place\\test1_source.txt"},
          {"ParaSchrNamN", "/nowhere/out.gsa"}},
         [](DTACALCPAR& w) {
             EXPECT_EQ(w.text("DATEINAMEQ"), gcPfadDaten + "UserData/test1_source.txt");
             EXPECT_EQ(w.text("DATEINAMEN"), "");
         }},
        {"partial latitude axis",
         {{"ParaS_LAT", "50"}, {"ParaN_LAT", "51"}},
         [](DTACALCPAR& w) {
             EXPECT_EQ(w.text("S_LAT"), "50");
             EXPECT_EQ(w.text("N_LAT"), "51");
             EXPECT_EQ(w.text("MASHLAT"), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->PROFILARRAY2PRG(c.pairs);
        c.check(*window);
    }
}

TEST_F(SettingsTest, UserEllipsoidOfTheSettingsIsTheOneTheRunUses)
{
    // The applied axes reach the ellipsoid row the run reads.
    window->PROFILARRAY2PRG({{"ParaEllQ", "6377397.15500006356078.9628180"}});
    EXPECT_EQ(window->text("HALBACHSGQ"), "6377397.1550000");
    EXPECT_EQ(window->text("HALBACHSKQ"), "6356078.9628180");
    EXPECT_FALSE(window->text("FLATTENINGQ").empty());
    EXPECT_TRUE(window->engine().lEllUserQuelle);
    const auto row = window->engine().aEllQuelle.back();
    EXPECT_DOUBLE_EQ(row[0], 6377397.155);
    EXPECT_DOUBLE_EQ(row[1], 6356078.962818);
    double a = 0, b = 0;
    terrakit::getellsource(1000, a, b);
    EXPECT_DOUBLE_EQ(a, 6377397.155);

    // Stored axes out of range are refused: no stale flattening, the run
    // will not take them.
    window->PROFILARRAY2PRG({{"ParaEllQ", "5000000.00000006356078.9628180"}});
    EXPECT_EQ(window->text("FLATTENINGQ"), "");
    EXPECT_FALSE(window->engine().lEllUserQuelle);
    EXPECT_DOUBLE_EQ(window->engine().aEllQuelle.back()[0], 6377397.155);
}

TEST_F(SettingsTest, StoredCatalogueEllipsoidResetsTheUserEllipsoid)
{
    // The sample configuration selects catalogue ellipsoids on both sides
    // (4 and 10) and stores user axes beside them. The fields show the
    // stored axes, but the library's user ellipsoid of each side becomes
    // its ellipsoid 10, whatever it held before, and so does the row the run
    // would take for it.
    ASSERT_NE(terrakit::setuserellsource(1000, 6378388.0, 6356911.9461), 0);
    ASSERT_NE(terrakit::setuserelltarget(1000, 6378388.0, 6356911.9461), 0);
    window->BUTKONFLADEN(userData("test1.vlx"));
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->comboValue("COMELLQ"), 4);
    EXPECT_EQ(window->comboValue("COMELLZ"), 10);
    EXPECT_EQ(window->text("HALBACHSGQ"), "6377397.1550000");
    EXPECT_EQ(window->text("HALBACHSKQ"), "6356078.9628182");
    EXPECT_EQ(window->text("HALBACHSGZ"), "6378137.0000000");
    EXPECT_EQ(window->text("HALBACHSKZ"), "6356752.3141404");
    double a10 = 0, b10 = 0;
    ASSERT_NE(terrakit::getellsource(10, a10, b10), 0);
    EXPECT_NE(a10, 6378388.0);
    double a = 0, b = 0;
    terrakit::getellsource(1000, a, b);
    EXPECT_DOUBLE_EQ(a, a10);
    EXPECT_DOUBLE_EQ(b, b10);
    EXPECT_DOUBLE_EQ(window->engine().aEllQuelle.back()[0], a10);
    EXPECT_DOUBLE_EQ(window->engine().aEllQuelle.back()[1], b10);
    ASSERT_NE(terrakit::getelltarget(10, a10, b10), 0);
    terrakit::getelltarget(1000, a, b);
    EXPECT_DOUBLE_EQ(a, a10);
    EXPECT_DOUBLE_EQ(b, b10);
    EXPECT_DOUBLE_EQ(window->engine().aEllZiel.back()[0], a10);
    EXPECT_DOUBLE_EQ(window->engine().aEllZiel.back()[1], b10);

    // Selecting the user ellipsoid instead hands the stored axes over.
    window->PROFILARRAY2PRG({{"ParaCombo", "0004100000041000"},
                             {"ParaEllQ", "6377397.15500006356078.9628182"},
                             {"ParaEllZ", "6378388.00000006356911.9461000"}});
    terrakit::getellsource(1000, a, b);
    EXPECT_DOUBLE_EQ(a, 6377397.155);
    EXPECT_DOUBLE_EQ(b, 6356078.9628182);
    terrakit::getelltarget(1000, a, b);
    EXPECT_DOUBLE_EQ(a, 6378388.0);
    EXPECT_DOUBLE_EQ(b, 6356911.9461);
}

TEST_F(SettingsTest, RefusedAxesAreNotSaved)
{
    window->GRUNDEINSTELLUNG("0005000400051000");
    window->engine().lEllUserQuelle = false; // a refused axis on the source side
    window->setText("HALBACHSGQ", "1");
    const auto pairs = window->PROFILPRG2ARRAY();
    double a = 0, b = 0;
    terrakit::getellsource(1000, a, b);
    EXPECT_EQ(pairValue(pairs, "ParaEllQ"), axesValue(a, b));
    EXPECT_EQ(pairValue(pairs, "ParaCombo"), "0005100000051000");
    EXPECT_EQ(window->comboValue("COMELLQ"), 1000);
}

// Axes typed and shown come back with the same text from the settings.
TEST_F(SettingsTest, TypedAxesComeBackAsShown)
{
    window->GRUNDEINSTELLUNG("0005100000051000");
    typeInto("HALBACHSGQ", "6378137.00390625");
    const std::string shown = window->text("HALBACHSGQ");
    ASSERT_EQ(shown, "6378137.0039063");
    window->PROFILARRAY2PRG(window->PROFILPRG2ARRAY());
    EXPECT_EQ(window->text("HALBACHSGQ"), shown);
}

// Bare file names in a configuration name the files beside it; a point file
// found only among the user's data is still taken from there, an output
// file that is nowhere is dropped.
TEST_F(SettingsTest, BareNamesOfAConfigurationAreReadBesideIt)
{
    const std::filesystem::path project = root / "project";
    std::filesystem::create_directories(project);
    std::string vlx = readFile(userData("test1.vlx"));
    const std::string noOutput = "ParaSchrNamN        \r\n";
    ASSERT_NE(vlx.find(noOutput), std::string::npos);
    vlx.replace(vlx.find(noOutput), noOutput.size(), "ParaSchrNamN        grid.gsa\r\n");
    writeFile((project / "job.vlx").string(), vlx);
    writeFile((project / "test1_source.txt").string(), readFile(userData("test1_source.txt")));
    const std::string besideSource = (project / "test1_source.txt").string();

    window->BUTKONFLADEN((project / "job.vlx").string());
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->text("DATEINAMEQ"), besideSource);
    EXPECT_EQ(gcDateiQuelle, besideSource);
    EXPECT_EQ(window->text("DATEINAMEZ"), userData("test1_target.txt"));
    EXPECT_EQ(window->text("DATEINAMEN"), "");

    // Only beside it; the output file exists there.
    std::filesystem::remove(userData("test1_source.txt"));
    writeFile((project / "test1_target.txt").string(), readFile(userData("test1_target.txt")));
    std::filesystem::remove(userData("test1_target.txt"));
    writeFile((project / "grid.gsa").string(), "");
    window->BUTKONFLADEN((project / "job.vlx").string());
    EXPECT_EQ(window->text("DATEINAMEQ"), besideSource);
    EXPECT_EQ(window->text("DATEINAMEZ"), (project / "test1_target.txt").string());
    EXPECT_EQ(gcDateiNtv2, (project / "grid.gsa").string());
}

TEST_F(SettingsTest, IniSectionRoundTripsThroughARestart)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    window->setText("KOM", "job");
    const auto before = window->PROFILPRG2ARRAY();
    window.reset(); // writes the section
    EXPECT_EQ(GETINISTRING("ProgrammFen", "ParaCombo", ini()), "0004000400040010");
    const std::string text = readFile(ini());
    std::size_t at = 0;
    for (const char* key : kSettingsKeys) {
        const std::size_t found = text.find(std::string(key) + "=", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    makeWindow();
    EXPECT_EQ(window->PROFILPRG2ARRAY(), before);
}

// A full disk when the window ends: the section keeps all its old values,
// and the failure is said with the file and the system's reason, in a box
// that waits for the user (the window's popups end with it).
TEST_F(SettingsTest, IniSectionIsReplacedWholeOrNotAtAll)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    window.reset();
    const std::string before = readFile(ini());
    makeWindow();
    window->setText("EDITBEZQ",
                    "a much longer description than the sample's own " + std::string(200, 'x'));
    window->setText("SYSTEMQ", "OTHER");
    // The settings file's one set of words for a refused write.
    const std::string cannot = "Cannot write " + ini() + ": " + std::strerror(EFBIG);
    services.calls.clear();
    {
        lsxtest::FileSizeLimit full(before.size());
        ASSERT_TRUE(full.active());
        window.reset();
    }
    EXPECT_EQ(readFile(ini()), before);
    EXPECT_EQ(services.boxes, std::vector<std::string>{"error|" + gcProgramm + "|" + cannot});
    EXPECT_TRUE(services.errors().empty());
}

TEST_F(SettingsTest, FirstStartLoadsTheSampleWithAHint)
{
    window.reset();
    std::filesystem::remove(ini());
    services.calls.clear();
    glIniNeu = true;
    writeFile(gcPfadProto + "protocol_lsx.log", "old");
    makeWindow();
    glIniNeu = false;
    EXPECT_EQ(window->text("SYSTEMQ"), "BESSEL");
    EXPECT_EQ(services.of("hint"), std::vector<std::string>{window->engine().message(
                                       static_cast<CalcMessage>(69), {"test1.vlx"})});
    EXPECT_FALSE(std::filesystem::exists(gcPfadProto + "protocol_lsx.log"));
}

} // namespace
