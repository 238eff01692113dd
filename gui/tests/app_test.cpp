#include "gui/app/app.h"

#include "gui/test/test_app.h"
#include "platform/panic.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace vumo::gui;
using vumo::gui::test::TestApp;

namespace {

using Log = std::vector<std::string>;

struct Counter {
    int value = 0;
};

struct Changed {
    int value;
};

// Writes to a log when it goes, to see when the App releases it.
struct Tracked {
    Log* log;
    std::string name;
    Tracked(Log* log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    Tracked(Tracked&& other) noexcept
        : log(std::exchange(other.log, nullptr))
        , name(std::move(other.name))
    {
    }
    ~Tracked()
    {
        if (log)
            log->push_back("released " + name);
    }
};

// The message a broken invariant stops the program with, caught before the abort: the panic hook
// throws it out of the call. Each run takes a thread of its own, since a panic marks its thread
// as panicking for good. (Death tests do not work under Wine.)
std::string fatal_message_of(void (*run)())
{
    struct Caught {
        std::string message;
    };
    auto const previous
        = vumo::set_panic_hook([](vumo::PanicInfo const& info) { throw Caught { std::string(info.message) }; });
    std::string message = "no broken invariant";
    std::thread([&] {
        try {
            run();
        } catch (Caught const& caught) {
            message = caught.message;
        }
    }).join();
    vumo::set_panic_hook(previous);
    return message;
}

} // namespace

TEST(Entities, UpdateAndReadAndReleaseWithTheLastStrongHandle)
{
    TestApp app;
    Log log;
    auto counter = app.make<Counter>([](Context<Counter>&) { return Counter { 1 }; });
    auto tracked = app.make<Tracked>([&](Context<Tracked>&) { return Tracked(&log, "tracked"); });

    int const doubled = counter.update(app, [](Counter& c, Context<Counter>&) {
        c.value += 1;
        return c.value * 2;
    });
    EXPECT_EQ(doubled, 4);
    EXPECT_EQ(counter.read(app).value, 2);
    EXPECT_EQ(app.entity_count(), 2u);

    // Copies share the entity; it goes with the last one, at the next flush.
    auto copy = tracked;
    tracked = {};
    app.run_until_parked();
    EXPECT_TRUE(log.empty());
    copy = {};
    EXPECT_TRUE(log.empty()) << "released before the effects ran";
    app.run_until_parked();
    EXPECT_EQ(log, Log { "released tracked" });
    EXPECT_EQ(app.entity_count(), 1u);
}

TEST(Entities, WeakHandleGivesReleasedOnceTheEntityIsGone)
{
    TestApp app;
    auto counter = app.make<Counter>([](Context<Counter>&) { return Counter { 5 }; });
    WeakEntity<Counter> weak = counter.downgrade();

    auto value = weak.read(app, [](Counter const& c) { return c.value; });
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 5);
    EXPECT_TRUE(weak.update(app, [](Counter& c, Context<Counter>&) { c.value = 6; }).has_value());
    EXPECT_EQ(counter.read(app).value, 6);

    counter = {};
    app.run_until_parked();
    EXPECT_TRUE(weak.is_released());
    EXPECT_FALSE(weak.upgrade());
    EXPECT_EQ(weak.read(app, [](Counter const& c) { return c.value; }), std::unexpected(Released {}));
    bool ran = false;
    auto updated = weak.update(app, [&](Counter&, Context<Counter>&) { ran = true; });
    EXPECT_EQ(updated, std::unexpected(Released {}));
    EXPECT_FALSE(ran);

    // The freed slot is reused under a new generation: the stale handle does not reach the new
    // entity.
    auto next = app.make<Counter>([](Context<Counter>&) { return Counter { 9 }; });
    EXPECT_EQ(next.id().index, weak.id().index);
    EXPECT_TRUE(weak.is_released());
    EXPECT_FALSE(weak.read(app, [](Counter const& c) { return c.value; }).has_value());
}

TEST(Entities, HandlesOutliveTheApp)
{
    Entity<Counter> strong;
    WeakEntity<Counter> weak;
    {
        TestApp app;
        strong = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
        weak = strong.downgrade();
    }
    // The entity went with its App, though a strong handle is left.
    EXPECT_TRUE(weak.is_released());
    EXPECT_FALSE(weak.upgrade());
    strong = {};
}

TEST(Entities, BrokenInvariantsAreFatal)
{
    struct Case {
        char const* name;
        void (*run)();
        char const* message;
    } const cases[] = {
        { "read of an empty handle",
            [] {
                TestApp app;
                Entity<Counter> empty;
                (void)empty.read(app);
            },
            "read of an empty entity handle" },
        { "read while being updated",
            [] {
                TestApp app;
                auto counter = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
                counter.update(app, [&](Counter&, Context<Counter>& cx) { (void)counter.read(cx); });
            },
            "read of an entity that is being updated" },
        { "re-entrant update",
            [] {
                TestApp app;
                auto counter = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
                counter.update(app,
                    [&](Counter&, Context<Counter>& cx) { counter.update(cx, [](Counter&, Context<Counter>&) {}); });
            },
            "update of an entity that is being updated" },
        { "handle of another app",
            [] {
                TestApp first;
                TestApp second;
                auto counter = first.make<Counter>([](Context<Counter>&) { return Counter {}; });
                (void)counter.read(second);
            },
            "read of an entity of another App" },
        { "global never set",
            [] {
                TestApp app;
                (void)app.global<Counter>();
            },
            "a global store was read before it was set" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fatal_message_of(c.run), c.message);
    }
}

