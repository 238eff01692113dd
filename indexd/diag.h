#pragma once

// The daemon's two commands for trying its volume readers by hand from an elevated console,
// without the service or the application: `mft` reads a volume's master file table once and
// walks it as a client's listing would, printing counts and times; `probe` shows a volume's
// change journal, reads its retained history and prints live changes for a while. Results go to
// standard output, failures through the command line's error report. Main thread.

#include "core/index/daemon_records.h"
#include "indexd/listing.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::indexd {

struct DiagOutput {
    std::function<void(std::string_view)> print_line; // one line of standard output
    std::function<void(std::string_view)> report_error; // "vumo-indexd: " + message, status 1 follows
};

struct MftArguments {
    std::string volume = "C:\\";
    bool background = false;

    friend bool operator==(MftArguments const&, MftArguments const&) = default;
};
// The first argument is the volume unless it is an option ("--" and more); `--background`
// anywhere asks for the lowest I/O priority.
MftArguments mft_arguments(std::span<std::string const> arguments);

struct ListingCounts {
    uint64_t items = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
};
// What a listing for a client that may see everything would send, counted instead.
ListingCounts count_volume_listing(MftListing& listing, std::string_view volume);

// "{volume}: {records} records, {items} items ({folders} folders, {GB} GB); read {s} s, total {s} s"
std::string mft_report_line(
    std::string_view volume, uint64_t records, ListingCounts const& counts, double read_seconds, double total_seconds);

// `mft`: 0, or 1 after a reported failure.
int run_mft_command(
    std::span<std::string const> arguments, DiagOutput const& output, MftOpener const& open = open_mft_volume);

struct ProbeArguments {
    std::string volume = "C:\\";
    uint64_t seconds = 20;

    friend bool operator==(ProbeArguments const&, ProbeArguments const&) = default;
};
// The volume text as given (even empty), then the watch time: decimal digits with an optional
// "+"; anything else, or a number past 64 bits, is 20.
ProbeArguments probe_arguments(std::span<std::string const> arguments);

struct JournalData {
    uint64_t journal_id = 0;
    int64_t first_usn = 0;
    int64_t next_usn = 0;
};

struct JournalQueryError {
    enum class Kind : uint8_t { CannotOpen, NoJournal };
    Kind kind = Kind::NoJournal;
    uint32_t code = 0; // the Windows error
};

// The volume's change journal, when it has one whose versions this daemon reads.
Result<JournalData, JournalQueryError> query_volume_journal(std::string_view volume);

// One read of a volume's change journal: the records read, the position after them and the
// changes they resolve to (paths and moved-in folders).
struct JournalBatch {
    uint64_t records = 0;
    int64_t next_usn = 0;
    std::vector<core::index::Change> changes;
};

// The journal reader and path resolver the command reads through, kept for the whole command.
// A failed read gives an error whose text is the failure's debug text ("Lost", or "Io(...)").
class ProbeJournal {
public:
    virtual ~ProbeJournal() = default;
    virtual Result<JournalBatch> read(int64_t usn) = 0;
};

struct ProbeEnvironment {
    std::function<Result<JournalData, JournalQueryError>(std::string_view volume)> query = query_volume_journal;
    // The reader for the volume's journal; none when this build has no journal reader.
    std::function<std::unique_ptr<ProbeJournal>(std::string_view volume, JournalData const& journal)> open_reader;
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep;
};

// `probe`: 0, or 1 after a reported failure.
int run_probe_command(ProbeArguments const& arguments, DiagOutput const& output, ProbeEnvironment const& environment);

// A Windows error as the daemon's messages show it: the system's text and the code in parentheses.
std::string windows_error_message(uint32_t code);

} // namespace vumo::indexd
