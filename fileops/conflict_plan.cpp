#include "fileops/conflict_plan.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/entry.h"
#include "core/model/lower_case.h"
#include "fileops/path_join.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace vumo::fileops {

namespace {

constexpr char const* log_target = "vumo_fileops::conflicts";

// A duration in the largest unit that keeps it above one.
std::string duration_text(std::chrono::steady_clock::duration elapsed)
{
    double const ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    if (ns >= 1e9)
        return fmt::format("{:.2f}s", ns / 1e9);
    if (ns >= 1e6)
        return fmt::format("{:.2f}ms", ns / 1e6);
    if (ns >= 1e3)
        return fmt::format("{:.2f}µs", ns / 1e3);
    return fmt::format("{}ns", ns);
}

ConflictFacts facts_of(core::Entry const& entry) { return { entry.size, entry.modified, entry.kind.is_folder_like() }; }

// The walk's state, handed down into merges.
struct Walk {
    core::FileSystem const& files;
    OpProgress* progress;
    std::vector<NameConflict> conflicts;
    std::map<std::string, std::set<std::string>> taken;
    bool merged = false;

    bool stopped() const { return stop_requested(progress); }

    PlanEntry conflict(NameConflict found, std::string const& folder)
    {
        conflicts.push_back(std::move(found));
        return { PlanEntry::Conflict { conflicts.size() - 1, folder } };
    }

    // A source whose name is held in `folder` by `existing`: merged when both are folders that
    // can be listed, else a conflict.
    std::optional<PlanEntry> merge_or_conflict(std::string const& source, std::string const& name,
        core::Entry const& incoming, core::Entry const& existing, std::string const& folder)
    {
        std::string const existing_path = path_join(folder, existing.name.view());
        bool mergeable = incoming.kind.is_folder() && existing.kind.is_folder_like();
        if (mergeable && existing.kind.is_link()) {
            auto const target = files.read_link(existing_path);
            mergeable = target && !core::is_at_or_under(*target, source) && !core::is_at_or_under(source, *target);
        }
        if (mergeable) {
            auto existing_names = list_by_name_key(files, existing_path);
            auto source_entries = [&]() -> std::optional<std::vector<core::Entry>> {
                auto reader = files.read_dir(source);
                if (!reader)
                    return std::nullopt;
                std::vector<core::Entry> entries;
                while (auto next = (*reader)->next()) {
                    if (!*next)
                        return std::nullopt;
                    entries.push_back(std::move(**next));
                }
                return entries;
            }();
            if (existing_names && source_entries) {
                merged = true;
                std::string const key = core::location_lookup_key(existing_path);
                auto& names = taken[key];
                for (auto const& [name_key, entry] : *existing_names)
                    names.insert(name_key);
                std::sort(source_entries->begin(), source_entries->end(),
                    [](core::Entry const& a, core::Entry const& b) { return a.folded_name() < b.folded_name(); });
                PlanEntry::Merge merge { source, {} };
                for (auto const& child : *source_entries) {
                    if (stopped())
                        return std::nullopt;
                    std::string const child_source = path_join(source, child.name.view());
                    std::string const shown = name + "\\" + std::string(child.name.view());
                    std::string const child_key = name_key(child.name.view());
                    auto const found = existing_names->find(child_key);
                    if (found != existing_names->end()) {
                        auto planned = merge_or_conflict(child_source, shown, child, found->second, existing_path);
                        if (!planned)
                            return std::nullopt;
                        merge.children.push_back(std::move(*planned));
                    } else {
                        taken[key].insert(child_key);
                        merge.children.push_back({ PlanEntry::Plain { child_source, existing_path } });
                    }
                }
                return PlanEntry { std::move(merge) };
            }
        }
        ConflictFacts const in = facts_of(incoming);
        ConflictFacts const there = facts_of(existing);
        bool const can_replace = there.modified.has_value() && !in.is_folder && !there.is_folder;
        return conflict({ source, in, there, name, can_replace }, folder);
    }
};

// The facts of the sources. Opening an item costs far more than listing its folder (under Wine
// some milliseconds each), so a folder holding many of the sources, as a whole selection does, is
// listed once and its entries give their facts; a name the listing lacks is looked up alone.
class SourceFacts {
public:
    SourceFacts(core::FileSystem const& files, std::vector<std::string> const& items)
        : m_files(files)
    {
        for (auto const& item : items)
            ++m_per_folder[core::location_lookup_key(core::parent_folder(item))];
    }

    std::optional<core::Entry> of(std::string const& item, std::string_view parent, std::string_view name)
    {
        std::string const key = core::location_lookup_key(parent);
        if (m_per_folder[key] >= listed_from) {
            auto [at, fresh] = m_listings.try_emplace(key);
            if (fresh)
                at->second = list_by_name_key(m_files, parent);
            if (at->second) {
                auto const found = at->second->find(name_key(name));
                if (found != at->second->end() && found->second.name.view() == name)
                    return found->second;
            }
        }
        auto stat = m_files.stat(item);
        if (!stat)
            return std::nullopt;
        return std::move(*stat);
    }

private:
    static constexpr size_t listed_from = 64; // sources in one folder

