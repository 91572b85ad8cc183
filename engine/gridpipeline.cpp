#include "engine/gridpipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>

namespace {
// One short pause of a spinning wait.
inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

constexpr int64_t kChunkNodes = 256; // nodes per chunk (several threads)
constexpr int64_t kRingChunks = 64;  // chunks in the ring
// While the consumer waits for a chunk, or computes one in its place, it
// serves the event pump whenever this much time has passed (checked during
// a wait and after each chunk it computes).
constexpr auto kPumpInterval = std::chrono::milliseconds(50);

// Worker threads kept for the whole process, started on first use. One
// pipeline at a time owns them (taken) and gives each of them its task.
class WorkerTeam {
public:
    static WorkerTeam& instance()
    {
        static WorkerTeam m;
        return m;
    }

    std::mutex taken;

    // Runs task(1) .. task(count) on as many threads, and returns at
    // once.
    void start(unsigned count, std::function<void(unsigned)> task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (threads_.size() < count) {
                const unsigned nr = static_cast<unsigned>(threads_.size());
                threads_.emplace_back([this, nr] { serve(nr); });
            }
            task_ = std::move(task);
            active_ = count;
            running_ = count;
            ++generation_;
        }
        work_.notify_all();
    }

    // Until every task of the last start() has returned.
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        task_ = nullptr;
    }

    ~WorkerTeam()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    WorkerTeam() = default;

    void serve(unsigned nr)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return ending_ || generation_ != seen; });
            if (ending_)
                return;
            seen = generation_;
            if (nr >= active_)
                continue;
            const std::function<void(unsigned)> task = task_;
            lock.unlock();
            task(nr + 1);
            lock.lock();
            if (--running_ == 0)
                done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<std::thread> threads_;
    std::function<void(unsigned)> task_;
    uint64_t generation_ = 0;
    unsigned active_ = 0;  // threads 0 .. active_-1 take part in the task
    unsigned running_ = 0; // of them still running it
    bool ending_ = false;
};

static_assert(std::is_trivially_destructible_v<NodeResult> &&
              alignof(NodeResult) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
} // namespace

void NodeChunk::putRecord(int64_t k)
{
    char* z = text_ + kRecordLength * static_cast<std::size_t>(k - first_);
    std::memcpy(z, result(k).record, 40);
    z[40] = '\r';
    z[41] = '\n';
}

void NodeChunk::applySummary(int64_t upTo, int32_t columns, NodeSequence& sequence,
                             uint32_t& withoutLocal)
{
    if (upTo <= first_)
        return;
    if (upTo == end()) {
        withoutLocal += withoutLocal_;
    } else {
        for (int64_t k = first_; k < upTo; ++k)
            withoutLocal += result(k).local ? 0u : 1u;
    }
    // The memory keeps the latest node of column 0 and the latest of the
    // other columns: only the last of each in the range counts.
    const int64_t last = upTo - 1;
    const int32_t j = static_cast<int32_t>(last % columns);
    const int64_t firstOfRow = last - j;
    if (j == 0) {
        // The node before it ends the previous row.
        if (columns > 1 && last - 1 >= first_)
            sequence.remember(columns - 1, result(last - 1));
        sequence.remember(0, result(last));
    } else {
        if (firstOfRow >= first_)
            sequence.remember(0, result(firstOfRow));
        sequence.remember(j, result(last));
    }
}

const NodeResult* NodeChunk::lastParameters(int64_t upTo) const
{
    if (upTo == end())
        return lastParameters_ >= 0 ? &results_[lastParameters_] : nullptr;
    for (int64_t k = upTo - 1; k >= first_; --k)
        if (results_[k - first_].parametersSet)
            return &results_[k - first_];
    return nullptr;
}

