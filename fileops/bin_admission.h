#pragma once

// Whether the program may put items into a volume's recycle bin itself, and how much room that
// bin has left. The verdict is made on a volume's first item of an operation and kept in its
// `VolumeBin` for the rest of it: the volume must be a fixed NTFS one, the user's bin folder there
// genuine and the user's own, its records of the layout Windows writes now, its settings present
// and not "delete at once", its usage counted, and its item count readable unless this Windows is
// known to count items moved straight into the bin.
//
// The program never deletes anything from the bin to make room. An item that would take the bin
// past its maximum is left to Windows, which applies its own rule to the user's items; an item
// larger than the whole maximum comes back to the caller as too big.
//
// A `VolumeBin` belongs to one operation and one thread. The layout verdicts and the bin-count
// state are process-wide and locked.

#include "core/fs/file_system.h"
#include "fileops/bin_usage_count.h"
#include "fileops/recycle_record.h"
#include "fileops/recycle_settings.h"
#include "fileops/user_bin_folder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::fileops {

enum class BinAdmission : uint8_t {
    Admitted = 0,
    // Admitted, but the first item moved in must be followed by a check that Windows counted it.
    CheckCount = 1,
    Refused = 2,
};

struct VolumeBin {
    BinAdmission admission = BinAdmission::Refused;
    uint64_t count_before = 0; // the bin's item count when admitted with CheckCount
    std::string bin_folder; // "C:\$Recycle.Bin\<sid>"
    UniqueFile folder_handle; // holds the folder in place until the record goes
    uint64_t usage = 0; // bytes the bin holds, counted and then kept current
    uint64_t added = 0; // bytes this operation put into the bin
    uint32_t capacity_mib = 0;

    uint64_t capacity() const { return uint64_t { capacity_mib } * 1024 * 1024; }
};

enum class BinRoom : uint8_t {
    Fits = 0,
    // Larger than what the bin may hold beside what this operation already put there.
    TooBig = 1,
    // Fits only once older items went: left to Windows, whose rule decides about the user's items.
    LeaveToWindows = 2,
};
BinRoom room_for_item(VolumeBin const& bin, uint64_t size);

// The verdict on a bin folder's records, from at most `bin_record_sample` of them in listing order.
enum class BinRecordsVerdict : uint8_t {
    Current = 0, // at least one record, all sampled ones of the current layout
    Older = 1, // a record of an older layout: never written by the program while it runs
    Damaged = 2, // a damaged record: refused now, sampled again next time
    NoRecords = 3,
};
inline constexpr size_t bin_record_sample = 8;
// The records' layouts in listing order; the first Older one settles it.
BinRecordsVerdict judge_bin_records(std::span<RecordLayout const> layouts);
// Lists the folder and judges the first records' files; none when the folder cannot be listed.
std::optional<BinRecordsVerdict> sample_bin_records(core::FileSystem const& files, std::string_view folder);

// The verdicts that last: bin folders found to be of the current layout (true) or of an older
// one (false), compared as paths.
class BinLayoutCache {
public:
    std::optional<bool> find(std::string_view folder);
    void insert(std::string_view folder, bool current);

    static BinLayoutCache& instance();

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, bool>> m_folders;
};

// Whether Windows counts an item moved straight into a bin folder as recycled. Verified is stored
// per Windows version in "counted.txt" of the usage cache's folder and survives restarts;
// NotCounted lasts until the process ends.
enum class BinCountState : uint8_t {
    Unverified = 0,
    Verified = 1,
    NotCounted = 2,
};
BinCountState bin_count_state();
void mark_bin_count_unreliable();
// Logs it and stores the version; a failure to store is logged, never returned.
void remember_bin_counts_moves();
// For tests: the state as if first read now, or as given.
void reset_bin_count_state_for_testing(std::optional<BinCountState> state);

// "counted.txt" lists one Windows version per line ("10.0.19045").
bool counted_versions_list(std::string_view text, std::string_view version);
std::string counted_versions_with(std::string_view text, std::string_view version);

// What the shell says a volume's bin holds.
struct BinQuery {
    uint64_t size = 0;
    uint64_t items = 0;
};
std::optional<BinQuery> query_recycle_bin(std::string_view root);

enum class BinCountCheck : uint8_t {
    Counted = 0,
    NotCounted = 1,
    // The bin was empty and its count has not moved yet: the next item is checked again.
    EmptyNotCountedYet = 2,
};
struct BinCountProbe {
    std::function<std::optional<BinQuery>(std::string_view root)> query;
    std::function<void(std::string_view folder)> folder_changed; // tells the shell
    std::function<void()> pause; // between reads
    static BinCountProbe system();
};
// Whether the shell's item count of the volume's bin went up from `count_before` after an item
// was moved in: 6 reads for a bin that held items, 16 for an empty one, paused between reads.
BinCountCheck check_bin_counted(
    std::string_view root, std::string_view bin_folder, uint64_t count_before, BinCountProbe const& probe);

// What admission asks of the system; tests give their own volume facts, registry and count.
struct BinAdmissionSystem {
    std::function<bool(std::string_view root)> fixed_ntfs;
    std::function<std::optional<UserBinFolder>(std::string_view root, std::string_view sid)> open_folder;
    std::function<std::optional<VolumeBinSettings>(std::string_view root)> settings;
    std::function<std::optional<BinQuery>(std::string_view root)> query;
    std::function<BinCountState()> count_state;
    std::function<std::shared_ptr<BinUsage>(std::string_view folder)> usage_for;
    std::function<void(std::shared_ptr<BinUsage> const&)> give_up;
    BinLayoutCache* layouts = nullptr;
    core::SharedFileSystem files;

    static BinAdmissionSystem system();
};

// The record of a volume root ("C:\") for the user `sid`; never fails: a failure gives a refused
// record.
VolumeBin admit_volume_bin(std::string_view root, std::string_view sid, BinAdmissionSystem const& system);
VolumeBin admit_volume_bin(std::string_view root, std::string_view sid);

} // namespace vumo::fileops
