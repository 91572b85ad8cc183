// End to end through the window: the sample configuration loaded through
// its button, the analysis and the grid run started by their buttons, the
// binary grid judged by PROJ's cct; the controls during a run; a cancelled
// run leaves an earlier binary grid alone.
#include "tests/ui/calcwindow/windowtest.h"
#include "tests/engine/proj_tools.h"
#include "appkit/eventpump.h"
#include "lib/eventloop.h"

#include <QEvent>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using calctest::readFile;
using calctest::WindowTest;

struct Point {
    std::string name;
    double lon, lat;
};

std::vector<Point> points(const std::string& path)
{
    std::istringstream in(readFile(path));
    in.imbue(std::locale::classic());
    std::string line;
    std::getline(in, line);
    std::vector<Point> out;
    Point p;
    double h;
    while (in >> p.name >> p.lon >> p.lat >> h)
        out.push_back(p);
    return out;
}

double metres(double lon1, double lat1, double lon2, double lat2)
{
    const double r = 6378137.0, k = M_PI / 180.0;
    return std::hypot((lat2 - lat1) * k * r, (lon2 - lon1) * k * r * std::cos(lat1 * k));
}

class RunTest : public WindowTest {};

TEST_F(RunTest, SampleConfigurationThroughTheWindow)
{
    window->invokeCommand("BUTKONFLADEN"); // the dialog is cancelled: nothing happens
    window->BUTKONFLADEN(userData("test1.vlx"));
    services.files = {gcPfadProto + "sample.gsa"};
    window->invokeCommand("BUTDATEIOEFFNENN");
    ASSERT_EQ(services.errors(), std::vector<std::string>{});

    window->invokeCommand("BUTANALYSIEREN");
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    ASSERT_TRUE(window->engine().lAnalyseGueltig);

    // What is enabled while the grid runs, seen from inside the run.
    std::vector<std::string> enabledDuringRun;
    QTimer probe;
    probe.setSingleShot(true);
    bool closeRefused = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        closeRefused = !window->close() && window->isVisible();
        for (QWidget* w : window->controls())
            if (w->isEnabled())
                enabledDuringRun.push_back(w->objectName().toStdString());
    });
    probe.start(0);
    const bool axisFieldBefore = window->enabled("HALBACHSGQ");
    window->invokeCommand("BUTBERECHNEN");
    ASSERT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(enabledDuringRun,
              (std::vector<std::string>{"ICONAPPANAL", "BUTBERECHNEN", "ICONAPPCALC", "BUTSCULPT",
                                        "BUTHONE", "BUTNTV2HILFE", "BUTONLINEINFO", "BUTINFO"}));
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(window->canClose());
    EXPECT_EQ(window->enabled("HALBACHSGQ"), axisFieldBefore);
    EXPECT_TRUE(window->enabled("BUTANALYSIEREN"));
    EXPECT_EQ(window->caption("BUTBERECHNEN"), msg(80));
    // Switched off once the files had their names, and on again at the end.
    EXPECT_TRUE(window->enabled("BUTBERECHNEN"));

    const std::string gsb = gcPfadProto + "sample.gsb";
    ASSERT_TRUE(std::filesystem::is_regular_file(gcPfadProto + "sample.gsa"));
    ASSERT_TRUE(std::filesystem::is_regular_file(gsb));
    const auto source = points(gcDateiQuelle), target = points(gcDateiZiel);
    ASSERT_EQ(source.size(), 60u);
    std::vector<std::array<double, 3>> rows;
    for (const Point& p : source)
        rows.push_back({p.lon, p.lat, 0.0});
    const auto moved = enginetest::cct({"+proj=hgridshift", "+grids=" + gsb}, rows);
    ASSERT_EQ(moved.size(), source.size()) << "cct is needed";
    for (std::size_t i = 0; i < source.size(); ++i)
        EXPECT_LE(metres(target[i].lon, target[i].lat, moved[i][0], moved[i][1]),
                  0.058 + 0.0046 * 606.0)
            << source[i].name;

    // A cancelled second run leaves the first binary grid as it was.
    const std::string before = readFile(gsb);
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] { window->invokeCommand("BUTBERECHNEN"); });
    cancel.start(0);
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(78)});
    EXPECT_EQ(readFile(gsb), before);
    EXPECT_FALSE(window->engine().lBeschaeftigt);
    EXPECT_TRUE(window->enabled("BUTDATEIOEFFNENQ"));
    EXPECT_EQ(services.of("menu"), (std::vector<std::string>{"off", "on"}));

    // The next press in the idle window starts a new run again, which
    // writes the same grid.
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_FALSE(services.of("success").empty());
    EXPECT_EQ(readFile(gsb), before);
}

