#include "gui/exec/executor.h"

#include "gui/app/app.h"
#include "gui/exec/channel.h"
#include "gui/exec/thread_pool.h"
#include "gui/test/test_app.h"
#include "platform/latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vumo::gui;
using namespace std::chrono_literals;
using vumo::gui::test::TestApp;

namespace {

using Log = std::vector<std::string>;

// Lives in a task's frame: says when the frame is destroyed.
struct FrameGuard {
    Log* log;
    ~FrameGuard() { log->push_back("frame destroyed"); }
};

long long ms_since(App& app, Instant start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(app.clock().now() - start).count();
}

Task<void> log_after(App& app, Log& log, std::string name, Duration delay, Instant start)
{
    auto wait = timer(delay);
    co_await wait;
    log.push_back(name + " at " + std::to_string(ms_since(app, start)));
}

// Waits twice; the second timer starts when the first fires.
Task<void> log_twice(App& app, Log& log, Instant start)
{
    auto first = timer(10ms);
    co_await first;
    auto second = timer(10ms);
    co_await second;
    log.push_back("twice at " + std::to_string(ms_since(app, start)));
}

} // namespace

TEST(Tasks, TimersResumeInDeadlineOrderAsTheFakeClockMoves)
{
    TestApp app;
    Log log;
    Instant const start = app.clock().now();
    std::vector<Task<void>> tasks;
    tasks.push_back(app.executor().spawn(log_after(app, log, "c", 30ms, start)));
    tasks.push_back(app.executor().spawn(log_after(app, log, "a", 5ms, start)));
    tasks.push_back(app.executor().spawn(log_twice(app, log, start)));
    tasks.push_back(app.executor().spawn(log_after(app, log, "b", 15ms, start)));
    tasks.push_back(app.executor().spawn(log_after(app, log, "now", 0ms, start)));

    struct Step {
        Duration advance;
        Log expected;
    } const steps[] = {
        { 0ms, { "now at 0" } },
        { 4ms, { "now at 0" } },
        { 1ms, { "now at 0", "a at 5" } },
        // One advance past several deadlines stops at each, so the chained timer fires at 20.
        { 24ms, { "now at 0", "a at 5", "b at 15", "twice at 20" } },
        { 1ms, { "now at 0", "a at 5", "b at 15", "twice at 20", "c at 30" } },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(ms_since(app, start));
        app.advance_clock(step.advance);
        EXPECT_EQ(log, step.expected);
    }
    EXPECT_FALSE(app.next_deadline());
    for (auto const& task : tasks)
        EXPECT_TRUE(task.is_ready());
}

namespace {

Task<int> child_waiting(Duration delay)
{
    auto wait = timer(delay);
    co_await wait;
    co_return 1;
}

} // namespace

TEST(Tasks, DestroyingATaskCancelsItWhereverItWaits)
{
    enum class On { Timer, Channel, Background, SpawnedTask, AwaitedChild };
    struct Case {
        char const* name;
        On on;
    } const cases[] = {
        { "timer", On::Timer },
        { "channel", On::Channel },
        { "background job", On::Background },
        { "spawned task", On::SpawnedTask },
        { "child task awaited in its turn", On::AwaitedChild },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        Log log;
        auto [tx, rx] = channel<int>();
        Task<int> other = app.executor().spawn(child_waiting(50ms));
        auto task = app.spawn([&, on = c.on](AsyncApp cx) -> Task<void> {
            FrameGuard guard { &log };
            switch (on) {
            case On::Timer: {
                auto wait = timer(50ms);
                co_await wait;
                break;
            }
            case On::Channel: {
                auto next = rx.recv();
                co_await next;
                break;
            }
            case On::Background: {
                auto job = cx.app().executor().background([] { return 2; });
                co_await job;
                break;
            }
            case On::SpawnedTask: {
                co_await other;
                break;
            }
            case On::AwaitedChild: {
                auto child = child_waiting(50ms);
                co_await child;
                break;
            }
            }
            log.push_back("resumed");
        });
        // One turn of the loop: the task starts waiting; background jobs wait for the test.
        app.run_pending();
        ASSERT_TRUE(log.empty()) << "nothing it waits for has come yet";
        ASSERT_FALSE(task.is_ready());

        task = {};
        EXPECT_EQ(log, Log { "frame destroyed" });
        // What it waited for comes now, and nobody is resumed.
        tx.send(1);
        tx.close();
        app.advance_clock(100ms);
        EXPECT_EQ(log, Log { "frame destroyed" });
        EXPECT_TRUE(other.is_ready());
        EXPECT_FALSE(app.next_deadline()) << "the cancelled timer is gone";
    }
}