NodePipeline::NodePipeline(const GridJob& job, unsigned threads) : job_(job), own_(job_)
{
    columns_ = static_cast<int32_t>(job.grid.columns());
    total_ = job.grid.nodes();
    // More threads than the ring has chunks would only wait.
    threads = static_cast<unsigned>(std::min<int64_t>(threads, kRingChunks));
    if (threads > 1 && total_ >= 2 * kChunkNodes) {
        chunkNodes_ = kChunkNodes;
        // Not more chunks than the grid has.
        chunkCount_ = std::min<int64_t>(kRingChunks, (total_ + kChunkNodes - 1) / kChunkNodes);
    } else {
        chunkNodes_ = 1;
        chunkCount_ = 1;
        threads = 1;
    }
    ring_ = chunkNodes_ * chunkCount_;
    chunks_ = std::make_unique<NodeChunk[]>(static_cast<std::size_t>(chunkCount_));
    // Raw memory: each result is created by the thread that computes it, so
    // the threads touch the ring's pages for the first time in parallel,
    // not the constructor all of them.
    resultMemory_ = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(ring_) *
                                                                sizeof(NodeResult));
    text_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(ring_) *
                                                   NodeChunk::kRecordLength);
    for (int64_t s = 0; s < chunkCount_; ++s) {
        chunks_[s].results_ = reinterpret_cast<NodeResult*>(resultMemory_.get()) + s * chunkNodes_;
        chunks_[s].text_ =
            text_.get() + s * chunkNodes_ * static_cast<int64_t>(NodeChunk::kRecordLength);
    }
    // With the index the points are made geocentric once for the whole run
    // (each thread a share) rather than at every node that selects them;
    // the plain scan converts them node by node, as the computation reads.
    const bool geocentric = job.index && job.n > 0 &&
                            total_ * static_cast<int64_t>(nodetuning::kMinWindowPoints) >= job.n;
    if (geocentric) {
        cartSource_ = std::make_unique_for_overwrite<double[]>(3 * std::size_t{job.n});
        cartTarget_ = std::make_unique_for_overwrite<double[]>(3 * std::size_t{job.n});
        cartOk_ = std::make_unique_for_overwrite<uint8_t[]>(job.n);
        // Read by the nodes only once every share is made.
        job_.cartSource = cartSource_.get();
        job_.cartTarget = cartTarget_.get();
        job_.cartOk = cartOk_.get();
    }
    // The consumer computes too: one worker fewer than threads.
    helpers_ = threads - 1;
    start_ = std::make_unique<std::latch>(threads);
    auto task = [this, threads, geocentric](unsigned t) {
        if (geocentric)
            prepare(t, threads);
        start_->arrive_and_wait();
        work();
    };
    if (helpers_ > 0) {
        WorkerTeam& team = WorkerTeam::instance();
        team_ = std::unique_lock<std::mutex>(team.taken, std::try_to_lock);
        if (team_.owns_lock()) {
            team.start(helpers_, task);
        } else {
            ownWorkers_.reserve(helpers_);
            for (unsigned t = 1; t <= helpers_; ++t)
                ownWorkers_.emplace_back(task, t);
        }
    }
    if (geocentric)
        prepare(0, threads);
    start_->arrive_and_wait();
}

// Part share (of shares equal parts) of the geocentric points.
void NodePipeline::prepare(unsigned share, unsigned shares)
{
    const uint32_t n = job_.n;
    const uint32_t from = static_cast<uint32_t>(uint64_t{n} * share / shares);
    const uint32_t upTo = static_cast<uint32_t>(uint64_t{n} * (share + 1) / shares);
    for (uint32_t k = from; k < upTo; ++k) {
        const std::size_t p = 3 * std::size_t{k};
        uint32_t failedAt = 0;
        const bool q = BLH2KAT(job_.source + p, &cartSource_[p], job_.sourceAxes, 1, failedAt);
        const bool z = BLH2KAT(job_.target + p, &cartTarget_[p], job_.targetAxes, 1, failedAt);
        cartOk_[k] = static_cast<uint8_t>((q ? 1 : 0) | (z ? 2 : 0));
    }
}

NodePipeline::~NodePipeline()
{
    stop_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    room_.notify_all();
    if (team_.owns_lock())
        WorkerTeam::instance().waitAll();
    for (std::thread& t : ownWorkers_)
        t.join();
}

