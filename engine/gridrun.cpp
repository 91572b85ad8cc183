// The grid run behind the compute button: NTV2BERECHNEN.
//
// The run is one GridRun, whose methods are its steps in order: confirm the
// output file, take the busy state, check the inputs, log them, take the
// points, create the file with its headers, set the ellipsoids, run the
// nodes, finish the file, report, make the binary grid and give the window
// back. A step that fails reports its message and later steps skip their
// work; the reporting and giving back always run.
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/gridhilfe.h"
#include "engine/gridindex.h"
#include "engine/gridnode.h"
#include "engine/gridpipeline.h"
#include "engine/ntv2ascii.h"
#include "lib/filedir.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

using namespace gridhilfe;

namespace {

namespace fs = std::filesystem;

bool existiert(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && fs::exists(fs::path(name), ec);
}

// Two names for one file: equal texts, or the same file on disk.
bool gleicheDatei(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec) && !ec;
}

std::string fehlerText(int err)
{
    char buf[256];
    const char* t = strerror_r(err, buf, sizeof buf);
    return t ? std::string(t) : std::string("I/O error");
}

// The grid run's own state, from the input checks to the giving back.
class GridRun {
public:
    GridRun(CalcEngine& engine, const CalcFiles& files)
        : eng(engine), host(engine.host()), files_(files), datei(files.ntv2),
          binaer(ntv2BinaerName(datei)), binaerGleich(!datei.empty() && gleicheDatei(datei, binaer))
    {}

    bool confirmOutput();
    void begin();
    void checkInputs();
    void logInputs();
    void loadPoints();
    void createFile();
    void setEllipsoids();
    void runNodes();
    void finishFile();
    void reportWithoutLocal();
    void reportOutcome();
    void makeBinary();
    void end();

private:
    // Report error text: popup, warnings, success flag.
    void fehler(const std::string& text)
    {
        host.MELDUNGFEHLER(text);
        eng.cWarnungen += text + CRLF;
        ok = false;
    }
    bool istPunktdatei(const std::string& name) const
    {
        return gleicheDatei(name, files_.source) || gleicheDatei(name, files_.target);
    }
    void nodeJob(GitterJob& job, PunktIndex& index) const;
    bool completeNode(KnotenStueck& stueck, int64_t k, KnotenFolge& folge);
    void logSample(const KnotenStueck& stueck, int64_t k);
    void writeRecords(const KnotenStueck& stueck, int64_t anfang, int64_t k);

    CalcEngine& eng;
    CalcHost& host;
    const CalcFiles files_;
    // The output file is taken once: the name asked about is the name
    // written, whatever the file dialogs do meanwhile.
    const std::string datei;
    const std::string binaer;
    const bool binaerGleich;
    bool ok = true;

    // The model and option of the form, read when the run begins.
    GitterModell modell = GitterModell::Gitterweit;
    int modelle = 0; // models chosen
    bool poly = false, zwang = false, klaffungen = false;

    // The point data: the analysis cache or the run's own blocks.
    KOORDBLOCK eigeneQ, eigeneZ;
    PUNKTLISTE eigeneZeilenQ, eigeneZeilenZ;
    const KOORDBLOCK* quelle = &eigeneQ;
    const KOORDBLOCK* ziel = &eigeneZ;
    const PUNKTLISTE* zeilenQ = &eigeneZeilenQ;
    ELLACHSEN achsenQ{0.0, 0.0}, achsenZ{0.0, 0.0};
    HELMERTPARAM helmert{};
    uint32_t n = 0;

    std::optional<Ntv2AsciiWriter> file;
    int64_t zaehler = 0;    // nodes passed to the file
    uint32_t ohneLokal = 0; // nodes without a local estimate
    std::string proben;     // node samples for the protocol
    int64_t probeSchritt = 0;
    int64_t naechsteProbe = 1;
    bool binaerErstellt = false;
};

// 3: an existing output file is replaced only when the user agrees.
bool GridRun::confirmOutput()
{
    if (!datei.empty() && !binaerGleich && existiert(datei)) {
        if (!host.askYesNo(eng.MSG(kMsgOverwriteNtv2))) {
            host.MELDUNGFEHLER(eng.MSG(kMsgCancelled));
            return false;
        }
    }
    return true;
}