// The grid is made as the fields show it: a mesh width emptied (which the
// edit passes over in silence) or a value the edit refused and left in its
// field stops Create with the field named by its label, and nothing is
// written.
TEST_F(RunTest, CreateNamesAGridFieldThatDoesNotShowTheGrid)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    const std::string gsa = gcPfadProto + "fields.gsa";
    gcDateiNtv2 = gsa;
    window->setText("DATEINAMEN", gsa);
    const std::string width = window->text("LON_INC");
    const struct {
        const char* field;
        const char* text;
        int message;     // the run's
        int editMessage; // the edit's, 0: none
        const char* label;
    } cases[] = {{"LON_INC", "", 135, 0, "TEXT24"}, {"LAT_INC", "0", 68, 67, "TEXT23"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string before = window->text(c.field);
        services.calls.clear();
        typeInto(c.field, c.text);
        EXPECT_EQ(services.errors(), c.editMessage ? std::vector<std::string>{msg(c.editMessage)}
                                                   : std::vector<std::string>{});
        services.calls.clear();
        window->invokeCommand("BUTBERECHNEN");
        const std::string label = window->caption(c.label);
        EXPECT_NE(label.find(std::string("(") + c.field + ")"), std::string::npos) << label;
        EXPECT_EQ(services.errors(), std::vector<std::string>{msg(c.message) + "\r\n" + label});
        EXPECT_TRUE(services.of("success").empty());
        EXPECT_FALSE(std::filesystem::exists(gsa));
        typeInto(c.field, before);
    }
    // The fields show the grid again: it is made.
    EXPECT_EQ(window->text("LON_INC"), width);
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_regular_file(gsa));
}

// A mesh width of 10 000" or more shows as the overflow form in its field,
// 15 stars, which hold the width the grid keeps: for Create, for an edit of
// another limit, and for a configuration saved and loaded again (which
// keeps the width, not the stars).
TEST_F(RunTest, AWidthShownAsStarsIsTheWidthCreateAndTheSettingsKeep)
{
    const std::string stars(15, '*');
    window->BUTKONFLADEN(userData("test1.vlx"));
    const std::string gsa = gcPfadProto + "wide.gsa";
    const auto create = [&](const char* step) {
        SCOPED_TRACE(step);
        gcDateiNtv2 = gsa;
        window->setText("DATEINAMEN", gsa);
        std::filesystem::remove(gsa);
        services.calls.clear();
        window->invokeCommand("BUTBERECHNEN");
        EXPECT_EQ(services.errors(), std::vector<std::string>{});
        EXPECT_NE(readFile(gsa).find("\r\nLONG_INC   10800.000000\r\n"), std::string::npos);
    };
    typeInto("W_LON", "0");
    typeInto("LON_INC", "10800"); // 4 meshes of 3 degrees, both limits moved out
    typeInto("W_LON", "-1");      // 12.625 degrees: 5 meshes
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->text("LON_INC"), stars);
    EXPECT_EQ(window->text("E_LON"), "14.0000000000");
    EXPECT_EQ(window->text("MASHLON"), "5");
    create("typed");

    const std::string vlx = gcPfadDaten + "wide.vlx";
    services.files = {vlx};
    window->BUTKONFSICHERN();
    std::string saved = readFile(vlx);
    const std::string width = "\r\nParaLON_INC         10800.000000000\r\n";
    EXPECT_NE(saved.find(width), std::string::npos) << saved;
    services.yesNo = {true};
    window->BUTSTANDARD();
    EXPECT_EQ(window->text("LON_INC"), "");
    services.calls.clear();
    window->BUTKONFLADEN(vlx);
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(window->text("LON_INC"), stars);
    EXPECT_EQ(window->text("W_LON"), "-1.0000000000");
    EXPECT_EQ(window->text("MASHLON"), "5");
    create("saved and loaded");

    // A configuration that holds the stars themselves holds no width, and
    // not the one kept until it is loaded: the width is refused (67), the
    // axis gets no mesh count, and Create says the refusal again.
    saved.replace(saved.find(width), width.size(), "\r\nParaLON_INC         " + stars + "\r\n");
    calctest::writeFile(vlx, saved);
    services.calls.clear();
    window->BUTKONFLADEN(vlx);
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(67)});
    EXPECT_EQ(window->text("LON_INC"), stars);
    // No grid is defined: no node count beside the blank mesh count.
    EXPECT_EQ(window->text("MASHLON"), "");
    EXPECT_EQ(window->text("POINTCOUNT"), "");
    EXPECT_NE(window->text("MASHLAT"), "");
    services.calls.clear();
    std::filesystem::remove(gsa);
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(window->text("MASHLON"), "");
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(67)});
    EXPECT_FALSE(std::filesystem::exists(gsa));
}

