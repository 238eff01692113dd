#include "platform/windows/thumb_probe.h"

#include "platform/utf.h"

namespace vumo {

HandlerCache new_handler_cache() { return {}; }

Locked<HandlerCache>& thumbnail_handler_cache()
{
    static Locked<HandlerCache> s_cache(new_handler_cache());
    return s_cache;
}

bool has_thumbnail_handler(std::string_view extension, HandlerQuery const& query)
{
    std::wstring const association = to_wide_nul("." + std::string(extension));
    auto const found = [](std::optional<size_t> units) { return units && *units >= 2; };
    return found(query(association, thumbnail_provider_iid)) || found(query(association, extract_image_iid));
}

void probe_thumbnail_handlers(
    Receiver<std::string> input, Sender<std::monostate> output, Locked<HandlerCache>& cache, HandlerQuery const& query)
{
    // No lock is held across the registry queries.
    while (auto extension = input.recv()) {
        bool const handler = has_thumbnail_handler(*extension, query);
        cache.with_locked([&](HandlerCache& c) { c.answers.insert_or_assign(*extension, handler); });
        if (handler)
            output.send(std::monostate {});
    }
}

} // namespace vumo
