#pragma once

// What a folder watch does with one completed read: the decisions of the watch port that depend
// only on the outcome of the read and the bytes it returned, kept apart from the Windows calls so
// that each outcome can be tested with hand-made buffers.

#include "core/watch/change_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vumo::core {

// Which change records a watch reads.
enum class RecordMode : uint8_t {
    ExtendedAsked, // extended records asked for, none seen yet
    ExtendedSeen, // extended records asked for and seen to be readable
    Plain, // plain records; final for the watch
};

// The size of each watch's record buffer and the length passed to every read.
inline constexpr size_t watch_buffer_size = 65536;

// Windows error codes that mean "this call or information level is not offered here": a volume
// or system that refuses extended records answers with one of them. HRESULTs of facility 7 are
// compared by their low 16 bits.
bool is_refusal_code(uint32_t code);

inline constexpr uint32_t error_operation_aborted = 995;
inline constexpr uint32_t error_notify_enum_dir = 1022;

struct CompletionDecision {
    enum class Step : uint8_t {
        RemoveSilently, // the read was cancelled: remove the watch, report nothing
        StopWatching, // the folder, volume or share went away or access was lost: remove, report nothing
        Deliver, // re-arm the read, then deliver `report`
        ExtendedUnusable, // fall back to plain records (reopen the folder), then deliver `report`
    };
    Step step;
    std::optional<WatchReport> report; // Deliver and ExtendedUnusable
    RecordMode mode; // the watch's mode from now on
    // ExtendedUnusable: the refused call's error code, or none for unreadable records.
    std::optional<uint32_t> refusal;
};

// Decides about one completed read of the watch of `folder`, read in `mode`: `error` is the
// Windows error code when the read failed, else none; `data` the first bytes returned (at most
// watch_buffer_size).
CompletionDecision decide_completion(
    std::string_view folder, RecordMode mode, std::optional<uint32_t> error, std::span<std::byte const> data);

} // namespace vumo::core