// Computes the chunk that starts at first; false when the pipeline was
// stopped meanwhile (the chunk is then left incomplete).
bool NodePipeline::computeChunk(int64_t first, NodeComputer& computer)
{
    NodeChunk& s = chunk(first);
    s.first_ = first;
    s.count_ = static_cast<int32_t>(std::min(chunkNodes_, total_ - first));
    s.clean_ = true;
    s.withoutLocal_ = 0;
    s.lastParameters_ = -1;
    int32_t i = static_cast<int32_t>(first / columns_);
    int32_t j = static_cast<int32_t>(first % columns_);
    for (int32_t n = 0; n < s.count_; ++n) {
        if (n > 0 && stop_.load(std::memory_order_relaxed))
            return false;
        NodeResult& e = *new (&s.results_[n]) NodeResult;
        computer.compute(i, j, e);
        if (e.done)
            s.putRecord(first + n);
        s.clean_ = s.clean_ && e.done && e.fits && e.error == 0;
        s.withoutLocal_ += e.local ? 0u : 1u;
        if (e.parametersSet)
            s.lastParameters_ = n;
        if (++j == columns_) {
            j = 0;
            ++i;
        }
    }
    // The whole chunk at once: the consumer then reads its results one
    // after the other without a hand-over per node.
    s.ready_.store(first); // seq_cst: pairs with waiting_
    return true;
}

// Takes the next chunk for the consumer if its place in the ring is free.
bool NodePipeline::claim(int64_t& first)
{
    first = nextChunk_.load();
    while (first < total_ &&
           first + chunkNodes_ - released_.load(std::memory_order_relaxed) <= ring_) {
        if (nextChunk_.compare_exchange_weak(first, first + chunkNodes_))
            return true;
    }
    return false;
}

void NodePipeline::work()
{
    NodeComputer computer(job_);
    for (;;) {
        const int64_t first = nextChunk_.fetch_add(chunkNodes_);
        if (first >= total_ || stop_.load(std::memory_order_relaxed))
            return;
        // Wait until the consumer has released the chunk this one reuses.
        if (first + chunkNodes_ - released_.load(std::memory_order_acquire) > ring_) {
            std::unique_lock<std::mutex> lock(mutex_);
            // seq_cst with the consumer's store of released_ and its load of
            // roomWaiters_: one of the two sees the other.
            roomWaiters_.fetch_add(1);
            room_.wait(lock, [&] {
                return stop_.load() || first + chunkNodes_ - released_.load() <= ring_;
            });
            roomWaiters_.fetch_sub(1);
            if (stop_.load())
                return;
        }
        if (!computeChunk(first, computer))
            return;
        if (waiting_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

NodeChunk& NodePipeline::take(int64_t k, const std::function<void()>& onWait)
{
    if (helpers_ == 0) {
        // One thread: node k alone, computed now.
        computeChunk(k, own_);
        return chunks_[0];
    }
    NodeChunk& s = chunk(k);
    if (s.ready_.load(std::memory_order_acquire) == k)
        return s;
    auto lastPump = std::chrono::steady_clock::now();
    auto pumpIfDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (onWait && now - lastPump > kPumpInterval) {
            onWait();
            lastPump = now;
        }
    };
    int spin = 0;
    while (s.ready_.load(std::memory_order_acquire) != k) {
        // Rather than wait, compute the next free chunk (at the latest the
        // one needed here, when no worker has taken it yet).
        int64_t freeChunk = 0;
        if (claim(freeChunk)) {
            computeChunk(freeChunk, own_);
            pumpIfDue();
            spin = 0;
            continue;
        }
        // A short spin: the chunk is usually only microseconds away.
        if (++spin < 20000) {
            relax();
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            waiting_.store(true);
            finished_.wait_for(lock, std::chrono::milliseconds(5),
                               [&] { return s.ready_.load() == k; });
            waiting_.store(false);
        }
        pumpIfDue();
    }
    return s;
}

void NodePipeline::release(const NodeChunk& s)
{
    if (helpers_ == 0)
        return;
    released_.store(s.end());
    if (roomWaiters_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        room_.notify_all();
    }
}
