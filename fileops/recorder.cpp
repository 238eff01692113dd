#include "fileops/recorder.h"

#include "core/fs/file_system.h"
#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/location/remote_address.h"
#include "core/model/entry.h"
#include "fileops/long_paths.h"
#include "fileops/path_join.h"
#include "platform/utf.h"

namespace vumo::fileops {

namespace {

constexpr uint64_t two_seconds = 20'000'000; // in 100 ns units

bool is_failure(int32_t hresult) { return hresult < 0; }

bool within_two_seconds(uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= two_seconds; }

} // namespace

TargetFactsQuery local_target_facts()
{
    return [](std::string_view path) -> core::IoResult<TargetFacts> {
        auto entry = core::local_file_system()->stat(path);
        if (!entry)
            return entry.error();
        TargetFacts facts;
        facts.is_folder = entry->kind.is_folder();
        facts.size = entry->size;
        if (entry->modified && *entry->modified >= 0)
            facts.modified = static_cast<uint64_t>(*entry->modified);
        return facts;
    };
}

bool counts_as_done(int32_t hresult)
{
    auto const bits = static_cast<uint32_t>(hresult);
    if (hresult >= 0)
        return bits != 0x00270003 && bits != 0x00270004 && bits != 0x00270005 && bits != 0x0027000B;
    return hresult == hr_file_not_found || hresult == hr_path_not_found;
}

Recorder::Recorder(
    OpProgress const* progress, std::optional<std::vector<ReplaceGuard>> plan_entries, TargetFactsQuery facts)
    : m_progress(progress)
    , m_facts(std::move(facts))
{
    if (plan_entries) {
        m_plan_entries.emplace();
        for (auto& entry : *plan_entries) {
            auto key = core::location_lookup_key(entry.path);
            m_plan_entries->emplace(std::move(key), std::move(entry));
        }
    }
}

int32_t Recorder::refuse(std::string path)
{
    m_failures.push_back({ to_valid_utf8(core::last_component(path)), std::move(path), hr_file_exists });
    return hr_file_exists;
}

int32_t Recorder::check_target(std::optional<std::string_view> source, std::optional<std::string_view> folder,
    std::optional<std::string_view> new_name)
{
    if (stop_requested(m_progress))
        return hr_cancelled;
    if (!m_plan_entries)
        return 0;
    if (new_name && new_name->empty())
        new_name.reset();
    if (!folder)
        return refuse(source ? std::string(*source) : std::string());

    std::optional<std::string> target;
    if (new_name)
        target = path_join(*folder, *new_name);
    else if (source && !core::last_component(*source).empty())
        target = path_join(*folder, core::last_component(*source));

    if (m_created_keys.contains(core::location_lookup_key(*folder))) {
        if (target)
            m_created_keys.insert(core::location_lookup_key(*target));
        return 0;
    }
    if (!target)
        return refuse(source ? std::string(*source) : std::string());

    auto target_key = core::location_lookup_key(*target);
    auto found = m_plan_entries->find(target_key);
    if (found == m_plan_entries->end() && target->find('~') != std::string::npos) {
        auto const expanded = expand_short_path(*target);
        found = m_plan_entries->find(core::location_lookup_key(expanded));
    }

    auto facts = m_facts(*target);
    if (!facts && facts.error().kind() == core::IoErrorKind::NotFound) {
        m_created_keys.insert(std::move(target_key));
        return 0;
    }
    if (source && core::location_lookup_key(*source) == target_key)
        return 0;
    if (facts && !facts->is_folder && found != m_plan_entries->end()) {
        ReplaceGuard const& guard = found->second;
        if (guard.modified && facts->modified && guard.size == facts->size
            && within_two_seconds(*guard.modified, *facts->modified))
            return 0;
    }
    return refuse(std::move(*target));
}

void Recorder::record_created(int32_t hresult, std::optional<std::string_view> new_path)
{
    if (is_failure(hresult) || !new_path)
        return;
    m_journal.push_back(JournalEntry::created(std::string(*new_path)));
}

void Recorder::record_moved(int32_t hresult, std::optional<std::string_view> from, std::optional<std::string_view> to)
{
    if (is_failure(hresult) || !from || !to)
        return;
    m_journal.push_back(JournalEntry::moved(std::string(*from), std::string(*to)));
}

void Recorder::record_failure(int32_t hresult, std::optional<std::string_view> path, std::string_view display_name)
{
    if (!is_failure(hresult) || hresult == hr_file_not_found || hresult == hr_path_not_found || hresult == hr_cancelled
        || hresult == hr_user_cancelled)
        return;
    m_failures.push_back(
        { std::string(display_name), path ? std::optional<std::string>(*path) : std::nullopt, hresult });
}

void Recorder::record_new_item_failure(
    int32_t hresult, std::optional<std::string_view> folder, std::string_view new_name)
{
    if (!is_failure(hresult) || hresult == hr_cancelled || hresult == hr_user_cancelled)
        return;
    std::optional<std::string> path;
    if (folder)
        path = path_join(*folder, new_name);
    m_failures.push_back({ std::string(new_name), std::move(path), hresult });
}

} // namespace vumo::fileops
