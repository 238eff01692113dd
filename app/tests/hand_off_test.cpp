#include "app/start/hand_off.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace vumo::app {
namespace {

using R = HandOffResult;
using W = HandOffWay;

// A pipe world given by script: what each offer gets, whether each creation of the first
// instance succeeds, whether a relaunch starts a standard copy. It writes down what it was asked.
class ScriptedLink final : public ResidentLink {
public:
    ScriptedLink(std::deque<R> sends, std::deque<bool> creates, bool relaunch_starts)
        : m_sends(std::move(sends))
        , m_creates(std::move(creates))
        , m_relaunch_starts(relaunch_starts)
    {
    }
    HandOffResult send(InstanceRequest const& request) override
    {
        calls += std::holds_alternative<SearchRequest>(request) ? "search " : "open ";
        return take(m_sends, R::NoResident);
    }
    bool create_first_instance() override
    {
        calls += "create ";
        m_holding = take(m_creates, false);
        return m_holding;
    }
    void close_first_instance() override
    {
        calls += "close ";
        m_holding = false;
    }
    bool relaunch_unelevated() override
    {
        calls += "relaunch ";
        return m_relaunch_starts;
    }
    void flush_log() override { calls += "flush "; }

    std::string calls;
    bool holding() const { return m_holding; }

private:
    template<class T> static T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    std::deque<R> m_sends;
    std::deque<bool> m_creates;
    bool m_relaunch_starts;
    bool m_holding = false;
};

struct Case {
    char const* name;
    bool background = false;
    bool embedding = false;
    bool resident = true;
    ElevationStanding elevation;
    std::deque<R> sends;
    std::deque<bool> creates;
    bool relaunch_starts = false;
    W way;
    char const* calls;
    bool holds_pipe;
};

constexpr ElevationStanding guest { true, false };
constexpr ElevationStanding guest_tried { true, true };

TEST(HandOff, TheStartFindsItsWayFromWhatThePipeAndTheElevationCheckSay)
{
    Case const cases[] = {
        { "first start becomes resident", false, false, true, {}, { R::NoResident }, { true }, false, W::Resident,
            "open create ", true },
        { "a resident copy takes the request", false, false, true, {}, { R::Delivered }, {}, false, W::Delivered,
            "open ", false },
        { "a hung resident copy: standalone", false, false, true, {}, { R::NoAnswer }, {}, false, W::Standalone,
            "open ", false },
        { "two starts at once: the loser's second offer is delivered", false, false, true, {},
            { R::NoResident, R::Delivered }, { false }, false, W::Delivered, "open create open ", false },
        { "second offer unanswered", false, false, true, {}, { R::NoResident, R::NoAnswer }, { false }, false,
            W::Standalone, "open create open ", false },
        { "the other copy vanished meanwhile: created at the second try", false, false, true, {},
            { R::NoResident, R::NoResident }, { false, true }, false, W::Resident, "open create open create ", true },
        { "both creations fail: standalone", false, false, true, {}, { R::NoResident, R::NoResident }, { false, false },
            false, W::Standalone, "open create open create ", false },
        { "--no-resident offers nothing and creates nothing", false, false, false, {}, {}, {}, false, W::Standalone, "",
            false },
        { "--background with nobody: resident at once, nothing offered", true, false, true, {}, {}, { true }, false,
            W::Resident, "create ", true },
        { "--background while a copy runs: ends silently", true, false, true, {}, {}, { false }, false, W::EndedQuietly,
            "create ", false },
        { "started by COM while a copy runs: forwarding copy", false, true, true, {}, {}, { false }, false,
            W::ForwardingCopy, "create ", false },
        { "started by COM with nobody: resident", false, true, true, {}, {}, { true }, false, W::Resident, "create ",
            true },
        { "elevated background copy closes the pipe and ends, no relaunch", true, false, true, guest, {}, { true },
            true, W::EndedQuietly, "create close ", false },
        { "elevated guest delivers to an unelevated resident copy", false, false, true, guest_tried, { R::Delivered },
            {}, true, W::Delivered, "open ", false },
        { "elevated guest that created the pipe closes it and relaunches", false, false, true, guest, { R::NoResident },
            { true }, true, W::Relaunched, "open create close relaunch flush ", false },
        { "elevated guest whose relaunch starts nothing runs standalone", false, false, true, guest, { R::NoResident },
            { true }, false, W::Standalone, "open create close relaunch ", false },
        { "elevated guest after a relaunch already tried: standalone, pipe closed", false, false, true, guest_tried,
            { R::NoResident }, { true }, true, W::Standalone, "open create close ", false },
        { "elevated guest left unanswered tries a relaunch", false, false, true, guest, { R::NoAnswer }, {}, true,
            W::Relaunched, "open relaunch flush ", false },
        { "elevated guest with --no-resident still leaves for a standard copy", false, false, false, guest, {}, {},
            true, W::Relaunched, "relaunch flush ", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link(c.sends, c.creates, c.relaunch_starts);
        HandOffInput input;
        input.background = c.background;
        input.embedding = c.embedding;
        input.resident = c.resident;
        input.elevation = c.elevation;
        input.request = InstanceOpen {};
        EXPECT_EQ(hand_off(input, link), c.way);
        EXPECT_EQ(link.calls, c.calls);
        EXPECT_EQ(link.holding(), c.holds_pipe);
    }
}

TEST(HandOff, ASearchTextIsOfferedInsteadOfThePath)
{
    InstanceOpen open;
    open.path = L"C:\\Users";
    auto const with_search = request_for_start(std::string("report"), open);
    ASSERT_TRUE(std::holds_alternative<SearchRequest>(with_search));
    EXPECT_EQ(std::get<SearchRequest>(with_search).text, "report");
    EXPECT_TRUE(std::holds_alternative<InstanceOpen>(request_for_start(std::nullopt, open)));
}

} // namespace
} // namespace vumo::app
