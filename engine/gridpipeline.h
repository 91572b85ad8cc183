// NodePipeline: computes the nodes of a grid on several threads and hands
// them to one consumer in file order.
//
// Nodes travel in chunks of consecutive nodes (NodeChunk). Worker threads
// take chunks in ascending order and compute them with their own
// NodeComputer into a ring of chunks: the records already formatted (40
// characters and CR LF per node), a flag byte per node and a summary. The
// consumer (the grid run's node loop, on the GUI thread) takes chunk after
// chunk in file order; while the chunk it needs is not ready it computes
// the next free chunk itself instead of waiting. For a clean chunk (every
// record final, no error) it only has to serve the event pump node by node
// and copy the chunk's text; everything else (the forced-values memory, the
// counter of nodes that got the model's fallback, the last local
// parameters) comes from the summary, and only a chunk with an error or a
// forced value is completed node by node.
//
// A clean chunk therefore keeps only its text, flags and summary: the full
// results of its nodes (about four times the size of the text) stay in the
// computing thread's scratch memory. Only a chunk that is not clean keeps
// every node's result, in a second, smaller ring. So the workers may run
// far ahead of the consumer (while the GUI thread paints, say) at a
// fraction of the memory a ring of full results would take. Workers never
// run ahead of the consumer by more than the rings' sizes, so memory stays
// bounded whatever the grid's size, and stopping early (cancel, error)
// discards only work the consumer never asked for. Nothing a worker does
// touches the window, the event pump or the geodesy layer's shared state.
//
// With one thread there are no workers: take() computes one node at a time
// in a chunk of one, which keeps its result, so the event pump may be
// served between any two nodes.
//
// With a spatial index the pipeline also makes every point geocentric once
// for the run (each thread a share, before any node), and the nodes copy
// their selections from that table instead of converting them.
//
// The worker threads are kept from run to run (starting them anew would cost
// more than a small grid's nodes); a second pipeline alive at the same time
// starts its own.
#pragma once

#include "engine/gridnode.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NodeSequence;

// Consecutive nodes first() .. end()-1 with their records, flags and
// summary, and the results of every node when the chunk keeps them.
class alignas(64) NodeChunk {
public:
    // Bytes of one node's record in text(): 40 characters and CR LF.
    static constexpr std::size_t kRecordLength = 42;

    int64_t first() const { return first_; }
    int64_t end() const { return first_ + count_; }
    // Every node is complete (done), fits its record and has no error.
    bool clean() const { return clean_; }
    // Node k's result: kept for a chunk that is not clean, and for every
    // chunk with one thread.
    NodeResult& result(int64_t k) { return results_[k - first_]; }
    // The record of node k (kRecordLength bytes), final for a complete node.
    const char* record(int64_t k) const
    {
        return text_ + kRecordLength * static_cast<std::size_t>(k - first_);
    }
    // Puts the record of node k, completed by the consumer, into the text.
    void putRecord(int64_t k) { putRecord(k, result(k)); }

    // For a clean chunk: what NodeSequence::resolve() would have done for
    // the nodes first() .. upTo-1 (their forced-values memory, the count of
    // those that got their model's fallback). When the chunk keeps no results and
    // upTo ends inside it (the node loop stopped there), only the count:
    // the forced-values memory is not read again after a stop.
    void applySummary(int64_t upTo, int32_t columns, NodeSequence& sequence, uint32_t& fallbacks);

private:
    friend class NodePipeline;

    // Flag bits of a node.
    static constexpr uint8_t kFellBack = 1;      // NodeResult::fellBack()
    static constexpr uint8_t kParametersSet = 2; // NodeResult::parametersSet

    void putRecord(int64_t k, const NodeResult& e);
    // The result of node k, kept or (for the nodes the summary reads) copied.
    const NodeResult& summaryNode(int64_t k) const;

