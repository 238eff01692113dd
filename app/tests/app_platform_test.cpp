#include "app/platform/app_platform.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

struct FakePathFacts final : LocalPathFacts {
    bool elevated = false;
    std::string remote_letters = "Z";
    bool process_elevated() const override { return elevated; }
    bool drive_is_remote(char letter) const override
    {
        return remote_letters.find(char(std::toupper(static_cast<unsigned char>(letter)))) != std::string::npos;
    }
};

// An inner platform that notes each operation that reaches it.
class RecordingPlatform final : public AppPlatform {
public:
    mutable std::vector<std::string> reached;

    std::optional<ItemSize> size_on_disk(std::string_view) const override
    {
        note("size_on_disk");
        return ItemSize {};
    }
    Result<void, AppError> change_attributes(std::vector<std::string> const&, uint32_t, uint32_t) const override
    {
        note("change_attributes");
        return {};
    }
    std::optional<std::string> associated_app_name(std::string_view) const override
    {
        note("associated_app_name");
        return "Notes";
    }
    std::optional<VolumeFacts> volume_facts(std::string_view) const override
    {
        note("volume_facts");
        return VolumeFacts {};
    }
    bool has_zone_mark(std::string_view) const override
    {
        note("has_zone_mark");
        return true;
    }
    Result<void, AppError> remove_zone_mark(std::string_view) const override
    {
        note("remove_zone_mark");
        return {};
    }
    std::vector<PlaceEntry> list_places() const override
    {
        note("list_places");
        return { { .kind = PlaceEntry::Kind::KnownFolder, .name = "Desktop", .path = "C:\\Users\\u\\Desktop" } };
    }
    std::vector<FolderSpace> folder_spaces(std::vector<std::string> const& paths) const override
    {
        note("folder_spaces");
        return { { paths.empty() ? "" : paths[0], 1, 2 } };
    }
    bool opens_with_this_program(std::string_view) const override
    {
        note("opens_with_this_program");
        return true;
    }
    std::string expand_path_text(std::string_view text) const override
    {
        note("expand_path_text");
        return std::string(text);
    }
    std::string format_time(FileTimeCount) const override
    {
        note("format_time");
        return "t";
    }
    std::string relative_time(FileTimeCount) const override
    {
        note("relative_time");
        return "r";
    }
    bool items_local_unelevated(std::vector<std::string> const&) const override
    {
        note("items_local_unelevated");
        return true;
    }
    std::optional<LocalTime> local_time_of(FileTimeCount) const override
    {
        note("local_time_of");
        return LocalTime {};
    }
    bool pointer_over_other_window(void*) const override
    {
        note("pointer_over_other_window");
        return true;
    }
    bool escape_key_down() const override
    {
        note("escape_key_down");
        return true;
    }
    std::optional<PointerSpot> window_under_pointer() const override
    {
        note("window_under_pointer");
        return PointerSpot {};
    }
    Result<void, AppError> forget_recent_item(std::string_view) const override
    {
        note("forget_recent_item");
        return {};
    }
    bool is_external_drive(std::string_view) const override
    {
        note("is_external_drive");
        return true;
    }
    bool is_optical_drive(std::string_view) const override
    {
        note("is_optical_drive");
        return true;
    }
    OpticalMedia optical_media_state(std::string_view) const override
    {
        note("optical_media_state");
        return OpticalMedia::Disc;
    }
    Result<void, AppError> format_drive(std::string_view, void*) const override
    {
        note("format_drive");
        return {};
    }
    Result<void, AppError> eject(std::string_view) const override
    {
        note("eject");
        return {};
    }
    Result<void, AppError> open_terminal_here(std::string_view, std::string_view) const override
    {
        note("open_terminal_here");
        return {};
    }
    Result<void, AppError> start_program(std::string_view, std::vector<std::string> const&) const override
    {
        note("start_program");
        return {};
    }
    Result<void, AppError> run_with_shell(std::string_view, std::vector<std::string> const&) const override
    {
        note("run_with_shell");
        return {};
    }
    Result<void, AppError> send_to_pipe(std::string_view, std::span<uint8_t const>) const override
    {
        note("send_to_pipe");
        return {};
    }
    std::string decode_ansi_text(std::span<uint8_t const>) const override
    {
        note("decode_ansi_text");
        return "text";
    }
    Result<void, AppError> set_autostart(bool) const override
    {
        note("set_autostart");
        return {};
    }
    Result<void, AppError> set_start_menu_shortcut(bool) const override
    {
        note("set_start_menu_shortcut");
        return {};
    }
    std::optional<std::string> app_user_model_id() const override
    {
        note("app_user_model_id");
        return "id";
    }
    Result<size_t, AppError> give_taskbar_pins_app_id() const override
    {
        note("give_taskbar_pins_app_id");
        return 0;
    }

private:
    void note(std::string name) const { reached.push_back(std::move(name)); }
};

