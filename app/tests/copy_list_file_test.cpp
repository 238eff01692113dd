#include "app/external/copy_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo::app;

TEST(CopyListFile, NameAndContent)
{
    EXPECT_EQ(copy_list_file_name(4242, 0), "vumo-list-4242-0.txt");
    EXPECT_EQ(copy_list_file_content({ "C:\\a b\\x.txt", "D:\\\xC3\xA4" }),
        "\xEF\xBB\xBF"
        "C:\\a b\\x.txt\r\nD:\\\xC3\xA4\r\n");
    // A name the file system holds that is no valid text (an unpaired surrogate in WTF-8).
    EXPECT_EQ(copy_list_file_content({ "C:\\\xED\xA0\x80" }),
        "\xEF\xBB\xBF"
        "C:\\\xEF\xBF\xBD\r\n");
    EXPECT_EQ(copy_list_file_content({}), "\xEF\xBB\xBF");
}

TEST(CopyListFile, OnlyOldListFilesAreRemoved)
{
    int64_t const second = 10'000'000;
    int64_t const now = 133'000'000'000'000'000;
    int64_t const day = 86'400 * second;
    struct Case {
        char const* name;
        int64_t modified;
        bool stale;
    } const cases[] = {
        { "vumo-list-1-0.txt", now - 2 * day, true },
        { "vumo-teracopy-7.TXT", now - 2 * day, true },
        { "vumo-list-1-0.txt", now - day, false }, // exactly a day
        { "vumo-list-1-0.txt", now - day - 1, true },
        { "vumo-list-1-0.txt", now + day, false }, // written in the future
        { "Vumo-list-1-0.txt", now - 2 * day, false },
        { "vumo-list-1-0.txt.bak", now - 2 * day, false },
        { "vumo-list-1-0", now - 2 * day, false },
        { "other.txt", now - 2 * day, false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_stale_copy_list_file(c.name, c.modified, now), c.stale) << c.name << " " << (now - c.modified);
}
