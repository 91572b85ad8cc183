// The grid run behind the compute button: NTV2BERECHNEN.
//
// The run is one GridRun, whose methods are its steps in order: confirm the
// output file, take the busy state, check the inputs, log them, start the
// file, take the points, write the file's headers, set the ellipsoids, run
// the nodes, finish the file, report (with the binary grid made first when
// it is asked for), check the binary grid and give the window back. A step
// that fails reports its message and later steps skip their work; the
// reporting and giving back always run. The file is written beside its
// name and replaces an earlier file only when complete. With its binary
// form asked for, both are complete before either takes its name, so that
// the two files of a name are of one run. Until then a cancel is honoured;
// from then on the window offers none. A file is said to be written or
// created only once it has its name: with the binary form, the success and
// the binary grid's hint follow the pair.
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/datetext.h"
#include "engine/gridindex.h"
#include "engine/gridnode.h"
#include "engine/gridpipeline.h"
#include "engine/ntv2ascii.h"
#include "engine/protocolblocks.h"
#include "engine/taskfailures.h"
#include "lib/eventloop.h"
#include "lib/filedir.h"
#include "lib/replacement.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using enum CalcMessage;

using lsx::isBlank;

namespace {

namespace fs = std::filesystem;

bool fileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && fs::exists(fs::path(name), ec);
}

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// The grid run's own state, from the input checks to the giving back.
class GridRun : private TaskFailures {
public:
    GridRun(CalcEngine& engine, const CalcFiles& files)
        : TaskFailures(engine), eng(engine), files_(files), outputName(files.ntv2),
          binaryName(ntv2BinaryName(outputName)),
          binaryIsOutput(!outputName.empty() && lsx::sameFile(outputName, binaryName))
    {}

    bool confirmOutput();
    void begin();
    void checkInputs();
    void logInputs();
    void openFile();
    void loadPoints();
    void createFile();
    void setEllipsoids();
    void runNodes();
    void finishFile();
    void reportFallbacks();
    void reportOutcome();
    void checkBinary();
    void end();

private:
    // The NTv2 file could not be written: the message names it and the
    // system's reason.
    void failWriting()
    {
        writeFailed = true;
        fail(eng.cannotWrite(outputName, file->error()));
    }
    std::string binaryFailure(lsx::ReplacementFile& binary);
    bool makePair();
    void filesNamed();
    bool isPointFile(const std::string& name) const
    {
        return lsx::sameFile(name, files_.source) || lsx::sameFile(name, files_.target);
    }
    void nodeJob(GridJob& job, PointIndex& index) const;
    bool completeNode(NodeChunk& chunk, int64_t k, NodeSequence& sequence);
    void logSample(const NodeChunk& chunk, int64_t k);
    bool writeRecords(const NodeChunk& chunk, int64_t first, int64_t k);

    CalcEngine& eng;
    const CalcFiles files_;
    // The output file is taken once: the name asked about is the name
    // written, whatever the file dialogs do meanwhile.
    const std::string outputName;
    const std::string binaryName;
    const bool binaryIsOutput;

    // The model and option of the form, read when the run begins.
    GridModel model = GridModel::GridWide;
    int modelsChosen = 0; // models chosen
    bool poly = false, forced = false, correctResiduals = false;

    // The point data: the analysis cache or the run's own blocks.
    KOORDBLOCK ownSource, ownTarget;
    PointFileRows ownSourceRows, ownTargetRows;
    const KOORDBLOCK* source = &ownSource;
    const KOORDBLOCK* target = &ownTarget;
    const PointFileRows* sourceRows = &ownSourceRows;
    EllipsoidAxes sourceAxes{0.0, 0.0}, targetAxes{0.0, 0.0};
    HelmertParameters helmert{};
    uint32_t n = 0;

