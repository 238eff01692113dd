#include "platform/windows/cloud.h"

#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

using namespace vumo;

namespace {

class FakeCloudFiles final : public CloudFiles {
public:
    bool library = true;
    bool sync_root = true;
    std::map<std::string, PlaceholderState> states; // missing: Unknown
    std::map<std::string, uint32_t> provider_states;
    int reads = 0;
    int mode_logs = 0;
    int sessions = 0;

    bool library_available() override { return library; }
    bool in_sync_root(std::string_view) override { return sync_root; }
    void log_mode_once() override { ++mode_logs; }
    PlaceholderState placeholder_state(std::string const& path) override
    {
        ++reads;
        auto const it = states.find(path);
        return it == states.end() ? PlaceholderState::Unknown : it->second;
    }
    std::optional<uint32_t> provider_state(std::string const& path) override
    {
        ++reads;
        auto const it = provider_states.find(path);
        return it == provider_states.end() ? std::nullopt : std::optional(it->second);
    }
    bool begin_provider_session() override
    {
        ++sessions;
        return true;
    }
    void end_provider_session() override { --sessions; }
};

std::vector<SharedString> names(std::initializer_list<char const*> list) { return { list.begin(), list.end() }; }

} // namespace

TEST(Cloud, ParsesDriveLetters)
{
    struct {
        std::string_view text;
        std::optional<char> expect;
    } const cases[] = {
        { "d:\\", 'D' },
        { "C:", 'C' },
        { "z:", 'Z' },
        { "d:/", std::nullopt },
        { "d", std::nullopt },
        { "cd:", std::nullopt },
        { "1:", std::nullopt },
        { "C:\\x", std::nullopt },
        { "", std::nullopt },
        { "\xC3:", std::nullopt },
        { "\\\\server\\share", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_drive_letter(c.text), c.expect);
    }
}

TEST(Cloud, UnsyncedItemsOfAFolderInASyncRoot)
{
    FakeCloudFiles files;
    auto const items = names({ "synced.txt", "pending.txt", "odd.txt", "late.txt" });
    files.states["C:\\Cloud\\synced.txt"] = PlaceholderState::InSync;
    files.states["C:\\Cloud\\pending.txt"] = PlaceholderState::NotInSync;
    files.states["C:\\Cloud\\late.txt"] = PlaceholderState::NotInSync;

    auto const unsynced = cloud_unsynced_items("C:\\Cloud", items, files);
    EXPECT_TRUE(unsynced.known);
    EXPECT_EQ(unsynced.not_in_sync, names({ "pending.txt", "late.txt" }));
    EXPECT_TRUE(unsynced.not_in_sync[0].shares_with(items[1]));
    EXPECT_TRUE(unsynced.second.empty());
    EXPECT_EQ(files.mode_logs, 1);

    auto const split = split_by_sync_state("C:\\Cloud\\", items, files);
    EXPECT_EQ(split.undecided, names({ "odd.txt" }));
    EXPECT_EQ(split.not_in_sync, names({ "pending.txt", "late.txt" }));
    EXPECT_TRUE(split.not_in_sync[1].shares_with(items[3]));
}

TEST(Cloud, OutsideASyncRootOnlyTheSplitReads)
{
    FakeCloudFiles files;
    files.sync_root = false;
    auto const items = names({ "a", "b" });
    auto const unsynced = cloud_unsynced_items("C:\\Plain", items, files);
    EXPECT_FALSE(unsynced.known);
    EXPECT_EQ(files.reads, 0);
    EXPECT_EQ(files.mode_logs, 0);

    // Ordinary files have no placeholder information: every one is undecided.
    auto const split = split_by_sync_state("C:\\Plain", items, files);
    EXPECT_EQ(split.undecided, items);
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(files.mode_logs, 0);

    FlaggedItem const flagged[] = { { "a", true } };
    EXPECT_TRUE(items_with_provider_state("C:\\Plain", flagged, files).empty());
    EXPECT_EQ(files.reads, 2);
}