// Failures of the system are said with the file and what was done with it,
// before the run reads any point: an NTv2 file whose folder cannot be
// written, a point file removed after it was chosen.
TEST_F(RunTest, FilesThatCannotBeWrittenOrReadAreNamedWithTheReason)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    calctest::writeFile(gcPfadDaten + "plain", "a file, not a folder");
    const std::string gsa = gcPfadDaten + "plain/grid.gsa";
    gcDateiNtv2 = gsa;
    window->setText("DATEINAMEN", gsa);
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{"Cannot write " + gsa + ": " + std::strerror(ENOTDIR)});
    EXPECT_TRUE(services.of("success").empty());
    const auto hints = services.of("hint");
    EXPECT_EQ(std::count(hints.begin(), hints.end(), msg(137)), 0) << "no point was read";

    const std::string source = gcDateiQuelle;
    std::filesystem::remove(source);
    gcDateiNtv2 = gcPfadProto + "grid.gsa";
    window->setText("DATEINAMEN", gcDateiNtv2);
    const std::string unread = "Cannot read " + source + ": " + std::strerror(ENOENT);
    for (const char* button : {"BUTBERECHNEN", "BUTANALYSIEREN"}) {
        SCOPED_TRACE(button);
        services.calls.clear();
        window->invokeCommand(button);
        EXPECT_EQ(services.errors(), std::vector<std::string>{unread}) << "said once";
        EXPECT_NE(window->engine().cWarnungen.find(unread), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(gcDateiNtv2));
}

// A protocol folder that cannot be written: the run still makes its grid
// and says once which protocol it could not write; "View protocol file"
// then says that there is none.
TEST_F(RunTest, AProtocolThatCannotBeWrittenIsSaidOnceAndNotOpened)
{
    window->BUTKONFLADEN(userData("test1.vlx"));
    window->setChecked("CHECKPRUEFEGSB", false);
    gcDateiNtv2 = gcPfadDaten + "grid.gsa";
    window->setText("DATEINAMEN", gcDateiNtv2);
    calctest::writeFile(gcPfadDaten + "plain", "a file, not a folder");
    gcPfadProto = gcPfadDaten + "plain/";
    const std::string said =
        "Cannot write " + gcPfadProto + "protocol_lsx.log: " + std::strerror(ENOTDIR);
    services.calls.clear();
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_EQ(services.of("success").size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(gcDateiNtv2));
    const auto hints = services.of("hint");
    EXPECT_EQ(std::count(hints.begin(), hints.end(), said), 1);
    const auto reading = std::find(hints.begin(), hints.end(), msg(137));
    EXPECT_LT(std::find(hints.begin(), hints.end(), said), reading) << "said before any point";
    EXPECT_NE(reading, hints.end());
    EXPECT_FALSE(glProtoGeschrieben);

    services.calls.clear();
    window->invokeCommand("BUTEDITPROTODATEI");
    EXPECT_EQ(services.errors(), std::vector<std::string>{msg(44)});
    EXPECT_TRUE(services.of("start").empty());
}

// The run lets the window's events run through the window's services (they
// count the pumps), and so a quit request made before the run reaches the
// application's quit watch inside the run: the busy window refuses to
// close, the program does not quit and the run writes its grid. The same
// request after the run quits.
TEST_F(RunTest, ThePumpGoesThroughTheServicesAndAQuitDuringARunIsSeen)
{
    struct QuitSpy : QObject {
        std::function<void()> onQuit;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Quit)
                onQuit();
            return false;
        }
    };
    const auto savedHook = setEventPumpHook({});
    installQtEventPump();
    QuitSpy spy;
    std::vector<bool> busyAtQuit;
    spy.onQuit = [&] { busyAtQuit.push_back(window->engine().lBeschaeftigt); };
    qApp->installEventFilter(&spy); // sees the quit before the quit watch

    window->BUTKONFLADEN(userData("test1.vlx"));
    const std::string gsa = gcPfadProto + "quit.gsa";
    services.files = {gsa};
    window->invokeCommand("BUTDATEIOEFFNENN");
    services.pumps = 0;
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    window->invokeCommand("BUTBERECHNEN");
    EXPECT_GT(services.pumps, 10);
    EXPECT_EQ(busyAtQuit, std::vector<bool>{true});
    EXPECT_FALSE(programQuitting());
    EXPECT_EQ(services.errors(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_regular_file(gsa));
    EXPECT_TRUE(window->isVisible());

    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    QApplication::processEvents();
    EXPECT_EQ(busyAtQuit, (std::vector<bool>{true, false}));
    EXPECT_TRUE(programQuitting());

    qApp->removeEventFilter(&spy);
    setProgramQuitting(false);
    setEventPumpHook(savedHook);
}

} // namespace
