#include "app/platform/app_platform.h"

#include "app/platform/opening.h"
#include "app/platform/program_starts.h"
#include "app/platform/shell_lookups.h"
#include "app/platform/shortcuts.h"
#include "app/platform/system_folders.h"
#include "platform/windows/process.h"

#include <windows.h>

namespace vumo::app {

namespace {

class SystemPathFacts final : public LocalPathFacts {
public:
    // Elevation does not change while the process runs; an answer Windows cannot give counts as
    // elevated, which only sends the items the copy engine's way.
    bool process_elevated() const override
    {
        static bool const elevated = process_is_elevated(GetCurrentProcess()) != Elevation::NotElevated;
        return elevated;
    }
    bool drive_is_remote(char letter) const override
    {
        wchar_t const root[] = { static_cast<wchar_t>(static_cast<unsigned char>(letter)), L':', L'\\', 0 };
        return GetDriveTypeW(root) == DRIVE_REMOTE;
    }
};

class WindowsPlatform final : public AppPlatform {
public:
    WindowsPlatform(std::optional<std::string> app_id, std::shared_ptr<LocalPathFacts const> facts)
        : m_app_id(std::move(app_id))
        , m_facts(std::move(facts))
    {
    }

    std::optional<ItemSize> size_on_disk(std::string_view path) const override { return app::size_on_disk(path); }
    Result<void, AppError> change_attributes(
        std::vector<std::string> const& paths, uint32_t set, uint32_t clear) const override
    {
        return app::change_attributes(paths, set, clear);
    }
    std::optional<std::string> associated_app_name(std::string_view path) const override
    {
        return app::associated_app_name(path);
    }
    std::optional<VolumeFacts> volume_facts(std::string_view root) const override { return app::volume_facts(root); }
    bool has_zone_mark(std::string_view path) const override { return app::has_zone_mark(path); }
    Result<void, AppError> remove_zone_mark(std::string_view path) const override
    {
        return app::remove_zone_mark(path);
    }
    std::vector<PlaceEntry> list_places() const override { return app::list_places(); }
    std::vector<FolderSpace> folder_spaces(std::vector<std::string> const& paths) const override
    {
        std::vector<FolderSpace> spaces;
        for (auto const& path : paths) {
            if (auto const space = free_space(path))
                spaces.push_back({ path, space->free, space->total });
        }
        return spaces;
    }
    bool opens_with_this_program(std::string_view path) const override { return app::opens_with_this_program(path); }
    std::string expand_path_text(std::string_view text) const override { return app::expand_path_text(text); }
    std::string format_time(FileTimeCount time) const override { return app::format_time(time); }
    std::string relative_time(FileTimeCount time) const override { return app::relative_time(time); }
    bool items_local_unelevated(std::vector<std::string> const& paths) const override
    {
        return items_local_unelevated_with(*m_facts, paths);
    }
    std::optional<LocalTime> local_time_of(FileTimeCount time) const override
    {
        return local_time_of_filetime(time);
    }
    bool pointer_over_other_window(void* window) const override { return app::pointer_over_other_window(window); }
    bool escape_key_down() const override { return app::escape_key_down(); }
    std::optional<PointerSpot> window_under_pointer() const override { return app::window_under_pointer(); }
    Result<void, AppError> forget_recent_item(std::string_view path) const override
    {
        return app::forget_recent_item(path);
    }
    bool is_external_drive(std::string_view root) const override { return app::is_external_drive(root); }
    bool is_optical_drive(std::string_view path) const override { return app::is_optical_drive(path); }
    OpticalMedia optical_media_state(std::string_view root) const override { return app::optical_media_state(root); }
    Result<void, AppError> format_drive(std::string_view path, void* owner) const override
    {
        return app::format_drive(path, owner);
    }
    Result<void, AppError> eject(std::string_view path) const override { return app::eject(path); }
    Result<void, AppError> open_terminal_here(std::string_view command, std::string_view folder) const override
    {
        return app::open_terminal_here(command, folder);
    }
    Result<void, AppError> start_program(
        std::string_view program, std::vector<std::string> const& arguments) const override
    {
        return app::start_program(program, arguments);
    }
    Result<void, AppError> run_with_shell(std::string_view file, std::vector<std::string> const& arguments) const override
    {
        return app::run_with_shell(file, arguments);
    }
    Result<void, AppError> send_to_pipe(std::string_view pipe, std::span<uint8_t const> message) const override
    {
        return app::send_to_pipe(pipe, message);
    }
    std::string decode_ansi_text(std::span<uint8_t const> bytes) const override
    {
        return app::decode_ansi_text(bytes);
    }
    Result<void, AppError> set_autostart(bool on) const override { return app::set_autostart(on, program_app_id()); }
    Result<void, AppError> set_start_menu_shortcut(bool on) const override
    {
        return app::set_start_menu_shortcut(on, program_app_id());
    }
    std::optional<std::string> app_user_model_id() const override { return m_app_id; }
    Result<size_t, AppError> give_taskbar_pins_app_id() const override
    {
        return app::give_taskbar_pins_app_id(program_app_id());
    }

private:
    std::optional<std::string> m_app_id;
    std::shared_ptr<LocalPathFacts const> m_facts;
};

} // namespace

std::shared_ptr<AppPlatform> windows_platform_with(
    std::optional<std::string> app_id, std::shared_ptr<LocalPathFacts const> facts)
{
    return std::make_shared<WindowsPlatform>(std::move(app_id), std::move(facts));
}

std::shared_ptr<AppPlatform> windows_platform(std::optional<std::string> app_id)
{
    static auto const facts = std::make_shared<SystemPathFacts const>();
    return windows_platform_with(std::move(app_id), facts);
}

} // namespace vumo::app
