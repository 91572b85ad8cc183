// KnotenPipeline: computes the nodes of a grid on several threads and hands
// them to one consumer in file order.
//
// Worker threads take nodes in chunks in ascending order and compute them
// with their own KnotenRechner into a ring of result slots; the consumer
// (the grid run's node loop, on the GUI thread) takes node k only after
// nodes 0..k-1, completes it in order (KnotenFolge) and writes it. Workers
// never run ahead of the consumer by more than the ring's size, so memory
// stays bounded whatever the grid's size, and stopping early (cancel, error)
// discards only work the consumer never asked for. Nothing a worker does
// touches the window, the event pump or the geodesy layer's shared state.
//
// With one thread there are no workers: hole() computes the node itself.
#pragma once

#include "gridnode.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class KnotenPipeline {
public:
    KnotenPipeline(const GitterJob& job, unsigned threads);
    ~KnotenPipeline();
    KnotenPipeline(const KnotenPipeline&) = delete;
    KnotenPipeline& operator=(const KnotenPipeline&) = delete;

    // The result of node k (from 0, file order); k must be the node after
    // the one last released. Calls warten about every 200 ms while it has
    // to wait for a worker.
    KnotenErgebnis& hole(int64_t k, const std::function<void()>& warten);
    // The consumer is done with node k.
    void freigeben(int64_t k);

    // The number of threads that computed (1: the calling thread).
    unsigned threads() const { return workers_.empty() ? 1u : static_cast<unsigned>(workers_.size()); }

private:
    void arbeite();

    const GitterJob& job_;
    int64_t gesamt_ = 0;
    int32_t spalten_ = 1;

    std::unique_ptr<KnotenRechner> eigener_;  // one-thread mode
    KnotenErgebnis einzel_;

    std::vector<KnotenErgebnis> ring_;
    // Per chunk of the ring: the first node of the chunk whose results it
    // holds complete, -1 none.
    std::unique_ptr<std::atomic<int64_t>[]> fertig_;
    int64_t bereitBis_ = -1;  // consumer: first node of the chunk seen complete
    std::atomic<int64_t> naechster_{0};   // first node of the next chunk to take
    std::atomic<int64_t> verbraucht_{0};  // nodes the consumer has released
    std::atomic<bool> stop_{false};
    std::atomic<bool> wartet_{false};     // the consumer is waiting
    std::mutex mutex_;
    std::condition_variable bereit_;      // a chunk was finished
    std::condition_variable platz_;       // the consumer made room
    std::vector<std::thread> workers_;
};
