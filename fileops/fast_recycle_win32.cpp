#include "fileops/fast_recycle.h"

#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/location/location.h"
#include "fileops/bin_size_rule.h"
#include "fileops/bin_usage.h"
#include "fileops/engine.h"
#include "fileops/path_join.h"
#include "fileops/recycle_bin.h"
#include "fileops/recycle_record.h"
#include "fileops/runner.h"
#include "fileops/shell_notify.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <bcrypt.h>

#include <memory>

namespace vumo::fileops {

namespace {

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

std::string random_six()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t bytes[6] = {};
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        uint64_t seed = (static_cast<uint64_t>(GetTickCount64()) << 20) ^ GetCurrentThreadId();
        for (auto& byte : bytes) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<uint8_t>(seed >> 56);
        }
    }
    std::string six;
    for (uint8_t const byte : bytes)
        six += alphabet[byte % 36];
    return six;
}

int64_t file_time_value(FILETIME const& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

std::optional<StagedItem> stage_recycled_item(std::string_view path, std::string_view folder, uint64_t size)
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    uint64_t const deleted = static_cast<uint64_t>(file_time_value(now));
    if (deleted <= unix_epoch_file_time)
        return std::nullopt;

    StagedItem staged;
    staged.deleted = deleted;
    std::string const record = write_recycle_record({ size, deleted, core::strip_verbatim_prefix(path) });
    // The new names are not looked up first: in a bin of many items each lookup of an absent name
    // reads the whole folder, and creating the record and renaming the item refuse a taken name
    // by themselves.
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::string const suffix = recycled_name_suffix(path, random_six());
        staged.record_path = path_join(folder, "$I" + suffix);
        staged.data_path = path_join(folder, "$R" + suffix);
        UniqueFile file(CreateFileW(wide(staged.record_path).c_str(), GENERIC_WRITE | GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
            nullptr));
        if (!file) {
            DWORD const code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            return std::nullopt;
        }
        DWORD written = 0;
        LARGE_INTEGER length {};
        BY_HANDLE_FILE_INFORMATION info {};
        bool const whole = WriteFile(file.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr)
            && written == record.size() && GetFileSizeEx(file.get(), &length)
            && static_cast<uint64_t>(length.QuadPart) == record.size()
            && GetFileInformationByHandle(file.get(), &info);
        file = UniqueFile();
        if (!whole) {
            DeleteFileW(wide(staged.record_path).c_str());
            return std::nullopt;
        }
        staged.record_time = file_time_value(info.ftLastWriteTime);
        staged.record_size = record.size();

        if (MoveFileExW(wide(path).c_str(), wide(staged.data_path).c_str(), 0))
            return staged;
        DWORD const code = GetLastError();
        DeleteFileW(wide(staged.record_path).c_str());
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            continue; // the entry's name is taken: another pair of names
        VUMO_LOG_INFO("vumo_fileops::fast_recycle", "fast recycle: {} stays with the engine: {}",
            core::strip_verbatim_prefix(path), log_text_for_os_error(code, system_message(code)));
        return std::nullopt;
    }
    return std::nullopt;
}

FastRecycleSystem FastRecycleSystem::system()
{
    auto const rule = std::make_shared<BinSizeRule>();
    auto const files = core::local_file_system();
    return {
        .enabled = fast_recycle_enabled,
        .policy_sid = []() -> std::optional<std::string> {
            if (recycle_policy_in_force())
                return std::nullopt;
            return process_user_sid();
        },
        .admit = [](std::string_view root, std::string_view sid) { return admit_volume_bin(root, sid); },
        .count_state = bin_count_state,
        .mark_unreliable = mark_bin_count_unreliable,
        .remember_counted = remember_bin_counts_moves,
        .check_counted =
            [](std::string_view root, std::string_view folder, uint64_t before) {
                return check_bin_counted(root, folder, before, BinCountProbe::system());
            },
        .item_facts = [](std::string_view path) -> std::optional<RecycleItemFacts> {
            WIN32_FILE_ATTRIBUTE_DATA data {};
            if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
                return std::nullopt;
            return RecycleItemFacts { data.dwFileAttributes,
                (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow };
        },
        .content_size = [files](std::string_view folder) -> std::optional<uint64_t> {
            auto const content = folder_content_size(*files, folder, ~uint64_t { 0 });
            return content.complete ? std::optional(content.bytes) : std::nullopt;
        },
        .too_big = [rule](std::string_view path) { return rule->is_too_big(path); },
        .stage = stage_recycled_item,
        .move_path = [](std::string_view from, std::string_view to) {
            return MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0) != 0;
        },
        .delete_file = [](std::string_view path) { DeleteFileW(wide(path).c_str()); },
        .count_in =
            [](std::string_view folder, StagedItem const& item, uint64_t size) {
                auto const usage = BinUsageRegistry::instance().usage_for(folder);
                BinUsageEntry entry;
                entry.record_mtime_ns = record_time_ns(item.record_time);
                entry.record_size = item.record_size;
                entry.version = 2;
                entry.item_size = size;
                entry.deleted = item.deleted;
                std::lock_guard lock(usage->mutex);
                entry.generation = usage->generation;
                insert_bin_usage_entry(usage->table, std::string(core::last_component(item.record_path)), entry);
            },
        .engine =
            [](FileOp const& request, HWND__* owner, SharedProgress const& progress) {
                QuietEngineScope const quiet;
                return perform_with_copy_engine(request, owner, progress);
            },
        .notify =
            [](std::vector<FileChange> const& removed, std::vector<std::string> const& bins) {
                notify_shell_of_changes(removed);
                notify_folders_updated(bins);
            },
    };
}

EngineOutcome fast_recycle_items(FileOp const& request, HWND__* owner, SharedProgress const& progress)
{
    return fast_recycle_items(request, owner, progress, FastRecycleSystem::system());
}

} // namespace vumo::fileops
