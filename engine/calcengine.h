// CalcEngine: the grid modelling engine of the main data window.
//
// The engine's methods keep the names under which the main data window
// offers them (NTV2LESEKOORD, NTV2NORMALKOORD, SCHREIBEPROTO, ...). The
// class holds the window's run state, the grid definition and the analysis
// cache, and reaches everything else of the window (form values, message
// popups, questions, busy state, status timer, event pump, clock) through
// the CalcHost given to the constructor. It includes no Qt: the main data
// window owns or derives from it, tests drive it with a fake host.
//
// Conventions
// - Methods that can fail return true on success and hand results and
//   error texts back by reference; a failing step shows its message through
//   the host.
// - Messages are numbered: aTexte[n] is message n (entry 0 unused); the
//   numbers the engine uses are named in engine/messages.h. A "#"
//   in a message is replaced by a value (message()).
// - Geographic blocks hold longitude, latitude [deg] and height [m] per
//   point; geocentric blocks X, Y, Z [m].
// - Ellipsoid axes {a, b} [m]; Helmert parameters as the geodesy layer
//   delivers them: tx, ty, tz [m], rx, ry, rz [arc seconds], scale [ppm].
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calchost.h"
#include "engine/messages.h"
#include "engine/geofunc.h"
#include "engine/griddefinition.h"
#include "engine/koordblock.h"
#include "engine/runinputs.h"
#include "lib/eventloop.h"

using HelmertParameters = std::array<double, 7>;

// The line end of protocol entries and of the warnings (cWarnungen).
inline constexpr const char* kCrLf = "\r\n";

class CalcEngine {
public:
    explicit CalcEngine(CalcHost& host);
    virtual ~CalcEngine() = default;
    CalcEngine(const CalcEngine&) = delete;
    CalcEngine& operator=(const CalcEngine&) = delete;

    CalcHost& host() { return host_; }
    const CalcHost& host() const { return host_; }

    // ---- run state (all false / empty at creation) ----------------------
    bool lBeschaeftigt = false;     // an analysis or a grid run is in progress
    bool lBerechnungLaeuft = false; // a grid run is in progress
    bool lAnalyseLaeuft = false;    // an analysis is in progress
    bool lAbbruch = false;          // cancel request
    bool lStatusTakt = false;       // progress tick of timer 2
    bool lAnalyseGueltig = false;   // the analysis cache is valid
    bool lBreiteGueltig = false;    // latitude axis of the grid definition valid
    bool lLaengeGueltig = false;    // longitude axis of the grid definition valid
    std::string cWarnungen;         // warnings of the current run, CR LF separated
    // Protocol file state: 0 not created since the start (or the creation
    // failed), -1 the last open failed, 1 created and last written.
    int pProtoDatei = 0;
    // The current task has said that its protocol cannot be written (it
    // says so once; every task starts with false).
    bool protocolFailureSaid = false;

    // ---- grid definition ------------------------------------------------
    GridDefinition grid;

    // ---- analysis cache -------------------------------------------------
    KOORDBLOCK pKoordQuelle;
    KOORDBLOCK pKoordZiel;
    PointFileRows aPunkteQuelle;
    PointFileRows aPunkteZiel;
    EllipsoidAxes aEllAchsenQuelle{0.0, 0.0};
    EllipsoidAxes aEllAchsenZiel{0.0, 0.0};
    HelmertParameters aHelmert{};
    uint32_t nPunkte = 0;
    // The inputs the analysis read the cached points from (taken before it
    // read the files). The cache serves a grid run only while the run's own
    // inputs (runInputs()) equal them and the run writes no coordinate list
    // (the lists are written as the files are read).
    RunInputs analysisInputs;
    // The digests of the bytes the cached points were read from.
    PointFileDigests analysisDigests;

    // ---- ellipsoids of the form -----------------------------------------
    // One entry {a, b} per item of COMELLQ / COMELLZ (item k is entry k-1);
    // the last item is the user-defined ellipsoid 1000.
    std::vector<EllipsoidAxes> aEllQuelle;
    std::vector<EllipsoidAxes> aEllZiel;
    double nAbplattungQuelle = 0.0;
    double nAbplattungZiel = 0.0;
    bool lEllUserQuelle = false;
    bool lEllUserZiel = false;

    // ---- message table --------------------------------------------------
    // aTexte[n] is message n, n = 1..200; entry 0 is unused.
    std::vector<std::string> aTexte = std::vector<std::string>(201);

    // Message n ("" for a number outside the table).
    const std::string& message(CalcMessage n) const;
    // Message n with its "#"s replaced one after the other by the values.
    std::string message(CalcMessage n, std::initializer_list<std::string> values) const;
    // A whole number in decimal without leading blanks.
    static std::string numberText(long long value);
    // The message that says what is wrong with a grid (griddef::message),
    // its "#" filled in; "" for griddef::Fault::None.
    std::string gridFaultMessage(griddef::Fault f) const;
    // Message n about point k (from 1) of a point file: its "#"s filled in
    // with the point's name, its line and the file.
    std::string pointMessage(CalcMessage n, const PointFileRows& rows, uint32_t k,
                             const std::string& file) const;
    // Why a write to the file failed with the errno value `error`, as the
    // user reads it (lsx::writeRefusal: a name another user planted is
    // said to be one, message 95).
    std::string writeRefusal(const std::string& file, int error) const;
    // Message 197: the file cannot be written, and why (writeRefusal).
    std::string cannotWrite(const std::string& file, int error) const;

