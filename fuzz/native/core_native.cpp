// The native build's versions of the calls core's _win32 files make in the program: no locale
// sort keys (names fall back to the order collate.h gives without them) and the machine's
// processor count. Never part of the program.

#include "core/model/collate.h"

#include <algorithm>
#include <thread>

namespace vumo::core {

std::optional<SharedString> locale_sort_key(std::string_view, StringArena*) { return std::nullopt; }

size_t logical_processor_count() { return std::max(1u, std::thread::hardware_concurrency()); }

} // namespace vumo::core
