// The daemon's pipe server end to end over a real pipe: who may connect, the handshake, position
// queries, the client limit, a second server and stopping.

#include "indexd/server.h"

#include "indexd/client_session.h"
#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "platform/handle.h"
#include "platform/testing/log_capture.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vumo::indexd {
namespace {

TEST(IndexServerRules, SidTexts)
{
    struct {
        std::string_view text;
        bool sid;
    } const cases[] = {
        { "S-1-5-18", true },
        { "S-1-5-21-3623811015-3361044348-30300820-1013", true },
        { "S-1-0", true },
        { "S-1-", false },
        { "S-1", false },
        { "s-1-5-18", false },
        { "S-1-5-", false },
        { "S-1-5--18", false },
        { "S-1-5-x", false },
        { "S-1-5-18 ", false },
        { "S-2-5-18", false },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_sid_string(c.text), c.sid);
    }
    std::string const longest = "S-1-" + std::string(180, '1');
    EXPECT_TRUE(is_sid_string(longest));
    EXPECT_FALSE(is_sid_string(longest + "1"));
}

TEST(IndexServerRules, PipeAccessList)
{
    std::string const own = "S-1-5-21-1-2-3-1001";
    IndexdConfig console { { own }, std::string(default_pipe_name), std::nullopt, true };
    EXPECT_EQ(pipe_security_text(console, own),
        "D:P(A;;GA;;;SY)(A;;GA;;;S-1-5-21-1-2-3-1001)(A;;0x12008b;;;S-1-5-21-1-2-3-1001)");
    IndexdConfig service { { "S-1-5-21-9-1001", "S-1-5-21-9-1002" }, std::string(default_pipe_name), std::nullopt,
        false };
    EXPECT_EQ(pipe_security_text(service, std::nullopt),
        "D:P(A;;GA;;;SY)(A;;0x12008b;;;S-1-5-21-9-1001)(A;;0x12008b;;;S-1-5-21-9-1002)");
    EXPECT_EQ(pipe_security_text(console, std::nullopt), std::nullopt);
    service.allowed.push_back("S-1-5-x");
    EXPECT_EQ(pipe_security_text(service, std::nullopt), std::nullopt);
}

std::string unique_pipe_name()
{
    static std::atomic<int> s_counter;
    return "\\\\.\\pipe\\vumo-indexd-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_counter);
}

// A server on a pipe of its own, run as `console` runs it, on a thread of the test.
class IndexServerTest : public ::testing::Test {
protected:
    void start(std::vector<std::string> allowed)
    {
        m_server = new_index_server({ std::move(allowed), m_name, std::nullopt, true });
        m_thread = VUMO_MUST(Thread::spawn("test-indexd", [this](std::stop_token) {
            m_result = serve_index_pipe(m_server);
            m_done.store(true);
        }));
    }

    // Opens the pipe as a client, waiting for the server to create it.
    UniqueFile connect()
    {
        std::wstring const wide = to_wide_nul(m_name);
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            UniqueFile pipe(
                CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (pipe)
                return pipe;
            if (GetLastError() == ERROR_PIPE_BUSY)
                WaitNamedPipeW(wide.c_str(), 1000);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no pipe " << m_name;
        return {};
    }

    Result<void> stop()
    {
        if (m_server)
            m_server->request_stop();
        m_thread = {};
        return m_result;
    }

    void TearDown() override { (void)stop(); }

    std::string const m_name = unique_pipe_name();
    std::shared_ptr<IndexdServer> m_server;
    Result<void> m_result;
    std::atomic<bool> m_done { false };
    Thread m_thread;
};

std::string own_sid()
{
    auto sid = current_user_sid();
    EXPECT_TRUE(sid);
    return sid.value_or("");
}

TEST_F(IndexServerTest, AnAllowedClientIsGreetedAndAskedForPositions)
{
    start({ own_sid() });
    UniqueFile const pipe = connect();
    PipeStream stream(pipe.get());
    ASSERT_TRUE(write_index_frame(stream, request::Hello { 1 }));
    EXPECT_EQ(read_index_reply(stream), IndexdReply(reply::Hello { 1 }));
    // No drive, no text of a drive, a drive without a journal: no position, and the
    // conversation goes on.
    for (std::string_view const volume : { "Q:\\", "nope", "c:\\", "C:" }) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(write_index_frame(stream, request::GetCursor { std::string(volume) }));
        EXPECT_EQ(read_index_reply(stream), IndexdReply(reply::Cursor {}));
    }
    // A second Hello ends the conversation without an answer.
    ASSERT_TRUE(write_index_frame(stream, request::Hello { 1 }));
    auto const end = read_index_reply(stream);
    ASSERT_FALSE(end);
    EXPECT_FALSE(is_protocol_error(end.error()));
}

