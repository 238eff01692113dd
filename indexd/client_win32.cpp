#include "indexd/cli.h"
#include "indexd/client.h"
#include "indexd/server.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::client";
constexpr std::chrono::seconds connect_time { 5 };
constexpr std::chrono::milliseconds missing_pipe_pause { 100 };
constexpr DWORD busy_pipe_wait_ms = 1'000;
constexpr std::chrono::milliseconds poll_step { 100 };
constexpr size_t listing_replies_in_flight = 4;

// Reads and writes on a pipe opened for overlapped I/O, so that another thread can end a wait by
// setting `cancel`: a blocking read on a synchronous handle cannot be woken reliably everywhere.
class CancellableStream final : public ByteStream {
public:
    CancellableStream(HANDLE pipe, HANDLE cancel)
        : m_pipe(pipe)
        , m_cancel(cancel)
        , m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    Result<size_t> read_some(std::span<char> buffer) override
    {
        return transfer(false, buffer.data(), static_cast<DWORD>(std::min<size_t>(buffer.size(), 0xFFFF'FFFF)));
    }
    Result<size_t> write_some(std::string_view bytes) override
    {
        return transfer(
            true, const_cast<char*>(bytes.data()), static_cast<DWORD>(std::min<size_t>(bytes.size(), 0xFFFF'FFFF)));
    }

private:
    Result<size_t> transfer(bool write, char* data, DWORD size)
    {
        if (!m_done)
            return Error::from_win32(ERROR_NOT_ENOUGH_MEMORY, "CreateEventW");
        OVERLAPPED overlapped {};
        overlapped.hEvent = m_done.get();
        ResetEvent(m_done.get());
        BOOL const started = write ? WriteFile(m_pipe, data, size, nullptr, &overlapped)
                                   : ReadFile(m_pipe, data, size, nullptr, &overlapped);
        if (!started) {
            DWORD const error = GetLastError();
            if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA)
                return Error::from_win32(error, write ? "WriteFile" : "ReadFile");
            if (error == ERROR_IO_PENDING && m_cancel) {
                HANDLE const events[] = { m_done.get(), m_cancel };
                if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
                    CancelIoEx(m_pipe, &overlapped);
            }
        }
        DWORD moved = 0;
        if (!GetOverlappedResult(m_pipe, &overlapped, &moved, TRUE)) {
            DWORD const error = GetLastError();
            if (error != ERROR_MORE_DATA)
                return Error::from_win32(error, write ? "WriteFile" : "ReadFile");
        }
        return size_t { moved };
    }

    HANDLE m_pipe;
    HANDLE m_cancel;
    UniqueEvent m_done;
};

// Starts a thread nobody waits for: a connecting thread may outlive its caller's patience, and a
// reader ends on its own after its last reply.
Result<void> spawn_unwaited(std::string name, std::move_only_function<void()> body)
{
    return spawn_loose(std::move(name), [body = std::move(body)](std::stop_token) mutable { body(); });
}

// One value handed from a connecting thread to its caller, who may have stopped waiting.
template<class T> class HandOver {
public:
    // False when the caller is gone; the value then stays with the sender.
    bool send(T& value)
    {
        std::lock_guard lock(m_lock);
        if (m_receiver_gone)
            return false;
        m_value = std::move(value);
        m_sent = true;
        m_ready.notify_all();
        return true;
    }
    // The value, or none when the deadline passed first.
    std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_lock);
        m_ready.wait_until(lock, deadline, [&] { return m_sent; });
        if (!m_sent)
            return std::nullopt;
        m_sent = false;
        return std::move(m_value);
    }
    // The caller waits no more: a value sent later stays with its sender.
    void give_up()
    {
        std::lock_guard lock(m_lock);
        m_receiver_gone = true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    T m_value {};
    bool m_sent = false;
    bool m_receiver_gone = false;
};

// The replies of a listing on their way from the reader thread to the caller: at most four wait,
// so a slow sink holds the reader back, and through it the daemon.
class ListingReplies {
public:
    // False when the caller is gone.
    bool send(Result<IndexdReply> reply)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_receiver_gone || m_queue.size() < listing_replies_in_flight; });
        if (m_receiver_gone)
            return false;
        m_queue.push_back(std::move(reply));
        m_changed.notify_all();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }
    void give_up()
    {
        std::lock_guard lock(m_lock);
        m_receiver_gone = true;
        m_changed.notify_all();
    }
    enum class Wait : uint8_t { Item, Nothing, Closed };
    Wait receive_for(std::chrono::milliseconds step, std::optional<Result<IndexdReply>>& out)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, step, [&] { return m_closed || !m_queue.empty(); });
        if (m_queue.empty())
            return m_closed ? Wait::Closed : Wait::Nothing;
        out.emplace(std::move(m_queue.front()));
        m_queue.pop_front();
        m_changed.notify_all();
        return Wait::Item;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Result<IndexdReply>> m_queue;
    bool m_closed = false;
    bool m_receiver_gone = false;
};

