#include "fileops/long_paths.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <map>

namespace vumo::fileops {
namespace {

// A path of `units` characters under C:\ (all ASCII, so units are bytes) ending in `leaf`.
std::string path_of_length(size_t units, std::string_view leaf = "file.txt")
{
    std::string const tail = std::string("\\") + std::string(leaf);
    std::string path = "C:\\";
    path.resize(units - tail.size(), 'd');
    return path + tail;
}

class ShortForms {
public:
    std::map<std::string, std::string> forms;
    ShortNameQuery query()
    {
        return [this](std::string_view path) -> std::optional<std::string> {
            auto found = forms.find(std::string(path));
            if (found == forms.end())
                return std::nullopt;
            return found->second;
        };
    }
};

TEST(LongPaths, ShortenOnlyPastTheLimit)
{
    ShortForms short_forms;
    auto const fits = path_of_length(259);
    auto const long_one = path_of_length(260);
    ASSERT_EQ(fits.size(), 259u);
    ASSERT_EQ(long_one.size(), 260u);
    short_forms.forms[fits] = "C:\\FITS~1.TXT";
    EXPECT_EQ(shorten_long_path(fits, short_forms.query()), fits);

    // The folder's short form is enough: the item keeps its own long name.
    std::string const folder = long_one.substr(0, long_one.size() - 9);
    short_forms.forms[folder] = "C:\\DDDDDD~1";
    EXPECT_EQ(shorten_long_path(long_one, short_forms.query()), "C:\\DDDDDD~1\\file.txt");

    // Without any short form the path comes back unchanged.
    short_forms.forms.clear();
    EXPECT_EQ(shorten_long_path(long_one, short_forms.query()), long_one);

    // The item's own name is too long to fit beside any folder: the whole path's short form.
    std::string const deep = "C:\\dir\\" + std::string(300, 'n');
    short_forms.forms["C:\\dir"] = "C:\\dir";
    short_forms.forms[deep] = "C:\\dir\\NNNNNN~1";
    EXPECT_EQ(shorten_long_path(deep, short_forms.query()), "C:\\dir\\NNNNNN~1");
}

TEST(LongPaths, KeysIgnoreLetterCaseOfTheName)
{
    test::TempDir dir;
    EXPECT_EQ(item_key(dir.path(), "Report.TXT"), item_key(dir.path(), "report.txt"));
    EXPECT_NE(item_key(dir.path(), "a.txt"), item_key(dir.path(), "b.txt"));
    auto const from_path = item_key_of_path("\\\\?\\" + dir.join("Report.TXT"));
    ASSERT_TRUE(from_path);
    EXPECT_EQ(*from_path, item_key(dir.path(), "report.txt"));
    EXPECT_FALSE(item_key_of_path("C:\\"));
}

TEST(LongPaths, SubstitutionsOfLongItemsWithShortForms)
{
    auto const long_one = path_of_length(300);
    auto const other_long = path_of_length(280, "other.bin");
    ShortForms short_forms;
    short_forms.forms[long_one] = "C:\\DDDDDD~1\\FILE~1.TXT";
    auto const substitutions = long_path_substitutions({ "C:\\short.txt", long_one, other_long }, short_forms.query());
    ASSERT_EQ(substitutions.size(), 1u);
    EXPECT_EQ(substitutions[0].path, long_one);
    EXPECT_EQ(substitutions[0].key.name, "file~1.txt");
}

TEST(LongPaths, ItemIdListStepsPastTheLimit)
{
    std::string const folder = "C:\\" + std::string(250, 'a');
    std::string const path = folder + "\\" + std::string(20, 'b') + "\\c.txt";
    auto const steps = item_id_list_steps("\\\\?\\" + path);
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->ancestor, folder);
    EXPECT_EQ(steps->names, (std::vector<std::string> { std::string(20, 'b'), "c.txt" }));
    EXPECT_EQ(item_id_list_steps("C:\\d\\e"), (ItemIdListSteps { "C:\\d\\e", {} }));
    EXPECT_FALSE(item_id_list_steps(std::string(300, 'x')));
}

TEST(LongPaths, ItemIdListOfAShortPathIsTheShellsOwn)
{
    test::TempDir dir;
    auto* list = item_id_list_for_path(dir.path());
    ASSERT_NE(list, nullptr);
    PIDLIST_ABSOLUTE direct = nullptr;
    ASSERT_EQ(SHParseDisplayName(to_wide_nul(dir.path()).c_str(), nullptr, &direct, 0, nullptr), S_OK);
    EXPECT_TRUE(ILIsEqual(list, direct));
    ILFree(direct);
    ILFree(list);
}

} // namespace
} // namespace vumo::fileops
