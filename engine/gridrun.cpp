// The grid run behind the compute button: NTV2BERECHNEN.
#include "engine/calcengine.h"

#include "lib/filedir.h"
#include "app/globals.h"
#include "engine/gridhilfe.h"
#include "engine/gridindex.h"
#include "engine/gridnode.h"
#include "engine/gridpipeline.h"
#include "engine/ntv2ascii.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
struct Lauf {
    explicit Lauf(CalcEngine& e) : eng(e), host(e.host()) {}

    CalcEngine& eng;
    CalcHost& host;
    bool ok = true;

    // Report error text: popup, warnings, success flag.
    void fehler(const std::string& text)
    {
        host.MELDUNGFEHLER(text);
        eng.cWarnungen += text + CRLF;
        ok = false;
    }
};

} // namespace

CalcEngine& CalcEngine::NTV2BERECHNEN()
{
    // 1-2: one run at a time; clear the popups.
    if (lBeschaeftigt)
        return *this;
    host_.HIDEERFOLG();
    host_.HIDEHINWEIS();
    host_.HIDEFEHLER();

    // 3: the output file is taken once: the name asked about is the name
    // written, whatever the file dialogs do meanwhile.
    const std::string datei = gcDateiNtv2;
    const std::string binaer = ntv2BinaerName(datei);
    const bool binaerGleich = !datei.empty() && gleicheDatei(datei, binaer);
    if (!datei.empty() && !binaerGleich && existiert(datei)) {
        if (!host_.askYesNo(MSG(90))) {
            host_.MELDUNGFEHLER(MSG(78));
            return *this;
        }
    }

    // 4: busy state.
    Lauf lauf(*this);
    cWarnungen.clear();
    const bool helm = host_.checked("RADIOHELM");
    const bool poly = host_.checked("RADIOPOLY");
    const bool zwang = host_.checked("RADIOZWANG");
    const int modelle = int(helm) + int(poly) + int(zwang);
    const GitterModell modell =
        poly ? GitterModell::Gueltigkeit : (zwang ? GitterModell::Zwang : GitterModell::Gitterweit);
    const bool klaffungen = host_.checked("CHECKKLAFFUNGEN");
    lBeschaeftigt = true;
    lBerechnungLaeuft = true;
    host_.CONTROLSAUSSCHALTEN();
    host_.setEnabled("BUTBERECHNEN", true);
    host_.setCaption("BUTBERECHNEN", MSG(76));
    lAbbruch = false;
    int64_t zaehler = 0;
    uint32_t ohneLokal = 0;

    // 5: protocol heading.
    SCHREIBEPROTO(datumZeit(host_.now()) + CRLF + MSG(1));

    // 6: input checks.
    const std::string angezeigt = trim(host_.text("DATEINAMEN"));
    if (leer(angezeigt) || datei.empty())
        lauf.fehler(MSG(6));
    if (lauf.ok && angezeigt != datei && angezeigt != GETPATHCOMPONENTS(datei))
        lauf.fehler(MSG(kMeldNameAnders));
    if (lauf.ok && binaerGleich)
        lauf.fehler(MSG(kMeldBinaerGleich));
    // Neither the ASCII file nor, when it is to be made, its binary form may
    // replace one of the run's own point files.
    const auto istPunktdatei = [](const std::string& name) {
        return gleicheDatei(name, gcDateiQuelle) || gleicheDatei(name, gcDateiZiel);
    };
    if (lauf.ok &&
        (istPunktdatei(datei) || (host_.checked("CHECKERZEUGEGSB") && istPunktdatei(binaer))))
        lauf.fehler(MSG(kMeldPunktdatei));
    if (lauf.ok && (leer(host_.text("MASHLAT")) || leer(host_.text("MASHLON"))))
        lauf.fehler(MSG(65));
    if (lauf.ok && (!lBreiteGueltig || !lLaengeGueltig))
        lauf.fehler(MSG(68));
    if (lauf.ok && modelle != 1)
        lauf.fehler(MSG(kMeldModell));
    if (lauf.ok) {
        const long long knoten =
            (static_cast<long long>(MashLat) + 1) * (static_cast<long long>(MashLon) + 1);
        if (MashLat < 1 || MashLon < 1 || knoten != GS_COUNT)
            lauf.fehler(MSG(68)); // counts that do not describe one grid
        else if (knoten > kMaxKnoten)
            lauf.fehler(MSG(kMeldGitterZuGross, {NUM(kMaxKnoten)}));
        else if (lsx::roundDecimals(LAT_INC * 3600.0, 6) <= 0.0 ||
                 lsx::roundDecimals(LON_INC * 3600.0, 6) <= 0.0)
            lauf.fehler(MSG(kMeldSchrittNull));
    }

    // 7: inputs block.
    if (lauf.ok) {
        std::string t = MSG(91) + CRLF;
        for (const char* c : {"DATEINAMEQ", "EDITBEZQ"})
            t += host_.text(c) + CRLF;
        t += host_.selectedText("COMFORMQ") + CRLF + host_.selectedText("COMELLQ") + CRLF;
        t += std::string(CRLF) + MSG(92) + CRLF;
        for (const char* c : {"DATEINAMEZ", "EDITBEZZ"})
            t += host_.text(c) + CRLF;
        t += host_.selectedText("COMFORMZ") + CRLF + host_.selectedText("COMELLZ") + CRLF;
        t += std::string(CRLF) + MSG(93) + CRLF + host_.text("DATEINAMEN") + CRLF;
        t += host_.caption(poly ? "RADIOPOLY" : (zwang ? "RADIOZWANG" : "RADIOHELM")) + CRLF;
        if (klaffungen)
            t += host_.caption("CHECKKLAFFUNGEN") + CRLF;
        SCHREIBEPROTO(t);
    }

    // 8: point data, from the analysis cache or read anew.
    KOORDBLOCK eigeneQ, eigeneZ;
    PUNKTLISTE eigeneZeilenQ, eigeneZeilenZ;
    const KOORDBLOCK* quelle = &eigeneQ;
    const KOORDBLOCK* ziel = &eigeneZ;
    const PUNKTLISTE* zeilenQ = &eigeneZeilenQ;
    ELLACHSEN achsenQ{0.0, 0.0}, achsenZ{0.0, 0.0};
    HELMERTPARAM helmert{};
    uint32_t n = 0;
    if (lauf.ok) {
        if (lAnalyseGueltig) {
            quelle = &pKoordQuelle;
            ziel = &pKoordZiel;
            zeilenQ = &aPunkteQuelle;
            achsenQ = aEllAchsenQuelle;
            achsenZ = aEllAchsenZiel;
            n = nPunkte;
            // Every model needs the all-points parameters (a nearest
            // point's shift is carried to its node by them); an analysis
            // under the validity-area model estimated none, so estimate
            // them from the cached points.
            const bool passend = nAnalyseModell == 1 || nAnalyseModell == 3;
            if (!passend) {
                std::string fehler;
                HELMERTPARAM p{};
                if (NTV2CREATEHELM(pKoordQuelle.data(), pKoordZiel.data(), nPunkte,
                                   aEllAchsenQuelle, aEllAchsenZiel, p, fehler)) {
                    aHelmert = p;
                    nAnalyseModell = static_cast<int>(modell);
                } else {
                    // NTV2CREATEHELM has shown its message already.
                    cWarnungen += fehler + CRLF;
                    lauf.ok = false;
                }
            }
            helmert = aHelmert;
        } else {
            std::string fehler;
            if (!NTV2NORMALKOORD(eigeneQ, achsenQ, eigeneZeilenQ, eigeneZ, achsenZ, eigeneZeilenZ,
                                 helmert, n, fehler))
                lauf.fehler(fehler);
            // The normalisation estimates the all-points parameters for the
            // grid-wide and forced-values models only.
            else if (modell == GitterModell::Gueltigkeit &&
                     !NTV2CREATEHELM(eigeneQ.data(), eigeneZ.data(), n, achsenQ, achsenZ, helmert,
                                     fehler)) {
                // NTV2CREATEHELM has shown its message already.
                cWarnungen += fehler + CRLF;
                lauf.ok = false;
            }
        }
        if (lauf.ok && (quelle->points() < n || ziel->points() < n || n == 0))
            lauf.fehler(MSG(68));
    }

    // 9: create the NTv2 file (an existing one is emptied).
    std::FILE* f = nullptr;
    std::vector<char> puffer;
    if (lauf.ok) {
        f = std::fopen(datei.c_str(), "wb");
        if (!f) {
            lauf.fehler(fehlerText(errno));
        } else {
            puffer.resize(1 << 20);
            std::setvbuf(f, puffer.data(), _IOFBF, puffer.size());
        }
    }

    // 10: headers in the file and their copies in the protocol.
    Ntv2Kopf kopf;
    if (lauf.ok) {
        SCHREIBEPROTO(grenzenBlock(MSG(59), MSG(136), MSG(146), S_LAT, N_LAT, W_LON, E_LON, LAT_INC,
                                   LON_INC));
        SCHREIBEPROTO(MSG(64) + CRLF + "GS_COUNT " + NUM(GS_COUNT) + " (" + MSG(61) + ")" + CRLF +
                      "MashLat  " + NUM(MashLat) + " (" + MSG(62) + ")" + CRLF + "MashLon  " +
                      NUM(MashLon) + " (" + MSG(63) + ")" + CRLF);

        const std::pair<const char*, const char*> namen[] = {
            {"SYSTEMQ", "SOURCE"}, {"SYSTEMZ", "TARGET"}, {"GITTERNAME", "GRID_1"}};
        std::string werte[3];
        for (int k = 0; k < 3; ++k) {
            std::string v = host_.text(namen[k].first);
            if (v.empty()) {
                v = namen[k].second;
                host_.setText(namen[k].first, v);
            }
            werte[k] = ntv2Name(v);
        }
        kopf.systemF = werte[0];
        kopf.systemT = werte[1];
        kopf.gitter = werte[2];
        kopf.quelle = achsenQ;
        kopf.ziel = achsenZ;
        kopf.datum = host_.now();
        kopf.S_LAT = S_LAT;
        kopf.N_LAT = N_LAT;
        kopf.W_LON = W_LON;
        kopf.E_LON = E_LON;
        kopf.LAT_INC = LAT_INC;
        kopf.LON_INC = LON_INC;
        kopf.GS_COUNT = GS_COUNT;
        const std::string u = ntv2Uebersicht(kopf);
        std::fwrite(u.data(), 1, u.size(), f);
        SCHREIBEPROTO(MSG(23) + CRLF + ntv2UebersichtProto(kopf));
        const std::string s = ntv2Teilgitter(kopf);
        std::fwrite(s.data(), 1, s.size(), f);
        SCHREIBEPROTO(MSG(24) + CRLF + ntv2TeilgitterProto(kopf));
    }

    // 11: the two ellipsoids.
    if (lauf.ok && !terrakit::setuserellsource(1000, achsenQ[0], achsenQ[1]))
        lauf.fehler(MSG(52));
    if (lauf.ok && !terrakit::setuserelltarget(1000, achsenZ[0], achsenZ[1]))
        lauf.fehler(MSG(54));

    // 12: the node loop.
    std::string proben;
    if (lauf.ok) {
        host_.MELDUNGHINWEIS(MSG(141), "");
        INITSTATUSTIMER();

        GitterJob job;
        job.quelle = quelle->data();
        job.ziel = ziel->data();
        job.n = n;
        job.achsenQuelle = achsenQ;
        job.achsenZiel = achsenZ;
        job.helmert = helmert;
        job.S_LAT = S_LAT;
        job.N_LAT = N_LAT;
        job.W_LON = W_LON;
        job.E_LON = E_LON;
        job.LAT_INC = LAT_INC;
        job.LON_INC = LON_INC;
        job.MashLat = MashLat;
        job.MashLon = MashLon;
        job.modell = modell;
        job.klaffungen = klaffungen;
        // The form's controls are disabled during the run: the quality
        // option cannot change between nodes, so it is read once.
        job.qualitaet = host_.checked("CHECKQUALITAET");
        PunktIndex index;
        if (lPunktIndex) {
            index.build(job.quelle, n, LAT_INC, LON_INC);
            job.index = &index;
        }
        unsigned threads = nRechenThreads;
        if (threads == 0)
            threads = std::max(1u, std::thread::hardware_concurrency());

        KnotenPipeline pipeline(job, threads);
        KnotenFolge folge(job);
        const std::function<void()> warten = [this] { VOEVENTLOOP(); };
        const int64_t probeSchritt = GS_COUNT / 20;
        // The protocol samples the first node, the last and every
        // probeSchritt-th; naechsteProbe is the next of them (counted from 1).
        int64_t naechsteProbe = 1;
        auto probeNach = [&](int64_t z) {
            const int64_t n = probeSchritt > 0 ? (z / probeSchritt + 1) * probeSchritt : GS_COUNT;
            return std::min<int64_t>(n, GS_COUNT);
        };
        const int64_t spalten = static_cast<int64_t>(MashLon) + 1;
        HELMERTPARAM letzteParameter{};
        bool parameterGesetzt = false;
        // Records of small chunks (one thread: one node each) are gathered
        // before they go to the file; a large chunk's text goes directly.
        constexpr std::size_t kSatzPuffer = 1 << 16;
        std::string satzPuffer;
        // Chunk by chunk in file order; the event pump, the cancel and every
        // error still node by node. The records of a clean chunk are final;
        // in any other chunk each node is completed here.
        for (int64_t k = 0; k < GS_COUNT && lauf.ok;) {
            KnotenStueck& stueck = pipeline.hole(k, warten);
            const int64_t anfang = k;
            const bool sauber = stueck.sauber();
            for (; k < stueck.ende(); ++k) {
                ++zaehler;
                VOEVENTLOOP();
                if (lAbbruch) {
                    lauf.fehler(MSG(78));
                    break;
                }
                if (!sauber) {
                    KnotenErgebnis& e = stueck.ergebnis(k);
                    if (e.fehler == 14) {
                        lauf.fehler(MSG(14));
                        break;
                    }
                    if (e.fehler == 25) {
                        lauf.fehler(MSG(25, {NUM(e.fehlerPos)}));
                        break;
                    }
                    folge.aufloesen(static_cast<int32_t>(k % spalten), e, ohneLokal);
                    if (!e.passt) {
                        lauf.fehler(MSG(kMeldSatzUeberlauf, {NUM(zaehler)}));
                        break;
                    }
                    stueck.setzeSatz(k);
                }
                if (zaehler == naechsteProbe) {
                    if (zaehler == 1)
                        proben = MSG(26) + CRLF + MSG(115) + CRLF;
                    proben += MSG(75) + " " + NUM(zaehler) + ": " +
                              links(std::string_view(stueck.satz(k), 40)) + CRLF;
                    naechsteProbe = probeNach(zaehler);
                }
                if (lStatusTakt) {
                    host_.MELDUNGHINWEIS(MSG(72, {NUM(zaehler), NUM(GS_COUNT)}), "");
                    lStatusTakt = false;
                }
            }
            // Nodes anfang .. k-1 are done (all of the chunk unless the loop
            // stopped at node k).
            if (sauber)
                stueck.uebernehme(k, static_cast<int32_t>(spalten), folge, ohneLokal);
            if (const KnotenErgebnis* p = stueck.letzteParameter(k)) {
                letzteParameter = p->parameter;
                parameterGesetzt = true;
            }
            const std::size_t laenge =
                static_cast<std::size_t>(k - anfang) * KnotenStueck::kSatzLaenge;
            if (laenge >= 4096) {
                std::fwrite(satzPuffer.data(), 1, satzPuffer.size(), f);
                satzPuffer.clear();
                std::fwrite(stueck.satz(anfang), 1, laenge, f);
            } else {
                satzPuffer.append(stueck.satz(anfang), laenge);
                if (satzPuffer.size() >= kSatzPuffer) {
                    std::fwrite(satzPuffer.data(), 1, satzPuffer.size(), f);
                    satzPuffer.clear();
                }
            }
            if (k < stueck.ende())
                break;
            pipeline.freigeben(stueck);
        }
        // Every record computed so far goes to the file, also after a
        // cancel or an error.
        std::fwrite(satzPuffer.data(), 1, satzPuffer.size(), f);
        // The geodesy layer keeps the reference system of the last local
        // estimate, as if every node had set its own.
        if (parameterGesetzt)
            terrakit::setuserrefsys(1, letzteParameter[0], letzteParameter[1], letzteParameter[2],
                                    letzteParameter[3], letzteParameter[4], letzteParameter[5],
                                    letzteParameter[6]);
    }

    // 13: closing record and node samples.
    if (lauf.ok) {
        std::fwrite(kNtv2Ende.data(), 1, kNtv2Ende.size(), f);
        std::fwrite(CRLF, 1, 2, f);
        if (std::fflush(f) != 0 || std::ferror(f))
            lauf.fehler(fehlerText(errno));
        else
            SCHREIBEPROTO(proben);
    }

    // 14: close the file (a failed run leaves it without closing record).
    if (f) {
        const bool schreibFehler = std::ferror(f) != 0;
        const int err = errno;
        if (std::fclose(f) != 0 && lauf.ok)
            lauf.fehler(fehlerText(errno));
        else if (schreibFehler && lauf.ok)
            lauf.fehler(fehlerText(err));
    }

    // 15: nodes without a local estimate.
    if (ohneLokal > 0) {
        const int m = modell == GitterModell::Gitterweit    ? 97
                      : modell == GitterModell::Gueltigkeit ? 98
                                                            : 99;
        const std::string t =
            MSG(144, {NUM(zaehler)}) + CRLF + MSG(m, {NUM(ohneLokal)}) + CRLF + MSG(100);
        cWarnungen += t + CRLF;
        std::string anzeige = t;
        for (std::size_t p; (p = anzeige.find(CRLF)) != std::string::npos;)
            anzeige.replace(p, 2, " ");
        host_.MELDUNGHINWEIS(anzeige);
    }

    // 16: warnings.
    if (!cWarnungen.empty())
        SCHREIBEPROTO(MSG(27) + CRLF + cWarnungen);

    // 17: outcome.
    std::string ausgang;
    if (lauf.ok) {
        ausgang = MSG(28, {datei, NUM(GS_COUNT)});
        host_.MELDUNGERFOLG(ausgang, "SystemAsterisk");
    } else {
        ausgang = MSG(29);
        host_.TON("SystemHand");
    }
    SCHREIBEPROTO(ausgang + CRLF);

    // 18: binary grid.
    bool binaerErstellt = false;
    if (lauf.ok && host_.checked("CHECKERZEUGEGSB")) {
        host_.MELDUNGHINWEIS(MSG(81, {binaer}));
        std::string t;
        if (terrakit::convntvascii2bin(datei, binaer)) {
            t = MSG(83, {binaer, NUM(GS_COUNT)});
            host_.MELDUNGHINWEIS(t);
            binaerErstellt = true;
        } else {
            std::string lib;
            terrakit::geterrorcode(lib);
            t = MSG(82) + CRLF + lib;
            host_.MELDUNGFEHLER(t);
        }
        SCHREIBEPROTO(t);
    }

    // 19: the run's entry ends with an empty line.
    SCHREIBEPROTO("");

    // 20: quality check of the new binary grid.
    if (lauf.ok && binaerErstellt && host_.checked("CHECKPRUEFEGSB"))
        NTV2QUALITY(binaer, *quelle, *ziel, *zeilenQ, n, achsenZ);

    // 21: give the window back (the run's own blocks go with this scope).
    host_.CONTROLSEINSCHALTEN();
    host_.setCaption("BUTBERECHNEN", MSG(80));
    lBerechnungLaeuft = false;
    lBeschaeftigt = false;
    return *this;
}
