#pragma once

// Serving one client of the daemon's pipe on its "indexd-client" thread: who the client is (from
// its Windows identity, never from what it says), whether it is admitted, the handshake, and its
// requests until the conversation ends.

#include "indexd/protocol.h"
#include "indexd/server.h"
#include "indexd/visibility.h"
#include "platform/handle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::indexd {

// The connected pipe instance of one client, shared by its thread and the accept loop: the
// thread talks over it and closes it at the end; the accept loop can cancel a read that waits
// for a client when the server stops.
class ClientConnection {
public:
    explicit ClientConnection(UniqueFile pipe)
        : m_pipe(std::move(pipe))
    {
    }
    HANDLE pipe() const { return m_pipe.get(); }
    void cancel_io();
    void close();
    bool ended() const { return m_ended.load(); }

private:
    std::mutex m_lock; // between closing the handle and cancelling its I/O
    UniqueFile m_pipe;
    std::atomic<bool> m_ended { false };
};

// Runs one conversation to its end, then flushes, disconnects and closes the pipe, notes the
// activity and counts the client out.
void serve_index_client(std::shared_ptr<IndexdServer> server, ClientConnection& connection);

std::optional<std::string> token_user_sid(HANDLE token);
std::optional<std::string> current_user_sid();
std::optional<std::string> profiles_directory();

// "X:\" (either case) opened for reading as "\\.\X:"; any other text is ERROR_INVALID_NAME.
Result<UniqueFile> open_volume(std::string_view volume, uint32_t flags);

// The volume's change-journal position, when it has a journal this daemon can read.
std::optional<Cursor> volume_journal_cursor(std::string_view volume);

} // namespace vumo::indexd