    std::optional<Ntv2AsciiWriter> file;
    int64_t nodesPassed = 0; // nodes visited
    uint32_t fallbacks = 0;  // nodes that got the model's fallback
    std::string samples;     // node samples for the protocol
    int64_t sampleStep = 0;
    int64_t nextSample = 1;
    bool binaryCreated = false;
    bool writeFailed = false; // a write of the NTv2 file failed
    bool wantBinary = false;  // the binary form is to be made
};

// An existing output file is replaced only when the user agrees.
bool GridRun::confirmOutput()
{
    if (!outputName.empty() && !binaryIsOutput && fileExists(outputName)) {
        if (!host.askYesNo(eng.message(kMsgOverwriteNtv2))) {
            host.MELDUNGFEHLER(eng.message(kMsgCancelled));
            return false;
        }
    }
    return true;
}

// Busy state and protocol heading.
void GridRun::begin()
{
    eng.cWarnungen.clear();
    const bool helm = host.checked("RADIOHELM");
    poly = host.checked("RADIOPOLY");
    forced = host.checked("RADIOZWANG");
    modelsChosen = int(helm) + int(poly) + int(forced);
    model = poly ? GridModel::ValidityAreas : (forced ? GridModel::Forced : GridModel::GridWide);
    correctResiduals = host.checked("CHECKKLAFFUNGEN");
    eng.lBeschaeftigt = true;
    eng.lBerechnungLaeuft = true;
    host.CONTROLSAUSSCHALTEN();
    host.setEnabled("BUTBERECHNEN", true);
    host.setCaption("BUTBERECHNEN", eng.message(kMsgCancelRun));
    eng.lAbbruch = false;

    eng.protocolFailureSaid = false;
    eng.SCHREIBEPROTO(protocolDateTime(host.now()) + kCrLf + eng.message(kMsgRunTitle));
}

// Input checks.
void GridRun::checkInputs()
{
    const std::string shown(lsx::trimmed(host.text("DATEINAMEN"), " "));
    if (isBlank(shown, lsx::kBlanksAndLineEnds) || outputName.empty())
        fail(eng.message(kMsgNoNtv2File));
    if (ok && shown != outputName && shown != GETPATHCOMPONENTS(outputName))
        fail(eng.message(kMsgNameDiffers));
    if (ok && binaryIsOutput)
        fail(eng.message(kMsgBinaryIsItself));
    // Neither the ASCII file nor, when it is to be made, its binary form may
    // replace one of the run's own point files.
    if (ok &&
        (isPointFile(outputName) || (host.checked("CHECKERZEUGEGSB") && isPointFile(binaryName))))
        fail(eng.message(kMsgNtv2IsPointFile));
    // A mesh count left blank: where the refit refused its axis (as for a
    // configuration loaded with limits or a width it cannot keep), that
    // refusal as the refit said it; else the count is asked for.
    bool countMissing = false;
    std::optional<std::string> refusal;
    for (const griddef::Axis axis : {griddef::Axis::Latitude, griddef::Axis::Longitude}) {
        if (ok && isBlank(host.text(griddef::countField(axis)), lsx::kBlanksAndLineEnds)) {
            countMissing = true;
            if (!refusal)
                refusal = eng.gridAxisRefusal(axis);
        }
    }
    if (countMissing)
        fail(refusal.value_or(eng.message(kMsgMeshCountMissing)));
    // The grid is made as the fields show it: a field left blank (the edit
    // keeps the grid then) or showing a value the edit refused is named.
    if (const std::string_view blank = ok ? eng.blankGridField() : ""; !blank.empty())
        fail(eng.gridFieldMessage(kMsgLimitsIncomplete, blank));
    if (ok && (!eng.lBreiteGueltig || !eng.lLaengeGueltig)) {
        const std::string_view notKept = eng.gridFieldNotKept();
        fail(notKept.empty() ? eng.message(kMsgGridInvalid)
                             : eng.gridFieldMessage(kMsgGridInvalid, notKept));
    }
    if (ok && modelsChosen != 1)
        fail(eng.message(kMsgModelChoice));
    // A line end or another control character in a name would break its
    // header record.
    for (const char* field : {"SYSTEMQ", "SYSTEMZ", "GITTERNAME"}) {
        if (ok && hasControlCharacter(host.text(field)))
            fail(eng.message(kMsgNameWithControlCharacter));
    }
    // The grid definition as an analysis or an edit has kept it; a grid
    // that reaches a pole or lies beyond the antimeridian is no grid the
    // nodes can be computed on.
    for (const griddef::Axis axis : {griddef::Axis::Latitude, griddef::Axis::Longitude}) {
        if (!ok)
            break;
        const griddef::Fault f = eng.grid.fault(griddef::Checks::Kept, axis);
        if (f != griddef::Fault::None)
            fail(eng.gridFaultMessage(f));
    }
    if (const std::string_view notKept = ok ? eng.gridFieldNotKept() : ""; !notKept.empty())
        fail(eng.gridFieldMessage(kMsgGridInvalid, notKept));
}

