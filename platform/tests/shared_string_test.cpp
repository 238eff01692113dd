#include "platform/shared_string.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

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
    moved = moved; // self-assignment keeps the text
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