    // The inputs a normalisation would read now: the host's point files,
    // their stamps on disk and the form's reading options; the ellipsoids
    // as the engine's tables hold them.
    RunInputs runInputs() const;
    // The digests of the host's point files as they are now (each read
    // once more).
    PointFileDigests pointFileDigests() const;
    // Whether the analysis cache holds the points a normalisation would
    // read now: lAnalyseGueltig, the inputs it was made from are the
    // current ones (the stamps on disk included), and then, the stamps
    // being no proof, the files hold the bytes the points were read from.
    bool analysisServes() const;

    // ---- services of the window -----------------------------------------
    // Clears lStatusTakt and (re)starts timer 2 through the host.
    void INITSTATUSTIMER();
    // The event pump (through the host).
    void VOEVENTLOOP();
    // The event pump as a callable for the conversion functions.
    EventPump pump();

    // ---- protocol log ---------------------------------------------------
    // Appends text and CR LF to "protocol_lsx.log" in the host's protocol
    // folder; the first call of the program's run creates the file with its
    // full name and two empty lines at the top (and tells the host); a log
    // missing later (another folder, deleted) is created again the same
    // way. An entry is written whole or not at all; one that cannot be
    // written is lost, and the first such loss of a task is shown as a hint
    // naming the file and the reason.
    CalcEngine& SCHREIBEPROTO(const std::string& text);

    // ---- identical points -----------------------------------------------
    // Reads one open point file (fileNo 1 source, else target; format
    // 1..26) into a new block and row list. On success count = points and
    // error is empty; on failure count = 0 and error holds the message.
    // When digest is given, it receives the digest of the bytes read, from
    // where the read began to the end of the file (of a stream just opened,
    // the whole file), taken as the points are read from them (the lines
    // after the last point read only for it); nothing when the read fails.
    bool NTV2LESEKOORD(std::FILE* file, uint16_t fileNo, uint16_t format, KOORDBLOCK& block,
                       PointFileRows& rows, uint32_t& count, std::string& error,
                       std::optional<lsx::Digest>* digest = nullptr);

    // A caller's own check of the normalised source points (count of them,
    // with their rows), made before anything is estimated from them: the
    // message that names the first point refused, or "" when every point
    // passes.
    using SourceCheck = std::function<std::string(const KOORDBLOCK& source,
                                                  const PointFileRows& rows, uint32_t count)>;

    // Reads and normalises both point files named on the form into
    // geographic blocks, writes the optional coordinate lists, runs the
    // optional outlier test and removal, the caller's check of the source
    // points (a refusal ends it with that message) and, for the models
    // RADIOHELM and RADIOZWANG, estimates the overall Helmert parameters.
    // When digests is given, it receives the digests of the bytes the
    // points were read from (NTV2LESEKOORD).
    bool NTV2NORMALKOORD(KOORDBLOCK& source, EllipsoidAxes& sourceAxes, PointFileRows& sourceRows,
                         KOORDBLOCK& target, EllipsoidAxes& targetAxes, PointFileRows& targetRows,
                         HelmertParameters& helmert, uint32_t& count, std::string& error,
                         PointFileDigests* digests = nullptr, const SourceCheck& check = {});

    // ---- ellipsoid values -----------------------------------------------
    // Inverse flattening f = a / (a - b) from the axes; message 51 on
    // failure when report is set.
    bool CALCFLATT(double a, double b, double& f, bool report);
    // Semi-minor axis b = a - a / f; message 51 on failure when report is set.
    bool CALCELLAXIS(double a, double& b, double f, bool report);

    // ---- Helmert --------------------------------------------------------
    // Estimates the Helmert parameters carrying the geographic source
    // points onto the geographic target points (count points each).
    // An estimate refused because of one pair of points (a blunder in either
    // file, such as a pole standing in one of them) names that pair, with
    // its lines and files where `pairs` gives them, and how far it lies from
    // where the other pairs place it.
    struct PointPairs {
        const PointFileRows* source = nullptr;
        const PointFileRows* target = nullptr;
        std::string sourceFile, targetFile;
    };
    bool NTV2CREATEHELM(const double* source, const double* target, uint32_t count,
                        const EllipsoidAxes& sourceAxes, const EllipsoidAxes& targetAxes,
                        HelmertParameters& parameters, std::string& error,
                        const PointPairs* pairs = nullptr);
    // Transforms one geographic position [deg] with the parameters; the
    // outputs are written only on success.
    bool NTV2TRANSHELM(double lon, double lat, const HelmertParameters& parameters, double& newLon,
                       double& newLat, std::string& error);
    // Corrects one transformed geographic position [deg] by the residuals of
    // the identical points (geocentric source and target points of the
    // estimate); the position is written only on success.
    bool NTV2KORRIGIEREN(double& lon, double& lat, const double* source, const double* target,
                         uint32_t count, const HelmertParameters& parameters,
                         const EllipsoidAxes& axes);

