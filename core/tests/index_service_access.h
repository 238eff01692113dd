#pragma once

// The index service's own state, for tests that put the service into a state on purpose or look
// at what it keeps.

#include "core/index_service/service.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vumo::core::index_service {

struct IndexServiceTestAccess {
    static std::atomic<bool>& rebuilding(IndexService& service) { return service.m_rebuilding; }
    static std::atomic<bool>& stopping(IndexService& service) { return service.m_stopping; }
    static std::atomic<bool>& update_scheduled(IndexService& service) { return service.m_update_scheduled; }
    static std::atomic<bool>& deferral_noted(IndexService& service) { return service.m_deferral_noted; }
    static std::atomic<uint64_t>& caught_up_count(IndexService& service) { return service.m_caught_up_count; }
    static Locked<std::optional<PendingRebuild>>& pending_rebuild(IndexService& service)
    {
        return service.m_pending_rebuild;
    }
    static Locked<std::optional<RebuildRequest>>& deferred_reason(IndexService& service)
    {
        return service.m_deferred_reason;
    }
    static Locked<std::vector<index::Change>>& pending_changes(IndexService& service)
    {
        return service.m_pending_changes;
    }
    static Locked<DirtyFolders>& dirty_folders(IndexService& service) { return service.m_dirty_folders; }
    static Locked<std::vector<std::optional<index::Cursor>>>& cursors(IndexService& service)
    {
        return service.m_cursors;
    }
    static Locked<std::vector<bool>>& caught_up(IndexService& service) { return service.m_caught_up; }
    static Locked<std::vector<FollowHandle>>& follows(IndexService& service) { return service.m_follows; }
    static Locked<std::shared_ptr<IndexClient>>& index_client(IndexService& service) { return service.m_index_client; }
    static IndexFileState& file(IndexService& service) { return service.m_file; }
    static ServiceThreads& threads(IndexService& service) { return service.m_threads; }
};

} // namespace vumo::core::index_service
