#include "app/i18n/translate.h"
#include "app/platform/places.h"
#include "platform/channel.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

using namespace vumo;
using namespace vumo::app;

namespace {

PlaceEntry cloud(std::string name, std::string path)
{
    return { .kind = PlaceEntry::Kind::Cloud, .name = std::move(name), .path = std::move(path) };
}

// Drives as a table says; an optical drive's space waits until the test lets it go.
class TableDrives final : public DriveFacts {
public:
    struct Drive {
        DriveType type = DriveType::Fixed;
        std::optional<std::string> device;
        std::optional<std::string> label;
        std::optional<DriveSpace> space;
        std::optional<std::string> mapped;
        bool slow = false;
    };
    std::map<char, Drive> drives;
    mutable std::mutex mutex;
    mutable std::vector<char> space_asked;
    mutable Receiver<int> release;

    explicit TableDrives(Receiver<int> release)
        : release(std::move(release))
    {
    }
    uint32_t drive_mask() const override
    {
        uint32_t mask = 0;
        for (auto const& [letter, drive] : drives)
            mask |= 1u << (letter - 'A');
        return mask;
    }
    DriveType type(std::string_view root) const override { return drives.at(root[0]).type; }
    std::optional<std::string> dos_device(char letter) const override { return drives.at(letter).device; }
    std::optional<std::string> volume_label(std::string_view root) const override { return drives.at(root[0]).label; }
    std::optional<DriveSpace> free_space(std::string_view root) const override
    {
        auto const& drive = drives.at(root[0]);
        {
            std::lock_guard lock(mutex);
            space_asked.push_back(root[0]);
        }
        if (drive.slow)
            (void)release.recv();
        return drive.space;
    }
    std::optional<std::string> mapped_label(char letter) const override { return drives.at(letter).mapped; }
};

std::string text(std::string_view key) { return translate_or_key(key); }

} // namespace