    core::FileSystem const& m_files;
    std::unordered_map<std::string, size_t> m_per_folder;
    std::unordered_map<std::string, std::optional<std::unordered_map<std::string, core::Entry>>> m_listings;
};

} // namespace

std::string name_key(std::string_view name)
{
    return core::to_lower(is_valid_utf8(name) ? std::string(name) : to_valid_utf8(name));
}

bool same_path_components(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    auto next = [](std::string_view& rest) {
        while (!rest.empty() && core::is_path_separator(rest.front()))
            rest.remove_prefix(1);
        size_t end = 0;
        while (end < rest.size() && !core::is_path_separator(rest[end]))
            ++end;
        auto const component = rest.substr(0, end);
        rest.remove_prefix(end);
        return component;
    };
    while (true) {
        auto const x = next(a);
        auto const y = next(b);
        if (x != y)
            return false;
        if (x.empty())
            return true;
    }
}

std::optional<std::unordered_map<std::string, core::Entry>> list_by_name_key(
    core::FileSystem const& files, std::string_view folder)
{
    auto reader = files.read_dir(folder);
    if (!reader)
        return std::nullopt;
    std::unordered_map<std::string, core::Entry> entries;
    while (auto next = (*reader)->next()) {
        if (!*next)
            return std::nullopt;
        std::string key = name_key((*next)->name.view());
        entries.insert_or_assign(std::move(key), std::move(**next));
    }
    return entries;
}

std::optional<ConflictPlan> find_name_conflicts(
    FileOpKind const& request, core::FileSystem const& files, OpProgress* progress)
{
    auto const start = std::chrono::steady_clock::now();
    if (progress)
        progress->checking_names.store(true);
    auto finish = [&] {
        if (progress)
            progress->checking_names.store(false);
    };
    auto const tag = request.tag();
    auto const dest = request.dest();
    ConflictPlan plan { {}, {}, request, {}, false };
    if ((tag != FileOpKind::Tag::Copy && tag != FileOpKind::Tag::Move) || !dest) {
        finish();
        VUMO_LOG_INFO(
            log_target, "0 name conflicts found in {}", duration_text(std::chrono::steady_clock::now() - start));
        return plan;
    }

    Walk walk { files, progress, {}, {}, false };
    std::string const destination(*dest);
    std::string const dest_key = core::location_lookup_key(destination);
    auto const listed = list_by_name_key(files, destination).value_or(std::unordered_map<std::string, core::Entry> {});
    auto& dest_names = walk.taken[dest_key];
    for (auto const& [key, entry] : listed)
        dest_names.insert(key);
    std::unordered_map<std::string, ConflictFacts> seen;
    SourceFacts source_facts(files, request.items());

    for (auto const& item : request.items()) {
        if (walk.stopped()) {
            finish();
            return std::nullopt;
        }
        std::string_view const name = core::last_component(item);
        if (name.empty())
            continue;
        std::string_view const parent = core::parent_folder(item);
        if (!parent.empty() && core::location_lookup_key(parent) == dest_key) {
            if (tag == FileOpKind::Tag::Copy)
                plan.entries.push_back({ PlanEntry::BesideOriginal { item, destination } });
            continue;
        }
        auto const stat = source_facts.of(item, parent, name);
        ConflictFacts const facts = stat ? facts_of(*stat) : ConflictFacts {};
        std::string const key = name_key(name);
        if (auto const earlier = seen.find(key); earlier != seen.end()) {
            plan.entries.push_back(
                walk.conflict({ item, facts, earlier->second, std::string(name), false }, destination));
            continue;
        }
        seen.emplace(key, facts);
        if (auto const found = listed.find(key); found != listed.end()) {
            if (!stat) {
                plan.entries.push_back(
                    walk.conflict({ item, facts, facts_of(found->second), std::string(name), false }, destination));
                continue;
            }
            core::Entry incoming = *stat;
            auto planned = walk.merge_or_conflict(item, std::string(name), incoming, found->second, destination);
            if (!planned) {
                finish();
                return std::nullopt;
            }
            plan.entries.push_back(std::move(*planned));
            continue;
        }
        walk.taken[dest_key].insert(key);
        plan.entries.push_back({ PlanEntry::Plain { item, destination } });
    }
    finish();
    plan.conflicts = std::move(walk.conflicts);
    plan.taken = std::move(walk.taken);
    plan.merged = walk.merged;
    VUMO_LOG_INFO(log_target, "{} name conflicts found in {}", plan.conflicts.size(),
        duration_text(std::chrono::steady_clock::now() - start));
    return plan;
}

} // namespace vumo::fileops
