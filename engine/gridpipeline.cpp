#include "engine/gridpipeline.h"

#include "lib/eventloop.h"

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
// Chunks in the ring of records: at 43 bytes per node (text and flags) the
// workers may be 131 072 nodes (5.6 MB) ahead of the consumer, so that the
// GUI thread may spend several milliseconds in the event pump (a repaint
// of the whole window, slowed down by the workers themselves) without
// holding them up.
constexpr int64_t kRingChunks = 512;
// Chunks whose full results are kept at a time (only those that are not
// clean need them), at least one per thread.
constexpr int64_t kResultChunks = 16;
// The node loop pumps once per event pump interval while chunks arrive; a
// wait for a chunk pumps only when it lasts five of them, so that short
// waits add no pumps to the loop's own.
constexpr auto kWaitPumpInterval = 5 * kEventPumpInterval;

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
              std::is_trivially_copyable_v<NodeResult> &&
              alignof(NodeResult) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

// Raw memory for count results, each created where it is computed.
std::unique_ptr<std::byte[]> resultMemory(int64_t count)
{
    return std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(count) *
                                                       sizeof(NodeResult));
}
} // namespace

void NodeChunk::putRecord(int64_t k, const NodeResult& e)
{
    char* z = text_ + kRecordLength * static_cast<std::size_t>(k - first_);
    std::memcpy(z, e.record, 40);
    z[40] = '\r';
    z[41] = '\n';
}

const NodeResult& NodeChunk::summaryNode(int64_t k) const
{
    if (results_)
        return results_[k - first_];
    const int64_t last = end() - 1;
    if (k == last)
        return last_;
    if (k == last - 1)
        return beforeLast_;
    return rowStart_;
}

