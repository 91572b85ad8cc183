#include "engine/gridpipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>

namespace {
// One short pause of a spinning wait.
inline void entspannen()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

constexpr int64_t kStueck = 256; // nodes per chunk (several threads)
constexpr int64_t kStuecke = 64; // chunks in the ring
// While the consumer waits for a chunk, or computes one in its place, it
// serves the event pump whenever this much time has passed (checked during
// a wait and after each chunk it computes).
constexpr auto kPumpTakt = std::chrono::milliseconds(50);

// Worker threads kept for the whole process, started on first use. One
// pipeline at a time owns them (belegt) and gives each of them its task.
class Mannschaft {
public:
    static Mannschaft& instanz()
    {
        static Mannschaft m;
        return m;
    }

    std::mutex belegt;

    // Runs auftrag(1) .. auftrag(anzahl) on as many threads, and returns at
    // once.
    void starte(unsigned anzahl, std::function<void(unsigned)> auftrag)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (threads_.size() < anzahl) {
                const unsigned nr = static_cast<unsigned>(threads_.size());
                threads_.emplace_back([this, nr] { lebe(nr); });
            }
            auftrag_ = std::move(auftrag);
            aktiv_ = anzahl;
            laufend_ = anzahl;
            ++generation_;
        }
        arbeit_.notify_all();
    }

    // Until every task of the last starte() has returned.
    void warte()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        fertig_.wait(lock, [&] { return laufend_ == 0; });
        auftrag_ = nullptr;
    }

    ~Mannschaft()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ende_ = true;
        }
        arbeit_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    Mannschaft() = default;

    void lebe(unsigned nr)
    {
        uint64_t gesehen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            arbeit_.wait(lock, [&] { return ende_ || generation_ != gesehen; });
            if (ende_)
                return;
            gesehen = generation_;
            if (nr >= aktiv_)
                continue;
            const std::function<void(unsigned)> auftrag = auftrag_;
            lock.unlock();
            auftrag(nr + 1);
            lock.lock();
            if (--laufend_ == 0)
                fertig_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable arbeit_, fertig_;
    std::vector<std::thread> threads_;
    std::function<void(unsigned)> auftrag_;
    uint64_t generation_ = 0;
    unsigned aktiv_ = 0;   // threads 0 .. aktiv_-1 take part in the task
    unsigned laufend_ = 0; // of them still running it
    bool ende_ = false;
};

static_assert(std::is_trivially_destructible_v<KnotenErgebnis> &&
              alignof(KnotenErgebnis) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
} // namespace

void KnotenStueck::setzeSatz(int64_t k)
{
    char* z = text_ + kSatzLaenge * static_cast<std::size_t>(k - anfang_);
    std::memcpy(z, ergebnis(k).satz, 40);
    z[40] = '\r';
    z[41] = '\n';
}

void KnotenStueck::uebernehme(int64_t bis, int32_t spalten, KnotenFolge& folge, uint32_t& ohneLokal)
{
    if (bis <= anfang_)
        return;
    if (bis == ende()) {
        ohneLokal += ohneLokal_;
    } else {
        for (int64_t k = anfang_; k < bis; ++k)
            ohneLokal += ergebnis(k).lokal ? 0u : 1u;
    }
    // The memory keeps the latest node of column 0 and the latest of the
    // other columns: only the last of each in the range counts.
    const int64_t letzter = bis - 1;
    const int32_t j = static_cast<int32_t>(letzter % spalten);
    const int64_t ersterDerZeile = letzter - j;
    if (j == 0) {
        // The node before it ends the previous row.
        if (spalten > 1 && letzter - 1 >= anfang_)
            folge.merke(spalten - 1, ergebnis(letzter - 1));
        folge.merke(0, ergebnis(letzter));
    } else {
        if (ersterDerZeile >= anfang_)
            folge.merke(0, ergebnis(ersterDerZeile));
        folge.merke(j, ergebnis(letzter));
    }
}

const KnotenErgebnis* KnotenStueck::letzteParameter(int64_t bis) const
{
    if (bis == ende())
        return letzterParameter_ >= 0 ? &ergebnisse_[letzterParameter_] : nullptr;
    for (int64_t k = bis - 1; k >= anfang_; --k)
        if (ergebnisse_[k - anfang_].parameterGesetzt)
            return &ergebnisse_[k - anfang_];
    return nullptr;
}