// Inputs block.
void GridRun::logInputs()
{
    if (!ok)
        return;
    std::string t =
        systemsBlock(host, eng.message(kMsgSourceSystem), eng.message(kMsgTargetSystem));
    t += std::string(kCrLf) + eng.message(kMsgNtv2AndModel) + kCrLf + host.text("DATEINAMEN") +
         kCrLf;
    t += host.caption(poly ? "RADIOPOLY" : (forced ? "RADIOZWANG" : "RADIOHELM")) + kCrLf;
    if (correctResiduals)
        t += host.caption("CHECKKLAFFUNGEN") + kCrLf;
    eng.SCHREIBEPROTO(t);
}

// The NTv2 file is started before any point is read, so that a folder it
// cannot be written to is said at once. It is written beside its name and
// takes the name only when complete (finishFile): a run that fails or is
// cancelled leaves an earlier file as it was.
void GridRun::openFile()
{
    if (!ok)
        return;
    file.emplace(outputName);
    if (!file->ok())
        failWriting();
}

// Point data, from the analysis cache or read anew.
void GridRun::loadPoints()
{
    if (!ok)
        return;
    // The cached points serve only the inputs they were read from: another
    // point file, a file changed on disk or another reading option makes
    // them stale (as a model click does), and the files are read anew.
    if (eng.lAnalyseGueltig && !eng.analysisServes())
        eng.lAnalyseGueltig = false;
    // The coordinate lists are written as the files are read: a run that is
    // to write them reads the files, and the cache stays for a later run.
    const bool writesLists = host.checked("CHECKORGOUT") || host.checked("CHECKGEOOUT");
    if (eng.lAnalyseGueltig && !writesLists) {
        source = &eng.pKoordQuelle;
        target = &eng.pKoordZiel;
        sourceRows = &eng.aPunkteQuelle;
        sourceAxes = eng.aEllAchsenQuelle;
        targetAxes = eng.aEllAchsenZiel;
        n = eng.nPunkte;
        // Every model needs the all-points parameters (a nearest point's
        // shift is carried to its node by them); an analysis under the
        // validity-area model estimated none, so estimate them from the
        // cached points.
        const bool hasParameters = eng.analysisModel == 1 || eng.analysisModel == 3;
        if (!hasParameters) {
            std::string text;
            HelmertParameters p{};
            const CalcEngine::PointPairs pairs{&eng.aPunkteQuelle, &eng.aPunkteZiel, files_.source,
                                               files_.target};
            if (eng.NTV2CREATEHELM(eng.pKoordQuelle.data(), eng.pKoordZiel.data(), eng.nPunkte,
                                   eng.aEllAchsenQuelle, eng.aEllAchsenZiel, p, text, &pairs)) {
                eng.aHelmert = p;
                eng.analysisModel = static_cast<int>(model);
            } else {
                failShown(text);
            }
        }
        helmert = eng.aHelmert;
    } else {
        std::string text;
        if (!eng.NTV2NORMALKOORD(ownSource, sourceAxes, ownSourceRows, ownTarget, targetAxes,
                                 ownTargetRows, helmert, n, text))
            failShown(text);
        // The normalisation estimates the all-points parameters for the
        // grid-wide and forced-values models only.
        else if (model == GridModel::ValidityAreas) {
            const CalcEngine::PointPairs pairs{&ownSourceRows, &ownTargetRows, files_.source,
                                               files_.target};
            if (!eng.NTV2CREATEHELM(ownSource.data(), ownTarget.data(), n, sourceAxes, targetAxes,
                                    helmert, text, &pairs))
                failShown(text);
        }
    }
    if (ok && (source->points() < n || target->points() < n || n == 0))
        fail(eng.message(kMsgGridInvalid));
}