// 4-5: busy state and protocol heading.
void GridRun::begin()
{
    eng.cWarnungen.clear();
    const bool helm = host.checked("RADIOHELM");
    poly = host.checked("RADIOPOLY");
    zwang = host.checked("RADIOZWANG");
    modelle = int(helm) + int(poly) + int(zwang);
    modell =
        poly ? GitterModell::Gueltigkeit : (zwang ? GitterModell::Zwang : GitterModell::Gitterweit);
    klaffungen = host.checked("CHECKKLAFFUNGEN");
    eng.lBeschaeftigt = true;
    eng.lBerechnungLaeuft = true;
    host.CONTROLSAUSSCHALTEN();
    host.setEnabled("BUTBERECHNEN", true);
    host.setCaption("BUTBERECHNEN", eng.MSG(kMsgCancelRun));
    eng.lAbbruch = false;

    eng.SCHREIBEPROTO(datumZeit(host.now()) + CRLF + eng.MSG(kMsgRunTitle));
}

// 6: input checks.
void GridRun::checkInputs()
{
    const std::string angezeigt = trim(host.text("DATEINAMEN"));
    if (leer(angezeigt) || datei.empty())
        fehler(eng.MSG(kMsgNoNtv2File));
    if (ok && angezeigt != datei && angezeigt != GETPATHCOMPONENTS(datei))
        fehler(eng.MSG(kMsgNameDiffers));
    if (ok && binaerGleich)
        fehler(eng.MSG(kMsgBinaryIsItself));
    // Neither the ASCII file nor, when it is to be made, its binary form may
    // replace one of the run's own point files.
    if (ok && (istPunktdatei(datei) || (host.checked("CHECKERZEUGEGSB") && istPunktdatei(binaer))))
        fehler(eng.MSG(kMsgNtv2IsPointFile));
    if (ok && (leer(host.text("MASHLAT")) || leer(host.text("MASHLON"))))
        fehler(eng.MSG(kMsgMeshCountMissing));
    if (ok && (!eng.lBreiteGueltig || !eng.lLaengeGueltig))
        fehler(eng.MSG(kMsgGridInvalid));
    if (ok && modelle != 1)
        fehler(eng.MSG(kMsgModelChoice));
    if (ok) {
        const long long knoten =
            (static_cast<long long>(eng.MashLat) + 1) * (static_cast<long long>(eng.MashLon) + 1);
        if (eng.MashLat < 1 || eng.MashLon < 1 || knoten != eng.GS_COUNT)
            fehler(eng.MSG(kMsgGridInvalid)); // counts that do not describe one grid
        else if (knoten > kMaxKnoten)
            fehler(eng.MSG(kMsgGridTooLarge, {CalcEngine::NUM(kMaxKnoten)}));
        else if (lsx::roundDecimals(eng.LAT_INC * 3600.0, 6) <= 0.0 ||
                 lsx::roundDecimals(eng.LON_INC * 3600.0, 6) <= 0.0)
            fehler(eng.MSG(kMsgMeshWidthZero));
    }
}

// 7: inputs block.
void GridRun::logInputs()
{
    if (!ok)
        return;
    std::string t = systemsBlock(host, eng.MSG(kMsgSourceSystem), eng.MSG(kMsgTargetSystem));
    t += std::string(CRLF) + eng.MSG(kMsgNtv2AndModel) + CRLF + host.text("DATEINAMEN") + CRLF;
    t += host.caption(poly ? "RADIOPOLY" : (zwang ? "RADIOZWANG" : "RADIOHELM")) + CRLF;
    if (klaffungen)
        t += host.caption("CHECKKLAFFUNGEN") + CRLF;
    eng.SCHREIBEPROTO(t);
}

// 8: point data, from the analysis cache or read anew.
void GridRun::loadPoints()
{
    if (!ok)
        return;
    if (eng.lAnalyseGueltig) {
        quelle = &eng.pKoordQuelle;
        ziel = &eng.pKoordZiel;
        zeilenQ = &eng.aPunkteQuelle;
        achsenQ = eng.aEllAchsenQuelle;
        achsenZ = eng.aEllAchsenZiel;
        n = eng.nPunkte;
        // Every model needs the all-points parameters (a nearest point's
        // shift is carried to its node by them); an analysis under the
        // validity-area model estimated none, so estimate them from the
        // cached points.
        const bool passend = eng.nAnalyseModell == 1 || eng.nAnalyseModell == 3;
        if (!passend) {
            std::string text;
            HELMERTPARAM p{};
            if (eng.NTV2CREATEHELM(eng.pKoordQuelle.data(), eng.pKoordZiel.data(), eng.nPunkte,
                                   eng.aEllAchsenQuelle, eng.aEllAchsenZiel, p, text)) {
                eng.aHelmert = p;
                eng.nAnalyseModell = static_cast<int>(modell);
            } else {
                // NTV2CREATEHELM has shown its message already.
                eng.cWarnungen += text + CRLF;
                ok = false;
            }
        }
        helmert = eng.aHelmert;
    } else {
        std::string text;
        if (!eng.NTV2NORMALKOORD(eigeneQ, achsenQ, eigeneZeilenQ, eigeneZ, achsenZ, eigeneZeilenZ,
                                 helmert, n, text))
            fehler(text);
        // The normalisation estimates the all-points parameters for the
        // grid-wide and forced-values models only.
        else if (modell == GitterModell::Gueltigkeit &&
                 !eng.NTV2CREATEHELM(eigeneQ.data(), eigeneZ.data(), n, achsenQ, achsenZ, helmert,
                                     text)) {
            // NTV2CREATEHELM has shown its message already.
            eng.cWarnungen += text + CRLF;
            ok = false;
        }
    }
    if (ok && (quelle->points() < n || ziel->points() < n || n == 0))
        fehler(eng.MSG(kMsgGridInvalid));
}

