#include "core/index_service/cache.h"

#include "core/index/persist.h"
#include "core/internal/decimal.h"
#include "core/location/remote_address.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vumo::core::index_service {

namespace {

constexpr std::string_view cache_target = "vumo_core::index_service::cache";

bool same_path(std::string_view a, std::string_view b)
{
    auto const below = index::relative_components(a, b);
    return below && below->empty() && index::relative_components(b, a);
}

bool is_not_found(Error const& error)
{
    return error.kind() == ErrorKind::NotFound || error.win32_code() == 2 || error.win32_code() == 3;
}

std::filesystem::path fs_path(std::string const& path) { return std::filesystem::path(to_wide_nul(path).c_str()); }

void shrink(index::GlobalIndex& index)
{
    index.entries.shrink_to_fit();
    index.sizes.shrink_to_fit();
    index.large_size_entries.shrink_to_fit();
    index.large_sizes.shrink_to_fit();
    index.mtimes.shrink_to_fit();
    index.attributes.shrink_to_fit();
    index.summary_entries.shrink_to_fit();
    index.summary_values.shrink_to_fit();
    index.names.shrink_to_fit();
    index.name_block_offsets.shrink_to_fit();
}

SavedIndex in_memory(index::GlobalIndex index)
{
    shrink(index);
    return { std::move(index), std::nullopt };
}

bool made_for(index::IndexFileHeader const& header, IndexFileState const& state, uint32_t fingerprint)
{
    if (header.roots.size() != state.volumes.size())
        return false;
    for (size_t i = 0; i < header.roots.size(); ++i)
        if (!same_path(header.roots[i], state.volumes[i]))
            return false;
    return header.skip_build_dirs == state.skip_build_dirs && header.settings_fingerprint == fingerprint;
}

std::optional<std::string> read_text_file(std::string const& path)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

} // namespace

std::string_view rebuild_reason_text(RebuildReason reason)
{
    switch (reason) {
    case RebuildReason::NoSavedIndex:
        return "no saved index";
    case RebuildReason::SavedIndexUnreadable:
        return "saved index unreadable";
    case RebuildReason::SettingsChanged:
        return "index settings changed";
    case RebuildReason::SavedIndexTooOld:
        return "saved index too old";
    case RebuildReason::JournalMismatch:
        return "journal doesn't match the saved index";
    case RebuildReason::JournalGap:
        return "journal gap";
    case RebuildReason::WatchLostEvents:
        return "folder watch lost events";
    case RebuildReason::ChangesSinceBuild:
        return "{} changes since the last build";
    case RebuildReason::ChangesAtOnce:
        return "{} changes at once";
    case RebuildReason::LargeMoveIn:
        return "moved-in folder with over {} items";
    case RebuildReason::Requested:
        return "requested";
    case RebuildReason::CatchingUp:
        return "catching up on changes made while closed";
    }
    return "";
}

uint32_t index_settings_fingerprint(std::vector<std::string> const& excluded_paths)
{
    if (excluded_paths.empty())
        return 0;
    std::vector<std::string> keys;
    for (auto const& path : excluded_paths)
        keys.push_back(location_lookup_key(path));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    constexpr uint64_t prime = 0x100000001B3;
    uint64_t h = 0xCBF29CE484222325;
    for (auto const& key : keys) {
        for (unsigned char b : key)
            h = (h ^ b) * prime;
        h *= prime;
    }
    uint32_t const folded = static_cast<uint32_t>(((h >> 62) ^ (h >> 31) ^ h) & 0x7FFFFFFF);
    return folded == 0 ? 1 : folded;
}

std::optional<uint64_t> parse_walk_time(std::string_view text)
{
    auto const is_space
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return internal::parse_decimal(text);
}

