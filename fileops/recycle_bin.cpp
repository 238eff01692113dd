#include "fileops/recycle_bin.h"

#include "core/fs/local_paths.h"
#include "fileops/recycle_record.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <algorithm>

#include <unordered_map>

namespace vumo::fileops {

std::vector<BinPair> pair_bin_entries(std::vector<BinFolderEntry> const& entries, size_t& records)
{
    std::unordered_map<std::string, bool> data; // suffix → is a folder
    std::vector<std::string> suffixes;
    for (auto const& entry : entries) {
        if (entry.name.size() < 2 || !is_valid_utf8(entry.name))
            continue;
        std::string suffix = entry.name.substr(2);
        if (entry.name.starts_with("$R"))
            data[std::move(suffix)] = entry.is_folder && !entry.is_link;
        else if (entry.name.starts_with("$I") && !entry.is_folder && !entry.is_link)
            suffixes.push_back(std::move(suffix));
    }
    records = suffixes.size();
    std::vector<BinPair> pairs;
    for (auto& suffix : suffixes) {
        auto const found = data.find(suffix);
        if (found != data.end())
            pairs.push_back({ std::move(suffix), found->second });
    }
    return pairs;
}

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
        [&](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::optional<RecycledItem> recycled_item_of_shell_entry(ShellBinEntry const& entry)
{
    if (!entry.parsing_path || !is_recycled_data_path(*entry.parsing_path) || !entry.display_name
        || !entry.deleted_from)
        return std::nullopt;
    std::string_view const shown = core::last_component(*entry.display_name);
    std::string name = shown.empty() || !is_valid_utf8(shown) ? *entry.display_name : std::string(shown);
    if (!entry.is_folder) {
        std::string_view const data_name = core::last_component(*entry.parsing_path);
        auto const dot = data_name.rfind('.');
        if (dot != std::string_view::npos && dot + 1 < data_name.size()
            && !ends_with_ignoring_case(name, data_name.substr(dot)))
            name += data_name.substr(dot);
    }
    RecycledItem item;
    item.path = *entry.parsing_path;
    item.name = std::move(name);
    item.deleted_from = *entry.deleted_from;
    item.size = entry.size.value_or(0);
    if (entry.deleted && *entry.deleted >= unix_epoch_file_time)
        item.deleted = entry.deleted;
    item.is_folder = entry.is_folder;
    return item;
}

void list_shell_bin_entries(ShellBinEntries const& next, RecycledBatchHandler const& on_batch)
{
    std::vector<RecycledItem> batch;
    while (auto entry = next()) {
        auto item = recycled_item_of_shell_entry(*entry);
        if (!item)
            continue;
        batch.push_back(std::move(*item));
        if (batch.size() == recycled_batch_size && !on_batch(std::exchange(batch, {})))
            return;
    }
    if (!batch.empty())
        (void)on_batch(std::move(batch));
}

Result<void, PlatformError> list_recycle_bin(RecycledBatchHandler const& on_batch,
    std::optional<std::string> const& sid, std::function<Result<ShellBinEntries, PlatformError>()> const& shell)
{
    if (sid) {
        list_recycle_bins(fixed_volume_roots(), *sid, on_batch);
        return {};
    }
    VUMO_LOG_WARN("vumo_fileops::recycle", "recycle bin: the user's SID is unknown, listing through the shell");
    auto entries = shell();
    if (!entries)
        return std::unexpected(std::move(entries.error()));
    list_shell_bin_entries(*entries, on_batch);
    return {};
}

} // namespace vumo::fileops
