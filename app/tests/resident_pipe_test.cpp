// The resident pipe between real pipe ends in this process: a server thread as the resident copy
// runs it, the clients offer and quit as later starts do.

#include "app/start/resident_pipe.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::wstring test_pipe_name()
{
    static std::atomic<int> counter { 0 };
    return L"\\\\.\\pipe\\vumo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

constexpr wchar_t resident_exe[] = L"C:\\Program Files\\Vumo\\vumo.exe";

// A resident copy: serves `name` on its own thread until it goes, and hands out what arrived.
class Resident {
public:
    explicit Resident(std::wstring name)
    {
        auto pipe = create_first_instance(std::move(name));
        EXPECT_TRUE(pipe) << pipe.error().to_string();
        auto [sender, receiver] = channel<InstanceRequest>();
        m_requests = std::move(receiver);
        auto thread = Thread::spawn(
            "vumo-instance", [pipe = std::move(*pipe), sender = std::move(sender)](std::stop_token stop) mutable {
                run_resident_pipe(std::move(pipe), std::move(sender), resident_exe, stop);
            });
        EXPECT_TRUE(thread);
        m_thread = std::move(*thread);
    }
    std::optional<InstanceRequest> next(std::chrono::milliseconds limit = 5s)
    {
        auto item = m_requests.recv_until(Clock::now() + limit);
        return item ? std::optional(std::move(*item)) : std::nullopt;
    }
    void end()
    {
        m_thread.request_stop();
        m_thread.join();
    }

private:
    Receiver<InstanceRequest> m_requests;
    Thread m_thread;
};

TEST(ResidentPipe, ARequestReachesTheResidentCopyWhichAcknowledgesIt)
{
    auto const name = test_pipe_name();
    Resident resident(name);
    InstanceOpen open;
    open.path = L"C:\\users";
    open.start_time_ms = 42;
    EXPECT_EQ(send_to_resident(name, open), HandOffResult::Delivered);
    EXPECT_EQ(send_to_resident(name, SearchRequest { "notes" }), HandOffResult::Delivered);
    auto const first = resident.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, InstanceRequest(open));
    auto const second = resident.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, InstanceRequest(SearchRequest { "notes" }));
}

TEST(ResidentPipe, AMessageThatDoesNotParseIsNotAcknowledgedAndTheNextOneIs)
{
    auto const name = test_pipe_name();
    Resident resident(name);
    std::vector<uint8_t> const garbage { 'h', 0, 'i', 0 };
    EXPECT_EQ(resident_client_exchange(name, garbage), HandOffResult::NoAnswer);
    EXPECT_EQ(send_to_resident(name, InstanceOpen {}), HandOffResult::Delivered);
    auto const request = resident.next();
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, InstanceRequest(InstanceOpen {}));
}

TEST(ResidentPipe, WithoutAResidentCopyNothingIsThereAndTheFirstInstanceIsOnlyOnce)
{
    auto const name = test_pipe_name();
    EXPECT_FALSE(pipe_exists(name));
    EXPECT_EQ(send_to_resident(name, InstanceOpen {}), HandOffResult::NoResident);
    {
        auto first = create_first_instance(name);
        ASSERT_TRUE(first);
        EXPECT_TRUE(pipe_exists(name));
        EXPECT_FALSE(create_first_instance(name)) << "two copies became resident";
    }
    EXPECT_FALSE(pipe_exists(name));
    EXPECT_TRUE(create_first_instance(name)) << "the name was not released";
}

TEST(ResidentPipe, ACopyThatConnectsButNeverAnswersCostsTheOfferNoMoreThanItsLimit)
{
    auto const name = test_pipe_name();
    auto pipe = create_first_instance(name);
    ASSERT_TRUE(pipe);
    // Accepts the connection and then does nothing, like a hung resident copy.
    UniqueEvent connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped {};
    overlapped.hEvent = connected.get();
    ConnectNamedPipe(pipe->handle.get(), &overlapped);

    auto const started = Clock::now();
    EXPECT_EQ(send_to_resident(name, InstanceOpen {}, 700ms), HandOffResult::NoAnswer);
    EXPECT_LT(Clock::now() - started, 3s);
    CancelIoEx(pipe->handle.get(), &overlapped);
}

TEST(ResidentPipe, QuitEndsTheCopyOfTheSameExecutableOnly)
{
    auto const name = test_pipe_name();
    EXPECT_EQ(quit_running_instance(name, resident_exe, 2s).state, QuitState::Gone) << "nobody to quit";

    Resident resident(name);
    auto const other = quit_running_instance(name, L"D:\\elsewhere\\vumo.exe", 2s);
    EXPECT_EQ(other.state, QuitState::AnotherCopy);
    EXPECT_EQ(other.other_executable, resident_exe);
    EXPECT_FALSE(resident.next(300ms)) << "a quit for another copy reached the resident one";

    // The resident copy ends when its quit request arrives, as the application does.
    std::atomic<bool> quit_seen = false;
    auto watcher = Thread::spawn("quit-watch", [&](std::stop_token) {
        auto const request = resident.next(10s);
        quit_seen = request && std::holds_alternative<QuitRequest>(*request);
        resident.end();
    });
    ASSERT_TRUE(watcher);
    // Names compare as Windows compares them.
    auto const same = quit_running_instance(name, L"c:/program files/vumo/VUMO.EXE", 10s);
    watcher->join();
    EXPECT_TRUE(quit_seen);
    EXPECT_EQ(same.state, QuitState::Gone);
    EXPECT_FALSE(pipe_exists(name));
}

TEST(ResidentPipe, QuitReportsACopyThatStaysAfterTheLimit)
{
    auto const name = test_pipe_name();
    Resident resident(name);
    // This copy acknowledges the quit but never ends.
    auto const started = Clock::now();
    EXPECT_EQ(quit_running_instance(name, resident_exe, 1s).state, QuitState::StillRunning);
    EXPECT_GE(Clock::now() - started, 1s);
    EXPECT_TRUE(resident.next());
}

} // namespace
} // namespace vumo::app