KnotenPipeline::KnotenPipeline(const GitterJob& job, unsigned threads) : job_(job), eigener_(job_)
{
    spalten_ = job.MashLon + 1;
    gesamt_ = static_cast<int64_t>(job.MashLat + 1) * spalten_;
    // More threads than the ring has chunks would only wait.
    threads = static_cast<unsigned>(std::min<int64_t>(threads, kStuecke));
    if (threads > 1 && gesamt_ >= 2 * kStueck) {
        stueck_ = kStueck;
        // Not more chunks than the grid has.
        stueckZahl_ = std::min<int64_t>(kStuecke, (gesamt_ + kStueck - 1) / kStueck);
    } else {
        stueck_ = 1;
        stueckZahl_ = 1;
        threads = 1;
    }
    ring_ = stueck_ * stueckZahl_;
    stuecke_ = std::make_unique<KnotenStueck[]>(static_cast<std::size_t>(stueckZahl_));
    // Raw memory: each result is created by the thread that computes it, so
    // the threads touch the ring's pages for the first time in parallel,
    // not the constructor all of them.
    speicher_ = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(ring_) *
                                                            sizeof(KnotenErgebnis));
    text_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(ring_) *
                                                   KnotenStueck::kSatzLaenge);
    for (int64_t s = 0; s < stueckZahl_; ++s) {
        stuecke_[s].ergebnisse_ = reinterpret_cast<KnotenErgebnis*>(speicher_.get()) + s * stueck_;
        stuecke_[s].text_ =
            text_.get() + s * stueck_ * static_cast<int64_t>(KnotenStueck::kSatzLaenge);
    }
    // With the index the points are made geocentric once for the whole run
    // (each thread a share) rather than at every node that selects them;
    // the plain scan converts them node by node, as the computation reads.
    const bool geozentrisch =
        job.index && job.n > 0 && gesamt_ * static_cast<int64_t>(knoten::kMindestPunkte) >= job.n;
    if (geozentrisch) {
        kartQuelle_ = std::make_unique_for_overwrite<double[]>(3 * std::size_t{job.n});
        kartZiel_ = std::make_unique_for_overwrite<double[]>(3 * std::size_t{job.n});
        kartOk_ = std::make_unique_for_overwrite<uint8_t[]>(job.n);
        // Read by the nodes only once every share is made.
        job_.kartQuelle = kartQuelle_.get();
        job_.kartZiel = kartZiel_.get();
        job_.kartOk = kartOk_.get();
    }
    // The consumer computes too: one worker fewer than threads.
    helfer_ = threads - 1;
    start_ = std::make_unique<std::latch>(threads);
    auto auftrag = [this, threads, geozentrisch](unsigned t) {
        if (geozentrisch)
            vorbereiten(t, threads);
        start_->arrive_and_wait();
        arbeite();
    };
    if (helfer_ > 0) {
        Mannschaft& mannschaft = Mannschaft::instanz();
        team_ = std::unique_lock<std::mutex>(mannschaft.belegt, std::try_to_lock);
        if (team_.owns_lock()) {
            mannschaft.starte(helfer_, auftrag);
        } else {
            eigene_.reserve(helfer_);
            for (unsigned t = 1; t <= helfer_; ++t)
                eigene_.emplace_back(auftrag, t);
        }
    }
    if (geozentrisch)
        vorbereiten(0, threads);
    start_->arrive_and_wait();
}

// Share teil of teile of the geocentric points.
void KnotenPipeline::vorbereiten(unsigned teil, unsigned teile)
{
    const uint32_t n = job_.n;
    const uint32_t von = static_cast<uint32_t>(uint64_t{n} * teil / teile);
    const uint32_t bis = static_cast<uint32_t>(uint64_t{n} * (teil + 1) / teile);
    for (uint32_t k = von; k < bis; ++k) {
        const std::size_t p = 3 * std::size_t{k};
        uint32_t fehlend = 0;
        const bool q = BLH2KAT(job_.quelle + p, &kartQuelle_[p], job_.achsenQuelle, 1, fehlend);
        const bool z = BLH2KAT(job_.ziel + p, &kartZiel_[p], job_.achsenZiel, 1, fehlend);
        kartOk_[k] = static_cast<uint8_t>((q ? 1 : 0) | (z ? 2 : 0));
    }
}

KnotenPipeline::~KnotenPipeline()
{
    stop_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    platz_.notify_all();
    if (team_.owns_lock())
        Mannschaft::instanz().warte();
    for (std::thread& t : eigene_)
        t.join();
}