// ---- Effects

namespace {

// One model with an observer, a subscriber and a deferred call; `act` runs inside one update and
// queues effects in whatever order a case chooses.
struct EffectsFixture {
    TestApp app;
    Log log;
    Entity<Counter> model = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    Entity<Tracked> doomed;
    Subscription observation = app.observe(model, [this](Entity<Counter> const&, App&) { log.push_back("observed"); });
    Subscription subscription = app.subscribe<Changed>(
        model, [this](Entity<Counter> const&, Changed const& e, App&) { log.push_back(fmt_event(e)); });

    EffectsFixture()
    {
        doomed = app.make<Tracked>([this](Context<Tracked>&) { return Tracked(&log, "doomed"); });
    }
    static std::string fmt_event(Changed const& e) { return "event " + std::to_string(e.value); }
};

enum class Act { Notify, Emit, Defer, Release };

} // namespace

TEST(Effects, RunAfterTheOutermostUpdateEventsFirstThenObserversReleasesDeferredCalls)
{
    struct Case {
        char const* name;
        std::vector<Act> acts;
        bool nested;
    } const cases[] = {
        { "queued in rank order", { Act::Emit, Act::Notify, Act::Release, Act::Defer }, false },
        { "queued in reverse order", { Act::Defer, Act::Release, Act::Notify, Act::Emit }, false },
        { "queued in an inner update", { Act::Notify, Act::Defer, Act::Emit, Act::Release }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EffectsFixture f;
        auto act_all = [&](App& app) {
            for (Act const act : c.acts) {
                switch (act) {
                case Act::Notify:
                    f.model.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
                    break;
                case Act::Emit:
                    f.model.update(app, [](Counter&, Context<Counter>& cx) { cx.emit(Changed { 1 }); });
                    break;
                case Act::Defer:
                    app.defer([&f](App&) { f.log.push_back("deferred"); });
                    break;
                case Act::Release:
                    f.doomed = {};
                    break;
                }
            }
            f.log.push_back("inner returned");
        };
        f.app.update([&](App& app) {
            if (c.nested)
                app.update(act_all);
            else
                act_all(app);
            f.log.push_back("outer returned");
        });
        EXPECT_EQ(
            f.log, (Log { "inner returned", "outer returned", "event 1", "observed", "released doomed", "deferred" }));
    }
}

TEST(Effects, EffectsQueuedByEffectsRunByRank)
{
    TestApp app;
    Log log;
    auto model = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    // The first observer emits and defers: a notify reaches all its observers, then the event
    // goes before the deferred call.
    auto first = app.observe(model, [&](Entity<Counter> const& m, App& app) {
        log.push_back("observer 1");
        m.update(app, [](Counter& c, Context<Counter>& cx) { cx.emit(Changed { ++c.value }); });
        app.defer([&](App& app) {
            log.push_back("deferred");
            // A notify from a deferred call runs the observers again, after this call.
            model.update(app, [](Counter& c, Context<Counter>& cx) {
                if (c.value < 2)
                    cx.notify();
            });
            log.push_back("deferred returned");
        });
    });
    auto second = app.observe(model, [&](Entity<Counter> const&, App&) { log.push_back("observer 2"); });
    auto events = app.subscribe<Changed>(model,
        [&](Entity<Counter> const&, Changed const& e, App&) { log.push_back("event " + std::to_string(e.value)); });

    // Two notifies in one update reach each observer once.
    model.update(app, [](Counter&, Context<Counter>& cx) {
        cx.notify();
        cx.notify();
    });
    EXPECT_EQ(log,
        (Log { "observer 1", "observer 2", "event 1", "deferred", "deferred returned", "observer 1", "observer 2",
            "event 2", "deferred", "deferred returned" }));
}

TEST(Effects, CallbacksEndWhenTheirSubscriptionOrAnEntityGoes)
{
    enum class End { DropSubscription, ReturnFalse, ReleaseObserver, ReleaseObserved, Detach };
    struct Case {
        char const* name;
        End end;
        int calls_after; // observer calls seen by the second notify
    } const cases[] = {
        { "subscription dropped", End::DropSubscription, 0 },
        { "callback returned false", End::ReturnFalse, 0 },
        { "observing entity released", End::ReleaseObserver, 0 },
        { "observed entity released", End::ReleaseObserved, 0 },
        { "subscription detached", End::Detach, 1 },
    };
    struct Watcher {
        int calls = 0;
        Subscription observation;
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        auto model = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
        int calls = 0;
        auto watcher = app.make<Watcher>([&](Context<Watcher>& cx) {
            Watcher w;
            w.observation
                = cx.observe(model, [&, end = c.end](Watcher& self, Entity<Counter> const&, Context<Watcher>&) {
                      ++self.calls;
                      ++calls;
                      return end != End::ReturnFalse;
                  });
            return w;
        });
        auto notify = [&] { model.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); }); };
        notify();
        EXPECT_EQ(watcher.read(app).calls, 1);
        WeakEntity<Counter> weak_model = model.downgrade();
        switch (c.end) {
        case End::DropSubscription:
            watcher.update(app, [](Watcher& w, Context<Watcher>&) { w.observation = {}; });
            break;
        case End::Detach:
            watcher.update(app, [](Watcher& w, Context<Watcher>&) { w.observation.detach(); });
            break;
        case End::ReleaseObserver:
            watcher = {};
            break;
        case End::ReleaseObserved: {
            // A new model takes the freed slot; the old observation must not follow it there.
            model = {};
            app.run_until_parked();
            model = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
            break;
        }
        case End::ReturnFalse:
            break;
        }
        app.run_until_parked();
        notify();
        EXPECT_EQ(calls, 1 + c.calls_after);
    }
}

