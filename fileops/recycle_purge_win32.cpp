#include "fileops/recycle_purge.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/holders.h"
#include "fileops/item_failure.h"
#include "fileops/path_join.h"
#include "fileops/purge.h"
#include "fileops/recycle_record.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <chrono>

namespace vumo::fileops {

namespace {

// The volume's root above the item's bin folder is still there: a drive that went away makes
// every deletion on it look like an entry already gone.
bool drive_still_there(std::string_view recycled)
{
    std::string_view at = core::parent_folder(recycled);
    while (!at.empty() && !is_recycle_bin_folder(at))
        at = core::parent_folder(at);
    std::string_view const root = at.empty() ? at : core::parent_folder(at);
    if (root.empty())
        return false;
    return GetFileAttributesW(to_wide_nul(to_verbatim_path(root)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string display_name(std::string_view origin)
{
    std::string_view const name = core::last_component(origin);
    return name.empty() ? core::strip_verbatim_prefix(origin) : std::string(name);
}

} // namespace

Result<bool, PlatformError> purge_recycled(std::vector<PurgeItem> const& items, SharedProgress const& progress)
{
    for (auto const& item : items)
        if (!is_purgeable_entry(item.recycled))
            return PlatformError::missing(core::strip_verbatim_prefix(item.recycled));

    OpProgress* const record = progress.get();
    if (record)
        record->work_total.store(items.size());
    RetryBudget budget(std::chrono::milliseconds(100), 1000, 3);

    struct Tagged {
        size_t item;
        ItemFailure failure;
    };
    std::vector<Tagged> failures;
    bool cancelled = false;
    std::optional<size_t> partial;
    for (size_t index = 0; index < items.size(); ++index) {
        auto const& item = items[index];
        uint64_t const done_before = record ? record->items_done.load() : 0;
        std::vector<PurgeFailure> found;
        PurgeOutcome const outcome = purge_items(item.recycled, record, budget, found);
        for (auto const& failure : found)
            failures.push_back({ index, item_failure_from_io(core::strip_verbatim_prefix(failure.path), failure.error) });
        if (outcome == PurgeOutcome::Cancelled) {
            cancelled = true;
            if (record && record->items_done.load() > done_before)
                partial = index;
            break;
        }
        if (found.empty()) {
            if (!drive_still_there(item.recycled)) {
                failures.push_back(
                    { index, { core::strip_verbatim_prefix(item.recycled), FailureReason::DriveGone, {}, {} } });
            } else {
                std::string_view const name = core::last_component(item.recycled);
                std::string const beside = path_join(core::parent_folder(item.recycled), "$I" + std::string(name.substr(2)));
                // Only a record file goes with its item; a folder of that name is no record.
                DWORD const attributes = GetFileAttributesW(to_wide_nul(to_verbatim_path(beside)).c_str());
                std::vector<PurgeFailure> record_failures;
                if (attributes != INVALID_FILE_ATTRIBUTES
                    && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
                    (void)purge_items(beside, nullptr, budget, record_failures);
                for (auto const& failure : record_failures)
                    failures.push_back(
                        { index, item_failure_from_io(core::strip_verbatim_prefix(failure.path), failure.error) });
            }
        }
        if (record)
            record->add_work(1);
    }

    // Holders are looked up while the paths still name the entries in the bin.
    std::vector<ItemFailure> reported;
    reported.reserve(failures.size());
    for (auto& tagged : failures)
        reported.push_back(std::move(tagged.failure));
    find_holders(reported);
    for (size_t i = 0; i < reported.size(); ++i) {
        auto const& item = items[failures[i].item];
        reported[i] = failure_at_origin(std::move(reported[i]), item.recycled, item.origin);
    }

    if (cancelled) {
        if (partial)
            return PlatformError::stopped(display_name(items[*partial].origin), std::move(reported));
        if (!reported.empty())
            return PlatformError::stopped(std::nullopt, std::move(reported));
        return true;
    }
    if (!reported.empty())
        return PlatformError::items(std::move(reported));
    return false;
}

} // namespace vumo::fileops