void NodeChunk::applySummary(int64_t upTo, int32_t columns, NodeSequence& sequence,
                             uint32_t& fallbacks)
{
    if (upTo <= first_)
        return;
    if (upTo == end()) {
        fallbacks += fallbacks_;
    } else {
        for (int64_t k = first_; k < upTo; ++k)
            fallbacks += (flags_[k - first_] & kFellBack) ? 1u : 0u;
        if (!results_)
            return;
    }
    // The memory keeps the latest node of column 0 and the latest of the
    // other columns: only the last of each in the range counts.
    const int64_t last = upTo - 1;
    const int32_t j = static_cast<int32_t>(last % columns);
    const int64_t firstOfRow = last - j;
    if (j == 0) {
        // The node before it ends the previous row.
        if (columns > 1 && last - 1 >= first_)
            sequence.remember(columns - 1, summaryNode(last - 1));
        sequence.remember(0, summaryNode(last));
    } else {
        if (firstOfRow >= first_)
            sequence.remember(0, summaryNode(firstOfRow));
        sequence.remember(j, summaryNode(last));
    }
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
    // At least a chunk per thread, so that every thread may finish a chunk
    // that is not clean.
    resultChunks_ = std::min(std::max<int64_t>(kResultChunks, threads), chunkCount_);
    resultRing_ = chunkNodes_ * resultChunks_;
    chunks_ = std::make_unique<NodeChunk[]>(static_cast<std::size_t>(chunkCount_));
    // Raw memory: each result is created by the thread that computes it, so
    // the threads touch the pages for the first time in parallel, not the
    // constructor all of them.
    resultMemory_ = resultMemory(resultRing_);
    ownScratch_ = resultMemory(chunkNodes_);
    text_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(ring_) *
                                                   NodeChunk::kRecordLength);
    flags_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(ring_));
    for (int64_t s = 0; s < chunkCount_; ++s) {
        chunks_[s].text_ =
            text_.get() + s * chunkNodes_ * static_cast<int64_t>(NodeChunk::kRecordLength);
        chunks_[s].flags_ = flags_.get() + s * chunkNodes_;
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

// Computes the chunk that starts at first, each result into scratch (room
// for a chunk); false when the pipeline was stopped meanwhile (the chunk is
// then left incomplete).
bool NodePipeline::computeChunk(int64_t first, NodeComputer& computer, NodeResult* scratch)
{
    NodeChunk& s = chunk(first);
    s.first_ = first;
    s.count_ = static_cast<int32_t>(std::min(chunkNodes_, total_ - first));
    s.clean_ = true;
    s.fallbacks_ = 0;
    s.lastParameters_ = -1;
    int32_t i = static_cast<int32_t>(first / columns_);
    int32_t j = static_cast<int32_t>(first % columns_);
    for (int32_t n = 0; n < s.count_; ++n) {
        if (n > 0 && stop_.load(std::memory_order_relaxed))
            return false;
        NodeResult& e = *new (&scratch[n]) NodeResult;
        computer.compute(i, j, e);
        if (e.done)
            s.putRecord(first + n, e);
        s.clean_ = s.clean_ && e.done && e.fits && e.error == 0;
        s.fallbacks_ += e.fellBack() ? 1u : 0u;
        s.flags_[n] = static_cast<uint8_t>((e.fellBack() ? NodeChunk::kFellBack : 0) |
                                           (e.parametersSet ? NodeChunk::kParametersSet : 0));
        if (e.parametersSet)
            s.lastParameters_ = n;
        if (++j == columns_) {
            j = 0;
            ++i;
        }
    }
    if (!keepResults(s, scratch))
        return false;
    // The whole chunk at once: the consumer then reads its results one
    // after the other without a hand-over per node.
    s.ready_.store(first); // seq_cst: pairs with waiting_
    return true;
}

// Keeps what the consumer will read of the chunk just computed into
// scratch: with one thread the scratch itself (the consumer reads it at
// once); of a clean chunk the results its summary needs; of any other
// chunk every result, in its place in the ring of kept results once the
// consumer has released the chunk that held it before. False when the
// pipeline was stopped while waiting for that.
bool NodePipeline::keepResults(NodeChunk& s, NodeResult* scratch)
{
    if (helpers_ == 0) {
        s.results_ = scratch;
        return true;
    }
    const int64_t first = s.first_;
    if (s.clean_) {
        s.results_ = nullptr;
        const int32_t last = s.count_ - 1;
        s.last_ = scratch[last];
        if (last > 0)
            s.beforeLast_ = scratch[last - 1];
        const int64_t rowStart = first + last - (first + last) % columns_;
        if (rowStart >= first)
            s.rowStart_ = scratch[rowStart - first];
        if (s.lastParameters_ >= 0)
            s.lastParametersValue_ = scratch[s.lastParameters_].parameters;
        return true;
    }
    // The consumer computes only chunks whose place is free (claim()), a
    // worker may have to wait for it.
    if (!waitForRoom(first, resultRing_))
        return false;
    s.results_ = resultSlot(first);
    std::memcpy(static_cast<void*>(s.results_), scratch,
                static_cast<std::size_t>(s.count_) * sizeof(NodeResult));
    return true;
}

// Waits until the chunk that starts at first fits into a ring of ringNodes
// nodes behind the consumer's last release; false when the pipeline was
// stopped meanwhile.
bool NodePipeline::waitForRoom(int64_t first, int64_t ringNodes)
{
    if (first + chunkNodes_ - released_.load(std::memory_order_acquire) <= ringNodes)
        return true;
    std::unique_lock<std::mutex> lock(mutex_);
    // seq_cst with the consumer's store of released_ and its load of
    // roomWaiters_: one of the two sees the other.
    roomWaiters_.fetch_add(1);
    room_.wait(lock,
               [&] { return stop_.load() || first + chunkNodes_ - released_.load() <= ringNodes; });
    roomWaiters_.fetch_sub(1);
    return !stop_.load();
}

bool NodePipeline::lastParameters(const NodeChunk& s, int64_t upTo,
                                  std::array<double, 7>& parameters)
{
    int64_t k = -1;
    if (upTo == s.end()) {
        if (s.lastParameters_ < 0)
            return false;
        if (!s.results_) {
            parameters = s.lastParametersValue_;
            return true;
        }
        k = s.first_ + s.lastParameters_;
    } else {
        for (int64_t m = upTo - 1; m >= s.first_ && k < 0; --m)
            if (s.results_ ? s.results_[m - s.first_].parametersSet
                           : (s.flags_[m - s.first_] & NodeChunk::kParametersSet) != 0)
                k = m;
        if (k < 0)
            return false;
    }
    if (s.results_) {
        parameters = s.results_[k - s.first_].parameters;
        return true;
    }
    // A node's result depends on nothing but the node: computed again it
    // gives the same parameters.
    NodeResult e;
    own_.compute(static_cast<int32_t>(k / columns_), static_cast<int32_t>(k % columns_), e);
    parameters = e.parameters;
    return true;
}

// Takes the next chunk for the consumer if its places in both rings are
// free (so that the consumer never waits for itself).
bool NodePipeline::claim(int64_t& first)
{
    first = nextChunk_.load();
    while (first < total_ &&
           first + chunkNodes_ - released_.load(std::memory_order_relaxed) <= resultRing_) {
        if (nextChunk_.compare_exchange_weak(first, first + chunkNodes_))
            return true;
    }
    return false;
}

void NodePipeline::work()
{
    NodeComputer computer(job_);
    const std::unique_ptr<std::byte[]> scratch = resultMemory(chunkNodes_);
    for (;;) {
        const int64_t first = nextChunk_.fetch_add(chunkNodes_);
        if (first >= total_ || stop_.load(std::memory_order_relaxed))
            return;
        // Wait until the consumer has released the chunk this one reuses.
        if (!waitForRoom(first, ring_))
            return;
        if (!computeChunk(first, computer, reinterpret_cast<NodeResult*>(scratch.get())))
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
        computeChunk(k, own_, reinterpret_cast<NodeResult*>(ownScratch_.get()));
        return chunks_[0];
    }
    NodeChunk& s = chunk(k);
    if (s.ready_.load(std::memory_order_acquire) == k)
        return s;
    // While it waits for the chunk, or computes one in its place, the
    // consumer serves the event pump whenever kWaitPumpInterval has passed
    // (checked during a wait and after each chunk it computes).
    auto lastPump = std::chrono::steady_clock::now();
    auto pumpIfDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (onWait && now - lastPump > kWaitPumpInterval) {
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
            computeChunk(freeChunk, own_, reinterpret_cast<NodeResult*>(ownScratch_.get()));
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
