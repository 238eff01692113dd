#pragma once

// Whether the shell has a thumbnail handler for a file type, asked once per extension. Callers
// look the answer up in the cache; an extension without one they add to `asked` and send to the
// "thumb-handler-probe" thread, and until the answer comes they treat the type as having none.
// The probe asks the registry, stores the answer and signals each type that has a handler.

#include "platform/channel.h"
#include "platform/locked.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace vumo {

struct HandlerCache {
    std::unordered_map<std::string, bool> answers; // extension (no dot) -> a handler is registered
    std::unordered_set<std::string> asked; // handed to the probe already
};
HandlerCache new_handler_cache();
// The process-wide cache of the thumbnail probe, made on first use.
Locked<HandlerCache>& thumbnail_handler_cache();

// The interface ids the shell registers thumbnail handlers under.
inline constexpr std::wstring_view thumbnail_provider_iid = L"{E357FCCD-A995-4576-B01F-234630154E96}";
inline constexpr std::wstring_view extract_image_iid = L"{BB2E617C-0920-11D1-9A0B-00C04FC2D6C1}";

// Asks the association of ".ext" for the handler of an interface; the number of UTF-16 units the
// answer took (its terminating NUL counted), or none when the query failed.
using HandlerQuery = std::function<std::optional<size_t>(std::wstring const& association, std::wstring_view iid)>;
std::optional<size_t> query_shell_extension(std::wstring const& association, std::wstring_view iid);

// Either interface registered with a handler id (at least two units) counts.
bool has_thumbnail_handler(std::string_view extension, HandlerQuery const& query = query_shell_extension);

// The probe thread's body: answers every extension received until every sender has gone.
void probe_thumbnail_handlers(Receiver<std::string> input, Sender<std::monostate> output,
    Locked<HandlerCache>& cache = thumbnail_handler_cache(), HandlerQuery const& query = query_shell_extension);

} // namespace vumo
