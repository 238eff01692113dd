#pragma once

// A stand-in for the index daemon on a pipe of its own, for tests of the application's side: one
// conversation that answers Hello (with the given version), reads the request, sends the scripted
// replies and then hangs up, or stays silent until the client leaves.

#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "platform/handle.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vumo::test {

inline std::string unique_pipe_name()
{
    static std::atomic<int> s_counter;
    return "\\\\.\\pipe\\vumo-indexd-client-test-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(++s_counter);
}

class FakeDaemon {
public:
    struct Script {
        uint32_t hello_version = indexd::protocol_version;
        std::vector<indexd::IndexdReply> replies;
        bool hang_up = false; // close the pipe right after the replies
    };

    explicit FakeDaemon(Script script)
        : m_script(std::move(script))
    {
        std::wstring const wide = to_wide_nul(m_name);
        m_pipe.reset(CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
            1, 65'536, 65'536, 0, nullptr));
        EXPECT_TRUE(m_pipe);
        m_thread = VUMO_MUST(Thread::spawn("fake-indexd", [this](std::stop_token) { converse(); }));
    }
    ~FakeDaemon()
    {
        // A client that never came: connect once so that the wait for it ends.
        std::wstring const wide = to_wide_nul(m_name);
        UniqueFile const wake(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        m_thread = {};
    }

    std::string const& name() const { return m_name; }
    std::optional<indexd::IndexdRequest> request() const
    {
        std::lock_guard lock(m_lock);
        return m_request;
    }
    bool client_left() const
    {
        std::lock_guard lock(m_lock);
        return m_client_left;
    }
    // Waits until the client has closed its end (or a generous limit passed).
    bool wait_for_client_to_leave()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_client_left; });
    }

private:
    void converse()
    {
        BOOL const connected = ConnectNamedPipe(m_pipe.get(), nullptr);
        if (!connected && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        indexd::PipeStream stream(m_pipe.get());
        if (!indexd::read_index_request(stream))
            return finish();
        if (!indexd::write_index_reply(stream, indexd::reply::Hello { m_script.hello_version }))
            return finish();
        auto request = indexd::read_index_request(stream);
        if (!request)
            return finish();
        {
            std::lock_guard lock(m_lock);
            m_request = *request;
        }
        for (auto const& reply : m_script.replies) {
            if (!indexd::write_index_reply(stream, reply))
                return finish();
        }
        if (m_script.hang_up) {
            FlushFileBuffers(m_pipe.get());
            m_pipe.reset();
            return finish();
        }
        // Silent until the client closes its end.
        char byte;
        while (stream.read_some({ &byte, 1 }).value_or(0) > 0) { }
        finish();
    }
    void finish()
    {
        std::lock_guard lock(m_lock);
        m_client_left = true;
        m_changed.notify_all();
    }

    Script const m_script;
    std::string const m_name = unique_pipe_name();
    UniqueFile m_pipe;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<indexd::IndexdRequest> m_request;
    bool m_client_left = false;
    Thread m_thread;
};

} // namespace vumo::test
