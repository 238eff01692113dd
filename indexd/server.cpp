#include "indexd/server.h"

namespace vumo::indexd {

bool is_sid_string(std::string_view text)
{
    constexpr std::string_view prefix = "S-1-";
    if (text.size() > 184 || !text.starts_with(prefix))
        return false;
    std::string_view const rest = text.substr(prefix.size());
    bool in_component = false;
    for (char const c : rest) {
        if (c >= '0' && c <= '9') {
            in_component = true;
        } else if (c == '-' && in_component) {
            in_component = false;
        } else {
            return false;
        }
    }
    return in_component;
}

std::optional<std::string> pipe_security_text(IndexdConfig const& config, std::optional<std::string> const& own_sid)
{
    std::string text = "D:P(A;;GA;;;SY)";
    if (config.grant_self) {
        if (!own_sid || !is_sid_string(*own_sid))
            return std::nullopt;
        text += "(A;;GA;;;" + *own_sid + ")";
    }
    for (std::string const& sid : config.allowed) {
        if (!is_sid_string(sid))
            return std::nullopt;
        // Read and write data, attributes and extended attributes, read control, synchronize:
        // enough to talk, not to make an instance of the pipe or change its security.
        text += "(A;;0x12008b;;;" + sid + ")";
    }
    return text;
}

std::shared_ptr<IndexdServer> new_index_server(IndexdConfig config)
{
    return std::make_shared<IndexdServer>(std::move(config));
}

void IndexdServer::touch_activity()
{
    std::lock_guard lock(m_activity_lock);
    m_last_activity = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point IndexdServer::last_activity() const
{
    std::lock_guard lock(m_activity_lock);
    return m_last_activity;
}

} // namespace vumo::indexd