std::string error_text(DWORD code) { return windows_error_text(code); }

Error interrupted() { return Error::from_kind(ErrorKind::Cancelled, ""); }
Error unavailable() { return Error::from_kind(ErrorKind::Other, unavailable_text); }

// Whether the process on the other end of the pipe is the running service.
bool pipe_made_by_service(HANDLE pipe, SC_HANDLE service)
{
    ULONG server_process = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server_process))
        return false;
    SERVICE_STATUS_PROCESS status {};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(
            service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status), &needed))
        return false;
    return status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId != 0 && status.dwProcessId == server_process;
}

std::optional<UniqueFile> handshake(UniqueFile pipe)
{
    CancellableStream stream(pipe.get(), nullptr);
    if (!write_index_frame(stream, request::Hello { protocol_version }))
        return std::nullopt;
    auto const reply = read_index_reply(stream);
    if (!reply)
        return std::nullopt;
    if (auto const* hello = std::get_if<reply::Hello>(&*reply); hello && hello->version == protocol_version)
        return pipe;
    VUMO_LOG_WARN(log_target, "Vumo index service version mismatch: {}", reply_text(*reply));
    return std::nullopt;
}

// Connects and writes the request; the pipe ready for its replies, or none.
std::optional<UniqueFile> connect_and_ask(std::optional<std::string> const& pipe_name, IndexdRequest const& request)
{
    auto pipe = connect_index_service(pipe_name);
    if (!pipe)
        return std::nullopt;
    CancellableStream stream(pipe->get(), nullptr);
    if (!write_index_frame(stream, request))
        return std::nullopt;
    return pipe;
}

} // namespace

// The pipe of one streaming request, shared by its caller (or guard) and its reader thread.
struct StreamPipe {
    explicit StreamPipe(UniqueFile handle)
        : pipe(std::move(handle))
        , cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    // Wakes a read in progress and any read after it.
    void stop()
    {
        stopping.store(true);
        if (cancel)
            SetEvent(cancel.get());
        CancelIoEx(pipe.get(), nullptr);
    }
    UniqueFile pipe;
    UniqueEvent cancel;
    std::atomic<bool> stopping { false };
};

FollowGuard::FollowGuard(std::shared_ptr<StreamPipe> pipe)
    : m_pipe(std::move(pipe))
{
}

FollowGuard& FollowGuard::operator=(FollowGuard&& other) noexcept
{
    if (this != &other) {
        stop();
        m_pipe = std::move(other.m_pipe);
    }
    return *this;
}

FollowGuard::~FollowGuard() { stop(); }

void FollowGuard::stop()
{
    if (m_pipe)
        m_pipe->stop();
    m_pipe.reset();
}

UniqueService open_index_service(uint32_t access)
{
    UniqueService const manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return {};
    std::wstring const name = to_wide_nul(service_name);
    return UniqueService(OpenServiceW(manager.get(), name.c_str(), access));
}