// Create the NTv2 file (an existing one is emptied), its headers and
// their copies in the protocol.
void GridRun::createFile()
{
    if (!ok)
        return;
    eng.SCHREIBEPROTO(limitsBlock(eng.message(kMsgGridLimits), eng.message(kMsgDegrees),
                                  eng.message(kMsgArcSeconds), eng.grid));
    eng.SCHREIBEPROTO(meshCountsBlock(eng, eng.message(kMsgMeshCounts)));

    const std::pair<const char*, const char*> names[] = {
        {"SYSTEMQ", "SOURCE"}, {"SYSTEMZ", "TARGET"}, {"GITTERNAME", "GRID_1"}};
    std::string values[3];
    for (int k = 0; k < 3; ++k) {
        std::string v = host.text(names[k].first);
        if (v.empty()) {
            v = names[k].second;
            host.setText(names[k].first, v);
        }
        values[k] = ntv2Name(v);
    }
    Ntv2Header header;
    header.systemF = values[0];
    header.systemT = values[1];
    header.subgrid = values[2];
    header.source = sourceAxes;
    header.target = targetAxes;
    header.date = host.now();
    header.grid = eng.grid;
    if (!file->headers(header))
        failWriting();
    eng.SCHREIBEPROTO(eng.message(kMsgOverviewHeader) + kCrLf + ntv2OverviewProtocol(header));
    eng.SCHREIBEPROTO(eng.message(kMsgSubgridHeader) + kCrLf + ntv2SubgridProtocol(header));
}

// The two ellipsoids.
void GridRun::setEllipsoids()
{
    if (ok && !terrakit::setuserellsource(1000, sourceAxes[0], sourceAxes[1]))
        fail(eng.message(kMsgSourceEllipsoidInvalid));
    if (ok && !terrakit::setuserelltarget(1000, targetAxes[0], targetAxes[1]))
        fail(eng.message(kMsgTargetEllipsoidInvalid));
}

// The node computation's inputs; index is filled when the engine uses one.
void GridRun::nodeJob(GridJob& job, PointIndex& index) const
{
    job.source = source->data();
    job.target = target->data();
    job.n = n;
    job.sourceAxes = sourceAxes;
    job.targetAxes = targetAxes;
    job.helmert = helmert;
    job.grid = eng.grid;
    job.model = model;
    job.correctResiduals = correctResiduals;
    // The form's controls are disabled during the run: the quality option
    // cannot change between nodes, so it is read once.
    job.writeAccuracy = host.checked("CHECKQUALITAET");
    if (eng.usePointIndex) {
        index.build(job.source, n, eng.grid.LAT_INC, eng.grid.LON_INC);
        job.index = &index;
    }
}