// 9-10: create the NTv2 file (an existing one is emptied), its headers and
// their copies in the protocol.
void GridRun::createFile()
{
    if (!ok)
        return;
    file.emplace(datei);
    if (!file->ok()) {
        fehler(fehlerText(file->error()));
        return;
    }
    const auto NUM = CalcEngine::NUM;
    eng.SCHREIBEPROTO(grenzenBlock(eng.MSG(kMsgGridLimits), eng.MSG(kMsgDegrees),
                                   eng.MSG(kMsgArcSeconds), eng.S_LAT, eng.N_LAT, eng.W_LON,
                                   eng.E_LON, eng.LAT_INC, eng.LON_INC));
    eng.SCHREIBEPROTO(eng.MSG(kMsgMeshCounts) + CRLF + "GS_COUNT " + NUM(eng.GS_COUNT) + " (" +
                      eng.MSG(kMsgNodeCountLabel) + ")" + CRLF + "MashLat  " + NUM(eng.MashLat) +
                      " (" + eng.MSG(kMsgLatMeshesLabel) + ")" + CRLF + "MashLon  " +
                      NUM(eng.MashLon) + " (" + eng.MSG(kMsgLonMeshesLabel) + ")" + CRLF);

    const std::pair<const char*, const char*> namen[] = {
        {"SYSTEMQ", "SOURCE"}, {"SYSTEMZ", "TARGET"}, {"GITTERNAME", "GRID_1"}};
    std::string werte[3];
    for (int k = 0; k < 3; ++k) {
        std::string v = host.text(namen[k].first);
        if (v.empty()) {
            v = namen[k].second;
            host.setText(namen[k].first, v);
        }
        werte[k] = ntv2Name(v);
    }
    Ntv2Kopf kopf;
    kopf.systemF = werte[0];
    kopf.systemT = werte[1];
    kopf.gitter = werte[2];
    kopf.quelle = achsenQ;
    kopf.ziel = achsenZ;
    kopf.datum = host.now();
    kopf.S_LAT = eng.S_LAT;
    kopf.N_LAT = eng.N_LAT;
    kopf.W_LON = eng.W_LON;
    kopf.E_LON = eng.E_LON;
    kopf.LAT_INC = eng.LAT_INC;
    kopf.LON_INC = eng.LON_INC;
    kopf.GS_COUNT = eng.GS_COUNT;
    file->headers(kopf);
    eng.SCHREIBEPROTO(eng.MSG(kMsgOverviewHeader) + CRLF + ntv2UebersichtProto(kopf));
    eng.SCHREIBEPROTO(eng.MSG(kMsgSubgridHeader) + CRLF + ntv2TeilgitterProto(kopf));
}

// 11: the two ellipsoids.
void GridRun::setEllipsoids()
{
    if (ok && !terrakit::setuserellsource(1000, achsenQ[0], achsenQ[1]))
        fehler(eng.MSG(kMsgSourceEllipsoidInvalid));
    if (ok && !terrakit::setuserelltarget(1000, achsenZ[0], achsenZ[1]))
        fehler(eng.MSG(kMsgTargetEllipsoidInvalid));
}

