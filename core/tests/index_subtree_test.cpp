#include "core/index/subtree.h"
#include "core/tests/index_from_paths.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::core::index {
namespace {

using from_paths::add_items;

constexpr uint8_t archive = 0x8; // in the index's attribute byte

GlobalIndex listed_index()
{
    GlobalIndex index;
    add_items(index,
        {
            { "C:\\", kind::folder },
            { "C:\\top", kind::folder },
            { "C:\\top\\a.txt", 0, 10, 1000, archive | 0x1 },
            { "C:\\top\\sub", kind::folder, 0, 2000 },
            { "C:\\top\\.hid", kind::folder | kind::hidden },
            { "C:\\top\\.hid\\secret.txt", 0, 1 },
            { "C:\\top\\sub\\b.txt", 0, 20 },
            { "C:\\top\\nm", kind::folder | kind::not_indexed },
            { "C:\\top\\$RECYCLE.BIN", kind::folder | kind::not_indexed },
            { "C:\\top\\flink", kind::link, 0 },
            { "C:\\top\\dlink", kind::folder | kind::link },
            { "C:\\top\\cloud.doc", kind::not_indexed, 30 }, // offline
            { "C:\\top\\sub\\deeper", kind::folder },
            { "C:\\top\\sub\\deeper\\c.txt", 0, 3, 0, 0x4 },
            { "C:\\other", kind::folder },
            { "C:\\other\\z.txt", 0, 3 },
        });
    return index;
}

// Stands in for the index service's state.
struct Service {
    IndexReadiness readiness;
    InstalledIndex current;
    Locked<IndexOverlay> overlay;
    std::optional<uint64_t> item_limit;