TEST(Tasks, ATaskThatDropsItsOwnHandleEndsWithItsCurrentStep)
{
    TestApp app;
    Log log;
    struct Holder {
        Task<void> task;
    };
    auto holder = app.make<Holder>([](Context<Holder>&) { return Holder {}; });
    holder.update(app, [&](Holder& h, Context<Holder>& cx) {
        h.task = cx.spawn([&log](WeakEntity<Holder> self, AsyncApp cx) -> Task<void> {
            FrameGuard guard { &log };
            auto first = timer(10ms);
            co_await first;
            (void)self.update(cx, [](Holder& h, Context<Holder>&) { h.task = {}; });
            log.push_back("step goes on");
            auto second = timer(10ms);
            co_await second;
            log.push_back("resumed after the drop");
        });
    });
    app.advance_clock(100ms);
    EXPECT_EQ(log, (Log { "step goes on", "frame destroyed" }));
}

TEST(Tasks, DetachedTasksRunToTheirEnd)
{
    TestApp app;
    Log log;
    app.spawn([&](AsyncApp) -> Task<void> {
           FrameGuard guard { &log };
           auto wait = timer(10ms);
           co_await wait;
           log.push_back("done");
       })
        .detach();
    app.advance_clock(10ms);
    EXPECT_EQ(log, (Log { "done", "frame destroyed" }));
}

TEST(Tasks, AwaitedTasksGiveTheirResults)
{
    TestApp app;
    std::vector<int> results;
    auto task = app.spawn([&](AsyncApp cx) -> Task<int> {
        auto child = child_waiting(5ms);
        int const from_child = co_await child;
        results.push_back(from_child);

        auto other = cx.app().executor().spawn(child_waiting(10ms));
        int const from_other = co_await other;
        results.push_back(from_other);

        auto job = cx.app().executor().background([] { return std::string("from the background"); });
        auto text = co_await job;
        results.push_back(static_cast<int>(text.size()));
        co_return 7;
    });
    auto outer = app.spawn([&](AsyncApp) -> Task<void> {
        int const result = co_await task;
        results.push_back(result);
    });
    app.advance_clock(20ms);
    EXPECT_EQ(results, (std::vector<int> { 1, 1, 19, 7 }));
    EXPECT_TRUE(outer.is_ready());
}

TEST(Tasks, EachStepIsAnUpdateWhoseEffectsRunBeforeTheNextStep)
{
    TestApp app;
    Log log;
    struct Model { };
    auto model = app.make<Model>([](Context<Model>&) { return Model {}; });
    auto observation = app.observe(model, [&](Entity<Model> const&, App&) { log.push_back("observed"); });
    auto task = app.spawn([&](AsyncApp cx) -> Task<void> {
        model.update(cx, [](Model&, Context<Model>& cx) { cx.notify(); });
        log.push_back("notified");
        auto wait = timer(1ms);
        co_await wait;
        log.push_back("next step");
    });
    app.advance_clock(1ms);
    EXPECT_EQ(log, (Log { "notified", "observed", "next step" }));
}

