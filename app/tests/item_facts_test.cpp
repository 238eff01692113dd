#include "app/platform/item_facts.h"
#include "platform/handle.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;
using namespace vumo::app;

namespace {

uint32_t attributes_of(std::string const& path) { return GetFileAttributesW(to_wide_nul(path).c_str()); }

} // namespace

TEST(ItemFacts, OnlyChangeableAttributesChange)
{
    constexpr uint32_t read_only = 0x1, hidden = 0x2, system = 0x4, directory = 0x10, archive = 0x20,
                       normal = 0x80, compressed = 0x800;
    struct {
        char const* name;
        uint32_t current, set, clear;
        std::optional<uint32_t> written;
    } const cases[] = {
        { "hidden added to read-only", read_only | archive, hidden, 0, read_only | archive | hidden },
        { "everything cleared is written as normal", read_only | archive, 0, changeable_attributes, normal },
        { "nothing to change writes nothing", read_only | archive, read_only, system, std::nullopt },
        { "a folder keeps its kind out of the write", directory | hidden, 0, hidden, normal },
        { "other attributes are neither kept nor compared", compressed | archive, archive, 0, std::nullopt },
        { "clearing wins over setting", 0, hidden, hidden, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attributes_to_write(c.current, c.set, c.clear), c.written);
    }
}

TEST(ItemFacts, OnlyFilesThatAreHereAreAskedForTheirSizeOnDisk)
{
    constexpr uint32_t directory = 0x10, reparse = 0x400, offline = 0x1000, recall_on_open = 0x40000,
                       recall_on_access = 0x400000, junction = 0xA0000003, dedup = 0x80000013;
    struct {
        char const* name;
        uint32_t attributes, tag;
        OnDisk rule;
    } const cases[] = {
        { "a file", 0x20, 0, OnDisk::Ask },
        { "a folder", directory, 0, OnDisk::None },
        { "a junction", directory | reparse, junction, OnDisk::Ask },
        { "a folder with a reparse point that is no link", directory | reparse, dedup, OnDisk::None },
        { "an offline file", offline, 0, OnDisk::Zero },
        { "a cloud file not downloaded", recall_on_open, 0, OnDisk::Zero },
        { "a cloud file read on access", recall_on_access | reparse, 0x9000001A, OnDisk::Zero },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_disk_rule(c.attributes, c.tag), c.rule);
    }
}

TEST(ItemFacts, TheTypeIsTheNamesLastExtension)
{
    struct {
        char const* path;
        std::optional<std::string> extension;
    } const cases[] = {
        { "C:\\a\\report.docx", "docx" },
        { "archive.tar.gz", "gz" },
        { "C:\\home\\.profile", std::nullopt },
        { "C:\\dir.v2\\README", std::nullopt },
        { "C:\\dir\\.a.b", "b" },
        { "C:\\dir/name.txt", "txt" },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(name_extension(c.path), c.extension);
    }
}

TEST(ItemFacts, SizesOfFilesAndFolders)
{
    test::TempDir folder;
    folder.write_file("a.bin", std::string(5000, 'x'));
    auto const file = size_on_disk(folder.join("a.bin"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 5000u);
    ASSERT_TRUE(file->on_disk);
    EXPECT_GE(*file->on_disk, 5000u);

    auto const self = size_on_disk(folder.path());
    ASSERT_TRUE(self);
    EXPECT_FALSE(self->on_disk);
    EXPECT_FALSE(size_on_disk(folder.join("missing")));
}

TEST(ItemFacts, AttributesChangeUntilAnItemFails)
{
    test::TempDir folder;
    folder.write_file("a.txt", "a");
    folder.write_file("b.txt", "b");
    std::string const a = folder.join("a.txt");
    std::string const b = folder.join("b.txt");
    ASSERT_TRUE(SetFileAttributesW(to_wide_nul(a).c_str(), FILE_ATTRIBUTE_READONLY));

    constexpr uint32_t shown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(change_attributes({ a }, FILE_ATTRIBUTE_HIDDEN, 0));
    EXPECT_EQ(attributes_of(a) & shown, shown);

    // This system keeps the archive bit of its own; the others go.
    ASSERT_TRUE(change_attributes({ a, b }, 0, changeable_attributes));
    EXPECT_EQ(attributes_of(a) & shown, 0u);

    // The missing item stops the run before the one after it.
    auto const failed = change_attributes({ folder.join("gone.txt"), b }, FILE_ATTRIBUTE_HIDDEN, 0);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<AppError::Io>(failed.error().which()));
    EXPECT_EQ(attributes_of(b) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(ItemFacts, TheDownloadMarkIsSeenAndRemoved)
{
    test::TempDir folder;
    folder.write_file("setup.exe", "MZ");
    std::string const file = folder.join("setup.exe");
    EXPECT_FALSE(has_zone_mark(file));
    {
        UniqueFile const stream(CreateFileW(to_wide_nul(file + ":Zone.Identifier").c_str(), GENERIC_WRITE, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(stream);
        char const text[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(stream.get(), text, sizeof(text) - 1, &written, nullptr));
    }
    EXPECT_TRUE(has_zone_mark(file));
    ASSERT_TRUE(remove_zone_mark(file));
    EXPECT_FALSE(has_zone_mark(file));
    // The file itself stays; a mark that is not there cannot be removed.
    EXPECT_NE(attributes_of(file), INVALID_FILE_ATTRIBUTES);
    auto const again = remove_zone_mark(file);
    ASSERT_FALSE(again);
    EXPECT_TRUE(std::holds_alternative<AppError::Io>(again.error().which()));
}

TEST(ItemFacts, VolumesAndTypesThatAnswerAndThoseThatDoNot)
{
    auto const system = volume_facts("C:\\");
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->file_system.empty());
    EXPECT_GT(system->cluster_size, 0u);
    EXPECT_FALSE(volume_facts("1:\\"));

    EXPECT_FALSE(associated_app_name("C:\\home\\.profile"));
    EXPECT_FALSE(associated_app_name("C:\\a.vumo-type-nobody-registered"));
}
