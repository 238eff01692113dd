#include "core/fs/windows_file_system.h"
#include "fileops/bin_admission.h"
#include "fileops/path_join.h"
#include "fileops/shell_notify.h"
#include "platform/data_folders.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <fmt/format.h>

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace vumo::fileops {

namespace {

constexpr char const* log_target = "vumo_fileops::fast_recycle";

std::string windows_version_text()
{
    auto const version = windows_version();
    if (!version)
        return "unknown";
    return fmt::format("{}.{}.{}", version->major, version->minor, version->build);
}

std::optional<std::string> counted_file()
{
    auto const local = local_data_dir();
    if (!local)
        return std::nullopt;
    return path_join(path_join(*local, "bin-usage"), "counted.txt");
}

std::optional<std::string> read_text(std::string const& path)
{
    std::ifstream in(std::filesystem::path(to_wide_nul(path).c_str()), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CountState {
    std::mutex mutex;
    std::optional<BinCountState> state; // none until first read
};

CountState& count_state()
{
    static CountState state;
    return state;
}

BinCountState initial_count_state()
{
    auto const file = counted_file();
    if (!file)
        return BinCountState::Unverified;
    auto const text = read_text(*file);
    return text && counted_versions_list(*text, windows_version_text()) ? BinCountState::Verified
                                                                        : BinCountState::Unverified;
}

} // namespace

BinCountState bin_count_state()
{
    auto& shared = count_state();
    std::lock_guard lock(shared.mutex);
    if (!shared.state)
        shared.state = initial_count_state();
    return *shared.state;
}

void mark_bin_count_unreliable()
{
    auto& shared = count_state();
    std::lock_guard lock(shared.mutex);
    shared.state = BinCountState::NotCounted;
}

void remember_bin_counts_moves()
{
    {
        auto& shared = count_state();
        std::lock_guard lock(shared.mutex);
        shared.state = BinCountState::Verified;
    }
    std::string const version = windows_version_text();
    VUMO_LOG_INFO(
        log_target, "fast recycle: Windows {} counts items moved to the Recycle Bin; not checked again", version);
    auto const file = counted_file();
    if (!file)
        return;
    std::string const text = read_text(*file).value_or("");
    if (counted_versions_list(text, version))
        return;
    std::string const folder = file->substr(0, file->rfind('\\'));
    CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
    save_bin_usage_cache(*file, counted_versions_with(text, version));
}

void reset_bin_count_state_for_testing(std::optional<BinCountState> state)
{
    auto& shared = count_state();
    std::lock_guard lock(shared.mutex);
    shared.state = state;
}

std::optional<BinQuery> query_recycle_bin(std::string_view root)
{
    SHQUERYRBINFO info {};
    info.cbSize = sizeof info;
    if (FAILED(SHQueryRecycleBinW(to_wide_nul(root).c_str(), &info)) || info.i64Size < 0 || info.i64NumItems < 0)
        return std::nullopt;
    return BinQuery { static_cast<uint64_t>(info.i64Size), static_cast<uint64_t>(info.i64NumItems) };
}

BinCountProbe BinCountProbe::system()
{
    return {
        .query = query_recycle_bin,
        .folder_changed =
            [](std::string_view folder) {
                std::string const folders[] = { std::string(folder) };
                notify_folders_updated(folders);
            },
        .pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); },
    };
}

BinAdmissionSystem BinAdmissionSystem::system()
{
    return {
        .fixed_ntfs = [](std::string_view root) { return is_fixed_ntfs_volume(root); },
        .open_folder = open_user_bin_folder,
        .settings = [](std::string_view root) { return volume_bin_settings(root); },
        .query = query_recycle_bin,
        .count_state = bin_count_state,
        .usage_for = [](std::string_view folder) { return BinUsageRegistry::instance().usage_for(folder); },
        .give_up = [](std::shared_ptr<BinUsage> const& usage) { BinUsageRegistry::instance().give_up(usage); },
        .layouts = &BinLayoutCache::instance(),
        .files = core::local_file_system(),
    };
}

VolumeBin admit_volume_bin(std::string_view root, std::string_view sid)
{
    return admit_volume_bin(root, sid, BinAdmissionSystem::system());
}

} // namespace vumo::fileops
