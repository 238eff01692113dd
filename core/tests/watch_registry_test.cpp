#include "core/watch/watch_registry.h"

#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::core;

namespace {

// What happened to the fake watches of one test.
struct Journal {
    int opened = 0, stopped = 0, dropped = 0, overflows = 0;
};

class FakeHandle final : public WatchHandle {
public:
    explicit FakeHandle(std::shared_ptr<Journal> journal)
        : m_journal(std::move(journal))
    {
    }
    ~FakeHandle() override
    {
        if (!m_stopped)
            ++m_journal->dropped;
    }
    void stop() override
    {
        m_stopped = true;
        ++m_journal->stopped;
    }

private:
    std::shared_ptr<Journal> m_journal;
    bool m_stopped = false;
};

IoResult<WatchGuard> register_fake(std::string_view path, std::shared_ptr<Journal> journal, bool fails = false)
{
    auto factory = [journal, fails]() -> IoResult<OwnedWatchHandle> {
        if (fails)
            return IoError::from_os_code(int32_t(0x80070005));
        ++journal->opened;
        return OwnedWatchHandle(std::make_unique<FakeHandle>(journal));
    };
    return add_registered_watch(path, factory, [journal] { ++journal->overflows; });
}

} // namespace

TEST(WatchRegistry, VolumeTextOfAPath)
{
    struct Case {
        char const* path;
        std::optional<std::string> volume;
    } const cases[] = {
        { "c:\\Users\\x", "C:" },
        { "\\\\?\\d:\\x", "D:" },
        { "\\\\SERVER\\Share\\a", "\\\\server\\share" },
        { "//Server/Share/b", "\\\\server\\share" },
        { "\\\\?\\UNC\\Server\\SHARE\\c", "\\\\server\\share" },
        { "\\\\?\\Volume{ABC}\\x", "volume{abc}" },
        { "\\\\.\\pipe\\x", "PIPE" },
        { "relative\\x", std::nullopt },
        { "\\rooted", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(registry_volume_key(c.path), c.volume);
    }
}

TEST(WatchRegistry, ReleasingAVolumeStopsItsWatchesAndReopeningOpensThemWithAnOverflowNotice)
{
    auto const journal = std::make_shared<Journal>();
    auto const elsewhere = std::make_shared<Journal>();
    auto a = register_fake("Q:\\one", journal);
    auto b = register_fake("Q:\\one", journal);
    auto c = register_fake("q:\\two", journal);
    auto other = register_fake("R:\\x", elsewhere);
    ASSERT_TRUE(a && b && c && other);
    EXPECT_EQ(journal->opened, 3);

    EXPECT_EQ(release_volume_watches("Q:\\"), 3u);
    EXPECT_EQ(journal->stopped, 3);
    EXPECT_EQ(elsewhere->stopped, 0);
    // A second release finds nothing open.
    EXPECT_EQ(release_volume_watches("Q:\\"), 0u);

    // Registered while released: a guard at once, opened when the volume comes back.
    auto late = register_fake("Q:\\three", journal);
    ASSERT_TRUE(late);
    EXPECT_EQ(journal->opened, 3);

    EXPECT_EQ(reopen_volume_watches("Q:\\"), 4u);
    EXPECT_EQ(journal->opened, 7);
    EXPECT_EQ(journal->overflows, 4);
    EXPECT_EQ(elsewhere->overflows, 0);
    // Not released any more: nothing to reopen.
    EXPECT_EQ(reopen_volume_watches("Q:\\"), 0u);
    EXPECT_EQ(journal->opened, 7);
}

TEST(WatchRegistry, FoldersOfOneShareShareTheVolume)
{
    auto const journal = std::make_shared<Journal>();
    auto a = register_fake("\\\\server\\share\\a", journal);
    auto b = register_fake("\\\\SERVER\\Share\\b", journal);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(watches_on_volume("\\\\server\\share").size(), 2u);
    EXPECT_EQ(release_volume_watches("\\\\Server\\SHARE\\"), 2u);
    forget_released_volume("\\\\server\\share");
    // Forgotten: nothing comes back.
    EXPECT_EQ(reopen_volume_watches("\\\\server\\share"), 0u);
    EXPECT_EQ(journal->opened, 2);
}

TEST(WatchRegistry, DroppingAGuardEndsItsWatchForGood)
{
    auto const journal = std::make_shared<Journal>();
    {
        auto guard = register_fake("S:\\open", journal);
        ASSERT_TRUE(guard);
    }
    // Dropped, not stopped: nobody waits.
    EXPECT_EQ(journal->dropped, 1);
    EXPECT_EQ(journal->stopped, 0);
    EXPECT_TRUE(watches_on_volume("S:").empty());

    // While its volume is released, a dropped guard touches no handle, and the watch does not
    // come back with the volume.
    EXPECT_EQ(release_volume_watches("S:\\"), 0u);
    {
        auto guard = register_fake("S:\\closed", journal);
        ASSERT_TRUE(guard);
        EXPECT_EQ(journal->opened, 1);
    }
    EXPECT_EQ(journal->dropped, 1);
    EXPECT_EQ(reopen_volume_watches("S:\\"), 0u);
    EXPECT_EQ(journal->opened, 1);
}

TEST(WatchRegistry, AFailingFactoryFailsTheRegistrationAndLeavesOnlyItsWatchClosedAtReopen)
{
    auto const journal = std::make_shared<Journal>();
    auto refused = register_fake("T:\\x", journal, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().win32_code(), 5u);
    EXPECT_TRUE(watches_on_volume("T:").empty());

    EXPECT_EQ(release_volume_watches("T:\\"), 0u);
    auto good = register_fake("T:\\good", journal);
    auto bad = register_fake("T:\\bad", journal, true);
    auto also_good = register_fake("T:\\also", journal);
    ASSERT_TRUE(good && bad && also_good);

    test::LogCapture const log;
    EXPECT_EQ(reopen_volume_watches("t:\\"), 2u);
    EXPECT_EQ(journal->overflows, 2);
    auto const lines = log.starting_with("watch on T: not reopened: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Info);
    EXPECT_EQ(lines[0].target, "vumo_core::watches");
}

TEST(WatchRegistry, PathsWithoutAVolumeAreNeverReleased)
{
    auto const journal = std::make_shared<Journal>();
    auto guard = register_fake("relative\\folder", journal);
    ASSERT_TRUE(guard);
    EXPECT_EQ(release_volume_watches("relative"), 0u);
    EXPECT_EQ(journal->stopped, 0);
}
