#include "fileops/solid_state.h"

#include "platform/locked.h"
#include "platform/log.h"

#include <vector>

namespace vumo::fileops {

struct SolidStateCache::State {
    Locked<std::vector<std::pair<std::string, bool>>> answers;
};

SolidStateCache::SolidStateCache(Query query)
    : m_query(std::move(query))
    , m_state(std::make_shared<State>())
{
}

bool SolidStateCache::answer(std::string_view volume_path)
{
    auto const known = m_state->answers.with_locked([&](auto const& list) -> std::optional<bool> {
        for (auto const& [path, solid] : list)
            if (path == volume_path)
                return solid;
        return std::nullopt;
    });
    if (known)
        return *known;
    std::string_view device = volume_path;
    while (!device.empty() && device.back() == '\\')
        device.remove_suffix(1);
    auto const no_seek_penalty = m_query(device);
    bool const solid = no_seek_penalty.value_or(false);
    VUMO_LOG_INFO("vumo_fileops::fast_copy", "fast copy: {} solid state: {}", volume_path, solid);
    m_state->answers.with_locked([&](auto& list) { list.emplace_back(std::string(volume_path), solid); });
    return solid;
}

} // namespace vumo::fileops