TEST(Tasks, SpawnedFromAnEntityTheyReachItThroughAWeakHandle)
{
    struct Case {
        char const* name;
        bool release_first;
        Log expected;
    } const cases[] = {
        { "entity kept", false, { "updated" } },
        { "entity released before the timer", true, { "released" } },
    };
    struct Model {
        int value = 0;
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        Log log;
        std::vector<Task<void>> kept;
        auto model = app.make<Model>([&](Context<Model>& cx) {
            // The task outlives the entity: the test keeps its handle.
            kept.push_back(cx.spawn([&log](WeakEntity<Model> self, AsyncApp cx) -> Task<void> {
                auto wait = timer(10ms);
                co_await wait;
                auto updated = self.update(cx, [](Model& m, Context<Model>&) { ++m.value; });
                log.push_back(updated ? "updated" : "released");
            }));
            return Model {};
        });
        if (c.release_first)
            model = {};
        app.advance_clock(10ms);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Channel, ItemsFromOtherThreadsThenNulloptWhenAllSendersAreGone)
{
    TestApp app;
    auto [tx, rx] = channel<int>();
    std::vector<int> received;
    bool ended = false;
    auto task = app.spawn([&](AsyncApp) -> Task<void> {
        for (;;) {
            auto next = rx.recv();
            auto item = co_await next;
            if (!item)
                break;
            received.push_back(*item);
        }
        ended = true;
    });
    tx.send(1); // before the task first runs
    app.run_until_parked();
    EXPECT_EQ(received, std::vector<int> { 1 });

    std::thread producer([sender = tx] {
        for (int i = 2; i <= 100; ++i)
            sender.send(i);
    });
    producer.join();
    app.run_until_parked();
    EXPECT_EQ(received.size(), 100u);
    EXPECT_EQ(received.back(), 100);
    EXPECT_FALSE(ended) << "a sender is left";

    tx.close();
    app.run_until_parked();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(task.is_ready());
}

TEST(Channel, TaskAwaitsWhatAServiceThreadSendsThroughThePlatformChannel)
{
    TestApp app;
    auto [tx, service_rx] = vumo::channel<std::string>();
    Receiver<std::string> rx(std::move(service_rx));
    std::vector<std::string> received;
    auto task = app.spawn([&](AsyncApp) -> Task<void> {
        for (;;) {
            auto next = rx.recv();
            auto item = co_await next;
            if (!item)
                break;
            received.push_back(*item);
        }
    });
    app.run_until_parked();
    std::thread service([tx = std::move(tx)]() mutable {
        tx.send("listed");
        tx.send("changed");
    }); // the sender goes with the thread
    service.join();
    app.run_until_parked();
    EXPECT_EQ(received, (std::vector<std::string> { "listed", "changed" }));
    EXPECT_TRUE(task.is_ready());
}

TEST(Channel, SendFailsOnceTheReceiverIsGone)
{
    auto [tx, rx] = channel<std::unique_ptr<int>>();
    EXPECT_TRUE(tx.send(std::make_unique<int>(1)));
    EXPECT_FALSE(tx.is_closed());
    rx = {};
    EXPECT_TRUE(tx.is_closed());
    EXPECT_FALSE(tx.send(std::make_unique<int>(2)));
}

TEST(PostToUi, RunsOnTheUiThreadInsideAnUpdateUntilTheAppIsGone)
{
    std::atomic<int> posted = 0;
    std::vector<std::thread::id> ran_on;
    {
        TestApp app;
        std::thread poster([&] {
            for (int i = 0; i < 10; ++i)
                posted += post_to_ui([&](App&) { ran_on.push_back(std::this_thread::get_id()); }) ? 1 : 0;
        });
        poster.join();
        EXPECT_TRUE(ran_on.empty()) << "ran before the loop took it";
        app.run_until_parked();
        EXPECT_GT(app.test_platform().wake_count(), 0u);
    }
    EXPECT_EQ(posted, 10);
    EXPECT_EQ(ran_on, std::vector<std::thread::id>(10, std::this_thread::get_id()));
    EXPECT_FALSE(post_to_ui([](App&) {}));
}

TEST(App, RunsTheLoopUntilQuit)
{
    TestApp app;
    bool quit_handler_ran = false;
    app.on_quit([&](App&) { quit_handler_ran = true; });
    Instant const start = app.clock().now();
    app.spawn([](AsyncApp cx) -> Task<void> {
           auto wait = timer(2s);
           co_await wait;
           cx.app().quit();
       })
        .detach();
    app.run();
    EXPECT_TRUE(quit_handler_ran);
    EXPECT_EQ(app.clock().now() - start, 2s);
}

TEST(ThreadPool, RunsJobsOnItsThreadsAndWaitsForRunningOnes)
{
    std::atomic<int> done = 0;
    std::atomic<bool> on_caller = false;
    auto const caller = std::this_thread::get_id();
    vumo::Latch started(2);
    {
        ThreadPool pool(2);
        ASSERT_EQ(pool.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            pool.submit([&] {
                started.count_down();
                started.wait(); // both threads at once
                if (std::this_thread::get_id() == caller)
                    on_caller = true;
                std::this_thread::sleep_for(20ms);
                ++done;
            });
        }
        started.wait();
    }
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(on_caller);
}

TEST(Tasks, TheAppDestroysItsTasksAndTheirHandlesOutliveIt)
{
    Log log;
    Task<void> task;
    {
        TestApp app;
        task = app.spawn([&](AsyncApp) -> Task<void> {
            FrameGuard guard { &log };
            auto wait = timer(1s);
            co_await wait;
            log.push_back("resumed");
        });
        app.run_until_parked();
    }
    EXPECT_EQ(log, Log { "frame destroyed" });
    EXPECT_FALSE(task.is_ready());
    task = {}; // must not reach the App that is gone
}