    // ---- outliers -------------------------------------------------------
    // Tests the geographic pairs for outliers, reports them in the protocol
    // and appends their indices (from 1, ascending, unique) to outliers.
    // False when the test failed.
    bool NTV2AUSREISSER(const double* source, const EllipsoidAxes& sourceAxes,
                        const PointFileRows& sourceRows, const double* target,
                        const EllipsoidAxes& targetAxes, const PointFileRows& targetRows,
                        uint32_t count, std::vector<int32_t>& outliers);
    // Removes the listed pairs from both blocks and row lists. False when
    // the removal failed (the pairs are removed, the blocks keep their
    // size).
    bool NTV2AUSREISDEL(KOORDBLOCK& source, PointFileRows& sourceRows, KOORDBLOCK& target,
                        PointFileRows& targetRows, uint32_t& count,
                        const std::vector<int32_t>& outliers);

    // ---- coordinate lists -----------------------------------------------
    // Writes coordinate list 1..4 of kind 1..4 ("LSX_..._YYYYMMDDhhmm.txt"
    // in the host's list folder) and records it in the protocol.
    void NTV2SCHREIBKOORD(uint16_t list, uint16_t kind, const double* block,
                          const PointFileRows& rows, uint32_t count);

    // ==== grid: analysis, grid run, NTv2 file, quality check ==============
    // (analysis.cpp, gridrun.cpp, gridnode.cpp, quality.cpp)

    // Model (1 RADIOHELM, 2 RADIOPOLY, 3 RADIOZWANG) under which the
    // analysis cache was filled; 0 when the cache holds nothing. aHelmert
    // was estimated only for 1 and 3.
    int analysisModel = 0;
    // Threads for the node computation: 0 all cores, 1 everything on the
    // calling thread. The records are the same whatever the number.
    unsigned computeThreads = 0;
    // Node windows through the spatial index (false: a plain scan over all
    // points for every window; same records, far slower).
    bool usePointIndex = true;
    // The node loop of a grid run serves the host's event pump at most once
    // per this interval, reading the clock only every few nodes (a pump per
    // node would cost more than a fast node itself); zero: after every node.
    // At most about this interval passes between two pumps, so a cancel
    // arrives that promptly.
    static constexpr std::chrono::milliseconds kNodePumpInterval = kEventPumpInterval;
    std::chrono::nanoseconds nodePumpInterval = kNodePumpInterval;
    // The clock of that interval; empty: the steady clock (tests set their own).
    std::function<std::chrono::steady_clock::time_point()> nodePumpClock;

    // The analyse button: places a cancel request while busy, makes the
    // cache stale and starts the analysis.
    CalcEngine& BUTANALYSIEREN();
    // Proposes the grid from the source points' extent and fills the cache.
    CalcEngine& NTV2ANALYSIEREN();
    // Refits one axis after an edit of the named field ("S_LAT", "N_LAT" or
    // "LAT_INC"; "W_LON", "E_LON" or "LON_INC").
    CalcEngine& NTV2LATCALC(std::string_view field);
    CalcEngine& NTV2LONCALC(std::string_view field);
    // What the refit of an axis says against its fields as they stand (as
    // when a configuration is loaded, its low limit given first): the
    // refusal that NTV2LATCALC or NTV2LONCALC shows, or nothing when a
    // field is blank or the refit keeps the axis.
    std::optional<std::string> gridAxisRefusal(griddef::Axis axis) const;
    // The grid fields of the form (griddef::kFields): the limits S_LAT,
    // N_LAT, W_LON, E_LON [deg] and the mesh widths LAT_INC, LON_INC
    // [arc seconds]. The first of them whose text is blank; "" when none is.
    std::string_view blankGridField() const;
    // The first grid field whose text, not blank, does not show the value
    // the grid definition keeps (beyond what the field's 10 decimals and
    // the fitting to whole meshes may move it; the overflow form of a
    // value too wide for the field shows it); "" when each shows it.
    std::string_view gridFieldNotKept() const;
    // Message n naming a grid field by the label the form shows beside it
    // (its own name when the label is empty): the text, CR LF, the label.
    std::string gridFieldMessage(CalcMessage n, std::string_view field) const;
    // The grid run of the compute button.
    CalcEngine& NTV2BERECHNEN();
    // Checks a binary grid against the identical points; targetAxes are the
    // semi-axes the run gave the geodesy layer for its target side.
    CalcEngine& NTV2QUALITY(const std::string& binaryName, const KOORDBLOCK& source,
                            const KOORDBLOCK& target, const PointFileRows& sourceRows,
                            uint32_t count, const EllipsoidAxes& targetAxes);

private:
    CalcHost& host_;
};
