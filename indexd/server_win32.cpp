#include "indexd/client_session.h"
#include "indexd/server.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <windows.h>

#include <sddl.h>

#include <thread>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::server";
constexpr DWORD pipe_buffer_size = 65'536;
constexpr std::chrono::seconds idle_check_interval { 15 };

std::string os_text(DWORD code)
{
    return log_text_for_os_error(hresult_from_win32(code), system_message(hresult_from_win32(code)));
}

Result<UniqueLocalMemory<void>> security_descriptor_from_sddl(std::string_view text)
{
    std::wstring const wide = to_wide_nul(text);
    UniqueLocalMemory<void> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1, descriptor.put(), nullptr))
        return Error::from_win32(GetLastError(), "ConvertStringSecurityDescriptorToSecurityDescriptorW");
    return descriptor;
}

UniqueFile create_pipe_instance(std::string_view name, PSECURITY_DESCRIPTOR descriptor, bool first)
{
    SECURITY_ATTRIBUTES attributes { sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE };
    DWORD const open_mode = PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    std::wstring const wide = to_wide_nul(name);
    UniqueFile pipe(CreateNamedPipeW(wide.c_str(), open_mode,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, max_clients + 1, pipe_buffer_size,
        pipe_buffer_size, 0, &attributes));
    if (!pipe)
        VUMO_LOG_WARN(log_target, "cannot create the pipe: {}", os_text(GetLastError()));
    return pipe;
}

void watch_idleness(std::weak_ptr<IndexdServer> weak, std::chrono::nanoseconds timeout, HANDLE loop_ended)
{
    for (;;) {
        {
            auto const server = weak.lock();
            if (!server || server->stopping())
                return;
        }
        HANDLE const events[] = { loop_ended };
        if (WaitForMultipleObjects(
                1, events, FALSE, static_cast<DWORD>(std::chrono::milliseconds(idle_check_interval).count()))
            != WAIT_TIMEOUT)
            return;
        auto const server = weak.lock();
        if (!server || server->stopping())
            return;
        if (server->clients.load() == 0 && std::chrono::steady_clock::now() - server->last_activity() >= timeout) {
            VUMO_LOG_INFO(log_target, "idle, stopping");
            server->request_stop();
            return;
        }
    }
}

// One client being served; the accept loop keeps it so that it can end a conversation still
// waiting on its client when the server stops.
struct ClientSlot {
    std::shared_ptr<ClientConnection> connection;
    Thread thread;
};

} // namespace

IndexdServer::IndexdServer(IndexdConfig config)
    : m_config(std::move(config))
    , m_stop_event(std::make_unique<UniqueEvent>(CreateEventW(nullptr, TRUE, FALSE, nullptr)))
    , m_last_activity(std::chrono::steady_clock::now())
{
}

IndexdServer::~IndexdServer() = default;

void* IndexdServer::stop_event() const { return m_stop_event->get(); }

void IndexdServer::request_stop()
{
    m_stopping.store(true);
    if (*m_stop_event && !SetEvent(m_stop_event->get()))
        VUMO_LOG_DEBUG(log_target, "could not set the stop event: {}", os_text(GetLastError()));
    // Connecting to the waiting instance wakes the accept loop, which then sees the flag.
    std::wstring const wide = to_wide_nul(m_config.pipe_name);
    UniqueFile const wake(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

Result<void> serve_index_pipe(std::shared_ptr<IndexdServer> const& server)
{
    IndexdConfig const& config = server->config();
    std::optional<std::string> const own_sid = config.grant_self ? current_user_sid() : std::nullopt;
    auto const sddl = pipe_security_text(config, own_sid);
    if (!sddl)
        return Error::from_kind(ErrorKind::InvalidInput, "bad SID");
    auto const descriptor = VUMO_TRY(security_descriptor_from_sddl(*sddl));

    // The first-instance flag alone is not enough: Wine creates the instance anyway, and the
    // second server would then wait for clients beside the first. A name with no pipe behind it
    // is the only answer that lets this server go on.
    std::wstring const wide_name = to_wide_nul(config.pipe_name);
    if (WaitNamedPipeW(wide_name.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND)
        return Error::from_kind(ErrorKind::Other, "pipe already exists (another server is running?)");
    UniqueFile instance = create_pipe_instance(config.pipe_name, descriptor.get(), true);
    if (!instance)
        return Error::from_kind(ErrorKind::Other, "pipe already exists (another server is running?)");

    UniqueEvent const loop_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Thread idle_watcher;
    if (config.idle_timeout) {
        auto watcher = Thread::spawn("indexd-idle",
            [weak = std::weak_ptr(server), timeout = *config.idle_timeout, ended = loop_ended.get()](
                std::stop_token) { watch_idleness(weak, timeout, ended); });
        if (!watcher)
            return Error::from_kind(
                ErrorKind::Other, "cannot start the idle timeout thread: " + watcher.error().to_string());
        idle_watcher = std::move(*watcher);
    }
    VUMO_LOG_INFO(log_target, "listening on {}", config.pipe_name);

    std::vector<ClientSlot> slots;
    auto const finish = [&](Result<void> result) -> Result<void> {
        SetEvent(loop_ended.get());
        // A conversation still waiting on its client ends now instead of when the client leaves.
        for (ClientSlot& slot : slots)
            slot.connection->cancel_io();
        slots.clear();
        return result;
    };

    for (;;) {
        BOOL const connected = ConnectNamedPipe(instance.get(), nullptr);
        DWORD const error = connected ? 0 : GetLastError();
        if (server->stopping())
            return finish({});
        if (!connected && error != ERROR_PIPE_CONNECTED) {
            VUMO_LOG_WARN(log_target, "connect failed: {}", os_text(error));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }

        std::erase_if(slots, [](ClientSlot const& slot) { return slot.connection->ended(); });
        uint64_t const before = server->clients.fetch_add(1);
        if (before < max_clients) {
            auto connection = std::make_shared<ClientConnection>(std::move(instance));
            auto thread = Thread::spawn(
                "indexd-client", [server, connection](std::stop_token) { serve_index_client(server, *connection); });
            if (thread) {
                slots.push_back({ std::move(connection), std::move(*thread) });
            } else {
                VUMO_LOG_WARN(log_target, "failed to spawn thread indexd-client: {}", thread.error().to_string());
                server->clients.fetch_sub(1);
            }
        } else {
            server->clients.fetch_sub(1);
            VUMO_LOG_WARN(log_target, "too many clients");
            instance.reset();
        }

        instance = create_pipe_instance(config.pipe_name, descriptor.get(), false);
        if (!instance)
            return finish(Error::from_kind(ErrorKind::Other, "cannot create the next pipe instance"));
        // A stop asked for while no instance was listening had nothing to connect to, so it could
        // not wake the wait below: look at the flag again now that an instance listens. A stop
        // asked for after this look finds the instance and wakes the wait.
        if (server->stopping())
            return finish({});
    }
}

} // namespace vumo::indexd
