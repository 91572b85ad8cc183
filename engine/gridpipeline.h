// KnotenPipeline: computes the nodes of a grid on several threads and hands
// them to one consumer in file order.
//
// Nodes travel in chunks of consecutive nodes (KnotenStueck). Worker threads
// take chunks in ascending order and compute them with their own
// KnotenRechner into a ring of chunks: the results, the records already
// formatted (40 characters and CR LF per node) and a summary. The consumer
// (the grid run's node loop, on the GUI thread) takes chunk after chunk in
// file order; while the chunk it needs is not ready it computes the next
// free chunk itself instead of waiting. For a clean chunk (every record
// final, no error) it only has to serve the event pump node by node and
// copy the chunk's text; everything else (the forced-values memory, the
// counter of nodes without local estimate, the last local parameters) comes
// from the summary, and only a chunk with an error or a forced value is
// completed node by node. Workers never run ahead of the consumer by more
// than the ring's size, so memory stays bounded whatever the grid's size,
// and stopping early (cancel, error) discards only work the consumer never
// asked for. Nothing a worker does touches the window, the event pump or the
// geodesy layer's shared state.
//
// With one thread there are no workers: hole() computes one node at a time
// in a chunk of one, so the event pump is served after every node.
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

class KnotenFolge;

// Consecutive nodes anfang() .. ende()-1 with their results and records.
class alignas(64) KnotenStueck {
public:
    // Bytes of one node's record in text(): 40 characters and CR LF.
    static constexpr std::size_t kSatzLaenge = 42;

    int64_t anfang() const { return anfang_; }
    int64_t ende() const { return anfang_ + anzahl_; }
    // Every node is complete (fertig), fits its record and has no error.
    bool sauber() const { return sauber_; }

    KnotenErgebnis& ergebnis(int64_t k) { return ergebnisse_[k - anfang_]; }
    // The record of node k (kSatzLaenge bytes), final for a complete node.
    const char* satz(int64_t k) const
    {
        return text_ + kSatzLaenge * static_cast<std::size_t>(k - anfang_);
    }
    // Puts the record of node k, completed by the consumer, into the text.
    void setzeSatz(int64_t k);

    // For a clean chunk: what KnotenFolge::aufloesen() would have done for
    // the nodes anfang() .. bis-1 (their forced-values memory, the count of
    // those without local estimate).
    void uebernehme(int64_t bis, int32_t spalten, KnotenFolge& folge, uint32_t& ohneLokal);
    // The last of the nodes anfang() .. bis-1 whose local parameters were
    // set, or null.
    const KnotenErgebnis* letzteParameter(int64_t bis) const;

private:
    friend class KnotenPipeline;

    std::atomic<int64_t> bereit_{-1}; // anfang_ once the chunk is computed
    int64_t anfang_ = 0;
    int32_t anzahl_ = 0;
    bool sauber_ = true;
    uint32_t ohneLokal_ = 0;        // over the whole chunk
    int32_t letzterParameter_ = -1; // over the whole chunk, offset
    KnotenErgebnis* ergebnisse_ = nullptr;
    char* text_ = nullptr;
};

class KnotenPipeline {
public:
    KnotenPipeline(const GitterJob& job, unsigned threads);
    ~KnotenPipeline();
    KnotenPipeline(const KnotenPipeline&) = delete;
    KnotenPipeline& operator=(const KnotenPipeline&) = delete;

    // The chunk that starts at node k (from 0, file order); k is the end of
    // the chunk last released (0 at first). While the chunk is not ready the
    // calling thread computes other chunks or waits, and calls warten when
    // 50 ms have passed.
    KnotenStueck& hole(int64_t k, const std::function<void()>& warten);
    // The consumer is done with the chunk.
    void freigeben(const KnotenStueck& s);

    // The number of threads that compute (1: the calling thread alone).
    unsigned threads() const { return helfer_ + 1u; }

private:
    void arbeite();
    void vorbereiten(unsigned teil, unsigned teile);
    bool rechneStueck(int64_t anfang, KnotenRechner& rechner);
    KnotenStueck& stueck(int64_t anfang)
    {
        return stuecke_[static_cast<std::size_t>((anfang / stueck_) % stueckZahl_)];
    }
    bool nimm(int64_t& anfang);

    GitterJob job_; // the caller's, with the geocentric points when made
    int64_t gesamt_ = 0;
    int32_t spalten_ = 1;
    int64_t stueck_ = 1;     // nodes per chunk
    int64_t stueckZahl_ = 1; // chunks in the ring
    int64_t ring_ = 1;       // nodes in the ring

    KnotenRechner eigener_; // the consumer's own computations
    std::unique_ptr<KnotenStueck[]> stuecke_;
    std::unique_ptr<std::byte[]> speicher_; // the ring's results (trivially destructible)
    std::unique_ptr<char[]> text_;
    std::unique_ptr<double[]> kartQuelle_, kartZiel_;
    std::unique_ptr<uint8_t[]> kartOk_;
    std::unique_ptr<std::latch> start_; // all threads have made their share

    std::atomic<int64_t> naechster_{0};  // first node of the next chunk to take
    std::atomic<int64_t> verbraucht_{0}; // nodes the consumer has released
    std::atomic<bool> stop_{false};
    std::atomic<bool> wartet_{false};   // the consumer is waiting
    std::atomic<int> platzWartende_{0}; // workers waiting for room
    std::mutex mutex_;
    std::condition_variable bereit_;    // a chunk was finished
    std::condition_variable platz_;     // the consumer made room
    unsigned helfer_ = 0;               // worker threads besides the consumer
    std::unique_lock<std::mutex> team_; // the process's kept workers, when this pipeline has them
    std::vector<std::thread> eigene_;   // own workers while another pipeline has the team
};
