#include "app/settings/atomic_write.h"

#include "app/tests/file_helpers.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

using namespace vumo;
using namespace vumo::app;
using vumo::app::test::exists;
using vumo::app::test::read_text;
using vumo::app::test::write_text;

TEST(AtomicWrite, CreatesOrReplacesTheTargetWholeAndLeavesNoTemporaryFile)
{
    vumo::test::TempDir dir;
    auto const target = dir.join("settings.json");
    auto const temporary = dir.join("settings.json.tmp");
    struct {
        char const* name;
        std::optional<std::string> before; // the target, if it exists
        std::optional<std::string> leftover; // a temporary file from an earlier failed write
        std::string bytes;
    } const cases[] = {
        { "new target", std::nullopt, std::nullopt, "{\n  \"a\": 1\n}" },
        { "over an older, longer target", std::string(5000, 'x'), std::nullopt, "{}" },
        { "over a leftover temporary file", "{}", std::string(9000, 'y'), "{\"b\":2}" },
        { "zero bytes", "old", std::nullopt, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(app::test::fs_path(target));
        if (c.before)
            write_text(target, *c.before);
        if (c.leftover)
            write_text(temporary, *c.leftover);
        ASSERT_TRUE(write_json_atomically(target, temporary, c.bytes));
        EXPECT_EQ(read_text(target), c.bytes);
        EXPECT_FALSE(exists(temporary));
    }
}

TEST(AtomicWrite, AFailedReplaceLeavesTheOldDocumentWholeAndTheNewBytesInTheTemporaryFile)
{
    vumo::test::TempDir dir;
    auto const target = dir.join("settings.json");
    auto const temporary = dir.join("settings.json.tmp");
    write_text(target, "{\n  \"old\": true\n}");

    // The process dies (or the rename fails) between the flush and the replace.
    ReplaceStep const interrupted = [](std::string_view, std::string_view) -> core::IoResult<void> {
        return core::IoError::from_os_code(ERROR_SHARING_VIOLATION);
    };
    auto result = write_json_atomically(target, temporary, "{\n  \"new\": true\n}", interrupted);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().win32_code(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read_text(target), "{\n  \"old\": true\n}");
    EXPECT_EQ(read_text(temporary), "{\n  \"new\": true\n}");

    // The next write reuses the leftover and succeeds.
    ASSERT_TRUE(write_json_atomically(target, temporary, "{}"));
    EXPECT_EQ(read_text(target), "{}");
}

TEST(AtomicWrite, ReportsTheSystemErrorOfTheStepThatFailed)
{
    vumo::test::TempDir dir;
    // The target is a folder: the real rename fails and the folder stays.
    auto const folder_target = dir.join("taken");
    std::filesystem::create_directory(app::test::fs_path(folder_target));
    auto const temporary = dir.join("taken.tmp");
    auto renamed = write_json_atomically(folder_target, temporary, "new");
    ASSERT_FALSE(renamed);
    EXPECT_NE(renamed.error().win32_code(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(app::test::fs_path(folder_target)));
    EXPECT_EQ(read_text(temporary), "new");

    // The temporary file cannot be created in a folder that does not exist.
    auto created = write_json_atomically(dir.join("missing\\x.json"), dir.join("missing\\x.json.tmp"), "new");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().win32_code(), ERROR_PATH_NOT_FOUND);
}

TEST(AtomicWrite, TemporaryNamesReplaceTheExtension)
{
    struct {
        char const* path;
        char const* extension;
        char const* expected;
    } const cases[] = {
        { "C:\\Users\\a\\AppData\\Roaming\\Vumo\\settings.json", "json.tmp",
            "C:\\Users\\a\\AppData\\Roaming\\Vumo\\settings.json.tmp" },
        { "menu-icons.bin", "tmp", "menu-icons.tmp" },
        { "C:\\a.b\\noext", "json.tmp", "C:\\a.b\\noext.json.tmp" },
        { "C:\\x\\.json", "json.tmp", "C:\\x\\.json.json.tmp" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(with_extension(c.path, c.extension), c.expected);
    }
}
