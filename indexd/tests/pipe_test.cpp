// The message-mode named pipe the index daemon and its clients talk over: each write arrives as
// one whole message, however the reads are timed, and a message too big for the reader's buffer
// is handed over in parts with ERROR_MORE_DATA.

#include "platform/handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vumo {
namespace {

// Long enough for Wine under load, short enough that a lost message fails the test, not ctest.
constexpr DWORD wait_ms = 10'000;

std::wstring unique_pipe_name()
{
    static std::atomic<int> s_counter;
    return L"\\\\.\\pipe\\vumo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++s_counter);
}

struct ReadResult {
    std::string bytes;
    DWORD error = 0; // GetLastError after a failed read, 0 after a complete one

    friend bool operator==(ReadResult const&, ReadResult const&) = default;
    friend std::ostream& operator<<(std::ostream& out, ReadResult const& r)
    {
        return out << '"' << r.bytes << "\" error " << r.error;
    }
};

ReadResult read_once(HANDLE pipe, DWORD capacity)
{
    std::string buffer(capacity, '\0');
    DWORD read = 0;
    BOOL const ok = ReadFile(pipe, buffer.data(), capacity, &read, nullptr);
    DWORD const error = ok ? 0 : GetLastError();
    buffer.resize(read);
    return { std::move(buffer), error };
}

void write_message(HANDLE pipe, std::string_view message)
{
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr))
        << GetLastError();
    EXPECT_EQ(written, message.size());
}

class NamedPipeTest : public ::testing::Test {
protected:
    // Starts the server thread, as the daemon runs it: the thread creates the pipe, waits for one
    // client and hands the connected end to `serve`, which records what it reads in
    // m_server_reads.
    void start_server(std::move_only_function<void(HANDLE)> serve)
    {
        m_server = std::jthread([this, serve = std::move(serve)]() mutable {
            UniqueFile pipe(CreateNamedPipeW(m_name.c_str(), PIPE_ACCESS_DUPLEX,
                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0,
                nullptr));
            m_create_error = pipe ? 0 : GetLastError();
            SetEvent(m_created.get());
            if (!pipe)
                return;
            // ERROR_PIPE_CONNECTED: the client came between CreateNamedPipeW and here.
            if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
                m_connect_error = GetLastError();
                return;
            }
            serve(pipe.get());
        });
    }

    // Connects as the daemon's clients do, reading in message mode.
    UniqueFile connect()
    {
        EXPECT_EQ(WaitForSingleObject(m_created.get(), wait_ms), WAIT_OBJECT_0);
        EXPECT_EQ(m_create_error, 0u) << "CreateNamedPipeW";
        UniqueFile client(
            CreateFileW(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(client) << "CreateFileW: " << GetLastError();
        DWORD mode = PIPE_READMODE_MESSAGE;
        EXPECT_TRUE(SetNamedPipeHandleState(client.get(), &mode, nullptr, nullptr)) << GetLastError();
        return client;
    }

    // Call with the client closed, so that a server still reading sees the pipe break.
    void join_server()
    {
        // A test that failed before its client connected leaves the server waiting in
        // ConnectNamedPipe; a connection that closes at once releases it. When the server has
        // its client or is done, this open just fails.
        {
            UniqueFile const release(CreateFileW(m_name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        }
        if (m_server.joinable())
            m_server.join();
        EXPECT_EQ(m_connect_error, 0u) << "ConnectNamedPipe";
    }

    void TearDown() override { join_server(); }

    std::wstring const m_name = unique_pipe_name();
    UniqueEvent m_created { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
    UniqueEvent m_client_wrote { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
    UniqueEvent m_server_read { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
    DWORD m_create_error = 0;
    DWORD m_connect_error = 0;
    std::vector<ReadResult> m_server_reads;
    // Last, so that it is joined before anything the server thread uses goes away.
    std::jthread m_server;
};

TEST_F(NamedPipeTest, EachWriteArrivesAsOneMessage)
{
    start_server([this](HANDLE pipe) {
        // Both messages are in the pipe before the first read, so a byte-mode pipe would hand
        // them over as one run of bytes.
        if (WaitForSingleObject(m_client_wrote.get(), wait_ms) != WAIT_OBJECT_0)
            return;
        for (int i = 0; i < 2; ++i)
            m_server_reads.push_back(read_once(pipe, 4096));
        SetEvent(m_server_read.get());
    });
    {
        UniqueFile const client = connect();
        write_message(client.get(), "status");
        write_message(client.get(), "find C:\\Users\\*.docx");
        SetEvent(m_client_wrote.get());
        // A client that closed before the server thread reached ConnectNamedPipe would make it
        // fail with ERROR_NO_DATA: stay connected until the server has read.
        WaitForSingleObject(m_server_read.get(), wait_ms);
    }
    join_server();
    EXPECT_EQ(m_server_reads, (std::vector<ReadResult> { { "status", 0 }, { "find C:\\Users\\*.docx", 0 } }));
}

TEST_F(NamedPipeTest, ShortReadReportsMoreDataAndKeepsTheRest)
{
    // Both ends read into a buffer smaller than the message. On the client's end this only holds
    // in message read mode: a byte-mode read returns the first bytes as a complete read.
    start_server([this](HANDLE pipe) {
        m_server_reads.push_back(read_once(pipe, 8));
        m_server_reads.push_back(read_once(pipe, 4096));
        write_message(pipe, "found 13 entries");
    });
    std::vector<ReadResult> client_reads;
    {
        UniqueFile const client = connect();
        write_message(client.get(), "0123456789abcdef");
        client_reads.push_back(read_once(client.get(), 8));
        client_reads.push_back(read_once(client.get(), 4096));
    }
    join_server();
    EXPECT_EQ(m_server_reads, (std::vector<ReadResult> { { "01234567", ERROR_MORE_DATA }, { "89abcdef", 0 } }));
    EXPECT_EQ(client_reads, (std::vector<ReadResult> { { "found 13", ERROR_MORE_DATA }, { " entries", 0 } }));
}

} // namespace
} // namespace vumo
