#include "fileops/fast_recycle.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "platform/log.h"

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace vumo::fileops {

namespace {

std::atomic<bool> g_fast_recycle { false };

constexpr char const* log_target = "vumo_fileops::fast_recycle";
constexpr uint32_t attribute_folder = 0x10;
constexpr uint32_t attribute_reparse_point = 0x400;

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

void set_fast_recycle_enabled(bool enabled) { g_fast_recycle.store(enabled, std::memory_order_release); }
bool fast_recycle_enabled() { return g_fast_recycle.load(std::memory_order_acquire); }

std::string recycled_name_suffix(std::string_view item_path, std::string_view random_six)
{
    std::string suffix(random_six);
    std::string_view const name = core::last_component(item_path);
    if (auto const dot = name.rfind('.'); dot != std::string_view::npos)
        suffix += name.substr(dot);
    return suffix;
}

std::optional<std::string> drive_root_of(std::string_view path)
{
    if (path.starts_with("\\\\?\\"))
        path.remove_prefix(4);
    if (path.size() < 2 || !is_drive_letter(path[0]) || path[1] != ':')
        return std::nullopt;
    std::string root(path.substr(0, 2));
    root += '\\';
    return root;
}

EngineOutcome fast_recycle_items(
    FileOp const& request, HWND__* owner, SharedProgress const& progress, FastRecycleSystem const& system)
{
    if (!request.kind.is_recycle())
        return system.engine(request, owner, progress);

    std::map<std::string, VolumeBin> bins; // by volume root
    std::optional<std::optional<std::string>> sid; // read on first need
    std::vector<FileChange> recycled;
    std::set<std::string> received; // roots whose bin got an item
    std::vector<MovedItem> undo;
    std::vector<std::string> for_engine;
    std::vector<ItemFailure> too_big;
    bool cancelled = false;

    for (auto const& item : request.kind.items()) {
        if (stop_requested(progress.get())) {
            cancelled = true;
            break;
        }
        auto windows_route = [&] {
            if (system.too_big(item))
                too_big.push_back({ core::strip_verbatim_prefix(item), FailureReason::TooBigForBin, {}, {} });
            else
                for_engine.push_back(item);
        };
        if (!system.enabled() || system.count_state() == BinCountState::NotCounted) {
            windows_route();
            continue;
        }
        if (!sid)
            sid = system.policy_sid();
        auto const root = drive_root_of(item);
        if (!*sid || !root) {
            windows_route();
            continue;
        }
        auto found = bins.find(*root);
        if (found == bins.end())
            found = bins.emplace(*root, system.admit(*root, **sid)).first;
        VolumeBin& bin = found->second;
        if (bin.admission == BinAdmission::Refused) {
            windows_route();
            continue;
        }
        auto const facts = system.item_facts(item);
        if (!facts || (facts->attributes & attribute_reparse_point)) {
            windows_route();
            continue;
        }
        bool const is_folder = facts->attributes & attribute_folder;
        uint64_t size = facts->size;
        if (is_folder) {
            auto const content = system.content_size(item);
            if (!content) {
                for_engine.push_back(item);
                continue;
            }
            size = *content;
        }
        switch (room_for_item(bin, size)) {
        case BinRoom::TooBig:
            too_big.push_back({ core::strip_verbatim_prefix(item), FailureReason::TooBigForBin, {}, {} });
            continue;
        case BinRoom::LeaveToWindows:
            windows_route();
            continue;
        case BinRoom::Fits:
            break;
        }
        auto const staged = system.stage(item, bin.bin_folder, size);
        if (!staged) {
            for_engine.push_back(item);
            continue;
        }

        if (bin.admission == BinAdmission::CheckCount) {
            bin.admission = BinAdmission::Admitted;
            if (system.count_state() != BinCountState::Verified) {
                auto const check = system.check_counted(*root, bin.bin_folder, bin.count_before);
                if (check == BinCountCheck::Counted) {
                    system.remember_counted();
                } else {
                    std::string const shown = core::strip_verbatim_prefix(item);
                    bool const was_empty = check == BinCountCheck::EmptyNotCountedYet;
                    if (was_empty) {
                        VUMO_LOG_INFO(log_target,
                            "fast recycle: an empty bin's count didn't change yet for {}; put back, checked again "
                            "on the next delete",
                            shown);
                    } else {
                        VUMO_LOG_WARN(log_target, "fast recycle: Windows didn't count {}; put back", shown);
                        system.mark_unreliable();
                    }
                    if (system.move_path(staged->data_path, item)) {
                        system.delete_file(staged->record_path);
                        if (was_empty)
                            bin.admission = BinAdmission::Refused;
                        for_engine.push_back(item);
                        continue;
                    }
                    // It could not go back: it stays recycled, a whole pair in the bin.
                    if (was_empty)
                        bin.admission = BinAdmission::CheckCount;
                }
            }
        }

        bin.usage = bin.usage + size < bin.usage ? ~uint64_t { 0 } : bin.usage + size;
        bin.added += size;
        system.count_in(bin.bin_folder, *staged, size);
        received.insert(*root);
        recycled.push_back(FileChange::removed(core::strip_verbatim_prefix(item), is_folder));
        if (progress)
            progress->add_items(1);
        std::string const former = core::strip_verbatim_prefix(item);
        std::string const folder(core::parent_folder(former));
        std::string const name(core::last_component(former));
        if (!folder.empty() && !name.empty())
            undo.push_back({ staged->data_path, folder, name });
    }

    std::vector<std::string> touched;
    for (auto const& root : received)
        touched.push_back(bins.at(root).bin_folder);
    if (!recycled.empty() || !touched.empty())
        system.notify(recycled, touched);

    auto own_record = [&] { return undo.empty() ? UndoRecord::nothing() : UndoRecord::moves(undo); };
    if (cancelled)
        return EngineOutcome::stopped(own_record());
    if (for_engine.empty()) {
        auto outcome = EngineOutcome::success(own_record());
        add_failures_to_outcome(outcome, std::move(too_big));
        return outcome;
    }
    FileOp rest = request;
    rest.kind = FileOpKind::Delete { std::move(for_engine), true };
    rest.steps.clear();
    auto outcome = system.engine(rest, owner, progress);
    add_failures_to_outcome(outcome, std::move(too_big));
    outcome.record = merge_undo_records(std::move(outcome.record), std::move(undo));
    return outcome;
}

} // namespace vumo::fileops