TEST(Cloud, BudgetBoundsPlaceholderReads)
{
    FakeCloudFiles files;
    std::vector<SharedString> items;
    for (int i = 0; i < 25000; ++i)
        items.emplace_back(std::to_string(i));
    files.states["F\\24999"] = PlaceholderState::NotInSync;
    files.states["F\\19999"] = PlaceholderState::NotInSync;

    auto const unsynced = cloud_unsynced_items("F", items, files);
    EXPECT_EQ(unsynced.not_in_sync, names({ "19999" }));
    EXPECT_EQ(files.reads, 20000);

    files.reads = 0;
    auto const split = split_by_sync_state("F", items, files);
    EXPECT_EQ(files.reads, 20000);
    EXPECT_EQ(split.not_in_sync, names({ "19999" }));
    // 19,999 unknown ones and the 5,000 beyond the budget.
    EXPECT_EQ(split.undecided.size(), 19999u + 5000u);
    EXPECT_EQ(split.undecided.back(), "24999");

    // The walker's budget counts across its steps.
    files.reads = 0;
    files.states["F\\1"] = PlaceholderState::NotInSync;
    UnsyncedItemWalker walker(files, "F", items, 3);
    EXPECT_EQ(walker.next(), SharedString("1"));
    EXPECT_EQ(walker.next(), std::nullopt);
    EXPECT_EQ(files.reads, 3);
}

TEST(Cloud, WithoutTheLibraryNothingIsRead)
{
    FakeCloudFiles files;
    files.library = false;
    auto const items = names({ "a", "b" });
    EXPECT_FALSE(cloud_unsynced_items("C:\\Cloud", items, files).known);
    auto const split = split_by_sync_state("C:\\Cloud", items, files);
    EXPECT_EQ(split.undecided, items);
    EXPECT_TRUE(split.not_in_sync.empty());
    FlaggedItem const flagged[] = { { "a", false } };
    EXPECT_TRUE(items_with_provider_state("C:\\Cloud", flagged, files).empty());
    EXPECT_EQ(files.reads, 0);
    EXPECT_EQ(files.sessions, 0);
}

TEST(Cloud, ProviderStatesPickTheirItems)
{
    FakeCloudFiles files;
    files.provider_states = { { "C:\\Cloud\\four", 4 }, { "C:\\Cloud\\ten", 10 }, { "C:\\Cloud\\ten-flagged", 10 },
        { "C:\\Cloud\\two", 2 } };
    FlaggedItem const items[] = {
        { "four", false },
        { "ten", false },
        { "ten-flagged", true },
        { "two", true },
        { "unreadable", true },
    };
    auto const found = items_with_provider_state("C:\\Cloud", items, files);
    EXPECT_EQ(found, names({ "four", "ten-flagged" }));
    EXPECT_TRUE(found[1].shares_with(items[2].name));
    EXPECT_EQ(files.sessions, 0);
}

// Wine has no Cloud Files library and no storage queries: every answer is the safe one.
TEST(Cloud, WindowsAnswersWithoutTheFacilities)
{
    test::TempDir dir;
    dir.write_file("a.txt", "x");
    EXPECT_FALSE(in_cloud_sync_root(dir.path()));
    auto const items = names({ "a.txt" });
    EXPECT_FALSE(cloud_unsynced_items(dir.path(), items).known);
    EXPECT_EQ(split_by_sync_state(dir.path(), items).undecided, items);

    for (auto const* root : { "", "\\\\server\\share\\", "C:\\x", "Q:\\", "C:\\" }) {
        SCOPED_TRACE(root);
        EXPECT_FALSE(drive_seek_penalty(root));
    }
    EXPECT_FALSE(open_device_for_query("\\\\.\\NoSuchDevice"));

    test::LogCapture capture("info");
    log_placeholder_mode_once();
    log_placeholder_mode_once();
    auto const lines = capture.starting_with("placeholder compatibility mode of this process: ");
    EXPECT_LE(lines.size(), 1u); // another test may have written it first
    EXPECT_EQ(placeholder_mode_line(2), "placeholder compatibility mode of this process: 2");
    EXPECT_EQ(placeholder_mode_line(std::nullopt), "placeholder compatibility mode of this process: none");
}

TEST(Cloud, EjectOutcomeComesBackOnTheRequest)
{
    auto [sender, receiver] = channel<Result<void>>();
    run_shell_eject_thread({ "C:\\no\\such\\folder\\here", sender });
    auto const outcome = receiver.recv_for(std::chrono::seconds(30));
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().kind(), ErrorKind::Os);
}
