#include "app/start/resident_pipe.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/thread.h"

#include <fmt/format.h>

#include <windows.h>

#include <sddl.h>

#include <thread>

// Runs on: the clients on their own threads ("vumo-instance-client", "vumo-instance-quit"), the
// server on "vumo-instance". Nothing here touches the UI.

namespace vumo::app {
namespace {

constexpr std::string_view pipe_target = "vumo_app::platform::windows::pipe";
constexpr DWORD out_buffer_size = 4096;
constexpr DWORD in_buffer_size = 131072;
// A client that connected must have written its request by then, and must read the answer.
constexpr DWORD client_io_limit_ms = 5000;

std::wstring user_sid_text()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return L"nouser";
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<uint8_t> buffer(size ? size : 1);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return L"nouser";
    UniqueLocalMemory<wchar_t> text;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.put()))
        return L"nouser";
    return std::wstring(text.get());
}

// Waits for an overlapped operation on `handle` up to `limit_ms`, or until `stop` is set;
// cancels it when it did not end. The number of bytes moved, or the error.
struct IoOutcome {
    bool done = false;
    DWORD bytes = 0;
    DWORD error = 0;
};

IoOutcome finish_io(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD limit_ms, HANDLE stop)
{
    IoOutcome outcome;
    if (!started) {
        DWORD const error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            outcome.error = error;
            // ERROR_MORE_DATA still moved bytes.
            if (error == ERROR_MORE_DATA)
                GetOverlappedResult(handle, &overlapped, &outcome.bytes, FALSE);
            return outcome;
        }
        HANDLE const waits[] = { overlapped.hEvent, stop };
        DWORD const waited = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, limit_ms);
        if (waited != WAIT_OBJECT_0) {
            CancelIoEx(handle, &overlapped);
            GetOverlappedResult(handle, &overlapped, &outcome.bytes, TRUE);
            outcome.error = ERROR_OPERATION_ABORTED;
            return outcome;
        }
    }
    if (!GetOverlappedResult(handle, &overlapped, &outcome.bytes, FALSE)) {
        outcome.error = GetLastError();
        return outcome;
    }
    outcome.done = true;
    return outcome;
}

// Reads one whole message from a connected client; none on a failure or an oversized message.
std::optional<std::vector<uint8_t>> read_message(HANDLE pipe, HANDLE event, HANDLE stop)
{
    std::vector<uint8_t> message;
    std::vector<uint8_t> chunk(in_buffer_size);
    for (;;) {
        OVERLAPPED overlapped {};
        overlapped.hEvent = event;
        BOOL const started = ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped);
        IoOutcome const read = finish_io(pipe, overlapped, started, client_io_limit_ms, stop);
        message.insert(message.end(), chunk.begin(), chunk.begin() + read.bytes);
        if (read.done)
            return message;
        if (read.error != ERROR_MORE_DATA || message.size() > 16 * in_buffer_size)
            return std::nullopt;
    }
}

bool write_all(HANDLE pipe, HANDLE event, HANDLE stop, std::vector<uint8_t> const& bytes)
{
    OVERLAPPED overlapped {};
    overlapped.hEvent = event;
    BOOL const started = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
    IoOutcome const written = finish_io(pipe, overlapped, started, client_io_limit_ms, stop);
    return written.done && written.bytes == bytes.size();
}

std::vector<uint8_t> word_bytes(std::wstring_view word)
{
    std::vector<uint8_t> out;
    for (wchar_t unit : word) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Connects to the pipe as a client; NoResident or NoAnswer when it cannot.
std::variant<UniqueFile, HandOffResult> connect(std::wstring const& name)
{
    for (;;) {
        UniqueFile pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (pipe)
            return pipe;
        DWORD const error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return HandOffResult::NoResident;
        if (error != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), 1000))
            return HandOffResult::NoAnswer;
    }
}

// Writes a message on a connected client end and reads the answer, at most `capacity` bytes.
std::optional<std::vector<uint8_t>> client_round_trip(HANDLE pipe, std::vector<uint8_t> const& message, size_t capacity)
{
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr))
        VUMO_LOG_DEBUG(
            pipe_target, "resident pipe: could not set message mode: {}", os_error_from_win32(GetLastError()));
    // The resident copy is about to show a window for this start; let it come to the front.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe, &server))
        AllowSetForegroundWindow(server);
    DWORD written = 0;
    if (!WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr)
        || written != message.size())
        return std::nullopt;
    std::vector<uint8_t> answer(capacity);
    DWORD read = 0;
    if (!ReadFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr))
        return std::nullopt;
    answer.resize(read);
    return answer;
}

std::wstring own_executable_for_log(std::vector<uint8_t> const& answer)
{
    std::wstring path;
    for (size_t i = 0; i + 1 < answer.size(); i += 2) {
        auto const unit = static_cast<wchar_t>(answer[i] | (answer[i + 1] << 8));
        if (unit == 0)
            break;
        path.push_back(unit);
    }
    return path;
}

} // namespace

std::wstring instance_pipe_name()
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        session = 0;
    return L"\\\\.\\pipe\\vumo-" + std::to_wstring(session) + L"-" + user_sid_text();
}

