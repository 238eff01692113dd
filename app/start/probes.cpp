#include "app/start/probes.h"

#include "platform/utf.h"

namespace vumo::app {

Locked<IconCache>& type_icon_cache()
{
    static auto* const cache = new Locked<IconCache>();
    return *cache;
}

std::optional<std::string> registered_type_icon(std::string_view extension, ClassesRootText const& read)
{
    std::wstring const association = to_wide_nul("." + std::string(extension));
    auto const usable = [](std::optional<std::wstring> const& text) { return text && !text->empty(); };
    if (auto const type_class = read(association); usable(type_class)) {
        if (auto icon = read(*type_class + L"\\DefaultIcon"); usable(icon))
            return to_utf8(*icon);
    }
    if (auto icon = read(association + L"\\DefaultIcon"); usable(icon))
        return to_utf8(*icon);
    return std::nullopt;
}

void probe_type_icons(
    Receiver<std::string> requests, Sender<ProbeNotice> notices, Locked<IconCache>& cache, ClassesRootText const& read)
{
    // No lock is held across the registry reads.
    while (auto extension = requests.recv()) {
        auto icon = registered_type_icon(*extension, read);
        bool const found = icon.has_value();
        cache.with_locked([&](IconCache& c) { c.answers.insert_or_assign(*extension, std::move(icon)); });
        if (found)
            notices.send(ProbeNotice {});
    }
}

} // namespace vumo::app
