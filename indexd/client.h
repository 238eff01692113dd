#pragma once

// The application's side of the index daemon's pipe. Every request makes a connection of its own
// on a short-lived "vumo-indexd-client" thread, so that the caller can give up after a fixed time
// however long a pipe call blocks; a listing then reads on "vumo-indexd-list" and a follow on
// "vumo-indexd-follow". The caller never touches the pipe.

#include "core/index_service/client.h"
#include "indexd/protocol.h"
#include "indexd/service_handle.h"
#include "platform/error.h"
#include "platform/handle.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vumo::indexd {

// What a follow hands its callback, on the "vumo-indexd-follow" thread, in the daemon's order: the
// index service's own event type, so that its follower takes the events as they come. Lost means
// that following from that position is over (the journal moved on, the daemon gave up, or a reply
// that does not belong to a follow); Gone that the connection broke (daemon stopped, bad frame).
using FollowEvent = core::index_service::FollowEvent;
using FollowCallback = core::index_service::FollowCallback;
// Takes one batch (empty batches only ask whether to go on); false stops the listing.
using ListingSink = std::function<bool(std::vector<Listed>)>;

struct StreamPipe;

// Keeps a follow going; dropping it stops the follow without another callback.
class FollowGuard {
public:
    FollowGuard() = default;
    explicit FollowGuard(std::shared_ptr<StreamPipe> pipe);
    FollowGuard(FollowGuard&&) noexcept = default;
    FollowGuard& operator=(FollowGuard&&) noexcept;
    ~FollowGuard();

private:
    void stop();
    std::shared_ptr<StreamPipe> m_pipe;
};

// How the index service reaches the daemon; a recording wrapper or a fake may stand in.
class IndexDaemonClient {
public:
    virtual ~IndexDaemonClient() = default;
    // The volume's change-journal position ("C:\"), or none.
    virtual std::optional<Cursor> get_cursor(std::string const& volume) = 0;
    virtual Result<FollowGuard> follow(std::string const& volume, Cursor cursor, FollowCallback callback) = 0;
    // Runs on the caller's thread until the listing is complete; the sink runs there too.
    virtual Result<void> list(std::string const& volume, ListingSink const& sink) = 0;
};

// The waits of the pipe client; tests shorten them.
struct DaemonClientTimes {
    std::chrono::milliseconds connect_wait { 10'000 }; // for the connecting thread's hand-over
    std::chrono::seconds first_batch { 180 }; // a listing's first batch after the connection
    std::chrono::seconds next_batch { 30 }; // each batch after that
};

class PipeDaemonClient final : public IndexDaemonClient {
public:
    // Without a pipe name: the installed service's pipe, checked and started when needed.
    PipeDaemonClient(std::optional<std::string> pipe_name, bool low_priority, DaemonClientTimes times = {});

    std::optional<Cursor> get_cursor(std::string const& volume) override;
    Result<FollowGuard> follow(std::string const& volume, Cursor cursor, FollowCallback callback) override;
    Result<void> list(std::string const& volume, ListingSink const& sink) override;

private:
    std::optional<std::string> m_pipe_name;
    bool m_low_priority;
    DaemonClientTimes m_times;
};

inline constexpr std::string_view unavailable_text = "Vumo index service unavailable";

// Opens the daemon's pipe and says Hello. Without a name, only a pipe made by the running service
// `VumoIndex` is used, and the service is started once when its pipe does not exist yet. Tries
// for about 5 seconds; failures are logged and give none. Blocks: call it on a thread of its own.
std::optional<UniqueFile> connect_index_service(std::optional<std::string> const& pipe_name);

// The service `VumoIndex` with the given access, or an empty handle.
UniqueService open_index_service(uint32_t access);

// One value of an executable's version block, as UTF-16 units; none when missing or empty. A
// length that runs past the block is cut at its end.
std::optional<std::vector<uint16_t>> query_version_value(std::span<std::byte const> block, std::string_view value_path);

} // namespace vumo::indexd
