#pragma once

// The hidden-item settings that the listing service and the watch hub read on their own threads.
// The UI side writes them whenever it applies the user's settings; readers load them at each use,
// without a lock.

#include "core/forward.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace vumo::core {

// Hidden items that also carry the system attribute are shown along with hidden items.
inline std::atomic<bool> show_protected { false };
// Items whose name begins with "." count as hidden.
inline std::atomic<bool> hide_dotfiles { false };
// Raised whenever an applied change flips either flag, so that listings kept under the old rules
// are not shown again.
inline std::atomic<uint32_t> hidden_rules_epoch { 0 };

// Stores both settings and raises the epoch when either changed.
void apply_hidden_item_settings(bool show_protected_items, bool hide_dot_files);

// Whether an item with these attributes and this name is left out of a listing that shows
// hidden items or not (`show_hidden`), under the two settings above.
bool is_hidden_by_settings(
    uint32_t attributes, std::string_view name, bool show_hidden, bool show_protected_items, bool hide_dot_files);
// The same, with the process-wide settings as they are now.
bool is_hidden_by_settings(uint32_t attributes, std::string_view name, bool show_hidden);
bool is_hidden_by_settings(Entry const& entry, bool show_hidden);

} // namespace vumo::core
