// The data window's plain parts without the window: settings, file choice,
// map service and field checks on a form of maps, and the engine host on a
// bare form.
#include "tests/common/pipe_watchdog.h"
#include "tests/common/planted_link.h"
#include "tests/ui/calcwindow/windowtest.h"
#include "ui/calcwindow/choices.h"
#include "ui/calcwindow/fieldchecks.h"
#include "ui/calcwindow/filechoice.h"
#include "ui/calcwindow/formhost.h"
#include "ui/calcwindow/formsettings.h"
#include "ui/calcwindow/mapservice.h"
#include "ui/uimessages.h"

#include "lib/ini.h"
#include "lib/numbers.h"
#include "settings/globals.h"
#include "testing/quiethost.h"

#include <QAbstractButton>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

using calctest::RecordingServices;

// The window's messages are asked for by their names: a plain number or a
// number of the shell's messages is no message of this window.
template <class Number>
concept WindowMessage = requires(const CalcEngine& engine, Number n)
{
    engine.message(n);
};
static_assert(WindowMessage<CalcMessage>);
static_assert(!WindowMessage<int>);
static_assert(!WindowMessage<ShellMessage>);

// A form of maps: every control exists, combo boxes hold any value; the
// rest of the host is quiet.
class MapForm : public BasicQuietHost<CalcForm> {
public:
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, bool, std::less<>> checks;
    std::map<std::string, bool, std::less<>> disabled;
    std::map<std::string, int, std::less<>> values;     // combo box item values
    std::map<std::string, int, std::less<>> selections; // combo box positions from 1
    std::vector<std::string> errors;

    int comboValue(std::string_view c) const override { return get(values, c, 0); }
    void setComboValue(std::string_view c, int v) override { values[std::string(c)] = v; }
    std::string text(std::string_view c) const override { return get(texts, c, std::string()); }
    void setText(std::string_view c, const std::string& t) override { texts[std::string(c)] = t; }
    bool checked(std::string_view c) const override { return get(checks, c, false); }
    void setChecked(std::string_view c, bool on) override { checks[std::string(c)] = on; }
    int selected(std::string_view c) const override { return get(selections, c, 0); }
    std::string selectedText(std::string_view) const override { return "GRS 80"; }
    bool enabled(std::string_view c) const override { return !get(disabled, c, false); }
    void setEnabled(std::string_view c, bool on) override { disabled[std::string(c)] = !on; }
    void MELDUNGFEHLER(const std::string& t) override { errors.push_back(t); }

private:
    template <class Map, class T>
    static T get(const Map& m, std::string_view c, T none)
    {
        const auto it = m.find(c);
        return it == m.end() ? none : it->second;
    }
};

class PartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("lsx_calcparts_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "UserData");
        std::filesystem::create_directories(root / "proto");
        gcPfadDaten = root.string() + "/";
        gcPfadProto = (root / "proto").string() + "/";
        for (std::string* g : {&gcDateiQuelle, &gcDateiZiel, &gcDateiNtv2, &gcPfadQuelle,
                               &gcPfadZiel, &gcPfadNtv2, &gcTextEditor})
            g->clear();
        terrakit::setdllinit();
        terrakit::setuserellsource(1000, 6378137.0, 6356752.314140356);
        terrakit::setuserelltarget(1000, 6378137.0, 6356752.314140356);
        // Message n reads "M<n>".
        for (std::size_t n = 1; n < engine.aTexte.size(); ++n)
            engine.aTexte[n] = "M" + std::to_string(n);
        engine.aEllQuelle = engine.aEllZiel = {{6378137.0, 6356752.314140356}};
    }
    void TearDown() override
    {
        lsx::releaseUnreadInis();
        std::filesystem::remove_all(root);
    }

    std::string file(const std::string& name, const std::string& bytes = "1 2 3\n") const
    {
        const std::string path = (root / "UserData" / name).string();
        calctest::writeFile(path, bytes);
        return path;
    }

    std::filesystem::path root;
    MapForm form;
    RecordingServices services;
    CalcEngine engine{form};
};