// The node computation's inputs; index is filled when the engine uses one.
void GridRun::nodeJob(GitterJob& job, PunktIndex& index) const
{
    job.quelle = quelle->data();
    job.ziel = ziel->data();
    job.n = n;
    job.achsenQuelle = achsenQ;
    job.achsenZiel = achsenZ;
    job.helmert = helmert;
    job.S_LAT = eng.S_LAT;
    job.N_LAT = eng.N_LAT;
    job.W_LON = eng.W_LON;
    job.E_LON = eng.E_LON;
    job.LAT_INC = eng.LAT_INC;
    job.LON_INC = eng.LON_INC;
    job.MashLat = eng.MashLat;
    job.MashLon = eng.MashLon;
    job.modell = modell;
    job.klaffungen = klaffungen;
    // The form's controls are disabled during the run: the quality option
    // cannot change between nodes, so it is read once.
    job.qualitaet = host.checked("CHECKQUALITAET");
    if (eng.lPunktIndex) {
        index.build(job.quelle, n, eng.LAT_INC, eng.LON_INC);
        job.index = &index;
    }
}

// Completes node k of a chunk that is not clean; false (with the error
// reported) when the run must stop.
bool GridRun::completeNode(KnotenStueck& stueck, int64_t k, KnotenFolge& folge)
{
    KnotenErgebnis& e = stueck.ergebnis(k);
    if (e.fehler == kMsgNoMemory) {
        fehler(eng.MSG(kMsgNoMemory));
        return false;
    }
    if (e.fehler == kMsgGeocentricFailed) {
        fehler(eng.MSG(kMsgGeocentricFailed, {CalcEngine::NUM(e.fehlerPos)}));
        return false;
    }
    const int64_t spalten = static_cast<int64_t>(eng.MashLon) + 1;
    folge.aufloesen(static_cast<int32_t>(k % spalten), e, ohneLokal);
    if (!e.passt) {
        fehler(eng.MSG(kMsgRecordOverflow, {CalcEngine::NUM(zaehler)}));
        return false;
    }
    stueck.setzeSatz(k);
    return true;
}

// The protocol samples the first node, the last and every probeSchritt-th;
// naechsteProbe is the next of them (counted from 1).
void GridRun::logSample(const KnotenStueck& stueck, int64_t k)
{
    if (zaehler != naechsteProbe)
        return;
    if (zaehler == 1)
        proben = eng.MSG(kMsgNodeSamples) + CRLF + eng.MSG(kMsgNodeSampleColumns) + CRLF;
    proben += eng.MSG(kMsgNode) + " " + CalcEngine::NUM(zaehler) + ": " +
              links(std::string_view(stueck.satz(k), 40)) + CRLF;
    const int64_t next =
        probeSchritt > 0 ? (zaehler / probeSchritt + 1) * probeSchritt : eng.GS_COUNT;
    naechsteProbe = std::min<int64_t>(next, eng.GS_COUNT);
}

// The records of nodes anfang .. k-1 of a chunk go to the file.
void GridRun::writeRecords(const KnotenStueck& stueck, int64_t anfang, int64_t k)
{
    file->records(stueck.satz(anfang),
                  static_cast<std::size_t>(k - anfang) * KnotenStueck::kSatzLaenge);
}

// 12: the node loop.
void GridRun::runNodes()
{
    if (!ok)
        return;
    host.MELDUNGHINWEIS(eng.MSG(kMsgComputingNodes), "");
    eng.INITSTATUSTIMER();

    GitterJob job;
    PunktIndex index;
    nodeJob(job, index);
    unsigned threads = eng.nRechenThreads;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());

    KnotenPipeline pipeline(job, threads);
    KnotenFolge folge(job);
    const std::function<void()> warten = [this] { eng.VOEVENTLOOP(); };
    probeSchritt = eng.GS_COUNT / 20;
    const int64_t spalten = static_cast<int64_t>(eng.MashLon) + 1;
    HELMERTPARAM letzteParameter{};
    bool parameterGesetzt = false;
    // Chunk by chunk in file order; the event pump, the cancel and every
    // error still node by node. The records of a clean chunk are final; in
    // any other chunk each node is completed here.
    for (int64_t k = 0; k < eng.GS_COUNT && ok;) {
        KnotenStueck& stueck = pipeline.hole(k, warten);
        const int64_t anfang = k;
        const bool sauber = stueck.sauber();
        for (; k < stueck.ende(); ++k) {
            ++zaehler;
            eng.VOEVENTLOOP();
            if (eng.lAbbruch) {
                fehler(eng.MSG(kMsgCancelled));
                break;
            }
            if (!sauber && !completeNode(stueck, k, folge))
                break;
            logSample(stueck, k);
            if (eng.lStatusTakt) {
                host.MELDUNGHINWEIS(eng.MSG(kMsgNodeProgress, {CalcEngine::NUM(zaehler),
                                                               CalcEngine::NUM(eng.GS_COUNT)}),
                                    "");
                eng.lStatusTakt = false;
            }
        }
        // Nodes anfang .. k-1 are done (all of the chunk unless the loop
        // stopped at node k); every record computed so far goes to the
        // file, also after a cancel or an error.
        if (sauber)
            stueck.uebernehme(k, static_cast<int32_t>(spalten), folge, ohneLokal);
        if (const KnotenErgebnis* p = stueck.letzteParameter(k)) {
            letzteParameter = p->parameter;
            parameterGesetzt = true;
        }
        writeRecords(stueck, anfang, k);
        if (k < stueck.ende())
            break;
        pipeline.freigeben(stueck);
    }
    // The geodesy layer keeps the reference system of the last local
    // estimate, as if every node had set its own.
    if (parameterGesetzt)
        terrakit::setuserrefsys(1, letzteParameter[0], letzteParameter[1], letzteParameter[2],
                                letzteParameter[3], letzteParameter[4], letzteParameter[5],
                                letzteParameter[6]);
}