// Computes the chunk that starts at anfang; false when the pipeline was
// stopped meanwhile (the chunk is then left incomplete).
bool KnotenPipeline::rechneStueck(int64_t anfang, KnotenRechner& rechner)
{
    KnotenStueck& s = stueck(anfang);
    s.anfang_ = anfang;
    s.anzahl_ = static_cast<int32_t>(std::min(stueck_, gesamt_ - anfang));
    s.sauber_ = true;
    s.ohneLokal_ = 0;
    s.letzterParameter_ = -1;
    int32_t i = static_cast<int32_t>(anfang / spalten_);
    int32_t j = static_cast<int32_t>(anfang % spalten_);
    for (int32_t n = 0; n < s.anzahl_; ++n) {
        if (n > 0 && stop_.load(std::memory_order_relaxed))
            return false;
        KnotenErgebnis& e = *new (&s.ergebnisse_[n]) KnotenErgebnis;
        rechner.rechne(i, j, e);
        if (e.fertig)
            s.setzeSatz(anfang + n);
        s.sauber_ = s.sauber_ && e.fertig && e.passt && e.fehler == 0;
        s.ohneLokal_ += e.lokal ? 0u : 1u;
        if (e.parameterGesetzt)
            s.letzterParameter_ = n;
        if (++j == spalten_) {
            j = 0;
            ++i;
        }
    }
    // The whole chunk at once: the consumer then reads its results one
    // after the other without a hand-over per node.
    s.bereit_.store(anfang); // seq_cst: pairs with wartet_
    return true;
}

// Takes the next chunk for the consumer if its place in the ring is free.
bool KnotenPipeline::nimm(int64_t& anfang)
{
    anfang = naechster_.load();
    while (anfang < gesamt_ &&
           anfang + stueck_ - verbraucht_.load(std::memory_order_relaxed) <= ring_) {
        if (naechster_.compare_exchange_weak(anfang, anfang + stueck_))
            return true;
    }
    return false;
}

void KnotenPipeline::arbeite()
{
    KnotenRechner rechner(job_);
    for (;;) {
        const int64_t anfang = naechster_.fetch_add(stueck_);
        if (anfang >= gesamt_ || stop_.load(std::memory_order_relaxed))
            return;
        // Wait until the consumer has released the chunk this one reuses.
        if (anfang + stueck_ - verbraucht_.load(std::memory_order_acquire) > ring_) {
            std::unique_lock<std::mutex> lock(mutex_);
            // seq_cst with the consumer's store of verbraucht_ and its load of
            // platzWartende_: one of the two sees the other.
            platzWartende_.fetch_add(1);
            platz_.wait(lock, [&] {
                return stop_.load() || anfang + stueck_ - verbraucht_.load() <= ring_;
            });
            platzWartende_.fetch_sub(1);
            if (stop_.load())
                return;
        }
        if (!rechneStueck(anfang, rechner))
            return;
        if (wartet_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            bereit_.notify_one();
        }
    }
}

KnotenStueck& KnotenPipeline::hole(int64_t k, const std::function<void()>& warten)
{
    if (helfer_ == 0) {
        // One thread: node k alone, computed now.
        rechneStueck(k, eigener_);
        return stuecke_[0];
    }
    KnotenStueck& s = stueck(k);
    if (s.bereit_.load(std::memory_order_acquire) == k)
        return s;
    auto takt = std::chrono::steady_clock::now();
    auto pumpe = [&] {
        const auto jetzt = std::chrono::steady_clock::now();
        if (warten && jetzt - takt > kPumpTakt) {
            warten();
            takt = jetzt;
        }
    };
    int spin = 0;
    while (s.bereit_.load(std::memory_order_acquire) != k) {
        // Rather than wait, compute the next free chunk (at the latest the
        // one needed here, when no worker has taken it yet).
        int64_t frei = 0;
        if (nimm(frei)) {
            rechneStueck(frei, eigener_);
            pumpe();
            spin = 0;
            continue;
        }
        // A short spin: the chunk is usually only microseconds away.
        if (++spin < 20000) {
            entspannen();
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wartet_.store(true);
            bereit_.wait_for(lock, std::chrono::milliseconds(5),
                             [&] { return s.bereit_.load() == k; });
            wartet_.store(false);
        }
        pumpe();
    }
    return s;
}

void KnotenPipeline::freigeben(const KnotenStueck& s)
{
    if (helfer_ == 0)
        return;
    verbraucht_.store(s.ende());
    if (platzWartende_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        platz_.notify_all();
    }
}