TEST_F(PartsTest, PointFileChoiceRefusesTheOtherPointFileGridFilesAndTheProtocol)
{
    struct Row {
        const char* what;
        bool source;
        std::string chosen;
        std::string refusal; // "" when the file is taken
    };
    const std::string source = file("source.txt"), target = file("target.txt");
    const std::string protocol = gcPfadProto + "protocol_lsx.log";
    calctest::writeFile(protocol, "x");
    // A pipe or a device, which the analysis would wait on, is refused as
    // the run's reader refuses it: the name and the system's reason.
    const std::string pipe = (root / "UserData" / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    engine.aTexte[198] = "M198 #: #";
    const Row rows[] = {
        {"the target as source", true, target, "M34"},
        {"the source as target, by another name", false,
         (root / "UserData" / ".." / "UserData" / "source.txt").string(), "M37"},
        {"an NTv2 file, any case", true, file("GRID.GSB"), "M35"},
        {"the protocol", false, protocol, "M36"},
        {"a pipe", true, pipe, "M198 " + pipe + ": Invalid argument"},
        {"a device", false, "/dev/zero", "M198 /dev/zero: Invalid argument"},
        {"a new point file", true, file("other.txt"), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        gcDateiQuelle = source;
        gcDateiZiel = target;
        form.texts["DATEINAMEQ"] = source;
        form.texts["DATEINAMEZ"] = target;
        form.errors.clear();
        services.files.push_back(r.chosen);
        FileChoice choice(form, engine, services, nullptr);
        EXPECT_EQ(choice.choosePointFile(r.source), r.refusal.empty());
        const std::string& taken = r.source ? gcDateiQuelle : gcDateiZiel;
        const std::string& shown = form.texts[r.source ? "DATEINAMEQ" : "DATEINAMEZ"];
        if (r.refusal.empty()) {
            EXPECT_TRUE(form.errors.empty());
            EXPECT_EQ(taken, r.chosen);
            EXPECT_EQ(gcPfadQuelle, (root / "UserData").string() + "/");
        } else {
            EXPECT_EQ(form.errors, std::vector<std::string>{r.refusal});
            EXPECT_EQ(taken, ""); // a refused name never becomes the run's file
        }
        EXPECT_EQ(shown, taken);
    }
}

TEST_F(PartsTest, GridFileMustEndInGsaAndARefusalKeepsTheFileShown)
{
    FileChoice choice(form, engine, services, nullptr);
    gcDateiNtv2 = form.texts["DATEINAMEN"] = "/data/old.gsa";
    services.files = {"/data/new.gsb", "/data/NEW.GSA"};
    EXPECT_FALSE(choice.chooseGridFile());
    EXPECT_EQ(form.errors, std::vector<std::string>{"M40"});
    EXPECT_EQ(gcDateiNtv2, "/data/old.gsa");
    EXPECT_TRUE(choice.chooseGridFile());
    EXPECT_EQ(gcDateiNtv2, "/data/NEW.GSA");
    EXPECT_EQ(gcPfadNtv2, "/data/");
}

TEST_F(PartsTest, EditingNeedsAnExistingFileAndStartsTheConfiguredEditorWithoutAShell)
{
    FileChoice choice(form, engine, services, nullptr);
    choice.editFile("");
    choice.editFile(gcPfadDaten + "missing.txt");
    EXPECT_EQ(form.errors, (std::vector<std::string>{"M41", "M42"}));
    gcTextEditor = "my editor";
    const std::string f = file("a; rm -rf x.txt");
    choice.editFile(f);
    ASSERT_EQ(services.of("start"), std::vector<std::string>{"my editor"});
    EXPECT_EQ(services.calls.back().args, std::vector<std::string>{f}); // one argument
    engine.lBeschaeftigt = true;                                        // nothing while a task runs
    choice.editFile(f);
    EXPECT_EQ(services.of("start").size(), 1u);
}

TEST_F(PartsTest, EditorSettingWithArgumentsStartsThatProgramWithThem)
{
    FileChoice choice(form, engine, services, nullptr);
    const std::string f = file("points.txt");
    // A program whose path holds a blank.
    const std::string program = file("my editor");
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    struct Row {
        std::string setting;
        std::string program;
        std::vector<std::string> arguments;
    } rows[] = {
        {"true --new-window", "true", {"--new-window", f}}, // a program found on PATH
        {"\"" + program + "\" -n +3", program, {"-n", "+3", f}},
        {program, program, {f}},                           // the path as it stands, blanks and all
        {"  " + program + " ", program, {f}},              // blanks around it do not count
        {"/no/such/editor -x", "/no/such/editor -x", {f}}, // not found: whole (and fails)
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting);
        gcTextEditor = r.setting;
        services.calls.clear();
        choice.editFile(f);
        ASSERT_FALSE(services.calls.empty());
        EXPECT_EQ(services.calls.front().kind, "start");
        EXPECT_EQ(services.calls.front().text, r.program);
        EXPECT_EQ(services.calls.front().args, r.arguments);
    }
}

TEST_F(PartsTest, MapCornersNeedFourLimitsThatMakeAnArea)
{
    MapService map(form, engine, services, nullptr);
    form.selections = {{"COMELLQ", 1}, {"COMELLZ", 1}};
    struct Row {
        const char *s, *n, *w, *e;
        std::string error; // "" when the corners are worked out
    };
    // A blank limit is named (the form of maps has no labels: by its name);
    // of several, the first in the order of the grid fields.
    const Row rows[] = {
        {"", "48", "7", "8", "M135\r\nS_LAT"}, {"47", "48", " ", "8", "M135\r\nW_LON"},
        {"47", "", "7", "8", "M135\r\nN_LAT"}, {"47", "48", "7", "\r\n", "M135\r\nE_LON"},
        {"47", " ", "", "", "M135\r\nN_LAT"},  {"47", "48", "", "", "M135\r\nW_LON"},
        {"47", "48", "8", "7", "M66"},         {"47", "47", "7", "8", "M66"},
        {"-91", "48", "7", "8", "M66"},        {"47", "48", "-181", "8", "M66"},
        {"47", "48", "7", "8.5", ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.s) + " " + r.n + " " + r.w + " " + r.e);
        form.texts = {{"S_LAT", r.s}, {"N_LAT", r.n}, {"W_LON", r.w}, {"E_LON", r.e}};
        form.errors.clear();
        double west = 0, south = 0, east = 0, north = 0;
        EXPECT_EQ(map.gridCorners(west, south, east, north), r.error.empty());
        if (!r.error.empty()) {
            EXPECT_EQ(form.errors, std::vector<std::string>{r.error});
            continue;
        }
        // The source ellipsoid is WGS 84's: the corners stay where they are.
        EXPECT_NEAR(west, 7.0, 1e-6);
        EXPECT_NEAR(south, 47.0, 1e-6);
        EXPECT_NEAR(east, 8.5, 1e-6);
        EXPECT_NEAR(north, 48.0, 1e-6);
    }
    form.texts = {{"S_LAT", "47"}, {"N_LAT", "48"}, {"W_LON", "7"}, {"E_LON", "8"}};
    form.selections = {{"COMELLQ", 2}, {"COMELLZ", 1}}; // no such row
    form.errors.clear();
    double w = 0, s = 0, e = 0, n = 0;
    EXPECT_FALSE(map.gridCorners(w, s, e, n));
    EXPECT_EQ(form.errors, std::vector<std::string>{"M135"});
}

