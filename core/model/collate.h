#pragma once

// Names sort in the order of the user's Windows locale when Windows can give sort keys, and in
// the program's own natural order otherwise; a process-wide switch, decided on first use, picks
// one for the life of the process. Each entry keeps its key once made (Entry::collation_key).
//
// Any thread: the switch and each entry's key cell are safe to fill from several threads.

#include "core/model/entry.h"
#include "platform/shared_string.h"
#include "platform/string_arena.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vumo::core {

// The Windows sort key of the text for the user's default locale, case ignored and digit runs
// ordered by their value; none when Windows gives none. The empty text has the empty key. With an
// arena the key is written straight into it.
std::optional<SharedString> locale_sort_key(std::string_view text, StringArena* arena = nullptr);

// The key the order of names rests on: locale_sort_key, or when Windows gives none, the bytes
// 0xFF 0xFF and the text in lower case (so such names sort after every keyed one, among themselves
// by their folded bytes).
SharedString locale_collation_key(std::string_view text, StringArena* arena = nullptr);
SharedString fallback_collation_key(std::string_view text);

// The key of the display name when there is one, else of the name.
SharedString entry_collation_key(Entry const& entry, StringArena* arena = nullptr);
// The entry's key, made through its once-only cell on first need.
std::string_view ensure_collation_key(Entry const& entry, StringArena* arena = nullptr);
// Fills every empty key of the range, one after the other, the keys made in the arena.
void ensure_collation_keys(std::span<Entry const> entries, StringArena& arena);

// Whether names sort by locale keys: decided by the first call (Windows gives a key for "a10" or
// not), then fixed. Concurrent first callers wait for the one that decides.
bool locale_collation_on();

// Makes the keys of a whole listing ahead of a sort, on up to 8 threads for large listings, each
// writing its keys into an arena of its own (no heap block per key, no allocator lock between the
// threads); every key of the range is filled when it returns. Nothing happens while the switch is
// off.
void collate_names(std::span<Entry const> entries);

// How collate_names divides n entries among the logical processors: no workers means the calling
// thread does it all; otherwise consecutive chunks of `chunk` entries, the last one shorter.
struct CollationPlan {
    size_t workers = 0;
    size_t chunk = 0;
};
CollationPlan plan_collation(size_t entries, size_t processors);
size_t logical_processor_count();

// For tests: sets the switch and the source of Windows keys for as long as it lives, whatever the
// process decided. Not for use while other threads sort.
class ScopedCollationForTesting {
public:
    using SortKeySource = std::optional<SharedString> (*)(std::string_view);
    explicit ScopedCollationForTesting(bool on, SortKeySource source = nullptr);
    ~ScopedCollationForTesting();
    ScopedCollationForTesting(ScopedCollationForTesting const&) = delete;
    ScopedCollationForTesting& operator=(ScopedCollationForTesting const&) = delete;
};

} // namespace vumo::core
