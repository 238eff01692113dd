#include "fileops/bin_admission.h"

#include "core/model/entry.h"
#include "fileops/bin_usage.h"
#include "fileops/path_join.h"

#include <algorithm>
#include <limits>

namespace vumo::fileops {

namespace {

// A record file is a few hundred bytes; a larger one is no record of a bin the program writes.
constexpr uint64_t record_read_limit = 1024 * 1024;

uint64_t saturating_add(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

std::string_view without_carriage_return(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

BinRoom room_for_item(VolumeBin const& bin, uint64_t size)
{
    uint64_t const capacity = bin.capacity();
    if (saturating_add(size, bin.added) > capacity)
        return BinRoom::TooBig;
    if (saturating_add(size, bin.usage) > capacity)
        return BinRoom::LeaveToWindows;
    return BinRoom::Fits;
}

BinRecordsVerdict judge_bin_records(std::span<RecordLayout const> layouts)
{
    bool damaged = false;
    for (RecordLayout const layout : layouts) {
        if (layout == RecordLayout::Older)
            return BinRecordsVerdict::Older;
        damaged = damaged || layout == RecordLayout::Damaged;
    }
    if (damaged)
        return BinRecordsVerdict::Damaged;
    return layouts.empty() ? BinRecordsVerdict::NoRecords : BinRecordsVerdict::Current;
}

std::optional<BinRecordsVerdict> sample_bin_records(core::FileSystem const& files, std::string_view folder)
{
    auto reader = files.read_dir(folder);
    if (!reader)
        return std::nullopt;
    std::vector<RecordLayout> layouts;
    while (layouts.size() < bin_record_sample) {
        auto next = (*reader)->next();
        if (!next)
            break;
        if (!*next)
            continue; // an entry that cannot be read does not count
        core::Entry const& entry = **next;
        std::string_view const name = entry.name;
        if (!entry.kind.is_file() || !name.starts_with("$I"))
            continue;
        auto const bytes = files.read_file(path_join(folder, name), record_read_limit);
        RecordLayout const layout = bytes ? recycle_record_layout(*bytes) : RecordLayout::Damaged;
        layouts.push_back(layout);
        if (layout == RecordLayout::Older)
            break;
    }
    return judge_bin_records(layouts);
}

std::optional<bool> BinLayoutCache::find(std::string_view folder)
{
    std::lock_guard lock(m_mutex);
    for (auto const& [path, current] : m_folders)
        if (same_bin_path(path, folder))
            return current;
    return std::nullopt;
}

void BinLayoutCache::insert(std::string_view folder, bool current)
{
    std::lock_guard lock(m_mutex);
    for (auto& [path, verdict] : m_folders) {
        if (same_bin_path(path, folder)) {
            verdict = current;
            return;
        }
    }
    m_folders.emplace_back(std::string(folder), current);
}

BinLayoutCache& BinLayoutCache::instance()
{
    static BinLayoutCache cache;
    return cache;
}

bool counted_versions_list(std::string_view text, std::string_view version)
{
    while (!text.empty()) {
        size_t const end = std::min(text.find('\n'), text.size());
        if (without_carriage_return(text.substr(0, end)) == version)
            return true;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

std::string counted_versions_with(std::string_view text, std::string_view version)
{
    std::string out(text);
    if (counted_versions_list(text, version))
        return out;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += version;
    out += '\n';
    return out;
}

BinCountCheck check_bin_counted(
    std::string_view root, std::string_view bin_folder, uint64_t count_before, BinCountProbe const& probe)
{
    probe.folder_changed(bin_folder);
    bool const was_empty = count_before == 0;
    int const reads = was_empty ? 16 : 6;
    for (int read = 0; read < reads; ++read) {
        if (read > 0)
            probe.pause();
        auto const answer = probe.query(root);
        if (answer && answer->items > count_before)
            return BinCountCheck::Counted;
    }
    return was_empty ? BinCountCheck::EmptyNotCountedYet : BinCountCheck::NotCounted;
}

VolumeBin admit_volume_bin(std::string_view root, std::string_view sid, BinAdmissionSystem const& system)
{
    VolumeBin refused;
    if (!system.fixed_ntfs(root))
        return refused;
    auto folder = system.open_folder(root, sid);
    if (!folder)
        return refused;

    // Layout: a verdict that lasts is taken as it is; otherwise the folder is sampled.
    if (auto const known = system.layouts->find(folder->path); !known) {
        auto const verdict = sample_bin_records(*system.files, folder->path);
        if (!verdict || *verdict == BinRecordsVerdict::Damaged)
            return refused;
        if (*verdict == BinRecordsVerdict::Older) {
            system.layouts->insert(folder->path, false);
            return refused;
        }
        if (*verdict == BinRecordsVerdict::Current)
            system.layouts->insert(folder->path, true);
    } else if (!*known) {
        return refused;
    }

    auto const settings = system.settings(root);
    if (!settings || settings->nuke_on_delete)
        return refused;

    // A count that ended Unavailable is given up and begun once more.
    auto reading = read_bin_usage(*system.usage_for(folder->path));
    if (reading.status != BinUsageStatus::Ready) {
        system.give_up(system.usage_for(folder->path));
        reading = read_bin_usage(*system.usage_for(folder->path));
        if (reading.status != BinUsageStatus::Ready)
            return refused;
    }

    VolumeBin bin;
    if (system.count_state() == BinCountState::Verified) {
        bin.admission = BinAdmission::Admitted;
    } else {
        auto const count = system.query(root);
        if (!count)
            return refused;
        bin.admission = BinAdmission::CheckCount;
        bin.count_before = count->items;
    }
    bin.bin_folder = std::move(folder->path);
    bin.folder_handle = std::move(folder->handle);
    bin.usage = reading.total;
    bin.capacity_mib = settings->max_capacity_mib;
    return bin;
}

} // namespace vumo::fileops