TEST_F(PartsTest, MapServiceShowsNothingUntilTheTermsAreAccepted)
{
    MapService map(form, engine, services, nullptr);
    form.selections = {{"COMELLQ", 1}, {"COMELLZ", 1}};
    form.texts = {{"S_LAT", "47"}, {"N_LAT", "48"}, {"W_LON", "7"}, {"E_LON", "8"}};
    const std::string kml = gcPfadProto + "lattisculpt.kml";
    services.choices = {2}; // No
    EXPECT_FALSE(map.showGrid());
    EXPECT_FALSE(std::filesystem::exists(kml));
    EXPECT_EQ(GETINISTRING("Copyright", "MapServerAccept", programIniFile()), "No");
    services.choices = {1}; // Yes
    EXPECT_TRUE(map.showGrid());
    EXPECT_NE(calctest::readFile(kml).find("<coordinates>"), std::string::npos);
    EXPECT_EQ(GETINISTRING("Copyright", "MapServerAccept", programIniFile()), "Yes");
    EXPECT_EQ(services.of("choose").size(), 2u); // accepted: no more questions
    map.showGrid();
    EXPECT_EQ(services.of("choose").size(), 2u);
}

// The KML file's name is fixed: in a shared sticky folder another user may
// plant it. Neither a link nor a file nor a pipe of that user is written
// through or into, and the refusal says that another user's file or link
// holds the name, the system's reason in brackets. A folder of the user's
// own under the name is said by the system's reason alone.
TEST_F(PartsTest, AKmlNameAnotherUserPlantedIsSaidToBeOne)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    engine.aTexte[197] = "M197 #: #";
    const std::string shared = (root / "shared").string();
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    gcPfadProto = shared + "/";
    const std::string kml = gcPfadProto + "lattisculpt.kml";
    const std::string victim = (root / "victim.txt").string();
    calctest::writeFile(victim, "the user's own file");
    enum class Planted { Link, File, Pipe, OwnFolder };
    const struct {
        Planted planted;
        std::string reason;
    } rows[] = {
        {Planted::Link, "M95 (Permission denied)"},
        {Planted::File, "M95 (Permission denied)"},
        {Planted::Pipe, "M95 (Invalid argument)"},
        {Planted::OwnFolder, "Is a directory"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reason);
        std::filesystem::remove_all(kml);
        const std::string made =
            r.planted == Planted::Link   ? lsxtest::plantLink(account, victim, kml)
            : r.planted == Planted::File ? lsxtest::plantFile(account, kml, "planted")
            : r.planted == Planted::Pipe
                ? lsxtest::plantPipe(account, kml)
                : (std::filesystem::create_directory(kml) ? "" : "no folder");
        ASSERT_EQ(made, "");
        MapService map(form, engine, services, nullptr);
        form.errors.clear();
        {
            lsxtest::PipeWatchdog watchdog(kml); // a pipe is never waited on
            map.showTest();
            EXPECT_FALSE(watchdog.fired());
        }
        EXPECT_EQ(form.errors, std::vector<std::string>{"M197 " + kml + ": " + r.reason});
    }
    EXPECT_EQ(calctest::readFile(victim), "the user's own file");
}

