// The grid run started through the real main data window (offscreen)
// against the same run of the engine alone, on the synthetic job of the
// grid-run benchmark (10 000 points, 500 x 500 nodes, the grid-wide model
// with quality values).
//
// For all cores and for one thread it prints the best of five wall times
// of each (the two take turns), their ratio and the longest time the
// window went without running its pending events during a run (a 10 ms
// timer that only ticks when events run); then how long a cancel took: the
// compute button pressed again 0.1 s into a one-thread run, until the run
// returned. A timed run that does not write its file, or that the window
// reports an error of, stops the benchmark (exit code 1): its time would
// be that of a failure. The cancelled run is to report one error, its
// cancel (without language files every message reads "-").
//
// Usage: bench_calcwindow [output folder]
#include "settings/globals.h"
#include "bench/common/syntheticjob.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/calcwindow/qtcalcservices.h"
#include "engine/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using enum CalcMessage;

namespace {

constexpr int kRounds = 5;

// Services that show nothing and answer Yes; they keep the errors.
class SilentServices : public QtCalcServices {
public:
    std::vector<std::string> errors;

    void error(const std::string& t) override { errors.push_back(t); }
    void hint(const std::string&, const std::string&) override {}
    void success(const std::string&, const std::string&) override {}
    void hideError() override {}
    void hideSuccess() override {}
    void hideHint() override {}
    void sound(const std::string&) override {}
    bool askYesNo(QWidget*, const std::string&, const std::string&) override { return true; }
    int choose(QWidget*, const std::string&, const std::string&,
               const std::vector<Button>&) override
    {
        return 0;
    }
    std::string chooseFile(QWidget*, const FileDialog&) override { return {}; }
    bool startProgram(const std::string&, const std::vector<std::string>&) override
    {
        return false;
    }
    bool openUrl(const std::string&) override { return false; }
    void showHelp(const std::string&) override {}
    void aboutBox() override {}
    void endProgram() override {}
    void setMenuEnabled(bool) override {}
    void statusText(const std::string&) override {}
};

double seconds(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ends the benchmark when a timed run failed.
void checkRun(const char* kind, const std::string& file, const std::vector<std::string>& errors)
{
    std::error_code ec;
    if (errors.empty() && std::filesystem::exists(file, ec))
        return;
    std::fprintf(stderr, "bench_calcwindow: the run %s failed (%s)\n", kind,
                 errors.empty() ? ("no file " + file).c_str() : errors.front().c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::filesystem::path folder = benchjob::outputFolder(argc, argv, "bench_calcwindow");
    if (folder.empty())
        return 2;
    terrakit::setdllinit();
    const std::string fileText = (folder / "lsx_bench_calcwindow.gsa").string();
    gcPfadProto = gcPfadDaten = gcPfadExtern = (folder / "lsx_bench_").string();

    // The engine alone.
    benchjob::JobHost host;
    host.qualityCheck = true;
    CalcEngine engine(host);
    benchjob::prepare(engine, host, gcPfadProto, fileText);
    const auto aloneRun = [&](unsigned threads) {
        engine.computeThreads = threads;
        double best = 1e9;
        for (int i = 0; i < 1; ++i) {
            std::filesystem::remove(fileText);
            const auto t0 = std::chrono::steady_clock::now();
            engine.NTV2BERECHNEN();
            best = std::min(best, seconds(t0));
            checkRun("of the engine alone", fileText, {});
        }
        return best;
    };

    // The same run through the window's compute button.
    SilentServices services;
    DTACALCPAR window(nullptr, services);
    window.show();
    QApplication::processEvents();
    gcDateiNtv2 = fileText;
    window.setText("DATEINAMEN", fileText);
    window.setText("MASHLAT", "499");
    window.setText("MASHLON", "499");
    window.setChecked("RADIOHELM", true);
    window.setChecked("CHECKQUALITAET", true);
    window.setChecked("CHECKERZEUGEGSB", false);
    benchjob::fill(window.engine());
    for (const auto& [name, text] : benchjob::gridFields(window.engine().grid))
        window.setText(name, text);

    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 t = clock.elapsed();
        longestGap = std::max(longestGap, t - last);
        last = t;
    });
    const auto windowRun = [&](unsigned threads) {
        window.engine().computeThreads = threads;
        double best = 1e9;
        for (int i = 0; i < 1; ++i) {
            std::filesystem::remove(fileText);
            clock.start();
            last = 0;
            tick.start(10);
            services.errors.clear();
            const auto t0 = std::chrono::steady_clock::now();
            window.invokeCommand("BUTBERECHNEN");
            best = std::min(best, seconds(t0));
            // The stretch from the last tick to the run's end counts too:
            // a run that never lets the timer tick has gone its whole time
            // without running events.
            longestGap = std::max(longestGap, clock.elapsed() - last);
            tick.stop();
            checkRun("through the window", fileText, services.errors);
        }
        return best;
    };

    std::printf("grid run, 10000 points, 500 x 500 nodes\n");
    for (const unsigned threads : {0u, 1u}) {
        // The two kinds take turns, each keeping its best time, so that a
        // moment in which others load the machine does not decide alone.
        double aloneTime = 1e9, windowed = 1e9;
        longestGap = 0;
        for (int round = 0; round < kRounds; ++round) {
            aloneTime = std::min(aloneTime, aloneRun(threads));
            windowed = std::min(windowed, windowRun(threads));
        }
        std::printf("%s: engine alone %.3f s, through the window %.3f s, ratio %.2f (at most "
                    "1.15); longest time without pending events run %.3f s (at most 0.100)\n",
                    threads == 0 ? "all cores" : "one thread", aloneTime, windowed,
                    windowed / aloneTime, longestGap / 1000.0);
    }

    // A cancel 0.1 s into a run on one thread.
    std::filesystem::remove(fileText);
    window.engine().computeThreads = 1;
    services.errors.clear();
    std::chrono::steady_clock::time_point pressed;
    bool cancelled = false;
    QTimer::singleShot(100, [&] {
        pressed = std::chrono::steady_clock::now();
        cancelled = true;
        window.invokeCommand("BUTBERECHNEN");
    });
    window.invokeCommand("BUTBERECHNEN");
    if (!cancelled) {
        std::printf("the run ended before the cancel\n");
    } else {
        const double took = seconds(pressed);
        std::error_code ec;
        const bool reported = services.errors.size() == 1 &&
                              services.errors.front() == window.engine().message(kMsgCancelled) &&
                              !std::filesystem::exists(fileText, ec);
        std::printf("cancel took %.3f s (at most 0.200)%s\n", took,
                    reported ? "" : "; the run did not end as cancelled");
    }
    std::filesystem::remove(fileText);
    window.DESTROY();
    return 0;
}