TEST_F(IndexServerTest, ClientsThatMayNotTalkGetNoConversation)
{
    test::LogCapture const log("debug");
    std::string const sid = own_sid();
    start({ "S-1-5-21-1-2-3-999" }); // the pipe is open to us (grant_self), the daemon is not
    {
        UniqueFile const pipe = connect();
        PipeStream stream(pipe.get());
        ASSERT_TRUE(write_index_frame(stream, request::Hello { 1 }));
        EXPECT_FALSE(read_index_reply(stream));
    }
    ASSERT_TRUE(stop());
    EXPECT_EQ(log.starting_with("client ended: not allowed").size(), 1u);

    // Another version is answered with ours, and then the conversation ends.
    start({ sid });
    UniqueFile const pipe = connect();
    PipeStream stream(pipe.get());
    ASSERT_TRUE(write_index_frame(stream, request::Hello { 2 }));
    EXPECT_EQ(read_index_reply(stream), IndexdReply(reply::Hello { 1 }));
    EXPECT_FALSE(read_index_reply(stream));
}

TEST_F(IndexServerTest, ServersThatCannotStartSayWhy)
{
    start({ own_sid() });
    (void)connect(); // the first server listens
    auto second = new_index_server({ { own_sid() }, m_name, std::nullopt, true });
    auto const refused = serve_index_pipe(second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().context(), "pipe already exists (another server is running?)");

    auto bad = new_index_server({ { own_sid(), "S-1-5-x" }, unique_pipe_name(), std::nullopt, true });
    auto const bad_sid = serve_index_pipe(bad);
    ASSERT_FALSE(bad_sid);
    EXPECT_EQ(bad_sid.error().context(), "bad SID");
}

TEST_F(IndexServerTest, TheSeventeenthClientIsTurnedAwayAndTheServerGoesOn)
{
    test::LogCapture const log("warn");
    start({ own_sid() });
    std::vector<UniqueFile> pipes;
    for (size_t i = 0; i < max_clients; ++i) {
        pipes.push_back(connect());
        PipeStream stream(pipes.back().get());
        ASSERT_TRUE(write_index_frame(stream, request::Hello { 1 }));
        ASSERT_EQ(read_index_reply(stream), IndexdReply(reply::Hello { 1 }));
    }
    {
        UniqueFile const extra = connect();
        PipeStream stream(extra.get());
        (void)write_index_frame(stream, request::Hello { 1 });
        EXPECT_FALSE(read_index_reply(stream));
    }
    EXPECT_EQ(log.starting_with("too many clients").size(), 1u);

    // One leaves; the next comes in.
    pipes.pop_back();
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_server->clients.load() >= max_clients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    UniqueFile const next = connect();
    PipeStream stream(next.get());
    ASSERT_TRUE(write_index_frame(stream, request::Hello { 1 }));
    EXPECT_EQ(read_index_reply(stream), IndexdReply(reply::Hello { 1 }));

    // Stopping does not wait for the clients that are still connected.
    ASSERT_TRUE(stop());
    EXPECT_EQ(m_server->clients.load(), 0u);
}

} // namespace
} // namespace vumo::indexd
