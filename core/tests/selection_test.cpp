#include "core/model/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vumo::core {
namespace {

Entry file(std::string_view name) { return new_entry(name, EntryKind::file(), 0, 1, 0); }

// Items "i0" to "i<count - 1>", in that order.
std::vector<Entry> numbered(size_t count)
{
    std::vector<Entry> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(file("i" + std::to_string(i)));
    return items;
}

std::vector<std::string> sorted_selection(Selection const& selection)
{
    std::vector<std::string> out;
    for (auto const& name : selection.selected())
        out.push_back(name.to_string());
    std::ranges::sort(out);
    return out;
}

std::optional<std::string> text(std::optional<SharedString> const& name)
{
    if (!name)
        return std::nullopt;
    return name->to_string();
}

std::vector<std::string> names_from(std::vector<Entry> const& items, size_t first, size_t last)
{
    std::vector<std::string> out;
    for (size_t i = first; i <= last; ++i)
        out.push_back(items[i].name.to_string());
    std::ranges::sort(out);
    return out;
}

TEST(Selection, RangeExtendsFromTheAnchorThatAPlainClickSet)
{
    auto const items = numbered(10);
    struct {
        Extend extend;
        size_t first;
        size_t last;
    } const cases[] = {
        { Extend::No, 1, 3 }, // the earlier range 3..7 is replaced
        { Extend::Yes, 1, 7 }, // and kept
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.extend == Extend::Yes ? "extend" : "replace");
        Selection selection;
        selection.select_only_at(items, 3);
        selection.select_range(items, 7, Extend::No);
        EXPECT_EQ(sorted_selection(selection), names_from(items, 3, 7));
        EXPECT_EQ(text(selection.focus()), "i7");
        EXPECT_EQ(text(selection.anchor()), "i3");

        selection.select_range(items, 1, c.extend);
        EXPECT_EQ(sorted_selection(selection), names_from(items, c.first, c.last));
        EXPECT_EQ(text(selection.focus()), "i1");
        EXPECT_EQ(text(selection.anchor()), "i3");
    }
}

TEST(Selection, RangeWithoutAListedAnchorStartsAtTheClickedItem)
{
    auto const items = numbered(6);

    Selection no_anchor;
    no_anchor.select_range(items, 4, Extend::No);
    EXPECT_EQ(sorted_selection(no_anchor), std::vector<std::string> { "i4" });
    EXPECT_EQ(text(no_anchor.anchor()), "i4");
    no_anchor.select_range(items, 2, Extend::No);
    EXPECT_EQ(sorted_selection(no_anchor), names_from(items, 2, 4));

    // The anchor's item was deleted: the range is the clicked item alone, and the anchor stays so
    // that the item, once back, anchors again.
    Selection vanished;
    vanished.select_only("gone");
    vanished.select_range(items, 5, Extend::No);
    EXPECT_EQ(sorted_selection(vanished), std::vector<std::string> { "i5" });
    EXPECT_EQ(text(vanished.anchor()), "gone");
    EXPECT_EQ(text(vanished.focus()), "i5");
}

TEST(Selection, ToggleRemovesASelectedItemAndStillMovesFocusAndAnchor)
{
    auto const items = numbered(4);
    Selection selection;
    selection.select_all_items(items);
    selection.set_focus_and_anchor(SharedString("i0"));

    selection.toggle_selection_at(items, 2);
    EXPECT_FALSE(selection.is_selected("i2"));
    EXPECT_EQ(sorted_selection(selection), (std::vector<std::string> { "i0", "i1", "i3" }));
    EXPECT_EQ(text(selection.focus()), "i2");
    EXPECT_EQ(text(selection.anchor()), "i2");

    selection.toggle_selection_at(items, 2);
    EXPECT_TRUE(selection.is_selected("i2"));
}

TEST(Selection, ClearKeepsTheFocusAndDropsTheAnchor)
{
    auto const items = numbered(3);
    Selection selection;
    selection.select_only_at(items, 1);
    selection.clear_selection();
    EXPECT_TRUE(selection.selected().empty());
    EXPECT_EQ(text(selection.focus()), "i1");
    EXPECT_EQ(selection.anchor(), std::nullopt);

    selection.select_all_items(items);
    EXPECT_EQ(selection.selected().size(), 3u);
    EXPECT_EQ(text(selection.focus()), "i1"); // select-all leaves the cursor where it was
    EXPECT_EQ(selection.anchor(), std::nullopt);
}

TEST(Selection, NamesAreComparedByteForByte)
{
    auto const items = std::vector { file("Read me"), file("read me"), file("cafe\xcc\x81") };
    Selection selection;
    selection.select_only_at(items, 0);
    EXPECT_TRUE(selection.is_selected("Read me"));
    EXPECT_FALSE(selection.is_selected("read me"));
    selection.toggle_selection_at(items, 2);
    EXPECT_TRUE(selection.is_selected("cafe\xcc\x81"));
    EXPECT_FALSE(selection.is_selected("caf\xc3\xa9")); // the same text composed
}

