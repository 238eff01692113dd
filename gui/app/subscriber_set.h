#pragma once

// Callbacks registered per key (the entity they watch), in the order they were added. A callback
// may unsubscribe itself or others, or subscribe new ones, while it runs: it is moved out of the
// set for the call, and callbacks added during a delivery first hear the next one.

#include "gui/app/subscription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vumo::gui::detail {

template<class Key, class Callback>
class SubscriberSet : public std::enable_shared_from_this<SubscriberSet<Key, Callback>> {
public:
    Subscription insert(Key key, Callback callback)
    {
        uint64_t const id = ++m_last_id;
        m_map[key].emplace(id, std::move(callback));
        return Subscription([weak = this->weak_from_this(), key, id] {
            if (auto set = weak.lock())
                set->remove(key, id);
        });
    }

    void remove_key(Key const& key) { m_map.erase(key); }
    bool contains(Key const& key) const { return m_map.contains(key); }

    // Calls `call(callback)` for each callback of `key` registered now; one for which it returns
    // false is removed.
    template<class F> void retain(Key const& key, F&& call)
    {
        auto entries = m_map.find(key);
        if (entries == m_map.end())
            return;
        std::vector<uint64_t> ids;
        ids.reserve(entries->second.size());
        for (auto const& [id, callback] : entries->second)
            ids.push_back(id);

        for (uint64_t const id : ids) {
            auto* slot = find(key, id);
            if (!slot || !*slot)
                continue;
            Callback callback = std::move(**slot);
            slot->reset();
            bool const keep = call(callback);
            // The call may have changed the map; look the entry up again.
            slot = find(key, id);
            if (!slot)
                continue;
            if (keep)
                *slot = std::move(callback);
            else
                remove(key, id);
        }
    }

private:
    std::optional<Callback>* find(Key const& key, uint64_t id)
    {
        auto entries = m_map.find(key);
        if (entries == m_map.end())
            return nullptr;
        auto entry = entries->second.find(id);
        return entry == entries->second.end() ? nullptr : &entry->second;
    }

    void remove(Key const& key, uint64_t id)
    {
        auto entries = m_map.find(key);
        if (entries == m_map.end())
            return;
        entries->second.erase(id);
        if (entries->second.empty())
            m_map.erase(entries);
    }

    std::unordered_map<Key, std::map<uint64_t, std::optional<Callback>>> m_map;
    uint64_t m_last_id = 0;
};

} // namespace vumo::gui::detail
