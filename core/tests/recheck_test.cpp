#include "core/service/recheck.h"

#include "core/model/item_state.h"
#include "core/tests/watch_fakes.h"

#include <gtest/gtest.h>

#include <set>

using namespace vumo;
using namespace vumo::core;
using test::Pane;

namespace {

Entry file(std::string_view name, uint64_t size = 10, FileTime modified = 1000, uint32_t attributes = 0x20)
{
    return new_entry(name, EntryKind::file(), size, modified, attributes);
}

std::set<std::string> names(std::vector<Entry> const& entries)
{
    std::set<std::string> out;
    for (auto const& e : entries)
        out.insert(e.name.to_string());
    return out;
}
std::set<std::string> names(std::vector<SharedString> const& texts)
{
    std::set<std::string> out;
    for (auto const& t : texts)
        out.insert(t.to_string());
    return out;
}

// Runs the thread's body on this thread over `signals` queued signals; it returns once they are
// used up (the sender is gone by then) or when it ends by itself.
void run_rechecks(Pane const& pane, std::vector<Entry> delivered, int signals, bool show_hidden = false)
{
    auto [tx, rx] = channel<RecheckSignal>();
    for (int k = 0; k < signals; ++k)
        tx.send({});
    tx.close();
    recheck_folder_thread("\\\\server\\share\\w", pane.context(),
        std::make_shared<EntryVector const>(std::move(delivered)), show_hidden, std::move(rx));
}

} // namespace

TEST(Recheck, SendsOnlyWhatChanged)
{
    Pane pane;
    std::vector<Entry> const delivered = { file("same"), file("touched", 10, 1000), file("grown", 10), file("deleted"),
        file("hiding"), new_entry("relinked", EntryKind::link(false), 0, 1000, 0x420),
        new_entry("link", EntryKind::link(true), 0, 1000, 0x420) };
    // Whether a link points to a folder is not compared; a link that became a file is.
    pane.fs->listing = { file("same"), file("touched", 10, 2000), file("grown", 11), file("hiding", 10, 1000, 0x22),
        file("new"), new_entry("relinked", EntryKind::file(), 0, 1000, 0x420),
        new_entry("link", EntryKind::link(false), 0, 1000, 0x420) };
    run_rechecks(pane, delivered, 2);
    auto const seen = pane.seen();
    // The second recheck found nothing new and sent nothing.
    ASSERT_EQ(seen.batches.size(), 1u);
    EXPECT_EQ(names(seen.batches[0].upserts), (std::set<std::string> { "grown", "new", "relinked", "touched" }));
    EXPECT_EQ(names(seen.batches[0].removed), (std::set<std::string> { "deleted", "hiding" }));
    EXPECT_EQ(pane.fs->read_dir_calls, 2);
}

TEST(Recheck, ANewerRequestEndsTheThreadAtTheNextSignal)
{
    Pane pane;
    pane.fs->listing = { file("new") };
    pane.current->store(8);
    run_rechecks(pane, {}, 3);
    EXPECT_EQ(pane.fs->read_dir_calls, 0);
    EXPECT_TRUE(pane.seen().order.empty());
}

TEST(Recheck, AFolderGrownPast10000ItemsEndsTheThreadWithoutAMessage)
{
    Pane pane;
    for (int k = 0; k <= 10'000; ++k)
        pane.fs->listing.push_back(file("f" + std::to_string(k)));
    run_rechecks(pane, {}, 3);
    EXPECT_EQ(pane.fs->read_dir_calls, 1);
    EXPECT_TRUE(pane.seen().order.empty());

    pane.fs->listing.pop_back();
    run_rechecks(pane, {}, 1);
    ASSERT_EQ(pane.seen().batches.size(), 1u);
    EXPECT_EQ(pane.seen().batches[0].upserts.size(), 10'000u);
}

TEST(Recheck, ShownHiddenItemsAreCompared)
{
    Pane pane;
    pane.fs->listing = { file("hidden", 10, 1000, 0x22) };
    run_rechecks(pane, {}, 1, true);
    ASSERT_EQ(pane.seen().batches.size(), 1u);
    EXPECT_EQ(names(pane.seen().batches[0].upserts), std::set<std::string> { "hidden" });
}