// Completes node k of a chunk that is not clean; false (with the error
// reported) when the run must stop.
bool GridRun::completeNode(NodeChunk& chunk, int64_t k, NodeSequence& sequence)
{
    NodeResult& e = chunk.result(k);
    // The node's error, before its model's rule and after it.
    const auto failed = [&] {
        if (e.error == nodeError(kMsgNoMemory))
            fail(eng.message(kMsgNoMemory));
        else if (e.error == nodeError(kMsgGeocentricFailed))
            fail(eng.message(kMsgGeocentricFailed, {CalcEngine::numberText(e.errorPos)}));
        else if (e.error == nodeError(kMsgGridInvalid))
            fail(eng.message(kMsgGridInvalid));
        return e.error != 0;
    };
    if (failed())
        return false;
    const int64_t columns = eng.grid.columns();
    sequence.resolve(static_cast<int32_t>(k % columns), e, fallbacks);
    if (failed())
        return false;
    if (!e.fits) {
        fail(eng.message(kMsgRecordOverflow, {CalcEngine::numberText(nodesPassed)}));
        return false;
    }
    chunk.putRecord(k);
    return true;
}

// The protocol samples the first node, the last and every sampleStep-th;
// nextSample is the next of them (counted from 1).
void GridRun::logSample(const NodeChunk& chunk, int64_t k)
{
    if (nodesPassed != nextSample)
        return;
    if (nodesPassed == 1)
        samples = eng.message(kMsgNodeSamples) + kCrLf + eng.message(kMsgNodeSampleColumns) + kCrLf;
    samples += eng.message(kMsgNode) + " " + CalcEngine::numberText(nodesPassed) + ": " +
               std::string(lsx::trimmedLeft(std::string_view(chunk.record(k), 40), " ")) + kCrLf;
    const int64_t next =
        sampleStep > 0 ? (nodesPassed / sampleStep + 1) * sampleStep : eng.grid.GS_COUNT;
    nextSample = std::min<int64_t>(next, eng.grid.GS_COUNT);
}

// The records of nodes first .. k-1 of a chunk go to the file; false (with
// the error reported) when the file took them not.
bool GridRun::writeRecords(const NodeChunk& chunk, int64_t first, int64_t k)
{
    if (file->records(chunk.record(first),
                      static_cast<std::size_t>(k - first) * NodeChunk::kRecordLength))
        return true;
    failWriting();
    return false;
}

// The node loop.
void GridRun::runNodes()
{
    if (!ok)
        return;
    host.MELDUNGHINWEIS(eng.message(kMsgComputingNodes), "");
    eng.INITSTATUSTIMER();

    GridJob job;
    PointIndex index;
    nodeJob(job, index);
    unsigned threads = eng.computeThreads;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());

    NodePipeline pipeline(job, threads);
    NodeSequence sequence(job);
    const std::function<void()> onWait = [this] { eng.VOEVENTLOOP(); };
    sampleStep = eng.grid.GS_COUNT / 20;
    const int64_t columns = eng.grid.columns();
    HelmertParameters lastParameters{};
    bool parametersSet = false;
    PumpThrottle pumpDue(eng.nodePumpInterval, eng.nodePumpClock);
    // Chunk by chunk in file order; the cancel and every error still node
    // by node, the event pump at the first node and then by time (after
    // every node when the engine's interval is zero). The records of a
    // clean chunk are final; in any other chunk each node is completed here.
    for (int64_t k = 0; k < eng.grid.GS_COUNT && ok;) {
        NodeChunk& chunk = pipeline.take(k, onWait);
        const int64_t first = k;
        const bool clean = chunk.clean();
        for (; k < chunk.end(); ++k) {
            ++nodesPassed;
            if (pumpDue.due())
                eng.VOEVENTLOOP();
            if (eng.lAbbruch) {
                fail(eng.message(kMsgCancelled));
                break;
            }
            if (!clean && !completeNode(chunk, k, sequence))
                break;
            logSample(chunk, k);
            if (eng.lStatusTakt) {
                host.MELDUNGHINWEIS(
                    eng.message(kMsgNodeProgress, {CalcEngine::numberText(nodesPassed),
                                                   CalcEngine::numberText(eng.grid.GS_COUNT)}),
                    "");
                eng.lStatusTakt = false;
            }
        }
        // Nodes first .. k-1 are done (all of the chunk unless the loop
        // stopped at node k); their records go to the file while the run
        // goes on. The run stops at the first write that fails.
        if (clean)
            chunk.applySummary(k, static_cast<int32_t>(columns), sequence, fallbacks);
        if (pipeline.lastParameters(chunk, k, lastParameters))
            parametersSet = true;
        if (ok && !writeRecords(chunk, first, k))
            break;
        if (k < chunk.end())
            break;
        pipeline.release(chunk);
    }
    // The geodesy layer keeps the reference system of the last local
    // estimate, as if every node had set its own.
    if (parametersSet)
        terrakit::setuserrefsys(1, lastParameters[0], lastParameters[1], lastParameters[2],
                                lastParameters[3], lastParameters[4], lastParameters[5],
                                lastParameters[6]);
}

