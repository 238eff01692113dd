#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "fileops/fast_copy.h"
#include "fileops/file_copy.h"
#include "fileops/holders.h"
#include "fileops/long_paths.h"
#include "fileops/path_join.h"
#include "fileops/runner.h"
#include "fileops/shell_notify.h"
#include "fileops/solid_state.h"
#include "fileops/volume_support.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/system_dll.h"
#include "platform/thread.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <fmt/format.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace vumo::fileops {

namespace {

constexpr char const* copy_target = "vumo_fileops::fast_copy";
constexpr char const* perform_target = "vumo_fileops::perform";
constexpr uint32_t named_streams_flag = 0x00040000;
constexpr uint32_t encryption_flag = 0x00020000;

Locked<std::optional<FastCopySystem>>& system_for_testing()
{
    static Locked<std::optional<FastCopySystem>> system;
    return system;
}

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

uint64_t saturating_add(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint64_t saturating_mul(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return std::numeric_limits<uint64_t>::max();
    return a * b;
}

std::optional<std::string> volume_root(std::string_view path) { return volume_root_of(path); }

std::optional<VolumeFacts> system_volume_facts(std::string_view root)
{
    std::wstring const w = to_wide_nul(root);
    UINT const type = GetDriveTypeW(w.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE)
        return std::nullopt;
    DWORD flags = 0;
    if (!GetVolumeInformationW(w.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return std::nullopt;
    VolumeFacts facts { std::string(root), flags, false };
    wchar_t guid[64];
    if (GetVolumeNameForVolumeMountPointW(w.c_str(), guid, 64))
        facts.solid_state = is_solid_state_volume(to_utf8(guid));
    return facts;
}

std::optional<uint64_t> system_free_bytes(std::string_view root)
{
    ULARGE_INTEGER available {};
    if (!GetDiskFreeSpaceExW(to_wide_nul(root).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

using CopyFile2Fn = HRESULT(WINAPI*)(PCWSTR, PCWSTR, COPYFILE2_EXTENDED_PARAMETERS*);

struct Copy2Context {
    std::function<bool(uint64_t)> const* chunk;
    OpProgress const* progress;
};

COPYFILE2_MESSAGE_ACTION CALLBACK copyfile2_routine(COPYFILE2_MESSAGE const* message, PVOID context)
{
    auto const* copy = static_cast<Copy2Context const*>(context);
    if (stop_requested(copy->progress))
        return COPYFILE2_PROGRESS_CANCEL;
    if (message->Type != COPYFILE2_CALLBACK_CHUNK_FINISHED)
        return COPYFILE2_PROGRESS_CONTINUE;
    uint64_t const total = message->Info.ChunkFinished.uliTotalBytesTransferred.QuadPart;
    return (copy->chunk && !(*copy->chunk)(total)) ? COPYFILE2_PROGRESS_CANCEL : COPYFILE2_PROGRESS_CONTINUE;
}

// CopyFile2 where the system has it (Windows 8 on; not Wine), else the engine's own copy, which
// writes through a temporary name.
int32_t system_copy_file(std::string_view source, std::string_view target, uint32_t flags,
    std::function<bool(uint64_t)> const* chunk_finished, OpProgress* progress, bool& counted_bytes)
{
    counted_bytes = false;
    static OnceCell<CopyFile2Fn> copy_file2;
    auto const copy = copy_file2.get_or_init([] {
        return reinterpret_cast<CopyFile2Fn>(system_dll_function("kernel32.dll", "CopyFile2"));
    });
    if (copy) {
        Copy2Context context { chunk_finished, progress };
        COPYFILE2_EXTENDED_PARAMETERS parameters {};
        parameters.dwSize = sizeof parameters;
        parameters.dwCopyFlags = flags;
        if (chunk_finished) {
            parameters.pProgressRoutine = copyfile2_routine;
            parameters.pvCallbackContext = &context;
        }
        return copy(wide(source).c_str(), wide(target).c_str(), &parameters);
    }
    // The stand-in counts the bytes as it writes them, into bytes_done and work_done alike.
    counted_bytes = true;
    auto result = copy_file_into_place(source, target, ReplaceExisting::No, progress);
    if (result)
        return 0;
    if (is_stop_error(result.error()))
        return hresult_from_win32(ERROR_REQUEST_ABORTED);
    return hresult_from_win32(result.error().win32_code().value_or(ERROR_GEN_FAILURE));
}

struct System {
    FastCopySystem parts;
    bool own_copy = true; // the file copy is the system's (CopyFile2 or the stand-in)
};

System current_system()
{
    System system;
    auto const given = system_for_testing().with_locked([](auto const& s) { return s; });
    system.parts.volume_facts = (given && given->volume_facts) ? given->volume_facts : system_volume_facts;
    system.parts.free_bytes = (given && given->free_bytes) ? given->free_bytes : system_free_bytes;
    if (given && given->copy_file) {
        system.parts.copy_file = given->copy_file;
        system.own_copy = false;
    }
    if (given && given->threads)
        system.parts.threads = given->threads;
    if (system.parts.threads == 0) {
        SYSTEM_INFO info {};
        GetSystemInfo(&info);
        system.parts.threads = std::clamp<unsigned>(info.dwNumberOfProcessors, 1, 8);
    }
    return system;
}

// Volume facts by root, for one run; negative answers are kept too.
class VolumeFactsCache {
public:
    VolumeFactsCache(System const& system, bool need_solid_state)
        : m_system(system)
        , m_need_solid_state(need_solid_state)
    {
    }
    std::optional<VolumeFacts> facts(std::string_view path)
    {
        auto const root = volume_root(path);
        if (!root)
            return std::nullopt;
        auto const key = core::location_lookup_key(*root);
        auto found = m_known.find(key);
        if (found == m_known.end()) {
            auto answer = m_system.parts.volume_facts(*root);
            if (answer && m_need_solid_state && !answer->solid_state)
                answer.reset();
            found = m_known.emplace(key, std::move(answer)).first;
        }
        return found->second;
    }

private:
    System const& m_system;
    bool m_need_solid_state;
    std::unordered_map<std::string, std::optional<VolumeFacts>> m_known;
};

struct CopyDestination {
    std::string final_path;
    uint64_t free_bytes = 0;
    bool encryption = false;
};

bool is_cloud_tag(uint32_t tag) { return (tag & ~0xF000u) == 0x9000001A; }

bool is_wsl_special_tag(uint32_t tag)
{
    return tag == 0x80000023 || tag == 0x80000024 || tag == 0x80000025 || tag == 0x80000026 || tag == 0xA000001D;
}

std::optional<CopyDestination> probe_copy_destination(
    std::string_view destination, VolumeFactsCache& cache, System const& system)
{
    if (!is_plain_local_drive(destination))
        return std::nullopt;
    auto final_path = final_drive_path(destination);
    if (!final_path)
        return std::nullopt;
    DWORD const attributes = GetFileAttributesW(to_wide_nul(*final_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        auto const entry = find_dir_entry(*final_path);
        if (!entry || is_link_entry(entry->attributes, entry->reparse_tag))
            return std::nullopt;
    }
    auto const facts = cache.facts(*final_path);
    if (!facts || !(facts->flags & named_streams_flag))
        return std::nullopt;
    auto const free = system.parts.free_bytes(facts->root);
    if (!free)
        return std::nullopt;
    return CopyDestination { std::move(*final_path), *free, (facts->flags & encryption_flag) != 0 };
}

FastCopyReport refuse_all(std::vector<std::string> const& candidates)
{
    FastCopyReport report;
    for (size_t i = 0; i < candidates.size(); ++i)
        report.refused.push_back({ i, candidates[i] });
    return report;
}

std::string verbatim_unc(std::string_view path)
{
    if (path.starts_with("\\\\?\\"))
        return std::string(path);
    return "\\\\?\\UNC\\" + std::string(path.substr(2));
}

// The state every job of a run sees.
struct WorkerShared {
    FastCopyPlan& plan;
    OpProgress* progress;
    System const& system;
    std::vector<std::atomic<bool>> created;
    struct JobFailure {
        Place place;
        size_t parent;
        size_t item;
        std::string path;
        ItemFailure failure;
    };
    Locked<std::vector<JobFailure>> failures;
    std::atomic<bool> disk_full { false };

    bool halted() const { return stop_requested(progress) || disk_full.load(); }
};

void record_job_failure(
    WorkerShared& shared, Place place, size_t parent, size_t item, std::string path, int32_t hr, std::string detail)
{
    if (static_cast<uint32_t>(hr) == 0x80070027 || static_cast<uint32_t>(hr) == 0x80070070)
        shared.disk_full.store(true);
    ItemFailure failure { core::strip_verbatim_prefix(path), reason_of_hresult(hr), std::move(detail), {} };
    shared.failures.with_locked([&](auto& list) {
        list.push_back({ place, parent, item, std::move(path), std::move(failure) });
    });
}

void create_folder_job(WorkerShared& shared, size_t index)
{
    if (shared.halted())
        return;
    auto const& folder = shared.plan.folders[index];
    if (folder.place == Place::Inside && !shared.created[folder.parent].load())
        return;
    BOOL made;
    if (folder.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        made = CreateDirectoryW(wide(folder.target).c_str(), nullptr);
        if (made && (folder.attributes & 0x2027)) {
            if (!SetFileAttributesW(wide(folder.target).c_str(), folder.attributes & 0x2027))
                VUMO_LOG_DEBUG(copy_target, "fast copy: {} keeps plain attributes: {}", folder.target,
                    log_text_for_os_error(
                        hresult_from_win32(GetLastError()), system_message(hresult_from_win32(GetLastError()))));
        }
    } else {
        made = CreateDirectoryExW(wide(folder.source).c_str(), wide(folder.target).c_str(), nullptr);
    }
    if (!made) {
        int32_t const hr = hresult_from_win32(GetLastError());
        record_job_failure(shared, folder.place, folder.parent, folder.item, folder.source, hr, hresult_text(hr));
        return;
    }
    shared.created[index].store(true);
    if (shared.progress) {
        shared.progress->add_items(1);
        shared.progress->add_work(item_work_units);
    }
    if (folder.place == Place::TopLevel)
        shared.plan.items[folder.item].made.store(true);
}

bool same_refs_volume(std::string_view source, std::string_view target)
{
    static Locked<std::vector<std::pair<std::string, bool>>> refs_volumes;
    auto const a = volume_root(source);
    auto const b = volume_root(target);
    if (!a || !b || core::location_lookup_key(*a) != core::location_lookup_key(*b))
        return false;
    auto const key = core::location_lookup_key(*a);
    auto known = refs_volumes.with_locked([&](auto& list) -> std::optional<bool> {
        for (auto const& [root, refs] : list)
            if (root == key)
                return refs;
        return std::nullopt;
    });
    if (known)
        return *known;
    wchar_t name[32] = {};
    bool const refs = GetVolumeInformationW(to_wide_nul(*a).c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, 32)
        && _wcsicmp(name, L"ReFS") == 0;
    refs_volumes.with_locked([&](auto& list) { list.emplace_back(key, refs); });
    return refs;
}

void copy_file_job(WorkerShared& shared, size_t index)
{
    if (shared.halted())
        return;
    auto const& file = shared.plan.files[index];
    if (file.place == Place::Inside && !shared.created[file.parent].load())
        return;
    auto& item = shared.plan.items[file.item];
    std::string source;
    std::string target;
    if (file.place == Place::Inside) {
        source = path_join(shared.plan.folders[file.parent].source, file.name);
        target = path_join(shared.plan.folders[file.parent].target, file.name);
    } else {
        source = item.source;
        target = item.target;
    }
    uint32_t flags = copy_fail_if_exists;
    if (shared.plan.compressed_traffic)
        flags |= copy_request_compressed_traffic;
    if (file.size >= 256ull * 1024 * 1024 && !same_refs_volume(source, target))
        flags |= copy_no_buffering;

    uint64_t reported = 0;
    OpProgress* progress = shared.progress;
    std::function<bool(uint64_t)> chunk = [&](uint64_t transferred) {
        if (stop_requested(progress))
            return false;
        uint64_t const value = std::max(std::min(transferred, file.size), reported);
        if (progress && value > reported) {
            progress->add_bytes(value - reported);
            progress->add_work(value - reported);
        }
        reported = value;
        return true;
    };
    bool const with_routine = file.size >= 1024 * 1024;
    int32_t hr;
    bool counted_bytes = false;
    if (shared.system.own_copy)
        hr = system_copy_file(source, target, flags, with_routine ? &chunk : nullptr, progress, counted_bytes);
    else
        hr = shared.system.parts.copy_file(source, target, flags, with_routine ? &chunk : nullptr);
    uint64_t const remaining = (counted_bytes || file.size <= reported) ? 0 : file.size - reported;
    if (hr >= 0) {
        if (progress) {
            progress->add_bytes(remaining);
            progress->add_items(1);
            progress->add_work(remaining + item_work_units);
        }
        if (file.place == Place::TopLevel)
            item.made.store(true);
        return;
    }
    if (!stop_requested(progress)) {
        record_job_failure(shared, file.place, file.parent, file.item, source, hr, hresult_text(hr));
        if (progress)
            progress->add_work(remaining + item_work_units);
    }
}

void restore_folder_time_job(WorkerShared& shared, size_t index)
{
    auto const& folder = shared.plan.folders[index];
    UniqueFile handle(CreateFileW(wide(folder.target).c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr));
    FILETIME time { static_cast<DWORD>(folder.last_write), static_cast<DWORD>(folder.last_write >> 32) };
    if (!handle || !SetFileTime(handle.get(), nullptr, nullptr, &time)) {
        int32_t const hr = hresult_from_win32(GetLastError());
        VUMO_LOG_DEBUG(copy_target, "fast copy: {} keeps the time it was made: {}", folder.target,
            log_text_for_os_error(hr, system_message(hr)));
    }
}

// Runs one group of jobs on up to `threads` threads, the calling thread among them.
template<class Job> void run_group(std::vector<size_t> const& list, unsigned threads, Job const& job)
{
    if (list.empty())
        return;
    std::atomic<size_t> next { 0 };
    auto work = [&] {
        for (;;) {
            size_t const i = next.fetch_add(1);
            if (i >= list.size())
                return;
            job(list[i]);
        }
    };
    size_t const k = std::min<size_t>(threads, list.size());
    std::vector<Thread> started;
    for (size_t i = 1; i < k; ++i) {
        auto thread = Thread::spawn("fast-copy", [&](std::stop_token) { work(); });
        if (!thread) {
            VUMO_LOG_WARN(copy_target, "fast copy: no more threads: {}", thread.error());
            break;
        }
        started.push_back(std::move(*thread));
    }
    work();
    for (auto& thread : started)
        thread.join();
}

std::pair<std::vector<ItemFailure>, std::vector<HandBack>> fast_copy_items(
    FastCopyPlan& plan, OpProgress* progress, System const& system, std::vector<std::string> const& candidates)
{
    WorkerShared shared { plan, progress, system, std::vector<std::atomic<bool>>(plan.folders.size()), {}, {} };
    if (progress) {
        progress->work_done.store(0);
        progress->weighted_work.store(true);
        uint64_t const count = plan.folders.size() + plan.files.size();
        uint64_t const units
            = count > (1ull << 48) - 1 ? std::numeric_limits<uint64_t>::max() : count * item_work_units;
        progress->work_total.store(saturating_add(plan.total_bytes, units));
    }
    // Folders level by level: a folder is made only after its parent's level has ended, so none is
    // skipped for a parent still being made.
    std::map<uint32_t, std::vector<size_t>> by_depth;
    for (size_t i = 0; i < plan.folders.size(); ++i)
        by_depth[plan.folders[i].depth].push_back(i);
    for (auto const& [depth, list] : by_depth)
        run_group(list, system.parts.threads, [&](size_t i) { create_folder_job(shared, i); });
    run_group(file_order(plan), system.parts.threads, [&](size_t i) { copy_file_job(shared, i); });
    if (!stop_requested(progress)) {
        std::vector<size_t> made;
        for (size_t i = 0; i < plan.folders.size(); ++i)
            if (shared.created[i].load())
                made.push_back(i);
        run_group(made, system.parts.threads, [&](size_t i) { restore_folder_time_job(shared, i); });
    }

    std::vector<ItemFailure> failures;
    std::vector<HandBack> hand_backs;
    auto job_failures = shared.failures.with_locked([](auto& list) { return std::move(list); });
    for (auto& job : job_failures) {
        auto const& item = plan.items[job.item];
        bool const indexed = item.source_index < candidates.size();
        std::string_view const resolved = item.source;
        bool const within = core::location_lookup_key(job.path).starts_with(core::location_lookup_key(resolved));
        if (indexed && !core::is_wsl_path(candidates[item.source_index])
            && job.failure.reason == FailureReason::AccessDenied && within && !shared.disk_full.load()) {
            std::string_view below = std::string_view(job.path).substr(std::min(job.path.size(), resolved.size()));
            while (!below.empty() && core::is_path_separator(below.front()))
                below.remove_prefix(1);
            HandBack back;
            back.place = below.empty() ? Place::TopLevel : Place::Inside;
            back.source_index = item.source_index;
            back.source
                = below.empty() ? candidates[item.source_index] : path_join(candidates[item.source_index], below);
            std::string const target = below.empty() ? item.target_as_named : path_join(item.target_as_named, below);
            back.target_folder = std::string(core::parent_folder(target));
            back.failure = std::move(job.failure);
            if (job.place == Place::Inside) {
                back.folder_target = plan.folders[job.parent].target;
                back.folder_time = plan.folders[job.parent].last_write;
            }
            hand_backs.push_back(std::move(back));
        } else {
            failures.push_back(std::move(job.failure));
        }
    }
    return { std::move(failures), std::move(hand_backs) };
}

bool windows_asks_compressed_traffic()
{
    static OnceCell<bool> answer;
    return answer.get_or_init([] {
        auto const version = windows_version();
        return version && version->major > 9 && version->build > 22620;
    });
}

bool is_network_share_path(std::string_view path)
{
    if (core::is_wsl_path(path))
        return false;
    auto const prefix = core::parse_path_prefix(path);
    if (prefix.kind == core::PathPrefix::Kind::Unc || prefix.kind == core::PathPrefix::Kind::VerbatimUnc)
        return true;
    if (prefix.kind == core::PathPrefix::Kind::Disk || prefix.kind == core::PathPrefix::Kind::VerbatimDisk) {
        std::string root(path.substr(prefix.length - 2, 2));
        root += '\\';
        return GetDriveTypeW(to_wide_nul(root).c_str()) == DRIVE_REMOTE;
    }
    return false;
}

} // namespace

void set_fast_copy_system_for_testing(std::optional<FastCopySystem> system)
{
    system_for_testing().with_locked([&](auto& slot) { slot = std::move(system); });
}

FastCopyReport plan_fast_copy(std::vector<std::string> const& candidates, std::string_view destination,
    SharedProgress const& shared_progress, bool fast_copy_allowed)
{
    OpProgress* progress = shared_progress.get();
    FastCopyReport report;
    if (stop_requested(progress)) {
        report.cancelled = true;
        return report;
    }
    bool const any_wsl
        = std::any_of(candidates.begin(), candidates.end(), [](auto const& c) { return core::is_wsl_path(c); });
    if (!fast_copy_allowed && !any_wsl)
        return refuse_all(candidates);
    System const system = current_system();
    VolumeFactsCache cache(system, true);
    VolumeFactsCache relaxed(system, false);
    auto const target = probe_copy_destination(destination, any_wsl ? relaxed : cache, system);
    if (!target)
        return refuse_all(candidates);

    FastCopyPlan plan;
    plan.compressed_traffic = windows_asks_compressed_traffic()
        && (is_network_share_path(destination) || std::any_of(candidates.begin(), candidates.end(), [](auto const& c) {
               return is_network_share_path(c);
           }));

    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::optional<std::string>> resolved_folders;
    for (size_t index = 0; index < candidates.size(); ++index) {
        if (stop_requested(progress)) {
            report.failures.clear();
            report.cancelled = true;
            return FastCopyReport { {}, std::move(report.refused), {}, {}, true };
        }
        std::string const& source = candidates[index];
        auto refuse = [&] { report.refused.push_back({ index, source }); };
        bool const wsl = core::is_wsl_path(source);
        if (!fast_copy_allowed && !wsl) {
            refuse();
            continue;
        }
        std::string const name(core::last_component(source));
        if (name.empty()) {
            refuse();
            continue;
        }
        if (!names.insert(core::to_lower(to_valid_utf8(name))).second) {
            refuse();
            continue;
        }
        if (!path_is_missing(path_join(target->final_path, name))) {
            refuse();
            continue;
        }
        auto const parent = core::parent_folder(source);
        if (parent.empty() || parent == source) {
            refuse();
            continue;
        }
        auto const parent_key = core::location_lookup_key(parent);
        auto found = resolved_folders.find(parent_key);
        if (found == resolved_folders.end()) {
            std::optional<std::string> resolved;
            if (wsl)
                resolved = verbatim_unc(parent);
            else if (is_plain_local_drive(parent)) {
                resolved = final_drive_path(parent);
                if (resolved && !cache.facts(*resolved))
                    resolved.reset();
            }
            found = resolved_folders.emplace(parent_key, std::move(resolved)).first;
        }
        if (!found->second) {
            refuse();
            continue;
        }
        std::string const resolved_source = path_join(*found->second, name);
        if (core::location_lookup_key(target->final_path) == core::location_lookup_key(resolved_source)
            || core::location_lookup_key(target->final_path)
                   .starts_with(core::location_lookup_key(resolved_source) + "\\")) {
            refuse();
            continue;
        }
        auto const entry = find_dir_entry(resolved_source);
        if (!entry) {
            refuse();
            continue;
        }
        if (core::to_lower(entry->name) != core::to_lower(name)) {
            if (!names.insert(core::to_lower(to_valid_utf8(entry->name))).second
                || !path_is_missing(path_join(target->final_path, entry->name))) {
                refuse();
                continue;
            }
        }
        bool const reparse = entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (reparse && !is_cloud_tag(entry->reparse_tag)) {
            if (wsl && is_wsl_special_tag(entry->reparse_tag)) {
                plan.specials.push_back(resolved_source);
                continue;
            }
            refuse();
            continue;
        }
        if ((entry->attributes & FILE_ATTRIBUTE_ENCRYPTED) && !target->encryption) {
            refuse();
            continue;
        }

        size_t const items_before = plan.items.size();
        size_t const folders_before = plan.folders.size();
        size_t const files_before = plan.files.size();
        size_t const specials_before = plan.specials.size();
        uint64_t const bytes_before = plan.total_bytes;
        PlannedItem item;
        item.source = resolved_source;
        item.target = path_join(target->final_path, entry->name);
        item.target_as_named = path_join(destination, entry->name);
        item.source_index = index;
        item.is_folder = (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        size_t const item_index = plan.items.size();
        plan.items.push_back(std::move(item));
        if (!plan.items.back().is_folder) {
            plan.files.push_back({ Place::TopLevel, 0, {}, item_index, entry->size });
            plan.total_bytes = saturating_add(plan.total_bytes, entry->size);
            continue;
        }
        plan.folders.push_back({ Place::TopLevel, 0, plan.items.back().source, plan.items.back().target, 0,
            entry->last_write, item_index, entry->attributes });
        bool refused = false;
        bool cancelled = false;
        std::vector<size_t> stack { plan.folders.size() - 1 };
        while (!stack.empty() && !refused) {
            if (stop_requested(progress)) {
                cancelled = true;
                break;
            }
            size_t const folder_index = stack.back();
            stack.pop_back();
            std::string const folder_source = plan.folders[folder_index].source;
            std::string const folder_target = plan.folders[folder_index].target;
            uint32_t const depth = plan.folders[folder_index].depth;
            WIN32_FIND_DATAW data;
            UniqueFind find(FindFirstFileExW(wide(core::search_pattern(folder_source)).c_str(), FindExInfoBasic, &data,
                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
            if (!find) {
                refused = GetLastError() != ERROR_FILE_NOT_FOUND;
                continue;
            }
            do {
                std::wstring_view const entry_name(data.cFileName);
                if (entry_name == L"." || entry_name == L"..")
                    continue;
                std::string const child = to_wtf8(entry_name);
                uint32_t const tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    if (wsl && is_wsl_special_tag(tag)) {
                        plan.specials.push_back(path_join(folder_source, child));
                        continue;
                    }
                    if (!is_cloud_tag(tag)) {
                        refused = true;
                        break;
                    }
                }
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) && !target->encryption) {
                    refused = true;
                    break;
                }
                uint64_t const write_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
                    | data.ftLastWriteTime.dwLowDateTime;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    plan.folders.push_back({ Place::Inside, folder_index, path_join(folder_source, child),
                        path_join(folder_target, child), depth + 1, write_time, item_index, data.dwFileAttributes });
                    stack.push_back(plan.folders.size() - 1);
                } else {
                    uint64_t const size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                    plan.files.push_back({ Place::Inside, folder_index, child, item_index, size });
                    plan.total_bytes = saturating_add(plan.total_bytes, size);
                }
            } while (FindNextFileW(find.get(), &data));
            if (!refused && GetLastError() != ERROR_NO_MORE_FILES)
                refused = true;
        }
        if (cancelled)
            return FastCopyReport { {}, std::move(report.refused), {}, {}, true };
        if (refused) {
            plan.items.resize(items_before);
            plan.folders.resize(folders_before);
            plan.files.resize(files_before);
            plan.specials.resize(specials_before);
            plan.total_bytes = bytes_before;
            refuse();
        }
    }
    if (plan.items.empty() && plan.specials.empty())
        return report;

    uint64_t const entries = plan.folders.size() + plan.files.size();
    uint64_t const needed = saturating_add(plan.total_bytes, saturating_mul(4096, entries));
    if (target->free_bytes < needed) {
        VUMO_LOG_INFO(copy_target, "fast copy: not enough free space; left to Windows, which asks");
        return refuse_all(candidates);
    }
    if (report.refused.empty() && progress)
        progress->bytes_total.store(plan.total_bytes);

    auto const started = std::chrono::steady_clock::now();
    auto [failures, hand_backs] = fast_copy_items(plan, progress, system, candidates);
    for (auto const& special : plan.specials) {
        int32_t const hr = hresult_from_win32(ERROR_NOT_SUPPORTED);
        failures.push_back({ core::strip_verbatim_prefix(special), FailureReason::Other, hresult_text(hr), {} });
    }
    auto const elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    VUMO_LOG_INFO(copy_target,
        "fast copy: {} items, {} files, {} folders in {} ms; {} failed, {} refused, {} to Windows", plan.items.size(),
        plan.files.size(), plan.folders.size(), elapsed.count(), failures.size(), hand_backs.size(),
        report.refused.size());
    find_holders(failures);

    std::vector<FileChange> changes;
    for (auto const& item : plan.items) {
        if (!item.made.load())
            continue;
        changes.push_back(FileChange::created(item.target_as_named, item.is_folder));
        report.made.push_back({ item.source_index, item.target_as_named });
    }
    notify_shell_of_changes(changes);
    report.failures = std::move(failures);
    report.hand_backs = std::move(hand_backs);
    report.cancelled = stop_requested(progress);
    return report;
}

EngineOutcome perform_fast_copy(FileOp const& request, HWND__* owner, SharedProgress const& progress)
{
    std::string const destination(request.kind.dest().value_or(""));
    auto const destination_key = core::location_lookup_key(destination);
    std::vector<PlanStep> candidate_steps;
    std::vector<PlanStep> others;
    for (auto const& step : request.steps) {
        if (step.action.kind == StepAction::Kind::Plain
            && core::location_lookup_key(step.target_folder) == destination_key)
            candidate_steps.push_back(step);
        else
            others.push_back(step);
    }
    std::vector<std::string> candidates;
    for (auto const& step : candidate_steps)
        candidates.push_back(step.source);

    auto report = plan_fast_copy(candidates, destination, progress, fast_copy_enabled());
    if (report.cancelled)
        return EngineOutcome::stopped(merge_made_paths(report, destination, UndoRecord::nothing()));

    auto reset_progress = [&] {
        if (!progress)
            return;
        progress->work_done.store(0);
        progress->work_total.store(0);
        progress->weighted_work.store(false);
    };

    std::vector<PlanStep> for_engine;
    for (auto const& refused : report.refused)
        for_engine.push_back(candidate_steps[refused.source_index]);
    for_engine.insert(for_engine.end(), others.begin(), others.end());
    EngineOutcome running = EngineOutcome::success();
    if (!for_engine.empty()) {
        reset_progress();
        running = copy_refused_items_with_engine(file_op_with_items(request, std::move(for_engine)), owner, progress);
    }
    UndoRecord engine_record = running.record;

    std::vector<std::string> made_by_engine;
    bool made_count_lost = false;
    if (!report.hand_backs.empty()) {
        bool const can_run = running.clean() || (running.error && running.error->items_error());
        if (can_run) {
            size_t const first = std::min<size_t>(16, report.hand_backs.size());
            for (int slice = 0; slice < 2; ++slice) {
                size_t const begin = slice == 0 ? 0 : first;
                size_t const end = slice == 0 ? first : report.hand_backs.size();
                if (begin == end)
                    continue;
                std::vector<ItemFailure> own_failures;
                for (size_t i = begin; i < end; ++i)
                    own_failures.push_back(report.hand_backs[i].failure);
                bool const run_slice = slice == 0 || !made_by_engine.empty() || made_count_lost;
                if (!run_slice) {
                    add_failures_to_outcome(running, std::move(own_failures));
                    continue;
                }
                std::vector<PlanStep> steps;
                for (size_t i = begin; i < end; ++i)
                    steps.push_back(
                        { report.hand_backs[i].source, report.hand_backs[i].target_folder, StepAction::plain() });
                reset_progress();
                auto slice_outcome
                    = copy_refused_items_with_engine(file_op_with_items(request, std::move(steps)), owner, progress);
                if (slice_outcome.error && !slice_outcome.error->items_error()) {
                    VUMO_LOG_INFO(perform_target, "fast copy: Windows could not try the refused items: {}",
                        slice_outcome.error->to_string());
                    add_failures_to_outcome(running, std::move(own_failures));
                    continue;
                }
                if (auto const* failures = outcome_failures(slice_outcome))
                    add_failures_to_outcome(running, *failures);
                if (slice_outcome.record.form() == UndoRecord::Form::Untracked)
                    made_count_lost = true;
                if (!made_count_lost && slice_outcome.record.form() == UndoRecord::Form::Created)
                    made_by_engine.insert(made_by_engine.end(), slice_outcome.record.created_paths().begin(),
                        slice_outcome.record.created_paths().end());
            }
            VUMO_LOG_INFO(perform_target, "fast copy: {} refused items handed to Windows, which made {}",
                report.hand_backs.size(), made_count_lost ? 0 : made_by_engine.size());

            std::unordered_set<std::string> retimed;
            for (auto const& back : report.hand_backs) {
                if (!back.folder_target || !retimed.insert(core::location_lookup_key(*back.folder_target)).second)
                    continue;
                UniqueFile handle(CreateFileW(wide(*back.folder_target).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
                FILETIME time { static_cast<DWORD>(back.folder_time), static_cast<DWORD>(back.folder_time >> 32) };
                if (!handle || !SetFileTime(handle.get(), nullptr, nullptr, &time)) {
                    int32_t const hr = hresult_from_win32(GetLastError());
                    VUMO_LOG_DEBUG(copy_target, "fast copy: {} keeps its new time: {}", *back.folder_target,
                        log_text_for_os_error(hr, system_message(hr)));
                }
            }

            if (!made_count_lost) {
                std::unordered_set<std::string> engine_keys;
                for (auto const& path : made_by_engine)
                    engine_keys.insert(core::location_lookup_key(expand_short_path(path)));
                for (auto const& back : report.hand_backs) {
                    if (back.place != Place::TopLevel)
                        continue;
                    std::string const made_path = path_join(back.target_folder, core::last_component(back.source));
                    if (engine_keys.contains(core::location_lookup_key(expand_short_path(made_path))))
                        report.made.push_back({ back.source_index, made_path });
                }
                std::stable_sort(report.made.begin(), report.made.end(),
                    [](MadeItem const& a, MadeItem const& b) { return a.source_index < b.source_index; });
                std::unordered_set<std::string> made_keys;
                for (auto const& made : report.made)
                    made_keys.insert(core::location_lookup_key(expand_short_path(made.target)));
                std::vector<std::string> left;
                for (auto const& path : made_by_engine) {
                    std::string current = expand_short_path(path);
                    bool inside = false;
                    for (;;) {
                        if (made_keys.contains(core::location_lookup_key(current))) {
                            inside = true;
                            break;
                        }
                        auto const parent = core::parent_folder(current);
                        if (parent.empty() || parent == current)
                            break;
                        current = std::string(parent);
                    }
                    if (!inside)
                        left.push_back(path);
                }
                if (!left.empty())
                    engine_record = join_engine_undo_records(engine_record, UndoRecord::created(std::move(left)));
            }
        }
        // Otherwise the engine stopped or failed outright, and the hand-backs are not tried.
    }
    add_failures_to_outcome(running, std::move(report.failures));
    running.record = merge_made_paths(report, destination, engine_record);
    return running;
}

} // namespace vumo::fileops