    Service(bool installed = true)
    {
        readiness.root_index_states.with_locked([](auto& states) { states = { 2 }; });
        if (installed)
            install_index(current, listed_index());
    }
    void change(std::string_view path, std::optional<EntryMeta> const& meta)
    {
        overlay.with_locked([&](IndexOverlay& o) { record_change(o, path, meta); });
    }
    SubtreeSource source() const { return { readiness, 1, item_limit, current, overlay }; }
};

std::string kind_text(EntryKind kind)
{
    if (kind.is_link())
        return kind.to_folder() ? "folder-link" : "file-link";
    return kind.is_folder() ? "folder" : "file";
}

// Each delivered item as "path kind size [time] attributes".
std::string describe(std::string_view path, Entry const& entry)
{
    std::string text = fmt::format("{} {} {}", path, kind_text(entry.kind), entry.size);
    if (entry.modified)
        text += fmt::format(" t{}", (*entry.modified - 116'444'736'000'000'000) / 10'000'000);
    text += fmt::format(" {:#x}", entry.attributes);
    return text;
}

struct Outcome {
    std::optional<std::vector<std::string>> live;
    std::vector<std::string> items;
    bool delivered = false;
};

Outcome list(Service const& service, std::string_view folder, ShowHidden show_hidden = ShowHidden::No,
    size_t stop_after = SIZE_MAX, bool cancelled = false)
{
    Outcome outcome;
    std::atomic<bool> const cancel = cancelled;
    outcome.live = list_index_subtree(
        service.source(), folder, show_hidden, cancel,
        [&](std::string_view path, Entry const& entry) {
            EXPECT_EQ(entry.name.view(), path.substr(path.rfind('\\') + 1));
            outcome.items.push_back(describe(path, entry));
            return outcome.items.size() >= stop_after;
        },
        outcome.delivered);
    return outcome;
}

TEST(IndexSubtree, ListsEachFolderBeforeDescending)
{
    Service const service;
    auto const outcome = list(service, "c:\\TOP");
    ASSERT_TRUE(outcome.live);
    EXPECT_EQ(*outcome.live, std::vector<std::string> { "nm" }); // the recycle bin is no one's business
    std::vector<std::string> const expected = {
        "a.txt file 10 t1000 0x21",
        "sub folder 0 t2000 0x0",
        "nm folder 0 0x0",
        "$RECYCLE.BIN folder 0 0x0",
        "flink file-link 0 0x0",
        "dlink folder-link 0 0x0",
        "cloud.doc file 30 0x400000",
        "sub\\b.txt file 20 0x0",
        "sub\\deeper folder 0 0x0",
        "sub\\deeper\\c.txt file 3 0x4",
    };
    EXPECT_EQ(outcome.items, expected);
    EXPECT_TRUE(outcome.delivered);

    auto const leaf = list(service, "C:\\top\\sub\\deeper");
    ASSERT_TRUE(leaf.live);
    EXPECT_TRUE(leaf.live->empty());
    EXPECT_EQ(leaf.items, std::vector<std::string> { "c.txt file 3 0x4" });
}

TEST(IndexSubtree, HiddenItemsOnlyWhenAsked)
{
    Service service;
    service.change("C:\\top\\.hid\\new.txt", EntryMeta { .size = 5 });
    auto const hidden_left_out = list(service, "C:\\top");
    for (std::string const& item : hidden_left_out.items)
        EXPECT_EQ(item.find(".hid"), std::string::npos) << item;

    auto const shown = list(service, "C:\\top", ShowHidden::Yes);
    // The later sibling is descended first.
    std::vector<std::string> const expected = {
        ".hid\\secret.txt file 1 0x0",
        "sub\\b.txt file 20 0x0",
        "sub\\deeper folder 0 0x0",
        "sub\\deeper\\c.txt file 3 0x4",
        ".hid\\new.txt file 5 0x0",
    };
    EXPECT_EQ(std::vector<std::string>(shown.items.end() - 5, shown.items.end()), expected);
    EXPECT_NE(std::find(shown.items.begin(), shown.items.end(), ".hid folder 0 0x2"), shown.items.end());
}

TEST(IndexSubtree, OverlayChangesApplied)
{
    Service service;
    service.change("C:\\top\\sub", std::nullopt); // and everything below it
    service.change("C:\\top\\sub\\deeper\\again.txt", EntryMeta { .size = 1 });
    service.change("C:\\TOP\\A.TXT", EntryMeta { .size = 99, .modified = 0x1'0000'0000, .attributes = 0 });
    service.change("C:\\top\\new\\f.txt", EntryMeta { .size = 7, .modified = 50, .offline = true });
    service.change("C:\\top\\new", EntryMeta { .modified = 40, .is_folder = true, .offline = true });
    service.change("C:\\top\\newhid", EntryMeta { .is_folder = true, .hidden = true });
    service.change("C:\\top\\newhid\\g.txt", EntryMeta { .size = 2 });
    service.change("C:\\top\\flink", EntryMeta { .size = 4 }); // a link replaced by a file
    service.change("C:\\top\\cloud.doc", std::nullopt);
    service.change("C:\\other\\y.txt", EntryMeta { .size = 2 });
    // Listed from disk by the caller, or not at all.
    service.change("C:\\top\\nm\\q.txt", EntryMeta { .size = 2 });
    service.change("C:\\top\\$Recycle.Bin\\r.txt", EntryMeta { .size = 2 });
    auto const outcome = list(service, "C:\\top");
    ASSERT_TRUE(outcome.live);
    std::vector<std::string> const expected = {
        "a.txt file 99 t4294967295 0x0", // the overlay's values, the time clamped
        "nm folder 0 0x0",
        "$RECYCLE.BIN folder 0 0x0",
        "flink file-link 4 0x0",
        "dlink folder-link 0 0x0",
        "new folder 0 t40 0x0", // a folder is never recalled on access
        "new\\f.txt file 7 t50 0x400000",
    };
    EXPECT_EQ(outcome.items, expected);
}

TEST(IndexSubtree, StopAndCancelAfterDelivering)
{
    Service service;
    auto const stopped = list(service, "C:\\top", ShowHidden::No, 1);
    EXPECT_FALSE(stopped.live);
    EXPECT_TRUE(stopped.delivered);
    EXPECT_EQ(stopped.items.size(), 1u);

    // Cancelled before the items only the overlay knows.
    service.change("C:\\top\\new.txt", EntryMeta { .size = 1 });
    auto const cancelled = list(service, "C:\\top", ShowHidden::No, SIZE_MAX, true);
    EXPECT_FALSE(cancelled.live);
    EXPECT_TRUE(cancelled.delivered);
    EXPECT_EQ(cancelled.items.size(), 10u);
}

TEST(IndexSubtree, RefusesWhenTheIndexCannotAnswer)
{
    struct {
        std::string_view name;
        std::function<void(Service&)> setup;
        std::string_view folder = "C:\\top";
        bool answers = false;
    } const cases[] = {
        { "ready", [](Service&) {}, "C:\\top", true },
        { "refused", [](Service& s) { s.readiness.refusal = 1; } },
        { "root not indexed",
            [](Service& s) { s.readiness.root_index_states.with_locked([](auto& v) { v = { 0 }; }); } },
        { "no root states", [](Service& s) { s.readiness.root_index_states.with_locked([](auto& v) { v.clear(); }); } },
        { "rebuilt since",
            [](Service& s) {
                s.readiness.root_index_states.with_locked([](auto& v) { v.clear(); });
                s.readiness.rebuild_stamps.with_locked([](auto& r) { r = { 3, 3, true }; });
            },
            "C:\\top", true },
        { "rebuild under way",
            [](Service& s) {
                s.readiness.root_index_states.with_locked([](auto& v) { v.clear(); });
                s.readiness.rebuild_stamps.with_locked([](auto& r) { r = { 4, 3, true }; });
            } },
        { "journal not followed",
            [](Service& s) { s.readiness.root_index_states.with_locked([](auto& v) { v = { 1 }; }); } },
        { "journal followed",
            [](Service& s) {
                s.readiness.root_index_states.with_locked([](auto& v) { v = { 1 }; });
                s.readiness.root_follow_states.with_locked([](auto& v) { v = { 1 }; });
            },
            "C:\\top", true },
        { "item limit reached", [](Service& s) { s.item_limit = 16; } },
        { "item limit not reached", [](Service& s) { s.item_limit = 17; }, "C:\\top", true },
        { "contents not indexed", [](Service&) {}, "C:\\top\\nm" },
        { "a link", [](Service&) {}, "C:\\top\\dlink" },
        { "missing", [](Service&) {}, "C:\\top\\missing" },
        { "removed above", [](Service& s) { s.change("C:\\top", std::nullopt); }, "C:\\top\\sub" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Service service;
        c.setup(service);
        auto const outcome = list(service, c.folder);
        EXPECT_EQ(outcome.live.has_value(), c.answers);
        EXPECT_EQ(outcome.delivered, c.answers);
    }
    Service const empty(false);
    EXPECT_FALSE(list(empty, "C:\\top").live);
}

} // namespace
} // namespace vumo::core::index