// Where the answer cannot be stored (a settings file the start could not
// read, or one the answer would push past the read limit), a Yes still
// shows the grid and is kept for the session: asked once, not at every
// press. The file stays byte for byte; a refused write is said, except
// for the file the start has spoken of already.
TEST_F(PartsTest, MapServiceKeepsAnAnswerItCannotStoreForTheSession)
{
    const std::string head = "[Config]\r\nFill=";
    const std::string full = head + std::string(kIniFileLimit - head.size() - 2, 'x') + "\r\n";
    const struct {
        const char* what;
        std::string bytes;
        int held;  // the start could not read the file for this reason
        long said; // times the refused write is said
    } rows[] = {
        {"unread at the start", "[Config]\r\nSprache=eng\r\n", EACCES, 0},
        {"full to the limit", full, 0, 1},
    };
    // The refusal is said in the words of every writer of the settings file.
    const auto languages = gaSprachen;
    const std::string language = gcSprache;
    gaSprachen = calctest::languageTable();
    gcSprache = "eng";
    const std::string refused = "Cannot write " + programIniFile() + ": " + std::strerror(EFBIG);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lsx::releaseUnreadInis();
        calctest::writeFile(programIniFile(), r.bytes);
        lsx::holdUnreadIni(programIniFile(), r.held);
        MapService map(form, engine, services, nullptr);
        form.selections = {{"COMELLQ", 1}, {"COMELLZ", 1}};
        form.texts = {{"S_LAT", "47"}, {"N_LAT", "48"}, {"W_LON", "7"}, {"E_LON", "8"}};
        form.errors.clear();
        services.calls.clear();
        const std::string kml = gcPfadProto + "lattisculpt.kml";
        std::filesystem::remove(kml);
        services.choices = {1}; // Yes
        EXPECT_TRUE(map.showGrid());
        EXPECT_NE(calctest::readFile(kml).find("<coordinates>"), std::string::npos);
        EXPECT_TRUE(map.showGrid());
        EXPECT_EQ(services.of("choose").size(), 1u);
        const auto errors = services.errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), refused), r.said);
        EXPECT_EQ(std::count(form.errors.begin(), form.errors.end(), "M197"), 0);
        EXPECT_EQ(calctest::readFile(programIniFile()), r.bytes);
    }
    gaSprachen = languages;
    gcSprache = language;
}

TEST_F(PartsTest, TermsPageInTheLanguage)
{
    const std::pair<const char*, const char*> rows[] = {
        {"ger", "hl=de"}, {"bos", "hl=bs"}, {"eng", "hl=en"}, {"", "hl=en"}};
    for (const auto& [language, tail] : rows)
        EXPECT_TRUE(MapService::termsPage(language).ends_with(tail)) << language;
}

