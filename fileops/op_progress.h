#pragma once

// The shared progress record of one file operation. The operation's threads and the engine write
// it, the views read it when they draw; each field is read and written on its own, without a
// lock, so a reader never assumes that two fields belong to the same moment. Counters grow by
// atomic additions; flags are single bytes.

#include <atomic>
#include <cstdint>
#include <memory>

namespace vumo::fileops {

struct OpProgress {
    std::atomic<uint64_t> items_done { 0 }; // files, folders, renamed items finished
    std::atomic<uint64_t> work_done { 0 }; // in the units of whoever runs the operation
    std::atomic<uint64_t> work_total { 0 }; // while preparing, the items found so far
    std::atomic<uint64_t> bytes_done { 0 };
    std::atomic<uint64_t> bytes_total { 0 }; // 0 when not known
    std::atomic<uint32_t> queue_place { 0 };
    std::atomic<uint32_t> queue_total { 0 };
    std::atomic<bool> stop_requested { false };
    // work_done and work_total count bytes plus 65,536 for every item, not items.
    std::atomic<bool> weighted_work { false };
    std::atomic<bool> queued { false };
    std::atomic<bool> verifying { false };
    std::atomic<bool> checking_names { false };
    std::atomic<bool> asking { false };
    std::atomic<bool> elevation_prompted { false };
    std::atomic<bool> elevation_declined { false };

    bool stopping() const { return stop_requested.load(std::memory_order_relaxed); }
    void add_items(uint64_t n) { items_done.fetch_add(n, std::memory_order_relaxed); }
    void add_bytes(uint64_t n) { bytes_done.fetch_add(n, std::memory_order_relaxed); }
    void add_work(uint64_t n) { work_done.fetch_add(n, std::memory_order_relaxed); }
};

using SharedProgress = std::shared_ptr<OpProgress>;

// Work units of an item in weighted progress: one per byte plus this per file or folder.
inline constexpr uint64_t item_work_units = 65536;

// True when the record exists and its stop is requested.
inline bool stop_requested(OpProgress const* progress) { return progress && progress->stopping(); }

} // namespace vumo::fileops