// 13-14: closing record and node samples, then close the file (a failed run
// leaves it without closing record).
void GridRun::finishFile()
{
    if (!file)
        return;
    if (ok) {
        if (!file->finish())
            fehler(fehlerText(file->error()));
        else
            eng.SCHREIBEPROTO(proben);
    } else {
        file->close();
    }
    file.reset();
}

// 15: nodes without a local estimate.
void GridRun::reportWithoutLocal()
{
    if (ohneLokal == 0)
        return;
    const int m = modell == GitterModell::Gitterweit    ? kMsgWithoutLocalGridWide
                  : modell == GitterModell::Gueltigkeit ? kMsgWithoutLocalValidity
                                                        : kMsgWithoutLocalForced;
    const std::string t = eng.MSG(kMsgNodesComputed, {CalcEngine::NUM(zaehler)}) + CRLF +
                          eng.MSG(m, {CalcEngine::NUM(ohneLokal)}) + CRLF +
                          eng.MSG(kMsgCheckLimits);
    eng.cWarnungen += t + CRLF;
    std::string anzeige = t;
    for (std::size_t p; (p = anzeige.find(CRLF)) != std::string::npos;)
        anzeige.replace(p, 2, " ");
    host.MELDUNGHINWEIS(anzeige);
}

// 16-17: warnings and outcome.
void GridRun::reportOutcome()
{
    if (!eng.cWarnungen.empty())
        eng.SCHREIBEPROTO(eng.MSG(kMsgWarnings) + CRLF + eng.cWarnungen);
    std::string ausgang;
    if (ok) {
        ausgang = eng.MSG(kMsgNtv2Written, {datei, CalcEngine::NUM(eng.GS_COUNT)});
        host.MELDUNGERFOLG(ausgang, "SystemAsterisk");
    } else {
        ausgang = eng.MSG(kMsgNoResult);
        host.TON("SystemHand");
    }
    eng.SCHREIBEPROTO(ausgang + CRLF);
}

// 18-20: binary grid, the run's entry ends with an empty line, quality
// check of the new binary grid.
void GridRun::makeBinary()
{
    if (ok && host.checked("CHECKERZEUGEGSB")) {
        host.MELDUNGHINWEIS(eng.MSG(kMsgBinaryCreating, {binaer}));
        std::string t;
        if (terrakit::convntvascii2bin(datei, binaer)) {
            t = eng.MSG(kMsgBinaryCreated, {binaer, CalcEngine::NUM(eng.GS_COUNT)});
            host.MELDUNGHINWEIS(t);
            binaerErstellt = true;
        } else {
            std::string lib;
            terrakit::geterrorcode(lib);
            t = eng.MSG(kMsgBinaryFailed) + CRLF + lib;
            host.MELDUNGFEHLER(t);
        }
        eng.SCHREIBEPROTO(t);
    }
    eng.SCHREIBEPROTO("");
    if (ok && binaerErstellt && host.checked("CHECKPRUEFEGSB"))
        eng.NTV2QUALITY(binaer, *quelle, *ziel, *zeilenQ, n, achsenZ);
}

// 21: give the window back (the run's own blocks go with the run).
void GridRun::end()
{
    host.CONTROLSEINSCHALTEN();
    host.setCaption("BUTBERECHNEN", eng.MSG(kMsgComputeButton));
    eng.lBerechnungLaeuft = false;
    eng.lBeschaeftigt = false;
}

} // namespace

CalcEngine& CalcEngine::NTV2BERECHNEN()
{
    // 1-2: one run at a time; clear the popups.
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
    run.loadPoints();
    run.createFile();
    run.setEllipsoids();
    run.runNodes();
    run.finishFile();
    run.reportWithoutLocal();
    run.reportOutcome();
    run.makeBinary();
    run.end();
    return *this;
}
