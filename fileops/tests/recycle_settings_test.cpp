// How the recycle bin is configured: the policy and volume-setting rules over a registry table,
// the owner and link rules of the user's bin folder, and the readers against the real registry and
// real folders of the test prefix.

#include "fileops/recycle_settings.h"

#include "fileops/recycle_bin.h"
#include "fileops/tests/tree_support.h"
#include "fileops/user_bin_folder.h"
#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <tuple>

namespace vumo::fileops {
namespace {

using core::RegistryRoot;
using test::ScratchFolder;

constexpr auto user = RegistryRoot::CurrentUser;
constexpr auto machine = RegistryRoot::LocalMachine;

// A registry of DWORDs, keyed by hive, key and value name.
struct FakeRegistry {
    std::map<std::tuple<RegistryRoot, std::string, std::string>, uint32_t> values;

    FakeRegistry& set(RegistryRoot hive, std::string_view key, std::string_view value, uint32_t data)
    {
        values[{ hive, std::string(key), std::string(value) }] = data;
        return *this;
    }
    RegistryDwordReader reader() const
    {
        return [this](RegistryRoot hive, std::string_view key, std::string_view value) -> std::optional<uint32_t> {
            auto const found = values.find({ hive, std::string(key), std::string(value) });
            return found == values.end() ? std::nullopt : std::optional(found->second);
        };
    }
};

TEST(RecycleSettings, PoliciesOfEitherHive)
{
    auto policy = [](FakeRegistry& r, RegistryRoot hive, char const* value, uint32_t data) -> FakeRegistry& {
        return r.set(hive, explorer_policies_key, value, data);
    };
    struct Case {
        char const* what;
        std::function<void(FakeRegistry&)> fill;
        bool in_force;
        bool forbidden;
    };
    Case const cases[] = {
        { "no policy", [](FakeRegistry&) {}, false, false },
        { "a size limit of the machine only, of 0", [&](FakeRegistry& r) { policy(r, machine, "RecycleBinSize", 0); },
            true, false },
        { "a size limit of the user", [&](FakeRegistry& r) { policy(r, user, "RecycleBinSize", 10); }, true, false },
        { "recycling allowed by the user, forbidden by the machine",
            [&](FakeRegistry& r) { policy(policy(r, user, "NoRecycleFiles", 0), machine, "NoRecycleFiles", 1); }, true,
            true },
        { "recycling allowed by the user only", [&](FakeRegistry& r) { policy(r, user, "NoRecycleFiles", 0); }, false,
            false },
        { "recycling forbidden by the user", [&](FakeRegistry& r) { policy(r, user, "NoRecycleFiles", 7); }, true,
            true },
        { "the value under another key", [](FakeRegistry& r) { r.set(user, bin_volume_keys, "NoRecycleFiles", 1); },
            false, false },
    };
    for (auto const& c : cases) {
        FakeRegistry registry;
        c.fill(registry);
        EXPECT_EQ(recycle_policy_in_force(registry.reader()), c.in_force) << c.what;
        EXPECT_EQ(recycling_forbidden(registry.reader()), c.forbidden) << c.what;
    }
}

TEST(RecycleSettings, VolumeSettings)
{
    EXPECT_EQ(volume_guid_of("\\\\?\\Volume{1234-ab}\\"), "{1234-ab}");
    EXPECT_EQ(volume_guid_of("{x}{y}"), "{x}");
    EXPECT_EQ(volume_guid_of("\\\\?\\Volume{1234-ab\\"), std::nullopt);
    EXPECT_EQ(volume_guid_of("\\\\?\\Volume1234}\\"), std::nullopt);

    std::string const key = std::string(bin_volume_keys) + "{g}";
    struct Case {
        char const* what;
        std::vector<std::pair<char const*, uint32_t>> values;
        std::optional<VolumeBinSettings> settings;
    };
    Case const cases[] = {
        { "no key", {}, std::nullopt },
        { "deleting at once without a capacity: no settings, the volume recycles", { { "NukeOnDelete", 1 } },
            std::nullopt },
        { "a capacity of 0", { { "MaxCapacity", 0 } }, VolumeBinSettings { 0, false } },
        { "a capacity, deleting at once", { { "MaxCapacity", 512 }, { "NukeOnDelete", 2 } },
            VolumeBinSettings { 512, true } },
        { "a capacity, recycling", { { "MaxCapacity", 4096 }, { "NukeOnDelete", 0 } },
            VolumeBinSettings { 4096, false } },
    };
    for (auto const& c : cases) {
        FakeRegistry registry;
        for (auto const& [name, data] : c.values)
            registry.set(user, key, name, data);
        registry.set(machine, key, "MaxCapacity", 1); // the machine's hive is never asked
        EXPECT_EQ(bin_settings_of_volume(registry.reader(), "{g}"), c.settings) << c.what;
    }
    EXPECT_EQ((VolumeBinSettings { 4095, false }.capacity_bytes()), 4095ull * 1024 * 1024);
    EXPECT_EQ((VolumeBinSettings { 0xFFFFFFFF, false }.capacity_bytes()), 0xFFFFFFFFull * 1024 * 1024);
}

TEST(RecycleSettings, OwnersAndLinksOfTheUsersFolder)
{
    constexpr char const* me = "S-1-5-21-1-2-3-1001";
    EXPECT_TRUE(is_acceptable_bin_owner(me, me));
    EXPECT_TRUE(is_acceptable_bin_owner("S-1-5-32-544", me)); // the Administrators group
    EXPECT_TRUE(is_acceptable_bin_owner("S-1-5-18", me)); // the system
    EXPECT_FALSE(is_acceptable_bin_owner("S-1-5-21-1-2-3-1002", me));
    EXPECT_FALSE(is_acceptable_bin_owner("", ""));

    constexpr uint32_t folder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr uint32_t link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    std::string const path = "C:\\$Recycle.Bin\\S-1-5-21-1";
    struct Case {
        std::string folder;
        char const* final_path;
        uint32_t attributes;
        bool genuine;
    };
    Case const cases[] = {
        { path, "\\$Recycle.Bin\\S-1-5-21-1", folder, true },
        { path, "\\$RECYCLE.BIN\\s-1-5-21-1", folder | FILE_ATTRIBUTE_HIDDEN, true },
        { path, "\\$Recycle.Bin\\S-1-5-21-1", link, false }, // the folder is a link
        { path, "\\Elsewhere\\S-1-5-21-1", folder, false }, // a link on the way
        { path, "\\$Recycle.Bin\\S-1-5-21-1", FILE_ATTRIBUTE_ARCHIVE, false }, // a file
        { "\\\\?\\Volume{g}\\$Recycle.Bin\\S-1-5-21-1", "\\$Recycle.Bin\\S-1-5-21-1", folder, false },
        { "C", "", folder, false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_genuine_bin_folder(c.folder, c.final_path, c.attributes), c.genuine) << c.final_path;
}

TEST(RecycleSettings, TheSystemRegistry)
{
    using test::ScratchKey;
    ScratchKey key;
    DWORD const capacity = 300;
    key.set("Capacity", REG_DWORD, &capacity, sizeof capacity);
    key.set("Text", REG_SZ, L"300", 8);
    uint64_t const wide = 300;
    key.set("Wide", REG_QWORD, &wide, sizeof wide);
    EXPECT_EQ(read_registry_dword(user, key.path, "Capacity"), 300u);
    EXPECT_EQ(read_registry_dword(user, key.path, "Text"), std::nullopt); // values of the wrong type
    EXPECT_EQ(read_registry_dword(user, key.path, "Wide"), std::nullopt);
    EXPECT_EQ(read_registry_dword(user, key.path, "Missing"), std::nullopt);
    EXPECT_EQ(read_registry_dword(machine, key.path, "Capacity"), std::nullopt);
    EXPECT_EQ(read_registry_dword(user, key.path + "\\Missing", "Capacity"), std::nullopt);

    // The test prefix sets no policy.
    EXPECT_FALSE(recycle_policy_in_force());

    // The settings of the temporary folder's volume, written under its GUID.
    std::string const root = test::temp_folder().substr(0, 3);
    wchar_t name[64];
    ASSERT_TRUE(GetVolumeNameForVolumeMountPointW(to_wide_nul(root).c_str(), name, 64));
    auto const guid = volume_guid_of(to_utf8(name));
    ASSERT_TRUE(guid);
    ScratchKey volume { std::string(bin_volume_keys) + *guid };
    EXPECT_EQ(volume_bin_settings(root), std::nullopt);
    DWORD const one = 1;
    volume.set("NukeOnDelete", REG_DWORD, &one, sizeof one);
    EXPECT_EQ(volume_bin_settings(root), std::nullopt);
    volume.set("MaxCapacity", REG_DWORD, &capacity, sizeof capacity);
    EXPECT_EQ(volume_bin_settings(root), (VolumeBinSettings { 300, true }));

    EXPECT_TRUE(is_fixed_ntfs_volume(root)); // Wine's drives say NTFS
    EXPECT_FALSE(is_fixed_ntfs_volume("Q:\\")); // no such drive
}

TEST(RecycleSettings, TheUsersBinFolder)
{
    auto const sid = process_user_sid();
    ASSERT_TRUE(sid);
    ScratchFolder root(test::temp_folder());
    std::string const volume = root.path() + "\\";
    EXPECT_FALSE(open_user_bin_folder(volume, *sid)); // no bin yet
    test::make_folder(volume + "$Recycle.Bin\\" + *sid);

    auto const folder = open_user_bin_folder(volume, *sid);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path, volume + "$Recycle.Bin\\" + *sid);
    EXPECT_TRUE(folder->handle);
    // The handle keeps the folder in place: it cannot be renamed away while held.
    EXPECT_FALSE(MoveFileExW(to_wide_nul(folder->path).c_str(), to_wide_nul(folder->path + "-moved").c_str(), 0));

    // Another user's folder, owned by this one: refused, and said so.
    std::string const other = "S-1-5-21-9-9-9-1001";
    test::make_folder(volume + "$Recycle.Bin\\" + other);
    vumo::test::LogCapture log;
    EXPECT_FALSE(open_user_bin_folder(volume, other));
    auto const warnings = log.starting_with("fast recycle:");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
        "fast recycle: " + volume + "$Recycle.Bin\\" + other + " isn't this user's own folder (owner " + *sid
            + "); left to Windows");

    // A file in the folder's place is no folder.
    test::write_file(volume + "$Recycle.Bin\\S-1-5-21-8", "x");
    EXPECT_FALSE(open_user_bin_folder(volume, "S-1-5-21-8"));
}

} // namespace
} // namespace vumo::fileops