    std::atomic<int64_t> ready_{-1}; // first_ once the chunk is computed
    int64_t first_ = 0;
    int32_t count_ = 0;
    bool clean_ = true;
    uint32_t fallbacks_ = 0;      // over the whole chunk
    int32_t lastParameters_ = -1; // over the whole chunk, offset
    NodeResult* results_ = nullptr;
    char* text_ = nullptr;
    uint8_t* flags_ = nullptr;
    // Of a chunk that keeps no results: the last node, the one before it,
    // the first node of the last node's row (when in the chunk) and the
    // parameters of the last node that set them.
    NodeResult last_, beforeLast_, rowStart_;
    std::array<double, 7> lastParametersValue_{};
};

class NodePipeline {
public:
    NodePipeline(const GridJob& job, unsigned threads);
    ~NodePipeline();
    NodePipeline(const NodePipeline&) = delete;
    NodePipeline& operator=(const NodePipeline&) = delete;

    // The chunk that starts at node k (from 0, file order); k is the end of
    // the chunk last released (0 at first). While the chunk is not ready the
    // calling thread computes other chunks or waits, and calls onWait when
    // 50 ms have passed.
    NodeChunk& take(int64_t k, const std::function<void()>& onWait);
    // The consumer is done with the chunk.
    void release(const NodeChunk& s);
    // The parameters of the last of the nodes s.first() .. upTo-1 that set
    // them (NodeResult::parametersSet); false when none did. For a range
    // that ends inside a chunk without its results (after a stop) that node
    // is computed once more.
    bool lastParameters(const NodeChunk& s, int64_t upTo, std::array<double, 7>& parameters);

    // The number of threads that compute (1: the calling thread alone).
    unsigned threads() const { return helpers_ + 1u; }

private:
    void work();
    void prepare(unsigned share, unsigned shares);
    bool computeChunk(int64_t first, NodeComputer& computer, NodeResult* scratch);
    bool keepResults(NodeChunk& s, NodeResult* scratch);
    bool waitForRoom(int64_t first, int64_t ringNodes);
    NodeChunk& chunk(int64_t first)
    {
        return chunks_[static_cast<std::size_t>((first / chunkNodes_) % chunkCount_)];
    }
    NodeResult* resultSlot(int64_t first)
    {
        return results() + ((first / chunkNodes_) % resultChunks_) * chunkNodes_;
    }
    NodeResult* results() { return reinterpret_cast<NodeResult*>(resultMemory_.get()); }
    bool claim(int64_t& first);

    GridJob job_; // the caller's, with the geocentric points when made
    int64_t total_ = 0;
    int32_t columns_ = 1;
    int64_t chunkNodes_ = 1;   // nodes per chunk
    int64_t chunkCount_ = 1;   // chunks in the ring
    int64_t ring_ = 1;         // nodes in the ring
    int64_t resultChunks_ = 1; // chunks whose results the second ring holds
    int64_t resultRing_ = 1;   // nodes in that ring

    NodeComputer own_; // the consumer's own computations
    std::unique_ptr<NodeChunk[]> chunks_;
    std::unique_ptr<std::byte[]> resultMemory_; // the kept results (trivially destructible)
    std::unique_ptr<std::byte[]> ownScratch_;   // the consumer's scratch results
    std::unique_ptr<char[]> text_;
    std::unique_ptr<uint8_t[]> flags_;
    std::unique_ptr<double[]> cartSource_, cartTarget_;
    std::unique_ptr<uint8_t[]> cartOk_;
    std::unique_ptr<std::latch> start_; // all threads have made their share

    std::atomic<int64_t> nextChunk_{0}; // first node of the next chunk to take
    std::atomic<int64_t> released_{0};  // nodes the consumer has released
    std::atomic<bool> stop_{false};
    std::atomic<bool> waiting_{false}; // the consumer is waiting
    std::atomic<int> roomWaiters_{0};  // workers waiting for room
    std::mutex mutex_;
    std::condition_variable finished_;    // a chunk was finished
    std::condition_variable room_;        // the consumer made room
    unsigned helpers_ = 0;                // worker threads besides the consumer
    std::unique_lock<std::mutex> team_;   // the process's kept workers, when this pipeline has them
    std::vector<std::thread> ownWorkers_; // own workers while another pipeline has the team
};