TEST_F(PartsTest, DefaultsTakeKnownFormatsAndEllipsoidsOnly)
{
    const Choices formats = coordinateFormats(false);
    const Choices ellipsoids = ellipsoidChoices();
    ASSERT_EQ(formats.size(), 26u);
    ASSERT_GE(ellipsoids.size(), 2u);
    ASSERT_EQ(ellipsoids.back().second, 1000);
    const int known = ellipsoids.front().second;
    FormSettings settings(form, engine, services, nullptr, formats, ellipsoids);
    struct Row {
        std::string combination;
        int formQ, ellQ, formZ, ellZ;
    };
    const auto four = [](int n) { return fixedNumber(n, 4, 0, '0'); };
    const Row rows[] = {
        {"", 5, 1000, 5, 1000},       // the default combination
        {"000300", 5, 1000, 5, 1000}, // another length: the default
        {four(26) + four(known) + four(1) + four(1000), 26, known, 1, 1000},
        {four(27) + four(999) + four(0) + four(known), 1, 1000, 1, known}, // unknown ones
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.combination);
        form.texts["S_LAT"] = "47";
        settings.applyDefaults(r.combination);
        EXPECT_EQ(form.values["COMFORMQ"], r.formQ);
        EXPECT_EQ(form.values["COMELLQ"], r.ellQ);
        EXPECT_EQ(form.values["COMFORMZ"], r.formZ);
        EXPECT_EQ(form.values["COMELLZ"], r.ellZ);
        // The axis fields are typed only for the user ellipsoid.
        EXPECT_EQ(form.enabled("HALBACHSGQ"), r.ellQ == 1000);
        EXPECT_EQ(form.texts["S_LAT"], "");
        EXPECT_TRUE(form.checks["RADIOHELM"]);
        EXPECT_FALSE(form.checks["RADIOPOLY"] || form.checks["RADIOZWANG"]);
        EXPECT_EQ(form.texts["EDITBEZQ"], "M56");
    }
}

TEST_F(PartsTest, SettingsPairsComeBackAsTheyWereApplied)
{
    const Choices formats = coordinateFormats(false), ellipsoids = ellipsoidChoices();
    FormSettings settings(form, engine, services, nullptr, formats, ellipsoids);
    const std::string source = file("source.txt");
    const SettingsPairs given = {
        {"ParaLesPfadQ", (root / "UserData").string() + "/"},
        {"ParaLesNamQ", source},
        {"ParaLesNamZ", "C:\\Daten\\missing.txt"}, // no such file here or among the user's data
        {"ParaEllQ", axesValue(6378388.0, 6356911.9461279)},
        {"ParaCombo", "0003100000091000"},
        {"ParaBezQ", "DHDN"},
        {"ParaAusreis", "T"},
        {"ParaAusOhne", "T"},
        {"ParaModel", "FTF"},
        {"ParaSystemF", "GK3"},
        {"ParaSubName", "BW"},
        {"ParaUeberLes", "2"},
        {"ParaBinary", "T"},
        {"ParaKom", "a comment"}};
    settings.apply(given);
    const SettingsPairs back = settings.pairs();
    ASSERT_EQ(back.size(), kSettingsKeys.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].first, kSettingsKeys[i]);
    const auto value = [&](const char* key) { return pairValue(back, key).value_or(""); };
    for (const auto& [key, v] : given) {
        if (key != "ParaLesNamZ") {
            EXPECT_EQ(value(key.c_str()), v) << key;
        }
    }
    EXPECT_EQ(value("ParaLesNamZ"), "");
    EXPECT_EQ(gcDateiZiel, "");
    EXPECT_EQ(value("ParaLesPfadZ"), gcPfadDaten + "UserData/"); // missing folder: the user's
    EXPECT_EQ(value("ParaKomma"), "F");                          // missing flag: off
}