TEST(Effects, ContextSubscriptionsReachTheSubscriberEntity)
{
    TestApp app;
    struct Listener {
        std::vector<int> seen;
        Subscription subscription;
    };
    auto model = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    auto listener = app.make<Listener>([&](Context<Listener>& cx) {
        Listener l;
        l.subscription = cx.subscribe<Changed>(
            model, [](Listener& self, Entity<Counter> const&, Changed const& e, Context<Listener>&) {
                self.seen.push_back(e.value);
            });
        return l;
    });
    model.update(app, [](Counter&, Context<Counter>& cx) {
        cx.emit(Changed { 1 });
        cx.emit(42); // another event type: not for this subscriber
        cx.emit(Changed { 2 });
    });
    EXPECT_EQ(listener.read(app).seen, (std::vector<int> { 1, 2 }));
}

TEST(Globals, SetReadReplace)
{
    TestApp app;
    EXPECT_FALSE(app.has_global<Counter>());
    app.set_global(Counter { 3 });
    ASSERT_TRUE(app.has_global<Counter>());
    app.global<Counter>().value += 1;
    EXPECT_EQ(app.global<Counter>().value, 4);
    app.set_global(Counter { 7 });
    EXPECT_EQ(std::as_const(app).global<Counter>().value, 7);
    EXPECT_FALSE(app.has_global<Changed>());
}

TEST(RenderTracker, NotifyDirtiesTheWindowsWhoseLastRenderReadTheEntity)
{
    TestApp app;
    auto& tracker = app.render_tracker();
    std::vector<WindowId> asked;
    tracker.set_on_dirty([&](WindowId id) { asked.push_back(id); });
    auto read_by_one = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    auto read_by_both = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    auto unread = app.make<Counter>([](Context<Counter>&) { return Counter {}; });
    WindowId const one = tracker.add_window();
    WindowId const two = tracker.add_window();
    EXPECT_EQ(tracker.dirty_windows(), (std::vector<WindowId> { one, two })) << "new windows need a first frame";

    // Window one reads one entity and updates another; window two reads the second.
    auto render = [&](WindowId id) {
        auto scope = tracker.render(id);
        if (id == one) {
            (void)read_by_one.read(app);
            read_by_both.update(app, [](Counter&, Context<Counter>&) {});
        } else {
            (void)read_by_both.read(app);
        }
    };
    render(one);
    render(two);
    EXPECT_TRUE(tracker.dirty_windows().empty());
    (void)unread.read(app); // outside any render: no one depends on it

    auto notify = [&](Entity<Counter> const& e) { e.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); }); };
    struct Step {
        char const* name;
        Entity<Counter> const* entity;
        std::vector<WindowId> dirty;
    } const steps[] = {
        { "unread", &unread, {} },
        { "read by one", &read_by_one, { one } },
        { "read by both", &read_by_both, { one, two } },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        notify(*step.entity);
        EXPECT_EQ(tracker.dirty_windows(), step.dirty);
        for (WindowId const id : step.dirty)
            render(id);
    }
    EXPECT_EQ(asked, (std::vector<WindowId> { one, one, two }));

    // A render replaces the window's dependencies: after one that reads nothing, nothing dirties it.
    {
        auto scope = tracker.render(two);
    }
    notify(read_by_both);
    EXPECT_EQ(tracker.dirty_windows(), (std::vector<WindowId> { one }));

    app.redraw_all_windows();
    EXPECT_EQ(tracker.dirty_windows(), (std::vector<WindowId> { one, two }));
    tracker.remove_window(one);
    notify(read_by_one);
    EXPECT_EQ(tracker.dirty_windows(), (std::vector<WindowId> { two }));
}