// Closing record and node samples; the complete file replaces the
// earlier one. A file whose binary form is to be made stays unnamed until
// that is made too (makePair). A failed or cancelled run discards its file,
// so that an earlier file of the name stays as it was.
void GridRun::finishFile()
{
    if (!file)
        return;
    if (ok) {
        wantBinary = host.checked("CHECKERZEUGEGSB");
        if (!(wantBinary ? file->complete() : file->finish()))
            failWriting();
        else
            eng.SCHREIBEPROTO(samples);
    }
    if (ok && wantBinary)
        return;
    file.reset(); // discards a file that did not take its name
    if (ok)
        filesNamed();
}

// The files have their names: a cancel could no longer undo anything, so
// the window stops offering it.
void GridRun::filesNamed()
{
    host.setEnabled("BUTBERECHNEN", false);
    host.setCaption("BUTBERECHNEN", eng.message(kMsgComputeButton));
}

// The summary: nodes visited, and those that got the model's fallback (a
// node that took a nearest point's shift got a shift of its own, which the
// summary's words do not describe).
void GridRun::reportFallbacks()
{
    if (fallbacks == 0)
        return;
    const CalcMessage m = model == GridModel::GridWide        ? kMsgWithoutLocalGridWide
                          : model == GridModel::ValidityAreas ? kMsgWithoutLocalValidity
                                                              : kMsgWithoutLocalForced;
    const std::string t = eng.message(kMsgNodesComputed, {CalcEngine::numberText(nodesPassed)}) +
                          kCrLf + eng.message(m, {CalcEngine::numberText(fallbacks)}) + kCrLf +
                          eng.message(kMsgCheckLimits);
    eng.cWarnungen += t + kCrLf;
    // After a failed write the summary stays in the protocol: as a note
    // after the error it would read as if the grid had been made.
    if (writeFailed)
        return;
    std::string display = t;
    for (std::size_t p; (p = display.find(kCrLf)) != std::string::npos;)
        display.replace(p, 2, " ");
    host.MELDUNGHINWEIS(display);
}

// Warnings and outcome. With the binary form asked for, the pair takes its
// names first: the success and the binary grid's hint are said after it,
// and a pair that failed or was cancelled says only that.
void GridRun::reportOutcome()
{
    if (!eng.cWarnungen.empty())
        eng.SCHREIBEPROTO(eng.message(kMsgWarnings) + kCrLf + eng.cWarnungen);
    if (ok && wantBinary && file && !makePair())
        return;
    std::string outcome;
    if (ok) {
        outcome =
            eng.message(kMsgNtv2Written, {outputName, CalcEngine::numberText(eng.grid.GS_COUNT)});
        host.MELDUNGERFOLG(outcome, "SystemAsterisk");
    } else {
        outcome = eng.message(kMsgNoResult);
        host.TON("SystemHand");
    }
    eng.SCHREIBEPROTO(outcome + kCrLf);
    if (binaryCreated) {
        const std::string created =
            eng.message(kMsgBinaryCreated, {binaryName, CalcEngine::numberText(eng.grid.GS_COUNT)});
        host.MELDUNGHINWEIS(created);
        eng.SCHREIBEPROTO(created);
    }
}