std::string const sftp = "sftp://host/home/me/a.txt";

} // namespace

TEST(AppPlatform, ItemsAreLocalAndUnelevatedOnlyAwayFromNetworksAndServers)
{
    struct {
        char const* name;
        bool elevated;
        std::vector<std::string> paths;
        bool local;
    } const cases[] = {
        { "no items", false, {}, true },
        { "no items, elevated", true, {}, false },
        { "a local file", false, { "C:\\a.txt" }, true },
        { "a local file, elevated", true, { "C:\\a.txt" }, false },
        { "a network drive", false, { "C:\\a.txt", "Z:\\share\\b.txt" }, false },
        { "a network drive in lower case", false, { "z:\\b.txt" }, false },
        { "a UNC path", false, { "\\\\server\\share\\a.txt" }, false },
        { "a verbatim UNC path", false, { "\\\\?\\UNC\\server\\share\\a.txt" }, false },
        { "a verbatim drive path", false, { "\\\\?\\C:\\a.txt" }, true },
        { "a device path", false, { "\\\\.\\C:\\a.txt" }, true },
        { "an item on a server", false, { "C:\\a.txt", sftp }, false },
        { "a path that is not UTF-8", false, { "C:\\a\xFF.txt" }, true },
        { "a relative path", false, { "a.txt" }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakePathFacts facts;
        facts.elevated = c.elevated;
        EXPECT_EQ(items_local_unelevated_with(facts, c.paths), c.local);
    }
}

TEST(AppPlatform, TheRemoteFormKeepsItemsOnServersFromTheWindowsForm)
{
    struct Row {
        char const* name;
        std::function<void(AppPlatform const&)> call;
        bool reaches_inner;
    };
    std::vector<std::string> const local = { "C:\\a.txt" };
    std::vector<std::string> const mixed = { "C:\\a.txt", sftp };
    auto const refused = [](Result<void, AppError> const& result) {
        return !result && std::holds_alternative<AppError::NotOnRemote>(result.error().which());
    };
    Row const rows[] = {
        { "size_on_disk", [](AppPlatform const& p) { EXPECT_TRUE(p.size_on_disk("C:\\a.txt")); }, true },
        { "size_on_disk", [](AppPlatform const& p) { EXPECT_FALSE(p.size_on_disk(sftp)); }, false },
        { "change_attributes", [&](AppPlatform const& p) { EXPECT_TRUE(p.change_attributes(local, 2, 0)); }, true },
        { "change_attributes", [&](AppPlatform const& p) { EXPECT_TRUE(refused(p.change_attributes(mixed, 2, 0))); },
            false },
        { "associated_app_name", [](AppPlatform const& p) { EXPECT_EQ(p.associated_app_name("C:\\a.txt"), "Notes"); },
            true },
        { "associated_app_name", [](AppPlatform const& p) { EXPECT_FALSE(p.associated_app_name(sftp)); }, false },
        { "volume_facts", [](AppPlatform const& p) { EXPECT_TRUE(p.volume_facts("C:\\")); }, true },
        { "volume_facts", [](AppPlatform const& p) { EXPECT_FALSE(p.volume_facts("sftp://host/")); }, false },
        { "has_zone_mark", [](AppPlatform const& p) { EXPECT_TRUE(p.has_zone_mark("C:\\a.txt")); }, true },
        { "has_zone_mark", [](AppPlatform const& p) { EXPECT_FALSE(p.has_zone_mark(sftp)); }, false },
        { "remove_zone_mark", [](AppPlatform const& p) { EXPECT_TRUE(p.remove_zone_mark("C:\\a.txt")); }, true },
        { "remove_zone_mark", [&](AppPlatform const& p) { EXPECT_TRUE(refused(p.remove_zone_mark(sftp))); }, false },
        { "list_places", [](AppPlatform const& p) { EXPECT_EQ(p.list_places().size(), 1u); }, true },
        { "folder_spaces", [&](AppPlatform const& p) { EXPECT_EQ(p.folder_spaces(mixed).size(), 1u); }, true },
        { "opens_with_this_program", [](AppPlatform const& p) { EXPECT_TRUE(p.opens_with_this_program(sftp)); },
            true },
        { "expand_path_text", [](AppPlatform const& p) { EXPECT_EQ(p.expand_path_text(sftp), sftp); }, true },
        { "format_time", [](AppPlatform const& p) { EXPECT_EQ(p.format_time(0), "t"); }, true },
        { "relative_time", [](AppPlatform const& p) { EXPECT_EQ(p.relative_time(0), "r"); }, true },
        { "items_local_unelevated",
            [&](AppPlatform const& p) { EXPECT_TRUE(p.items_local_unelevated(local)); }, true },
        { "items_local_unelevated",
            [&](AppPlatform const& p) { EXPECT_FALSE(p.items_local_unelevated(mixed)); }, false },
        { "local_time_of", [](AppPlatform const& p) { EXPECT_TRUE(p.local_time_of(0)); }, true },
        { "pointer_over_other_window", [](AppPlatform const& p) { EXPECT_TRUE(p.pointer_over_other_window(nullptr)); },
            true },
        { "escape_key_down", [](AppPlatform const& p) { EXPECT_TRUE(p.escape_key_down()); }, true },
        { "window_under_pointer", [](AppPlatform const& p) { EXPECT_TRUE(p.window_under_pointer()); }, true },
        { "forget_recent_item", [](AppPlatform const& p) { EXPECT_TRUE(p.forget_recent_item(sftp)); }, true },
        { "is_external_drive", [](AppPlatform const& p) { EXPECT_TRUE(p.is_external_drive("E:")); }, true },
        { "is_external_drive", [](AppPlatform const& p) { EXPECT_FALSE(p.is_external_drive("sftp://host/")); }, false },
        { "is_optical_drive", [](AppPlatform const& p) { EXPECT_TRUE(p.is_optical_drive("E:\\a")); }, true },
        { "is_optical_drive", [](AppPlatform const& p) { EXPECT_FALSE(p.is_optical_drive(sftp)); }, false },
        { "optical_media_state",
            [](AppPlatform const& p) { EXPECT_EQ(p.optical_media_state("E:"), OpticalMedia::Disc); }, true },
        { "optical_media_state",
            [](AppPlatform const& p) { EXPECT_EQ(p.optical_media_state(sftp), OpticalMedia::NotOptical); }, false },
        { "format_drive", [](AppPlatform const& p) { EXPECT_TRUE(p.format_drive("E:", nullptr)); }, true },
        { "format_drive", [&](AppPlatform const& p) { EXPECT_TRUE(refused(p.format_drive(sftp, nullptr))); }, false },
        { "eject", [](AppPlatform const& p) { EXPECT_TRUE(p.eject("E:\\")); }, true },
        { "open_terminal_here", [](AppPlatform const& p) { EXPECT_TRUE(p.open_terminal_here("cmd", "C:\\")); }, true },
        { "open_terminal_here",
            [&](AppPlatform const& p) { EXPECT_TRUE(refused(p.open_terminal_here("cmd", "sftp://host/home"))); },
            false },
        { "start_program", [](AppPlatform const& p) { EXPECT_TRUE(p.start_program("cmd.exe", { sftp })); }, true },
        { "run_with_shell", [](AppPlatform const& p) { EXPECT_TRUE(p.run_with_shell("C:\\a.bat", { sftp })); }, true },
        { "run_with_shell", [&](AppPlatform const& p) { EXPECT_TRUE(refused(p.run_with_shell(sftp, {}))); }, false },
        { "send_to_pipe", [](AppPlatform const& p) { EXPECT_TRUE(p.send_to_pipe("\\\\.\\pipe\\x", {})); }, true },
        { "decode_ansi_text", [](AppPlatform const& p) { EXPECT_EQ(p.decode_ansi_text({}), "text"); }, true },
        { "set_autostart", [](AppPlatform const& p) { EXPECT_TRUE(p.set_autostart(true)); }, true },
        { "set_start_menu_shortcut", [](AppPlatform const& p) { EXPECT_TRUE(p.set_start_menu_shortcut(false)); },
            true },
        { "app_user_model_id", [](AppPlatform const& p) { EXPECT_EQ(p.app_user_model_id(), "id"); }, true },
        { "give_taskbar_pins_app_id", [](AppPlatform const& p) { EXPECT_TRUE(p.give_taskbar_pins_app_id()); },
            true },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const inner = std::make_shared<RecordingPlatform>();
        auto const shell = remote_shell(inner);
        row.call(*shell);
        if (row.reaches_inner)
            EXPECT_EQ(inner->reached, std::vector<std::string> { row.name });
        else
            EXPECT_TRUE(inner->reached.empty());
    }
}

TEST(AppPlatform, FolderSpacesLeaveOutWhatDoesNotAnswer)
{
    test::TempDir folder;
    auto const platform = windows_platform(std::nullopt);
    auto const spaces = platform->folder_spaces({ folder.path(), "1:", folder.path() + "\\" });
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(spaces[0].path, folder.path());
    EXPECT_EQ(spaces[1].path, folder.path() + "\\");
    for (auto const& space : spaces) {
        EXPECT_GT(space.total, 0u);
        EXPECT_LE(space.free, space.total);
    }
}

TEST(AppPlatform, PlatformFailuresKeepWhatTheUserIsShown)
{
    test::LocaleGuard english("en");
    struct {
        char const* name;
        PlatformError error;
        std::string text;
    } const cases[] = {
        { "a failed call", PlatformError::os(OsError { -2147024891, "Access is denied." }), "Access is denied." },
        { "an I/O error", PlatformError::io(Error::from_kind(ErrorKind::NotFound, "read a.txt")), "read a.txt" },
        { "a path", PlatformError::path("C:\\a.txt", OsError { 5, "Access is denied." }),
            "C:\\a.txt: Access is denied." },
        { "a missing item", PlatformError::missing("report.docx"), "Can't undo: report.docx is no longer there" },
        { "failed items", PlatformError::items({ ItemFailure { "C:\\a", FailureReason::Other, "gone", {} } }), "a: gone" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert_platform_error(c.error).message(), c.text);
    }
    auto const unsupported = convert_platform_error(PlatformError::unsupported());
    EXPECT_TRUE(std::holds_alternative<AppError::Unsupported>(unsupported.which()));
    auto const os = app_error_from(Error::from_win32(5, "DeleteFileW"));
    ASSERT_TRUE(std::holds_alternative<OsError>(os.which()));
    EXPECT_EQ(std::get<OsError>(os.which()).code, hresult_from_win32(5));
}
