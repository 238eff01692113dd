#include "platform/thread.h"

#include "platform/channel.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;
using namespace std::chrono_literals;

TEST(Thread, RunsUnderItsNameAndStopsWhenItsOwnerGoes)
{
    auto [tx, rx] = channel<std::string>();
    {
        auto thread = Thread::spawn("dir-watch", [tx = tx](std::stop_token stop) {
            tx.send(current_thread_name());
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            tx.send("stopped");
        });
        ASSERT_TRUE(thread) << thread.error().to_string();
        EXPECT_EQ(thread->name(), "dir-watch");
        EXPECT_EQ(rx.recv_for(5s).value(), "dir-watch");
        // The owner's destructor asks the body to stop and waits for it.
    }
    EXPECT_EQ(rx.try_recv().value(), "stopped");
}

TEST(Thread, AStopRequestSetsTheStopEventThatTheBodyWaitsOn)
{
    EXPECT_EQ(current_thread_stop_event(), nullptr);
    auto [tx, rx] = channel<DWORD>();
    auto thread = Thread::spawn("stop-event", [tx = tx](std::stop_token) {
        HANDLE const stop = static_cast<HANDLE>(current_thread_stop_event());
        tx.send(stop ? WaitForSingleObject(stop, 0) : WAIT_FAILED);
        // Blocked in a Windows wait with no limit: only the stop request can end it.
        tx.send(stop ? WaitForSingleObject(stop, INFINITE) : WAIT_FAILED);
    });
    ASSERT_TRUE(thread) << thread.error().to_string();
    EXPECT_EQ(rx.recv_for(5s).value(), static_cast<DWORD>(WAIT_TIMEOUT));
    thread->request_stop();
    EXPECT_EQ(rx.recv_for(5s).value(), WAIT_OBJECT_0);
}

TEST(Thread, UnnamedThreadsAreMainOrQuestionMark)
{
    EXPECT_EQ(current_thread_name(), "main");
    std::string name;
    std::thread([&] { name = current_thread_name(); }).join();
    EXPECT_EQ(name, "?");
}

TEST(Thread, LongNamesAreCutAtACharacterBoundary)
{
    std::string seen;
    std::thread([&] {
        // 62 ASCII bytes, then a two-byte character that would straddle the 63-byte limit.
        set_current_thread_name(std::string(62, 'n') + "\xC3\xA9tail");
        seen = current_thread_name();
    }).join();
    EXPECT_EQ(seen, std::string(62, 'n'));
    std::thread([&] {
        set_current_thread_name("list-1");
        set_current_thread_name("");
        seen = current_thread_name();
    }).join();
    EXPECT_EQ(seen, "?");
}

TEST(Thread, GetsTheStackItAskedFor)
{
    // The reservation must allow deep recursion in a walker; a 1 MiB default would not.
    auto [tx, rx] = channel<size_t>();
    auto thread = Thread::spawn("stack-probe", [tx = tx](std::stop_token) {
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        tx.send(static_cast<size_t>(high - low));
    });
    ASSERT_TRUE(thread);
    EXPECT_GE(rx.recv_for(5s).value(), Thread::default_stack_size);
}

TEST(Thread, MovedThreadsAreJoinedOnce)
{
    std::atomic<int> runs { 0 };
    auto a = Thread::spawn("mover", [&](std::stop_token) { ++runs; });
    ASSERT_TRUE(a);
    Thread b = std::move(*a);
    EXPECT_FALSE(a->joinable());
    b.join();
    EXPECT_FALSE(b.joinable());
    EXPECT_EQ(runs, 1);
    Thread empty; // an owner may start with no thread yet
    EXPECT_FALSE(empty.joinable());
    empty = std::move(b);
    EXPECT_FALSE(empty.joinable());
}

TEST(Thread, NamedThreadsRunLooseUnderTheirNames)
{
    auto [tx, rx] = channel<std::string>();
    ASSERT_TRUE(spawn_named_thread("op-size", [tx = tx](std::stop_token) { tx.send(current_thread_name()); }));
    EXPECT_EQ(rx.recv_for(5s).value(), "op-size");
}