// Converts the complete, still unnamed ASCII file into the binary grid's
// temporary: "" when that is complete, else the failure's text (message 82
// and what went wrong).
std::string GridRun::binaryFailure(lsx::ReplacementFile& binary)
{
    const auto cannotWrite = [&] {
        return eng.message(kMsgBinaryFailed) + kCrLf + eng.cannotWrite(binaryName, binary.error());
    };
    if (!binary.ok())
        return cannotWrite();
    std::vector<char> bytes;
    if (!terrakit::convntvascii2mem(file->replacement()->contentsPath(), outputName, bytes)) {
        std::string lib;
        terrakit::geterrorcode(lib);
        return eng.message(kMsgBinaryFailed) + kCrLf + lib;
    }
    if (!binary.write(std::string_view(bytes.data(), bytes.size())))
        return cannotWrite();
    return {};
}

// The binary grid goes to a temporary of its own; then the two files take
// their names, one right after the other: true. A cancel up to that point
// or a failure drops both temporaries: the earlier files of both names stay
// as they were, and the error says so (false).
bool GridRun::makePair()
{
    host.MELDUNGHINWEIS(eng.message(kMsgBinaryCreating, {binaryName}));
    lsx::ReplacementFile binary(binaryName);
    std::string t; // the failure's text
    // The hint may have waited for the popups and let a cancel in.
    if (!eng.lAbbruch && (t = binaryFailure(binary)).empty()) {
        // A click while the binary grid was made is taken before the
        // files take their names.
        eng.VOEVENTLOOP();
        if (!eng.lAbbruch) {
            lsx::ReplacementFile& ascii = *file->replacement();
            if (lsx::commitPair(ascii, binary) == 0) {
                file.reset();
                binaryCreated = true;
                filesNamed();
                return true;
            }
            t = ascii.ok() ? eng.message(kMsgBinaryFailed) + kCrLf +
                                 eng.cannotWrite(binaryName, binary.error())
                           : eng.cannotWrite(outputName, ascii.error());
        }
    }
    file.reset();
    binary.abandon();
    // A failure says that neither file was replaced. The protocol entry
    // ends as that of every failed or cancelled run does.
    const bool cancelled = t.empty();
    t = cancelled ? eng.message(kMsgCancelled) : t + kCrLf + eng.message(kMsgNoResult);
    host.MELDUNGFEHLER(t);
    failShown(t);
    eng.SCHREIBEPROTO(cancelled ? t + kCrLf + eng.message(kMsgNoResult) : t);
    host.TON("SystemHand");
    return false;
}

// The run's entry ends with an empty line; quality check of the new binary
// grid.
void GridRun::checkBinary()
{
    eng.SCHREIBEPROTO("");
    if (ok && binaryCreated && host.checked("CHECKPRUEFEGSB"))
        eng.NTV2QUALITY(binaryName, *source, *target, *sourceRows, n, targetAxes);
}

// Give the window back (the run's own blocks go with the run).
void GridRun::end()
{
    host.CONTROLSEINSCHALTEN();
    host.setCaption("BUTBERECHNEN", eng.message(kMsgComputeButton));
    eng.lBerechnungLaeuft = false;
    eng.lBeschaeftigt = false;
}

} // namespace

CalcEngine& CalcEngine::NTV2BERECHNEN()
{
    // One run at a time; clear the popups.
    if (lBeschaeftigt)
        return *this;
    host_.HIDEERFOLG();
    host_.HIDEHINWEIS();
    host_.HIDEFEHLER();

    GridRun run(*this, host_.runFiles());
    if (!run.confirmOutput())
        return *this;
    run.begin();
    run.checkInputs();
    run.logInputs();
    run.openFile();
    run.loadPoints();
    run.createFile();
    run.setEllipsoids();
    run.runNodes();
    run.finishFile();
    run.reportFallbacks();
    run.reportOutcome();
    run.checkBinary();
    run.end();
    return *this;
}
