#include "platform/string_arena.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

using vumo::SharedString;
using vumo::StringArena;

TEST(StringArena, TextsAreOrdinarySharedStringsThatOutliveTheArena)
{
    std::vector<SharedString> texts;
    {
        StringArena arena;
        texts.push_back(arena.make("Report 1 final.txt"));
        texts.push_back(arena.make(""));
        texts.push_back(arena.make(std::string_view("a\0b", 3)));
        SharedString copy = texts[0];
        EXPECT_TRUE(copy.shares_with(texts[0]));
        EXPECT_EQ(texts[0].use_count(), 2u);
    }
    EXPECT_EQ(texts[0], "Report 1 final.txt");
    EXPECT_EQ(texts[0].use_count(), 1u);
    EXPECT_STREQ(texts[0].c_str(), "Report 1 final.txt");
    EXPECT_TRUE(texts[1].empty());
    EXPECT_EQ(texts[1].use_count(), 0u); // the empty text takes no room
    EXPECT_EQ(texts[2].size(), 3u);
    EXPECT_EQ(texts[2].c_str()[3], '\0');
    EXPECT_EQ(texts[2], SharedString(std::string_view("a\0b", 3)));
}

TEST(StringArena, ManyChunksKeepEveryTextIntact)
{
    // Enough texts of every length from 1 to 300 bytes to fill a few dozen chunks, each kept by
    // half of its copies after the arena is gone.
    std::vector<SharedString> kept;
    std::vector<std::string> expected;
    {
        StringArena arena;
        for (int i = 0; i < 20000; ++i) {
            std::string text(size_t(1 + i % 300), char('a' + i % 26));
            text += std::to_string(i);
            SharedString made = arena.make(text);
            if (i % 2 == 0) {
                kept.push_back(made);
                expected.push_back(text);
            }
        }
    }
    for (size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(kept[k].view(), expected[k]) << k;
}

TEST(StringArena, TextsWrittenInPlaceAndTooLargeOnes)
{
    StringArena arena;
    auto room = arena.begin(16);
    ASSERT_EQ(room.size(), 16u);
    std::copy_n("key bytes\x01\x01", 11, room.data());
    SharedString const key = arena.finish(11);
    EXPECT_EQ(key, std::string_view("key bytes\x01\x01", 11));
    EXPECT_EQ(key.c_str()[11], '\0');

    EXPECT_TRUE(arena.begin(StringArena::max_chunk_text + 1).empty());
    std::string const large(StringArena::max_chunk_text + 1, 'x');
    SharedString const made = arena.make(large); // from the heap, as any other text
    EXPECT_EQ(made.view(), large);
    EXPECT_EQ(arena.make("after").view(), "after");
}

TEST(StringArena, TextsOfOneChunkGoOnManyThreads)
{
    // Texts made on one thread and released on eight at once: each chunk's count must reach zero
    // exactly once, or the chunk is freed twice (a crash) or never.
    for (int round = 0; round < 20; ++round) {
        std::vector<SharedString> texts;
        {
            StringArena arena;
            for (int i = 0; i < 4000; ++i)
                texts.push_back(arena.make("name " + std::to_string(i)));
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = t; i < texts.size(); i += 8) {
                    SharedString copy = texts[i];
                    texts[i] = SharedString();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
}

TEST(StringArena, OnceSharedStringHoldsAnArenaText)
{
    StringArena arena;
    vumo::OnceSharedString cell;
    EXPECT_EQ(cell.get_or_init([&] { return arena.make("sort key"); }), "sort key");
    vumo::OnceSharedString copy = cell;
    EXPECT_EQ(copy.view(), "sort key");
}
