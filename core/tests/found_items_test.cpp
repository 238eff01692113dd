#include "core/model/found_items.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

using Items = std::vector<std::shared_ptr<FoundItem const>>;

std::shared_ptr<FoundItem const> item(std::string_view path, uint64_t size = 0, std::optional<FileTime> modified = {})
{
    size_t const slash = path.find_last_of("\\/");
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::make_shared<FoundItem const>(
        FoundItem { SharedString(path), new_entry(name, EntryKind::file(), size, modified, 0) });
}

std::vector<std::string> paths(Items const& items)
{
    std::vector<std::string> out;
    for (auto const& i : items)
        out.emplace_back(i->path);
    return out;
}

TEST(FoundItems, FolderOrderIsCaseBlindNaturalAndStable)
{
    Items const items = { item("D:\\10\\a"), item("C:\\b\\x"), item("D:\\9\\a"), item("c:\\B\\y"), item("bare") };
    auto const sorted = sort_found_items(items, FoundSortKey::Folder, true);
    EXPECT_EQ(paths(sorted), (std::vector<std::string> { "bare", "C:\\b\\x", "c:\\B\\y", "D:\\9\\a", "D:\\10\\a" }));
    // The very same records come back, not copies.
    EXPECT_EQ(sorted[0].get(), items[4].get());

    auto const descending = sort_found_items(items, FoundSortKey::Folder, false);
    EXPECT_EQ(
        paths(descending), (std::vector<std::string> { "D:\\10\\a", "D:\\9\\a", "C:\\b\\x", "c:\\B\\y", "bare" }));
}

TEST(FoundItems, MissingTimesComeFirstAscendingAndLastDescending)
{
    Items const items = { item("x\\new", 0, 300), item("x\\none"), item("x\\old", 0, -5) };
    EXPECT_EQ(paths(sort_found_items(items, FoundSortKey::Modified, true)),
        (std::vector<std::string> { "x\\none", "x\\old", "x\\new" }));
    EXPECT_EQ(paths(sort_found_items(items, FoundSortKey::Modified, false)),
        (std::vector<std::string> { "x\\new", "x\\old", "x\\none" }));
}

TEST(FoundItems, EqualSizesKeepTheirOrderBothWays)
{
    Items const items = { item("a\\1", 5), item("a\\2", 9), item("a\\3", 5) };
    EXPECT_EQ(paths(sort_found_items(items, FoundSortKey::Size, true)),
        (std::vector<std::string> { "a\\1", "a\\3", "a\\2" }));
    EXPECT_EQ(paths(sort_found_items(items, FoundSortKey::Size, false)),
        (std::vector<std::string> { "a\\2", "a\\1", "a\\3" }));
    EXPECT_EQ(paths(sort_found_items(items, FoundSortKey::Name, true)),
        (std::vector<std::string> { "a\\1", "a\\2", "a\\3" }));
}

TEST(FoundItems, QueryTermsDropNegationsAndAnchors)
{
    EXPECT_EQ(query_terms("Foo !bar ^'Baz$$ $ ^"), (std::vector<std::string> { "foo", "baz" }));
    // Any Unicode white space splits; terms are lower-cased with the full mapping.
    EXPECT_EQ(query_terms("\xE3\x80\x80\xC3\x84pfel\xC2\xA0'^'CAF\xC3\x89$\t"),
        (std::vector<std::string> { "\xC3\xA4pfel", "caf\xC3\xA9" }));
    EXPECT_TRUE(query_terms("   ").empty());
}

} // namespace
} // namespace vumo::core