std::optional<UniqueFile> connect_index_service(std::optional<std::string> const& pipe_name)
{
    UniqueService service;
    if (!pipe_name) {
        service = open_index_service(SERVICE_START | SERVICE_QUERY_STATUS);
        if (!service)
            return std::nullopt;
    }
    std::wstring const wide = to_wide_nul(pipe_name ? *pipe_name : std::string(default_pipe_name));
    auto const start = std::chrono::steady_clock::now();
    bool start_tried = false;
    for (;;) {
        // Identification only: the daemon may learn who the client is, never act as it.
        UniqueFile pipe(CreateFileW(wide.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe) {
            if (service && !pipe_made_by_service(pipe.get(), service.get())) {
                VUMO_LOG_WARN(log_target, "Vumo index service pipe was not created by the service; not using it");
                return std::nullopt;
            }
            service.reset();
            return handshake(std::move(pipe));
        }
        DWORD const error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            if (service && !start_tried) {
                start_tried = true;
                if (!StartServiceW(service.get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
                    VUMO_LOG_WARN(log_target, "could not start the Vumo index service: {}", error_text(GetLastError()));
                    return std::nullopt;
                }
            }
            std::this_thread::sleep_for(missing_pipe_pause);
        } else if (error == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(wide.c_str(), busy_pipe_wait_ms);
        } else {
            VUMO_LOG_WARN(log_target, "could not connect to the Vumo index service: {}", error_text(error));
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() - start > connect_time)
            return std::nullopt;
    }
}

std::optional<std::vector<uint16_t>> query_version_value(std::span<std::byte const> block, std::string_view value_path)
{
    if (block.empty())
        return std::nullopt;
    std::wstring const path = to_wide_nul(value_path);
    void* value = nullptr;
    UINT length = 0;
    // The block is only read, though the call's signature does not say so.
    if (!VerQueryValueW(const_cast<std::byte*>(block.data()), path.c_str(), &value, &length) || !value || length == 0)
        return std::nullopt;
    auto const* const begin = reinterpret_cast<std::byte const*>(block.data());
    auto const* const at = static_cast<std::byte const*>(value);
    size_t const offset = at < begin ? 0 : static_cast<size_t>(at - begin);
    size_t const fit = offset >= block.size() ? 0 : (block.size() - offset) / 2;
    size_t const units = std::min<size_t>(length, fit);
    std::vector<uint16_t> out(units);
    if (units > 0)
        std::memcpy(out.data(), block.data() + offset, units * 2);
    return out;
}

PipeDaemonClient::PipeDaemonClient(std::optional<std::string> pipe_name, bool low_priority, DaemonClientTimes times)
    : m_pipe_name(std::move(pipe_name))
    , m_low_priority(low_priority)
    , m_times(times)
{
}

std::optional<Cursor> PipeDaemonClient::get_cursor(std::string const& volume)
{
    auto hand_over = std::make_shared<HandOver<std::optional<Cursor>>>();
    auto const started = std::chrono::steady_clock::now();
    auto const spawned = spawn_unwaited("vumo-indexd-client", [hand_over, volume, name = m_pipe_name] {
        std::optional<Cursor> cursor;
        if (auto pipe = connect_and_ask(name, request::GetCursor { volume })) {
            CancellableStream stream(pipe->get(), nullptr);
            if (auto reply = read_index_reply(stream)) {
                if (auto const* answer = std::get_if<reply::Cursor>(&*reply))
                    cursor = answer->cursor;
            }
        }
        (void)hand_over->send(cursor);
    });
    if (!spawned)
        return std::nullopt;
    auto cursor = hand_over->receive_until(started + m_times.connect_wait);
    if (!cursor)
        hand_over->give_up();
    return cursor.value_or(std::nullopt);
}

Result<FollowGuard> PipeDaemonClient::follow(std::string const& volume, Cursor cursor, FollowCallback callback)
{
    auto hand_over = std::make_shared<HandOver<std::optional<UniqueFile>>>();
    auto const spawned = spawn_unwaited(
        "vumo-indexd-client", [hand_over, request = request::Follow { volume, cursor }, name = m_pipe_name] {
            auto pipe = connect_and_ask(name, request);
            // A caller that has given up leaves the pipe here, to be closed.
            (void)hand_over->send(pipe);
        });
    if (!spawned)
        return unavailable();
    auto pipe = hand_over->receive_until(std::chrono::steady_clock::now() + m_times.connect_wait);
    if (!pipe)
        hand_over->give_up();
    if (!pipe || !*pipe)
        return unavailable();

    auto shared = std::make_shared<StreamPipe>(std::move(**pipe));
    VUMO_TRY(spawn_unwaited("vumo-indexd-follow", [shared, callback = std::move(callback)] {
        CancellableStream stream(shared->pipe.get(), shared->cancel.get());
        for (;;) {
            auto reply = read_index_reply(stream);
            if (shared->stopping.load())
                return;
            if (!reply) {
                callback(FollowEvent { FollowEvent::Gone {} });
                return;
            }
            if (auto* changes = std::get_if<reply::Changes>(&*reply)) {
                callback(FollowEvent { FollowEvent::Changes { std::move(changes->changes), changes->cursor } });
            } else if (std::holds_alternative<reply::CaughtUp>(*reply)) {
                callback(FollowEvent { FollowEvent::CaughtUp {} });
            } else if (!std::holds_alternative<reply::Ping>(*reply)) {
                callback(FollowEvent { FollowEvent::Lost {} });
                return;
            }
        }
    }));
    return FollowGuard(std::move(shared));
}

Result<void> PipeDaemonClient::list(std::string const& volume, ListingSink const& sink)
{
    auto hand_over = std::make_shared<HandOver<std::optional<UniqueFile>>>();
    VUMO_TRY(spawn_unwaited(
        "vumo-indexd-client", [hand_over, request = request::List { volume, m_low_priority }, name = m_pipe_name] {
            auto pipe = connect_and_ask(name, request);
            (void)hand_over->send(pipe);
        }));

    // Waited for in steps, asking the sink between them whether the caller still wants the listing.
    auto const wait_start = std::chrono::steady_clock::now();
    std::optional<UniqueFile> pipe;
    for (;;) {
        auto const now = std::chrono::steady_clock::now();
        auto const limit = wait_start + m_times.connect_wait;
        if (now >= limit) {
            hand_over->give_up();
            return unavailable();
        }
        auto const step_end = std::min(now + poll_step, limit);
        if (auto arrived = hand_over->receive_until(step_end)) {
            if (!*arrived)
                return unavailable();
            pipe = std::move(*arrived);
            break;
        }
        if (std::chrono::steady_clock::now() >= limit) {
            hand_over->give_up();
            return unavailable();
        }
        if (!sink({})) {
            hand_over->give_up();
            return interrupted();
        }
    }

    auto shared = std::make_shared<StreamPipe>(std::move(*pipe));
    auto replies = std::make_shared<ListingReplies>();
    VUMO_TRY(spawn_unwaited("vumo-indexd-list", [shared, replies] {
        CancellableStream stream(shared->pipe.get(), shared->cancel.get());
        for (;;) {
            auto reply = read_index_reply(stream);
            bool const last = !reply || !std::holds_alternative<reply::Listing>(*reply);
            if (!replies->send(std::move(reply)) || last)
                break;
        }
        replies->close();
    }));

    auto const finish = [&](Result<void> result) {
        shared->stop();
        replies->give_up();
        return result;
    };
    auto limit = m_times.first_batch;
    auto noted = std::chrono::steady_clock::now();
    for (;;) {
        std::optional<Result<IndexdReply>> item;
        auto const waited = replies->receive_for(poll_step, item);
        if (waited == ListingReplies::Wait::Closed)
            return finish(Error::from_win32(ERROR_BROKEN_PIPE, "index service connection closed"));
        if (waited == ListingReplies::Wait::Nothing) {
            if (std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - noted) >= limit)
                return finish(Error::from_kind(ErrorKind::TimedOut, "index service timed out"));
            if (!sink({}))
                return finish(interrupted());
            continue;
        }
        if (!*item)
            return finish(item->error());
        IndexdReply& reply = **item;
        if (auto* listing = std::get_if<reply::Listing>(&reply)) {
            if (!sink(std::move(listing->records)))
                return finish(interrupted());
            limit = m_times.next_batch;
            noted = std::chrono::steady_clock::now();
        } else if (std::holds_alternative<reply::ListDone>(reply)) {
            return finish({});
        } else if (auto const* failed = std::get_if<reply::ListFailed>(&reply)) {
            return finish(Error::from_kind(ErrorKind::Unsupported, failed->text));
        } else {
            return finish(Error::from_kind(ErrorKind::Other, "unexpected reply " + reply_text(reply)));
        }
    }
}

} // namespace vumo::indexd
