#include "core/watch/watch_completion.h"

#include <gtest/gtest.h>

using namespace vumo::core;
using Step = CompletionDecision::Step;

namespace {

// One extended record (84 bytes and the name) for "a", added with facts.
std::vector<std::byte> one_extended_record()
{
    std::vector<std::byte> bytes(88);
    bytes[4] = std::byte(1); // added
    bytes[56] = std::byte(0x20); // attributes
    bytes[80] = std::byte(2); // name length
    bytes[84] = std::byte('a');
    return bytes;
}

// One plain record for "a".
std::vector<std::byte> one_plain_record()
{
    std::vector<std::byte> bytes(16);
    bytes[4] = std::byte(1);
    bytes[8] = std::byte(2);
    bytes[12] = std::byte('a');
    return bytes;
}

} // namespace

TEST(WatchCompletion, RefusalCodesInBothForms)
{
    for (uint32_t code : { 1u, 50u, 87u, 120u, 124u, 0x80070032u })
        EXPECT_TRUE(is_refusal_code(code)) << code;
    for (uint32_t code : { 0u, 2u, 5u, 995u, 1022u, 0x80040001u })
        EXPECT_FALSE(is_refusal_code(code)) << code;
}

TEST(WatchCompletion, EachOutcomeOfARead)
{
    auto const extended = one_extended_record();
    auto const plain = one_plain_record();
    using M = RecordMode;
    enum class Report { None, Overflow, Changes, Paths };
    struct Case {
        char const* name;
        M mode;
        std::optional<uint32_t> error;
        std::span<std::byte const> data;
        Step step;
        Report report;
        M mode_after;
        std::optional<uint32_t> refusal;
    } const cases[] = {
        { "cancelled", M::ExtendedSeen, 995, {}, Step::RemoveSilently, Report::None, M::ExtendedSeen, {} },
        { "lost changes", M::Plain, 1022, {}, Step::Deliver, Report::Overflow, M::Plain, {} },
        { "zero bytes", M::ExtendedSeen, {}, {}, Step::Deliver, Report::Overflow, M::ExtendedSeen, {} },
        { "folder gone", M::ExtendedAsked, 5, {}, Step::StopWatching, Report::None, M::ExtendedAsked, {} },
        { "refused while extended", M::ExtendedAsked, 87, {}, Step::ExtendedUnusable, Report::Overflow, M::Plain, 87 },
        { "refused while plain", M::Plain, 50, {}, Step::StopWatching, Report::None, M::Plain, {} },
        { "readable extended", M::ExtendedAsked, {}, extended, Step::Deliver, Report::Changes, M::ExtendedSeen, {} },
        { "unreadable extended", M::ExtendedSeen, {}, plain, Step::ExtendedUnusable, Report::Overflow, M::Plain, {} },
        { "plain", M::Plain, {}, plain, Step::Deliver, Report::Paths, M::Plain, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const d = decide_completion("C:\\w", c.mode, c.error, c.data);
        EXPECT_EQ(d.step, c.step);
        EXPECT_EQ(d.mode, c.mode_after);
        EXPECT_EQ(d.refusal, c.refusal);
        auto const report = !d.report ? Report::None
            : d.report->is_overflow() ? Report::Overflow
            : d.report->changes()     ? Report::Changes
                                      : Report::Paths;
        EXPECT_EQ(report, c.report);
    }
    auto const d = decide_completion("C:\\w", RecordMode::ExtendedAsked, {}, extended);
    ASSERT_TRUE(d.report && d.report->changes());
    EXPECT_EQ(d.report->changes()->at(0).path, "C:\\w\\a");
    EXPECT_EQ(d.report->changes()->at(0).kind, FolderChange::Kind::Upsert);
}