Result<ResidentPipe> create_first_instance(std::wstring name)
{
    std::wstring_view const tail = std::wstring_view(name).substr(name.find_last_of(L'\\') + 1);
    std::wstring const claim_name = L"Local\\" + std::wstring(tail) + L"-resident";
    UniqueKernelHandle claim(CreateMutexW(nullptr, FALSE, claim_name.c_str()));
    if (!claim)
        return std::unexpected(Error::from_win32(GetLastError(), "CreateMutexW"));
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return std::unexpected(Error::from_win32(ERROR_ACCESS_DENIED, "CreateNamedPipeW"));
    UniqueFile handle(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, out_buffer_size, in_buffer_size, 0, nullptr));
    if (!handle)
        return std::unexpected(Error::from_win32(GetLastError(), "CreateNamedPipeW"));
    return ResidentPipe { std::move(name), std::move(claim), std::move(handle) };
}

bool pipe_exists(std::wstring const& name)
{
    if (WaitNamedPipeW(name.c_str(), 1))
        return true;
    return GetLastError() == ERROR_SEM_TIMEOUT;
}

HandOffResult resident_client_exchange(std::wstring const& name, std::vector<uint8_t> const& message)
{
    auto connected = connect(name);
    if (auto const* result = std::get_if<HandOffResult>(&connected))
        return *result;
    auto const answer = client_round_trip(std::get<UniqueFile>(connected).get(), message, 2);
    return answer && answer->size() == 1 && (*answer)[0] == 1 ? HandOffResult::Delivered : HandOffResult::NoAnswer;
}

HandOffResult send_to_resident(
    std::wstring const& name, InstanceRequest const& request, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    auto [sender, receiver] = channel<HandOffResult>();
    auto client = Thread::spawn("vumo-instance-client",
        [name, message = encode_instance_message(request), sender = std::move(sender)](
            std::stop_token) { sender.send(resident_client_exchange(name, message)); });
    if (!client)
        return HandOffResult::NoAnswer;
    auto const result = receiver.recv_until(deadline);
    if (!result) {
        // The client is stuck on a resident copy that does not answer. It cannot be joined, and
        // it holds nothing but its pipe end: it is left to end with the process.
        let_loose(std::move(*client));
        return HandOffResult::NoAnswer;
    }
    client->join();
    return *result;
}

QuitOutcome quit_running_instance(std::wstring const& name, std::wstring const& executable, std::chrono::seconds limit)
{
    if (!pipe_exists(name))
        return { QuitState::Gone, {} };
    auto [sender, receiver] = channel<std::optional<std::wstring>>();
    auto asker = Thread::spawn("vumo-instance-quit",
        [name, message = encode_instance_message(QuitRequest { executable }), sender = std::move(sender)](
            std::stop_token) {
            auto connected = connect(name);
            if (std::holds_alternative<HandOffResult>(connected)) {
                sender.send(std::nullopt);
                return;
            }
            auto const answer = client_round_trip(std::get<UniqueFile>(connected).get(), message, 65536);
            sender.send(answer ? std::optional(own_executable_for_log(*answer)) : std::nullopt);
        });
    if (asker) {
        auto const answer = receiver.recv_until(std::chrono::steady_clock::now() + std::chrono::seconds(3));
        if (answer) {
            asker->join();
            if (*answer && !(*answer)->empty() && !same_executable(**answer, executable))
                return { QuitState::AnotherCopy, std::move(**answer) };
        } else {
            let_loose(std::move(*asker));
        }
    }
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!pipe_exists(name)) {
            // Let the copy finish ending before this start reports it gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return { QuitState::Gone, {} };
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return { QuitState::StillRunning, {} };
}

void run_resident_pipe(
    ResidentPipe pipe, Sender<InstanceRequest> requests, std::wstring own_executable, std::stop_token stop)
{
    UniqueEvent io_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!io_event) {
        VUMO_LOG_ERROR(pipe_target, "resident pipe: no event: {}", os_error_from_win32(GetLastError()));
        return;
    }
    // The stop request of the thread this runs on wakes the waits below.
    HANDLE const stop_event = static_cast<HANDLE>(current_thread_stop_event());
    VUMO_VERIFY(stop_event != nullptr);
    HANDLE const handle = pipe.handle.get();
    while (!stop.stop_requested()) {
        OVERLAPPED overlapped {};
        overlapped.hEvent = io_event.get();
        ResetEvent(io_event.get());
        BOOL const started = ConnectNamedPipe(handle, &overlapped);
        IoOutcome const connected = finish_io(handle, overlapped, started, INFINITE, stop_event);
        if (!connected.done && connected.error != ERROR_PIPE_CONNECTED) {
            if (stop.stop_requested())
                break;
            VUMO_LOG_WARN(pipe_target, "resident pipe: connection failed: {}", os_error_from_win32(connected.error));
            DisconnectNamedPipe(handle);
            continue;
        }
        auto const message = read_message(handle, io_event.get(), stop_event);
        if (message) {
            auto request = decode_instance_message(*message);
            if (!request) {
                VUMO_LOG_WARN(pipe_target, "resident pipe got an unparsable message ({} bytes)", message->size());
            } else if (auto* quit = std::get_if<QuitRequest>(&*request)) {
                bool const ours = same_executable(quit->executable, own_executable);
                write_all(handle, io_event.get(), stop_event, word_bytes(own_executable));
                if (ours)
                    requests.send(std::move(*request));
            } else {
                write_all(handle, io_event.get(), stop_event, { 1 });
                requests.send(std::move(*request));
            }
            // The answer is lost if the instance is disconnected before the client has read it:
            // wait for the client to close its end.
            uint8_t spare = 0;
            OVERLAPPED drained {};
            drained.hEvent = io_event.get();
            finish_io(handle, drained, ReadFile(handle, &spare, 1, nullptr, &drained), 1000, stop_event);
        }
        DisconnectNamedPipe(handle);
    }
}

} // namespace vumo::app