TEST(Places, ACloudProviderShowsWhatItPinsAndOnlyOnce)
{
    struct {
        char const* name;
        std::vector<SyncRoot> roots;
        std::vector<PinnedFolder> pinned;
        std::vector<PlaceEntry> shown;
    } const cases[] = {
        { "three roots, one pinned",
            { { "Box", "a", "C:\\Box\\a" }, { "Box", "Main", "C:\\Box\\Main" }, { "Box", "c", "C:\\Box\\c" } },
            { { "Box pinned", "c:\\box\\main\\" } }, { cloud("Main", "C:\\Box\\Main") } },
        { "two roots, nothing pinned", { { "Drive", "One", "D:\\One" }, { "Drive", "Two", "D:\\Two" } }, {},
            { cloud("One", "D:\\One"), cloud("Two", "D:\\Two") } },
        { "roots inside a pinned folder show it once",
            { { "Sync", "x", "C:\\Sync\\Team\\x" }, { "Sync", "y", "C:\\Sync\\Team\\y" } },
            { { "Sync - Team", "C:\\Sync\\Team" } }, { cloud("Sync - Team", "C:\\Sync\\Team") } },
        { "a name that only begins like the pinned folder is not inside it",
            { { "P", "TeamX", "C:\\Sync\\TeamX" } }, { { "Team", "C:\\Sync\\Team" } }, { cloud("TeamX", "C:\\Sync\\TeamX") } },
        { "another provider's roots are not hidden by a pin",
            { { "A", "Pinned", "C:\\A" }, { "A", "Other", "C:\\A2" }, { "B", "Mine", "C:\\B" } }, { { "A", "C:\\A" } },
            { cloud("Pinned", "C:\\A"), cloud("Mine", "C:\\B") } },
        { "a pin of no root shows nothing", {}, { { "Lonely", "C:\\Lonely" } }, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(cloud_places(c.roots, c.pinned), c.shown) << c.name;

    EXPECT_EQ(cloud_summary({ { "Box", "Main", "C:\\Box" } }, { { "p", "C:\\Box" } }, { cloud("Main", "C:\\Box") }),
        "cloud folders: sync roots [(\"Box\", \"C:\\\\Box\")], pinned [\"C:\\\\Box\"], shown [\"C:\\\\Box\"]");
}

TEST(Places, RegistryTextsOfPinsAndDistributions)
{
    struct {
        char const* text;
        std::optional<std::string> id;
    } const ids[] = {
        { "{374DE290-123F-4565-9164-39C4925E467B}", "{374DE290-123F-4565-9164-39C4925E467B}" },
        { "374de290-123f-4565-9164-39c4925e467b", "{374de290-123f-4565-9164-39c4925e467b}" },
        { "{374DE290-123F-4565-9164-39C4925E467}", std::nullopt }, // 35
        { "{374DE290-123F-4565-9164-39C4925E467BA}", std::nullopt }, // 37
        { "{374DE290-123F-4565-9164-39C4925E467G}", std::nullopt },
        { "{374DE290+123F-4565-9164-39C4925E467B}", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : ids)
        EXPECT_EQ(known_folder_id_text(c.text), c.id) << c.text;

    struct {
        std::optional<uint32_t> state;
        std::optional<std::string_view> name;
        std::optional<std::string> path;
    } const distributions[] = {
        { 1, "Ubuntu", "\\\\wsl.localhost\\Ubuntu" },
        { std::nullopt, "  Debian\t", "\\\\wsl.localhost\\Debian" },
        { 2, "Ubuntu", std::nullopt },
        { 1, "C:Ubuntu", std::nullopt },
        { 1, "a/b", std::nullopt },
        { 1, "a\\b", std::nullopt },
        { 1, "   ", std::nullopt },
        { 1, std::nullopt, std::nullopt },
    };
    for (auto const& c : distributions) {
        auto const place = wsl_place(c.state, c.name);
        EXPECT_EQ(place ? std::optional(place->path) : std::nullopt, c.path) << c.name.value_or("(none)");
        if (place) {
            EXPECT_EQ(place->kind, PlaceEntry::Kind::Wsl);
        }
    }

    EXPECT_EQ(profile_place_name("C:\\Users\\Ann"), "Ann");
    EXPECT_EQ(profile_place_name("C:\\Users\\   "), text("place.profile"));
}

TEST(Places, DrivesAreListedWithoutReadingFloppiesOrWaitingForDiscs)
{
    EXPECT_TRUE(is_floppy_drive("\\Device\\Floppy0", 'F'));
    EXPECT_TRUE(is_floppy_drive(std::nullopt, 'A'));
    EXPECT_FALSE(is_floppy_drive(std::nullopt, 'C'));
    EXPECT_FALSE(is_floppy_drive("\\Device\\Harddisk1\\DR1", 'B'));
    EXPECT_FALSE(is_floppy_drive("\\Device\\Flopp", 'F'));

    auto [release, released] = channel<int>();
    auto facts = std::make_shared<TableDrives>(std::move(released));
    DriveSpace const space { 10, 100 };
    facts->drives = {
        { 'A', { .type = DriveType::Removable } },
        { 'C', { .type = DriveType::Fixed, .label = "System", .space = space } },
        { 'D', { .type = DriveType::Fixed } },
        { 'E', { .type = DriveType::Removable, .device = "\\Device\\Harddisk2\\DR2" } },
        { 'F', { .type = DriveType::Removable, .device = "\\Device\\FLOPPY1" } },
        { 'G', { .type = DriveType::Removable, .device = "\\Device\\Harddisk3\\DR3", .space = space } },
        { 'I', { .type = DriveType::CdRom, .space = space } },
        { 'N', { .type = DriveType::Remote, .mapped = "share (\\\\srv)" } },
        { 'O', { .type = DriveType::Remote } },
        { 'R', { .type = DriveType::RamDisk } },
    };
    // A disc that answers is waited for as long as it takes here.
    auto const listed = list_drive_places(facts, std::chrono::seconds(60));
    auto drive = [](std::string name, char letter, std::optional<DriveSpace> space = std::nullopt, bool network = false) {
        return PlaceEntry { .kind = PlaceEntry::Kind::Drive,
            .name = fmt::format("{} ({}:)", name, letter),
            .path = fmt::format("{}:\\", letter),
            .space = space,
            .network = network };
    };
    EXPECT_EQ(listed.drives,
        (std::vector<PlaceEntry> {
            drive(text("drive.floppy"), 'A'),
            drive("System", 'C', space),
            drive(text("drive.local"), 'D'),
            drive(text("drive.floppy"), 'F'),
            drive(text("drive.removable"), 'G', space),
            drive(text("drive.cdrom"), 'I', space),
            drive("share (\\\\srv)", 'N', std::nullopt, true),
            drive(text("drive.network"), 'O', std::nullopt, true),
            drive(text("drive.other"), 'R'),
        }));
    EXPECT_EQ(listed.without_disk, 1u << ('E' - 'A'));
    {
        std::lock_guard lock(facts->mutex);
        EXPECT_TRUE(std::ranges::none_of(facts->space_asked, [](char c) { return c == 'A' || c == 'F'; }));
    }

    // A disc that does not answer (until the test lets it) is listed without its space after the wait.
    facts->drives = { { 'H', { .type = DriveType::CdRom, .label = "DISC", .space = space, .slow = true } } };
    EXPECT_EQ(list_drive_places(facts, std::chrono::milliseconds(100)).drives,
        std::vector<PlaceEntry> { drive(text("drive.cdrom"), 'H') });
    release.close();

    EXPECT_EQ(drives_without_disk_line((1u << 4) | (1u << 5)), "removable drives without a disk, not listed: E: F:");
}

TEST(Places, TheComputersPlacesAreListedInTheirRuns)
{
    // A distribution of the current user, removed at the end.
    std::wstring const key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Lxss\\{vumo-test-"
        + std::to_wstring(GetCurrentProcessId()) + L"}";
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
        ERROR_SUCCESS);
    std::wstring const name = L"VumoTestLinux";
    DWORD const state = 1;
    RegSetValueExW(created, L"DistributionName", 0, REG_SZ, reinterpret_cast<BYTE const*>(name.c_str()),
        DWORD((name.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(created, L"State", 0, REG_DWORD, reinterpret_cast<BYTE const*>(&state), sizeof state);
    RegCloseKey(created);
    auto const places = list_places();
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());

    // The runs come in order: known folders, cloud folders, drives, network places, distributions.
    auto const rank = [](PlaceEntry const& place) {
        switch (place.kind) {
        case PlaceEntry::Kind::KnownFolder:
            return 0;
        case PlaceEntry::Kind::Cloud:
            return 1;
        case PlaceEntry::Kind::Drive:
            return place.path.size() == 3 ? 2 : 3;
        default:
            return 4;
        }
    };
    EXPECT_TRUE(std::ranges::is_sorted(places, {}, rank));
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places[0].known, KnownFolderKind::Profile);
    EXPECT_FALSE(places[0].name.empty());
    std::vector<KnownFolderKind> kinds;
    for (auto const& place : places)
        if (place.kind == PlaceEntry::Kind::KnownFolder)
            kinds.push_back(place.known);
    EXPECT_TRUE(std::ranges::is_sorted(kinds));
    auto const c = std::ranges::find(places, std::string("C:\\"), &PlaceEntry::path);
    ASSERT_NE(c, places.end());
    EXPECT_TRUE(c->space && c->space->total > 0);
    EXPECT_FALSE(c->network);
    EXPECT_TRUE(c->name.ends_with(" (C:)")) << c->name;
    ASSERT_EQ(places.back().kind, PlaceEntry::Kind::Wsl);
    EXPECT_EQ(places.back().path, "\\\\wsl.localhost\\VumoTestLinux");
}
