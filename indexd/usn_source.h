#pragma once

// Following one volume's change journal for a client, apart from the system calls: the journal is
// read through a JournalSource (the volume's handles in usn_win32.cpp, a fake in the tests), and
// time and the server's stop come from a FollowEnvironment. Runs on the client's thread.

#include "indexd/protocol.h"
#include "indexd/usn.h"
#include "indexd/visibility.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vumo::indexd {

// What the volume says of its journal.
struct JournalInfo {
    struct Versions {
        uint16_t min_major = 0;
        uint16_t max_major = 0;
    };
    uint64_t journal_id = 0;
    int64_t first_usn = 0;
    int64_t next_usn = 0;
    std::optional<Versions> versions; // none when the answer was too short to hold them
};

// The journal was deleted or is being deleted, is inactive, or no longer holds the records asked for.
struct JournalGone {
    friend bool operator==(JournalGone const&, JournalGone const&) = default;
};
// Any other failed read: the Windows error.
struct JournalFault {
    uint32_t code = 0;
    friend bool operator==(JournalFault const&, JournalFault const&) = default;
};
using JournalReadOutcome = std::variant<JournalRead, JournalGone, JournalFault>;

// How one waiting read ended. Data: the journal had something (or said so); Quiet: the time ran
// out or the server began stopping; Failed: a Windows error; Stuck: the read could not be
// cancelled and still runs, so no other may be started.
enum class WaitOutcome : uint8_t { Data, Quiet, Failed, Stuck };
struct WaitResult {
    WaitOutcome outcome = WaitOutcome::Quiet;
    uint32_t error = 0; // for Failed and Stuck
};

class JournalSource {
public:
    virtual ~JournalSource() = default;
    // The journal's id and range; the Windows error (an Error of kind Os) when the volume has no
    // readable journal.
    virtual Result<JournalInfo> query() = 0;
    // One read from `from` that returns at once, records or not.
    virtual JournalReadOutcome read(uint64_t journal, int64_t from) = 0;
    // The full path ("C:\a\b") of a file id, or none when it cannot be found.
    virtual std::optional<std::string> resolve_file_id(FileId const& id) = 0;

    // Waiting reads end when the journal passes `from`, when `timeout` runs out or when the server
    // stops. Opening them makes what they need (a handle for overlapped reads, an event); the
    // Windows error when that fails. Closing gives it up for good.
    virtual Result<void> open_waiting_reads() = 0;
    virtual WaitResult wait_for_records(uint64_t journal, int64_t from, std::chrono::milliseconds timeout) = 0;
    virtual void close_waiting_reads() = 0;
};

// What a follower needs of its server and of time.
struct FollowEnvironment {
    std::function<bool()> stopping;
    // Whether the server has an event that ends waits when it stops; without one the follower
    // polls, since a waiting read could hold up the server's stop.
    bool stop_event = false;
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep;
};

inline constexpr std::chrono::milliseconds journal_poll_interval { 300 };
inline constexpr std::chrono::seconds journal_keep_alive { 10 };
inline constexpr std::chrono::milliseconds shortest_journal_wait { 50 };
// Waiting reads that fail, or wake without new records, more often than this in a row are given up.
inline constexpr int tolerated_wait_misfires = 3;

// Streams the journal's changes from `cursor` to the client, as follow_usn_journal describes, with
// `volume` naming the volume in log records. Returns success when the server stops or after
// `Lost` was sent for a journal that is gone; the error of a failed send, or of a read that failed
// for another reason (after `Lost`).
Result<void> follow_journal(JournalSource& source, FollowEnvironment const& environment, ByteStream& writer,
    std::string_view volume, Cursor cursor, ClientScope const& scope);

} // namespace vumo::indexd