// Each key a control shows comes back from that control and no other: a
// distinct text for each text field, one check box checked at a time.
TEST_F(PartsTest, EachKeyComesBackFromTheControlThatShowsIt)
{
    const Choices formats = coordinateFormats(false), ellipsoids = ellipsoidChoices();
    FormSettings settings(form, engine, services, nullptr, formats, ellipsoids);
    // Limits a whole number of meshes apart keep their texts.
    const std::map<std::string, std::string> limits = {{"S_LAT", "47"},    {"N_LAT", "48"},
                                                       {"LAT_INC", "0.5"}, {"W_LON", "5"},
                                                       {"E_LON", "10"},    {"LON_INC", "0.5"}};
    SettingsPairs texts;
    for (const SettingControl& c : kSettingsControls) {
        if (c.shown == SettingShown::Text)
            texts.emplace_back(c.key, limits.contains(c.control) ? limits.at(c.control)
                                                                 : std::string("v ") + c.key);
    }
    settings.apply(texts);
    const SettingsPairs back = settings.pairs();
    for (const auto& [key, v] : texts) {
        const SettingControl* c = settingControl(key);
        ASSERT_NE(c, nullptr) << key;
        EXPECT_EQ(lsx::readNumber(form.texts[c->control]), lsx::readNumber(v)) << key;
        if (!limits.contains(c->control)) {
            EXPECT_EQ(form.texts[c->control], v) << key;
        }
        EXPECT_EQ(lsx::readNumber(pairValue(back, key).value_or("")), lsx::readNumber(v)) << key;
        if (!limits.contains(c->control)) {
            EXPECT_EQ(pairValue(back, key), v) << key;
        }
    }
    for (const SettingControl& flag : kSettingsControls) {
        if (flag.shown != SettingShown::Flag)
            continue;
        SCOPED_TRACE(flag.key);
        settings.apply({{flag.key, "T"}});
        const SettingsPairs flags = settings.pairs();
        for (const SettingControl& c : kSettingsControls) {
            if (c.shown != SettingShown::Flag)
                continue;
            const bool on = std::string_view(c.key) == flag.key;
            EXPECT_EQ(form.checks[c.control], on) << c.control;
            EXPECT_EQ(pairValue(flags, c.key), on ? "T" : "F") << c.key;
        }
    }
}

TEST_F(PartsTest, AForeignOrUnreadableConfigurationChangesNothing)
{
    const Choices formats = coordinateFormats(false), ellipsoids = ellipsoidChoices();
    FormSettings settings(form, engine, services, nullptr, formats, ellipsoids);
    form.texts["KOM"] = "kept";
    const std::string foreign = file("foreign.vlx", "Not a configuration\r\nParaKom x\r\n");
    settings.loadConfiguration(foreign);
    settings.loadConfiguration(gcPfadDaten + "missing.vlx");
    // A folder is no file that can be opened (it is not a foreign file).
    settings.loadConfiguration(gcPfadDaten + "UserData");
    EXPECT_EQ(form.errors,
              (std::vector<std::string>{foreign + ": M48",
                                        gcPfadDaten + "missing.vlx: M47: " + std::strerror(ENOENT),
                                        gcPfadDaten + "UserData: M47: " + std::strerror(EISDIR)}));
    EXPECT_EQ(form.texts["KOM"], "kept");
    EXPECT_EQ(gcPfadKonfig, gcPfadDaten);
}

TEST_F(PartsTest, EllipsoidFieldsAreHeldToTheirRanges)
{
    FieldChecks checks(form, engine);
    struct Row {
        const char* field;
        const char* typed;
        std::string error;
    };
    const Row rows[] = {{"HALBACHSGQ", "5999999", "M52"},
                        {"HALBACHSKZ", "6700001", "M54"},
                        {"FLATTENINGQ", "-1", "M53"},
                        {"FLATTENINGZ", "10001", "M55"},
                        {"FLATTENINGQ", "298,25", ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " " + r.typed);
        form.errors.clear();
        form.texts[r.field] = r.typed;
        const bool source = std::string_view(r.field).back() == 'Q';
        checks.focusChanged(r.field, false);
        EXPECT_EQ(source ? engine.lEllUserQuelle : engine.lEllUserZiel, r.error.empty());
        if (r.error.empty())
            EXPECT_TRUE(form.errors.empty());
        else
            EXPECT_EQ(form.errors, std::vector<std::string>{r.error});
    }
    EXPECT_EQ(form.texts["FLATTENINGQ"], "298.25"); // the comma became a point
}

TEST_F(PartsTest, UserEllipsoidAxisGivesTheFlatteningAndTheRunsRow)
{
    FieldChecks checks(form, engine);
    form.values["COMELLQ"] = 1000;
    form.texts = {{"HALBACHSGQ", "6378388"}, {"HALBACHSKQ", "6356911.9461279"}};
    checks.focusChanged("HALBACHSGQ", false);
    EXPECT_TRUE(form.errors.empty());
    EXPECT_DOUBLE_EQ(engine.aEllQuelle.back()[0], 6378388.0);
    EXPECT_NEAR(lsx::readNumber(form.texts["FLATTENINGQ"]), 297.0, 1e-8); // the 1924 ellipsoid
    double a = 0, b = 0;
    catalogueAxes(true, 1000, a, b);
    EXPECT_DOUBLE_EQ(a, 6378388.0);
    EXPECT_NEAR(b, 6356911.9461279, 1e-6);
}