TEST(Selection, StampsMoveOnlyOnChangesAndNeverRepeatAcrossSelections)
{
    auto const items = numbered(3);
    SharedString const listed[] = { SharedString("i0") };
    SharedString const unlisted[] = { SharedString("x") };
    struct {
        char const* what;
        std::function<void(Selection&)> prepare;
        std::function<void(Selection&)> act;
        bool changes;
    } const cases[] = {
        { "select_only_at past the end", {}, [&](Selection& s) { s.select_only_at(items, 3); }, false },
        { "toggle past the end", {}, [&](Selection& s) { s.toggle_selection_at(items, 3); }, false },
        { "range past the end", {}, [&](Selection& s) { s.select_range(items, 3, Extend::Yes); }, false },
        { "range in an empty list", {}, [&](Selection& s) { s.select_range({}, 0, Extend::No); }, false },
        { "select all of nothing", {}, [&](Selection& s) { s.select_all_items({}); }, true },
        { "clear with nothing to clear", {}, [](Selection& s) { s.clear_selection(); }, false },
        { "clear a focus without anchor", [](Selection& s) { s.set_focus_and_anchor(std::nullopt); },
            [](Selection& s) { s.clear_selection(); }, false },
        { "clear an anchor alone", [](Selection& s) { s.set_focus_and_anchor(SharedString("i0")); },
            [](Selection& s) { s.clear_selection(); }, true },
        { "deselect an unselected name", [&](Selection& s) { s.select_only_at(items, 1); },
            [&](Selection& s) { s.deselect_names(unlisted); }, false },
        { "deselect a selected name", [&](Selection& s) { s.select_all_items(items); },
            [&](Selection& s) { s.deselect_names(listed); }, true },
        { "prune with everything listed", [&](Selection& s) { s.select_all_items(items); },
            [&](Selection& s) { s.prune_selection(items); }, false },
        { "prune an empty selection", {}, [](Selection& s) { s.prune_selection({}); }, false },
        { "set focus to none", {}, [](Selection& s) { s.set_focus_and_anchor(std::nullopt); }, true },
        { "respell with nothing to respell", [&](Selection& s) { s.select_all_items(items); },
            [&](Selection& s) { s.respell_selection(items); }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Selection selection;
        if (c.prepare)
            c.prepare(selection);
        auto const before = selection.stamp();
        c.act(selection);
        if (c.changes)
            EXPECT_GT(selection.stamp(), before);
        else
            EXPECT_EQ(selection.stamp(), before);
    }

    Selection left;
    Selection right;
    left.select_only("a");
    right.select_only("a");
    left.clear_selection();
    EXPECT_NE(left.stamp(), right.stamp());
    EXPECT_GT(left.stamp(), right.stamp());
    EXPECT_NE(left.stamp(), 0u);
}

TEST(Selection, PruneDropsDeletedItemsAndKeepsTheFocus)
{
    auto items = numbered(5);
    Selection selection;
    selection.select_all_items(items);
    selection.set_focus_and_anchor(SharedString("i3"));
    items.erase(items.begin() + 3);
    items.erase(items.begin());

    selection.prune_selection(items);
    EXPECT_EQ(sorted_selection(selection), (std::vector<std::string> { "i1", "i2", "i4" }));
    EXPECT_EQ(text(selection.focus()), "i3");
    EXPECT_EQ(text(selection.anchor()), "i3");

    selection.prune_selection({});
    EXPECT_TRUE(selection.selected().empty());
}

TEST(Selection, RespellTakesTheListedSpellingOfANameWhoseCaseChanged)
{
    auto const before = std::vector { file("notes.md"), file("report.TXT"), file("ÉTÉ") };
    Selection selection;
    selection.select_all_items(before);
    selection.set_focus_and_anchor(SharedString("report.TXT"));
    EXPECT_EQ(sorted_selection(selection), (std::vector<std::string> { "notes.md", "report.TXT", "ÉTÉ" }));

    // The relisted folder: report.TXT became report.txt, ÉTÉ became été, notes.md was deleted.
    auto const after = std::vector { file("report.txt"), file("Report.txt"), file("été") };
    auto const stamp = selection.stamp();
    EXPECT_TRUE(selection.respell_selection(after));
    EXPECT_GT(selection.stamp(), stamp);
    // The first item equal in case wins; an unlisted name stays for prune_selection to judge.
    EXPECT_EQ(sorted_selection(selection), (std::vector<std::string> { "notes.md", "report.txt", "été" }));
    EXPECT_EQ(text(selection.focus()), "report.txt");
    EXPECT_EQ(text(selection.anchor()), "report.txt");

    EXPECT_FALSE(selection.respell_selection(after));
}

TEST(Selection, RespellKeepsANameThatIsListedAsWritten)
{
    auto const items = std::vector { file("a.txt"), file("A.txt") };
    Selection selection;
    selection.select_only("A.txt");
    EXPECT_FALSE(selection.respell_selection(items));
    EXPECT_EQ(sorted_selection(selection), std::vector<std::string> { "A.txt" });

    // Only the focus and the anchor need respelling.
    selection.set_focus_and_anchor(SharedString("A.TXT"));
    EXPECT_TRUE(selection.respell_selection(items));
    EXPECT_EQ(text(selection.focus()), "a.txt");
    EXPECT_EQ(sorted_selection(selection), std::vector<std::string> { "A.txt" });
}

} // namespace
} // namespace vumo::core