SavedIndex save_index_file(IndexFileState& state, index::GlobalIndex index)
{
    if (!state.index_path)
        return in_memory(std::move(index));
    std::string const& index_path = *state.index_path;
    auto const mapped = state.mapped_path.with_locked([](auto const& path) { return path; });
    // The file the current index is mapped from is never overwritten.
    std::string const target
        = mapped && same_path(*mapped, index_path) ? index::alternate_index_path(index_path) : index_path;

    if (auto written = index::write_index_file_at(index, target); !written) {
        VUMO_LOG_WARN(cache_target, "failed to save index file {}: {}", target, written.error());
        return in_memory(std::move(index));
    }
    auto reread = index::map_index_file(target);
    if (!reread) {
        VUMO_LOG_WARN(cache_target, "cannot reread index file {}: {}", target, reread.error());
        return in_memory(std::move(index));
    }
    if (reread->entry_count() != index.entry_count()) {
        VUMO_LOG_WARN(cache_target, "index file read back differently: {}", target);
        return in_memory(std::move(index));
    }
    auto previous = state.mapped_path.with_locked([&](auto& path) { return std::exchange(path, target); });
    return { std::move(*reread), std::move(previous) };
}

void load_saved_index(IndexFileState& state)
{
    if (!state.index_path)
        return;
    std::string const& index_path = *state.index_path;
    uint32_t const fingerprint = index_settings_fingerprint(state.excluded_paths);
    std::string const names[] = { index_path, index::alternate_index_path(index_path) };
    std::optional<RebuildReason> reason;
    auto raise = [&](RebuildReason r) { reason = std::max(reason.value_or(RebuildReason::NoSavedIndex), r); };
    auto unusable = [&](std::string const& path, Error const& error) {
        VUMO_LOG_INFO(cache_target, "global search index unusable, rebuilding {}: {}", path, error);
        raise(RebuildReason::SavedIndexUnreadable);
    };

    // Headers first: only the pages of the header are touched.
    std::vector<std::pair<uint64_t, std::string>> candidates;
    for (auto const& name : names) {
        auto header = [&]() -> Result<index::IndexFileHeader> {
            auto map = VUMO_TRY(index::map_whole_file(name));
            return index::parse_index_file(map->bytes());
        }();
        if (!header) {
            if (!is_not_found(header.error()))
                unusable(name, header.error());
            continue;
        }
        if (made_for(*header, state, fingerprint))
            candidates.emplace_back(header->generation, name);
        else
            raise(RebuildReason::SettingsChanged);
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](auto const& a, auto const& b) { return a.first > b.first; });

    std::optional<std::pair<index::GlobalIndex, std::string>> loaded;
    for (auto const& [generation, path] : candidates) {
        auto map = index::map_whole_file(path);
        if (!map) {
            unusable(path, map.error());
            continue;
        }
        auto thread = Thread::spawn("index-readahead", [hook = state.thread_hook, map = *map](std::stop_token) mutable {
            read_ahead_index_file(hook, std::move(map));
        });
        if (thread)
            state.read_ahead = std::move(*thread);
        else
            VUMO_LOG_WARN(
                "vumo_core::index_service", "failed to spawn thread {}: {}", "index-readahead", thread.error());
        auto index = index::index_from_map(std::move(*map));
        if (!index) {
            unusable(path, index.error());
            continue;
        }
        loaded.emplace(std::move(*index), path);
        break;
    }
    if (!loaded) {
        state.load_failure.with_locked([&](auto& failure) { failure = reason.value_or(RebuildReason::NoSavedIndex); });
        return;
    }

    auto& [index, path] = *loaded;
    VUMO_LOG_INFO(cache_target, "loaded index: {} items ({})", index.entry_count(), path);
    for (auto const& name : names) {
        if (same_path(name, path))
            continue;
        std::error_code ignored;
        std::filesystem::remove(fs_path(name), ignored);
    }
    state.mapped_path.with_locked([&](auto& mapped) { mapped = path; });
    auto const walked = read_text_file(index::with_extension(index_path, "walked"));
    auto const walk_time = walked ? parse_walk_time(*walked) : std::nullopt;
    state.last_walk_time.with_locked([&](auto& time) { time = walk_time; });
    if (state.before_install)
        state.before_install(index);
    index::install_index(state.install_slot ? *state.install_slot : state.installed, std::move(index));
}

} // namespace vumo::core::index_service