TEST(FormHostTest, ATaskLeavesOnlyItsControlsOnAndGivesEveryStateBack)
{
    RecordingServices services;
    DTACALCPAR_VO form;
    FormHost host(form, services, [] {});
    host.setEnabled("HALBACHSGQ", false);
    host.CONTROLSAUSSCHALTEN();
    host.CONTROLSAUSSCHALTEN(); // twice: the states before the first count
    EXPECT_FALSE(host.enabled("BUTBERECHNEN"));
    EXPECT_FALSE(host.enabled("S_LAT"));
    for (const char* on : {"ICONAPPCALC", "ICONAPPANAL", "BUTNTV2HILFE", "BUTINFO"})
        EXPECT_TRUE(host.enabled(on)) << on;
    host.CONTROLSEINSCHALTEN();
    EXPECT_FALSE(host.enabled("HALBACHSGQ"));
    EXPECT_TRUE(host.enabled("S_LAT"));
    EXPECT_EQ(services.of("menu"), (std::vector<std::string>{"off", "off", "on"}));
}

TEST(FormHostTest, ControlsByNameAndUnknownNames)
{
    RecordingServices services;
    DTACALCPAR_VO form;
    FormHost host(form, services, [] {});
    std::vector<std::string> reported;
    host.setUnknownNameReport([&](std::string_view name) { reported.emplace_back(name); });
    host.setChecked("RADIOHELM", true);
    host.setChecked("RADIOHELM", false); // an exclusive radio button is released too
    EXPECT_FALSE(host.checked("RADIOHELM"));
    host.setText("S_LAT", "47.5");
    EXPECT_EQ(host.text("S_LAT"), "47.5");
    EXPECT_TRUE(reported.empty());

    // Every by-name access to a name the form lacks: empty reads, writes
    // that change nothing (a combo box too), and one report each, in every
    // build.
    host.setText("NOSUCHCONTROL", "x");
    EXPECT_EQ(host.text("NOSUCHCONTROL"), "");
    EXPECT_FALSE(host.checked("NOSUCHCONTROL"));
    EXPECT_EQ(host.selected("NOSUCHCONTROL"), 0);
    EXPECT_FALSE(host.enabled("NOSUCHCONTROL"));
    host.setChecked("NOSUCHCONTROL", true);
    host.setEnabled("NOSUCHCONTROL", false);
    host.setComboValue("NOSUCHCONTROL", 1);
    EXPECT_EQ(host.comboValue("NOSUCHCONTROL"), 0);
    EXPECT_EQ(host.selectedText("NOSUCHCONTROL"), "");
    host.setCaption("NOSUCHCONTROL", "x");
    EXPECT_EQ(host.caption("NOSUCHCONTROL"), "");
    EXPECT_EQ(reported, std::vector<std::string>(12, "NOSUCHCONTROL"));
    host.MELDUNGFEHLER("bad");
    EXPECT_EQ(services.errors(), std::vector<std::string>{"bad"});
}

#ifndef NDEBUG
// Without a handler, a name the form lacks stops a Debug build.
TEST(FormHostDeathTest, UnknownNameStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingServices services;
    DTACALCPAR_VO form;
    FormHost host(form, services, [] {});
    EXPECT_DEATH(host.text("MASHLATT"), "no control named \"MASHLATT\"");
}
#else
// Without a handler, a Release build says the name on the error output and
// goes on: the name reads as empty, and no control is looked at through it.
TEST(FormHostTest, UnknownNameIsSaidInAReleaseBuild)
{
    RecordingServices services;
    DTACALCPAR_VO form;
    FormHost host(form, services, [] {});
    static std::vector<std::string> said;
    said.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtCriticalMsg)
                said.push_back(m.toStdString());
        });
    EXPECT_EQ(host.text("MASHLATT"), "");
    host.setEnabled("MASHLATT", false);
    qInstallMessageHandler(before);
    EXPECT_EQ(said, std::vector<std::string>(2, "The form has no control named \"MASHLATT\""));
}
#endif

} // namespace
