#include "fileops/unique_name.h"

#include <gtest/gtest.h>

#include <set>

namespace vumo::fileops {
namespace {

TEST(UniqueName, FirstFreeNumber)
{
    std::set<std::string> const taken
        = { "report.txt", "report (2).txt", "photos", ".profile", "archive.tar.gz", "noext" };
    auto const is_taken = [&](std::string_view name) { return taken.contains(std::string(name)); };
    struct {
        char const* name;
        bool is_folder;
        char const* expect;
    } const cases[] = {
        { "free.txt", false, "free.txt" }, { "report.txt", false, "report (3).txt" }, { "photos", true, "photos (2)" },
        { ".profile", false, ".profile (2)" }, { "archive.tar.gz", false, "archive.tar (2).gz" },
        { "noext", false, "noext (2)" }, { "report.txt", true, "report.txt (2)" }, // a folder keeps its dot
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unique_name(c.name, c.is_folder, is_taken), c.expect);
    }
}

TEST(UniqueName, AllTakenGivesTheNameBack)
{
    EXPECT_EQ(unique_name("a.txt", false, [](std::string_view) { return true; }), "a.txt");
}

} // namespace
} // namespace vumo::fileops
