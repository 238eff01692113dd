#include "fileops/engine_sink.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

namespace vumo::fileops {

EngineSink::EngineSink(SharedProgress progress, Tables tables, TargetFactsQuery facts)
    : m_progress(std::move(progress))
    , m_recorder(m_progress.get(), tables.plan_entries, facts)
    , m_has_plan_entries(tables.plan_entries.has_value())
{
    if (tables.own_items) {
        m_own_items.emplace();
        for (auto& key : *tables.own_items) {
            m_own_names.insert(key.name);
            m_own_items->insert(std::move(key));
        }
    }
}

int32_t EngineSink::cancel_check() const { return stop_requested(m_progress.get()) ? hr_cancelled : 0; }

void EngineSink::count_done(int32_t hresult)
{
    if (m_progress && counts_as_done(hresult))
        m_progress->add_items(1);
}

void EngineSink::count_bytes(
    std::optional<std::string_view> source, int32_t hresult, std::optional<std::string_view> new_item, bool moving)
{
    if (!m_progress || hresult < 0 || !new_item)
        return;
    if (moving && source && core::volume_key(*source) == core::volume_key(*new_item))
        return; // a rename within one volume moves no data
    auto facts = local_target_facts()(*new_item);
    if (facts && !facts->is_folder)
        m_progress->add_bytes(facts->size);
}

int32_t EngineSink::pre_rename(std::string_view item, std::optional<std::string_view> parent, std::string_view new_name)
{
    if (!m_has_plan_entries)
        return cancel_check();
    return m_recorder.check_target(item, parent, new_name);
}

void EngineSink::post_rename(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
    std::optional<std::string_view> new_item)
{
    count_done(hresult);
    m_recorder.record_failure(hresult, item, display_name);
    m_recorder.record_moved(hresult, item, new_item);
}

int32_t EngineSink::pre_move(std::optional<std::string_view> item, std::optional<std::string_view> folder,
    std::optional<std::string_view> new_name)
{
    return m_recorder.check_target(item, folder, new_name);
}

void EngineSink::post_move(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
    std::optional<std::string_view> new_item)
{
    if (!m_route_counts_transfers) {
        count_done(hresult);
        count_bytes(item, hresult, new_item, true);
    }
    m_recorder.record_failure(hresult, item, display_name);
    m_recorder.record_moved(hresult, item, new_item);
}

int32_t EngineSink::pre_copy(std::optional<std::string_view> item, std::optional<std::string_view> folder,
    std::optional<std::string_view> new_name)
{
    return m_recorder.check_target(item, folder, new_name);
}

void EngineSink::post_copy(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
    std::optional<std::string_view> new_item)
{
    if (!m_route_counts_transfers) {
        count_done(hresult);
        count_bytes(item, hresult, new_item, false);
    }
    m_recorder.record_failure(hresult, item, display_name);
    m_recorder.record_created(hresult, new_item);
}

void EngineSink::post_delete(std::optional<std::string_view> item, std::string_view display_name, int32_t hresult,
    std::optional<std::string_view> new_item)
{
    if (!m_own_items) {
        if (m_progress)
            m_progress->add_items(1);
    } else if (counts_as_done(hresult) && item && m_progress) {
        auto const plain = core::strip_verbatim_prefix(*item);
        auto const name = core::to_lower(to_valid_utf8(core::last_component(plain)));
        // A plain scan of the names first: forming a key asks the system for the folder's long
        // form, which most reported items (those inside a deleted folder) never need.
        if (m_own_names.contains(name)) {
            if (auto key = item_key_of_path(plain);
                key && m_own_items->contains(*key) && m_counted_items.insert(*key).second)
                m_progress->add_items(1);
        }
    }
    m_recorder.record_failure(hresult, item, display_name);
    m_recorder.record_moved(hresult, item, new_item);
}

int32_t EngineSink::pre_new_item(std::optional<std::string_view> folder, std::string_view new_name)
{
    return m_recorder.check_target(std::nullopt, folder, new_name);
}

void EngineSink::post_new_item(std::optional<std::string_view> folder, std::string_view new_name, int32_t hresult,
    std::optional<std::string_view> new_item)
{
    count_done(hresult);
    m_recorder.record_created(hresult, new_item);
    m_recorder.record_new_item_failure(hresult, folder, new_name);
}

void EngineSink::update_progress(uint64_t work_total, uint64_t work_so_far)
{
    if (!m_progress)
        return;
    m_progress->work_total.store(work_total, std::memory_order_relaxed);
    m_progress->work_done.store(work_so_far, std::memory_order_relaxed);
}

} // namespace vumo::fileops
