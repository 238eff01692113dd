#pragma once

// The daemon's pipe server: it creates the protected pipe, accepts up to 16 clients at a time,
// each served on its own "indexd-client" thread, and stops on request or after a spell without
// clients. Threads: the accept loop runs on the caller of serve_index_pipe; request_stop may be
// called from any thread.

#include "platform/error.h"
#include "platform/forward.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::indexd {

inline constexpr std::string_view default_pipe_name = "\\\\.\\pipe\\vumo-indexd";
inline constexpr uint64_t max_clients = 16;

struct IndexdConfig {
    std::vector<std::string> allowed; // SID texts of the users who may connect
    std::string pipe_name { default_pipe_name };
    std::optional<std::chrono::nanoseconds> idle_timeout; // none: never stops for idleness
    bool grant_self = false; // the process's own user gets full access to the pipe
};

class IndexdServer {
public:
    explicit IndexdServer(IndexdConfig config);
    ~IndexdServer();
    IndexdServer(IndexdServer const&) = delete;
    IndexdServer& operator=(IndexdServer const&) = delete;

    IndexdConfig const& config() const { return m_config; }
    // A manual-reset event signalled by request_stop, for waits that must end with the server;
    // null when it could not be created.
    void* stop_event() const;
    bool stopping() const { return m_stopping.load(); }
    void request_stop();

    std::atomic<uint64_t> clients { 0 };
    void touch_activity();
    std::chrono::steady_clock::time_point last_activity() const;
    // Held by a volume listing for its whole length: one listing at a time for all clients.
    std::mutex list_lock;

private:
    IndexdConfig const m_config;
    std::unique_ptr<UniqueHandle<KernelHandleTraits>> m_stop_event;
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_activity_lock;
    std::chrono::steady_clock::time_point m_last_activity;
};

std::shared_ptr<IndexdServer> new_index_server(IndexdConfig config);

// Serves until the server is asked to stop (success) or fails to start or to go on listening.
Result<void> serve_index_pipe(std::shared_ptr<IndexdServer> const& server);

// "S-1-" and one or more runs of ASCII digits separated by single "-", at most 184 characters.
bool is_sid_string(std::string_view text);

// The pipe's access list: full access for LocalSystem and, with grant_self, for the process's own
// user; read, write and synchronize for each allowed user. None when a SID is missing or not a SID.
std::optional<std::string> pipe_security_text(IndexdConfig const& config, std::optional<std::string> const& own_sid);

} // namespace vumo::indexd
