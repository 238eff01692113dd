#pragma once

// Whether a volume is solid-state: its storage driver reports no seek penalty. Answers are kept
// for the life of the process, by the path exactly as asked.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::fileops {

bool is_solid_state_volume(std::string_view volume_path);

// The cache with the driver query it asks (the volume path without trailing backslashes gives the
// seek-penalty answer, or none when it cannot be had); tests give their own query.
class SolidStateCache {
public:
    using Query = std::function<std::optional<bool>(std::string_view device)>;
    explicit SolidStateCache(Query query);
    bool answer(std::string_view volume_path);

private:
    struct State;
    Query m_query;
    std::shared_ptr<State> m_state;
};

} // namespace vumo::fileops
