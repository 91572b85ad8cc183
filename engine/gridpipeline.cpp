#include "gridpipeline.h"

#include <algorithm>
#include <chrono>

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

constexpr int64_t kStueck = 128;        // nodes per chunk
constexpr int64_t kStuecke = 64;                // chunks in the ring
constexpr int64_t kRing = kStuecke * kStueck;    // result slots
} // namespace

KnotenPipeline::KnotenPipeline(const GitterJob& job, unsigned threads) : job_(job)
{
    spalten_ = job.MashLon + 1;
    gesamt_ = static_cast<int64_t>(job.MashLat + 1) * spalten_;
    if (threads <= 1 || gesamt_ < 2 * kStueck) {
        eigener_ = std::make_unique<KnotenRechner>(job);
        return;
    }
    ring_.resize(kRing);
    fertig_ = std::make_unique<std::atomic<int64_t>[]>(kStuecke);
    for (int64_t s = 0; s < kStuecke; ++s)
        fertig_[s].store(-1, std::memory_order_relaxed);
    workers_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        workers_.emplace_back([this] { arbeite(); });
}

KnotenPipeline::~KnotenPipeline()
{
    stop_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    platz_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void KnotenPipeline::arbeite()
{
    KnotenRechner rechner(job_);
    for (;;) {
        const int64_t anfang = naechster_.fetch_add(kStueck);
        if (anfang >= gesamt_ || stop_.load(std::memory_order_relaxed))
            return;
        const int64_t ende = std::min(anfang + kStueck, gesamt_);
        // Wait until the consumer has released the slots this chunk reuses.
        if (ende - verbraucht_.load(std::memory_order_acquire) > kRing) {
            std::unique_lock<std::mutex> lock(mutex_);
            platz_.wait(lock, [&] {
                return stop_.load() || ende - verbraucht_.load(std::memory_order_acquire) <= kRing;
            });
            if (stop_.load())
                return;
        }
        for (int64_t k = anfang; k < ende; ++k) {
            if (stop_.load(std::memory_order_relaxed))
                return;
            rechner.rechne(static_cast<int32_t>(k / spalten_), static_cast<int32_t>(k % spalten_),
                           ring_[static_cast<std::size_t>(k % kRing)]);
        }
        // The whole chunk at once: the consumer then reads its results one
        // after the other without a hand-over per node.
        fertig_[(anfang / kStueck) % kStuecke].store(anfang);  // seq_cst: pairs with wartet_
        if (wartet_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            bereit_.notify_one();
        }
    }
}

KnotenErgebnis& KnotenPipeline::hole(int64_t k, const std::function<void()>& warten)
{
    if (eigener_) {
        eigener_->rechne(static_cast<int32_t>(k / spalten_), static_cast<int32_t>(k % spalten_), einzel_);
        return einzel_;
    }
    const int64_t s = k % kRing;
    const int64_t anfang = k - k % kStueck;
    if (anfang == bereitBis_)  // chunk already seen complete
        return ring_[static_cast<std::size_t>(s)];
    const int64_t c = (anfang / kStueck) % kStuecke;
    if (fertig_[c].load(std::memory_order_acquire) != anfang) {
        // A short spin first: the node is usually only microseconds away.
        for (int spin = 0; spin < 20000 && fertig_[c].load(std::memory_order_acquire) != anfang; ++spin)
            entspannen();
        auto seit = std::chrono::steady_clock::now();
        while (fertig_[c].load(std::memory_order_acquire) != anfang) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wartet_.store(true);
                bereit_.wait_for(lock, std::chrono::milliseconds(20),
                                 [&] { return fertig_[c].load() == anfang; });
                wartet_.store(false);
            }
            const auto jetzt = std::chrono::steady_clock::now();
            if (warten && jetzt - seit > std::chrono::milliseconds(200)) {
                warten();
                seit = jetzt;
            }
        }
    }
    bereitBis_ = anfang;
    return ring_[static_cast<std::size_t>(s)];
}

void KnotenPipeline::freigeben(int64_t k)
{
    if (eigener_)
        return;
    verbraucht_.store(k + 1, std::memory_order_release);
    if ((k + 1) % kStueck == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        platz_.notify_all();
    }
}
