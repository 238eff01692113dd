#include "platform/shared_string.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

using vumo::SharedString;

TEST(SharedString, CopiesShareOneBlockAndFreeItWithTheLast)
{
    SharedString a("Résumé.txt");
    {
        SharedString b = a;
        SharedString c;
        c = b;
        EXPECT_TRUE(b.shares_with(a));
        EXPECT_TRUE(c.shares_with(a));
        EXPECT_EQ(a.use_count(), 3u);
    }
    EXPECT_EQ(a.use_count(), 1u);
    SharedString moved = std::move(a);
    EXPECT_EQ(moved.use_count(), 1u);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    EXPECT_EQ(moved, "Résumé.txt");
    // Self-assignment keeps the text (through a reference, as it happens in real code).
    SharedString const& same = moved;
    moved = same;
    EXPECT_EQ(moved.view(), "Résumé.txt");
}

TEST(SharedString, EqualTextIsEqualWithoutSharing)
{
    SharedString a("file10"), b(std::string("file10")), c("file2");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.shares_with(b));
    EXPECT_LT(a, c); // byte order, not natural order
    EXPECT_EQ(std::hash<SharedString>()(a), std::hash<SharedString>()(b));
    std::unordered_set<SharedString> set { a, b, c };
    EXPECT_EQ(set.size(), 2u);
}

TEST(SharedString, EmptyAndEmbeddedNulsAndCString)
{
    SharedString empty, also_empty("");
    EXPECT_EQ(empty.use_count(), 0u);
    EXPECT_EQ(also_empty.use_count(), 0u);
    EXPECT_STREQ(empty.c_str(), "");
    SharedString with_nul(std::string_view("a\0b", 3));
    EXPECT_EQ(with_nul.size(), 3u);
    EXPECT_EQ(with_nul.c_str()[3], '\0');
}

TEST(SharedString, FormatsAsItsText)
{
    EXPECT_EQ(fmt::format("[{:>6}] {}", SharedString("ab"), SharedString()), "[    ab] ");
}

TEST(SharedString, CopiesAcrossThreadsKeepTheCountRight)
{
    SharedString shared("shared by eight threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                SharedString copy = shared;
                SharedString other(copy);
                (void)other.size();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.use_count(), 1u);
}

TEST(OnceSharedString, OneMakerRunsWhenManyThreadsAskAtOnce)
{
    vumo::OnceSharedString cell;
    std::atomic<int> makes { 0 };
    std::vector<std::string_view> seen(8);
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                seen[i] = cell.get_or_init([&] {
                    makes.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return SharedString("key bytes");
                });
            });
        }
    }
    EXPECT_EQ(makes.load(), 1);
    for (auto view : seen)
        EXPECT_EQ(view.data(), seen[0].data()); // the very same bytes, not merely equal ones
    EXPECT_EQ(cell.view(), "key bytes");
}

TEST(OnceSharedString, CopiesShareAFilledValueAndMovesTakeIt)
{
    vumo::OnceSharedString empty;
    vumo::OnceSharedString copy_of_empty = empty;
    EXPECT_FALSE(copy_of_empty.has_value());

    vumo::OnceSharedString cell;
    cell.get_or_init([] { return SharedString("abc"); });
    vumo::OnceSharedString copy = cell;
    EXPECT_EQ(copy.view().data(), cell.view().data());
    copy.get_or_init([] { return SharedString("never made"); });
    EXPECT_EQ(copy.view(), "abc");

    vumo::OnceSharedString moved = std::move(copy);
    EXPECT_EQ(moved.view(), "abc");
    moved = empty;
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(cell.view(), "abc"); // the last copy frees the value, not the first

    // An empty text is a value too: the maker is not asked again.
    vumo::OnceSharedString blank;
    blank.get_or_init([] { return SharedString(); });
    EXPECT_TRUE(blank.has_value());
    blank.get_or_init([]() -> SharedString { throw std::runtime_error("asked twice"); });
    EXPECT_EQ(blank.view(), "");
}

TEST(OnceSharedString, AMakerThatThrowsLeavesTheCellEmpty)
{
    vumo::OnceSharedString cell;
    EXPECT_THROW(cell.get_or_init([]() -> SharedString { throw std::runtime_error("no key"); }), std::runtime_error);
    EXPECT_FALSE(cell.has_value());
    EXPECT_EQ(cell.get_or_init([] { return SharedString("second"); }), "second");
}
