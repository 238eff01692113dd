#pragma once

// The fixture folder of the list benchmark: 100,000 numbered entries, empty files and empty
// folders named after four patterns, created by four workers at once. Each worker owns the entry
// numbers of one residue modulo 4, so their names never collide and they share no lock.

#include "core/fs/io_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

inline constexpr uint64_t fixture_entry_count = 100'000;
inline constexpr uint64_t fixture_workers = 4;

// The name of entry `i` when the folder held `existing` items before it was filled.
std::string fixture_entry_name(uint64_t i, uint64_t existing);
// Every tenth entry is a folder; the rest are empty files.
constexpr bool fixture_entry_is_folder(uint64_t i) { return i % 10 == 0; }

// Creates the entries i = start, start + 4, ... below `end` in `folder` (which must exist), in
// increasing order. A folder name that is taken fails; a file name taken by a file truncates that
// file. The first failure ends the call and is returned; what was created stays.
core::IoResult<void> create_fixture_entries(std::string_view folder, uint64_t start, uint64_t end, uint64_t existing);

// The benchmark's folder: the folder given, else "vumo-bench-list-<process id>" in the temporary
// folder, created with its parents.
core::IoResult<std::string> list_fixture_folder(std::optional<std::string> folder);

// Fills the folder, which holds `existing` items, by four workers until it holds 100,000 items.
core::IoResult<void> fill_list_fixture(std::string const& folder, uint64_t existing);

// Both, counting the folder's items in between. On a failure a default folder is removed again;
// the error is returned.
core::IoResult<std::string> prepare_list_fixture(std::optional<std::string> folder);

} // namespace vumo::app
