#include "app/platform/app_platform.h"

#include "core/location/remote_address.h"
#include "core/net/network_path.h"

#include <algorithm>

namespace vumo::app {

namespace {

// A path is on a server when it parses as a remote address; text that is not well-formed UTF-8
// does not parse, so it stays local.
bool on_server(std::string_view path) { return core::parse_remote_address(path, core::PercentDecode::No).has_value(); }

bool any_on_server(std::vector<std::string> const& paths) { return std::ranges::any_of(paths, on_server); }

// Stands in front of the Windows form: an item on a server never reaches a Windows call.
class RemoteShell final : public AppPlatform {
public:
    explicit RemoteShell(std::shared_ptr<AppPlatform> inner)
        : m_inner(std::move(inner))
    {
    }

    std::optional<ItemSize> size_on_disk(std::string_view path) const override
    {
        if (on_server(path))
            return std::nullopt;
        return m_inner->size_on_disk(path);
    }
    Result<void, AppError> change_attributes(
        std::vector<std::string> const& paths, uint32_t set, uint32_t clear) const override
    {
        if (any_on_server(paths))
            return AppError(AppError::NotOnRemote {});
        return m_inner->change_attributes(paths, set, clear);
    }
    std::optional<std::string> associated_app_name(std::string_view path) const override
    {
        if (on_server(path))
            return std::nullopt;
        return m_inner->associated_app_name(path);
    }
    std::optional<VolumeFacts> volume_facts(std::string_view root) const override
    {
        if (on_server(root))
            return std::nullopt;
        return m_inner->volume_facts(root);
    }
    bool has_zone_mark(std::string_view path) const override { return !on_server(path) && m_inner->has_zone_mark(path); }
    Result<void, AppError> remove_zone_mark(std::string_view path) const override
    {
        if (on_server(path))
            return AppError(AppError::NotOnRemote {});
        return m_inner->remove_zone_mark(path);
    }
    std::vector<PlaceEntry> list_places() const override
    {
        // Portable devices join the list once the remote-location code keeps the list of the
        // connected ones; until then there are none to add.
        return m_inner->list_places();
    }
    std::vector<FolderSpace> folder_spaces(std::vector<std::string> const& paths) const override
    {
        return m_inner->folder_spaces(paths);
    }
    bool opens_with_this_program(std::string_view path) const override
    {
        return m_inner->opens_with_this_program(path);
    }
    std::string expand_path_text(std::string_view text) const override { return m_inner->expand_path_text(text); }
    std::string format_time(FileTimeCount time) const override { return m_inner->format_time(time); }
    std::string relative_time(FileTimeCount time) const override { return m_inner->relative_time(time); }
    bool items_local_unelevated(std::vector<std::string> const& paths) const override
    {
        return !any_on_server(paths) && m_inner->items_local_unelevated(paths);
    }
    std::optional<LocalTime> local_time_of(FileTimeCount time) const override { return m_inner->local_time_of(time); }
    bool pointer_over_other_window(void* window) const override { return m_inner->pointer_over_other_window(window); }
    bool escape_key_down() const override { return m_inner->escape_key_down(); }
    std::optional<PointerSpot> window_under_pointer() const override { return m_inner->window_under_pointer(); }
    Result<void, AppError> forget_recent_item(std::string_view path) const override
    {
        return m_inner->forget_recent_item(path);
    }
    bool is_external_drive(std::string_view root) const override
    {
        return !on_server(root) && m_inner->is_external_drive(root);
    }
    bool is_optical_drive(std::string_view path) const override
    {
        return !on_server(path) && m_inner->is_optical_drive(path);
    }
    OpticalMedia optical_media_state(std::string_view root) const override
    {
        if (on_server(root))
            return OpticalMedia::NotOptical;
        return m_inner->optical_media_state(root);
    }
    Result<void, AppError> format_drive(std::string_view path, void* owner) const override
    {
        if (on_server(path))
            return AppError(AppError::NotOnRemote {});
        return m_inner->format_drive(path, owner);
    }
    Result<void, AppError> eject(std::string_view path) const override { return m_inner->eject(path); }
    Result<void, AppError> open_terminal_here(std::string_view command, std::string_view folder) const override
    {
        if (on_server(folder))
            return AppError(AppError::NotOnRemote {});
        return m_inner->open_terminal_here(command, folder);
    }
    Result<void, AppError> start_program(
        std::string_view program, std::vector<std::string> const& arguments) const override
    {
        return m_inner->start_program(program, arguments);
    }
    Result<void, AppError> run_with_shell(std::string_view file, std::vector<std::string> const& arguments) const override
    {
        if (on_server(file))
            return AppError(AppError::NotOnRemote {});
        return m_inner->run_with_shell(file, arguments);
    }
    Result<void, AppError> send_to_pipe(std::string_view pipe, std::span<uint8_t const> message) const override
    {
        return m_inner->send_to_pipe(pipe, message);
    }
    std::string decode_ansi_text(std::span<uint8_t const> bytes) const override
    {
        return m_inner->decode_ansi_text(bytes);
    }
    Result<void, AppError> set_autostart(bool on) const override { return m_inner->set_autostart(on); }
    Result<void, AppError> set_start_menu_shortcut(bool on) const override
    {
        return m_inner->set_start_menu_shortcut(on);
    }
    std::optional<std::string> app_user_model_id() const override { return m_inner->app_user_model_id(); }
    Result<size_t, AppError> give_taskbar_pins_app_id() const override { return m_inner->give_taskbar_pins_app_id(); }

private:
    std::shared_ptr<AppPlatform> m_inner;
};

} // namespace

bool items_local_unelevated_with(LocalPathFacts const& facts, std::vector<std::string> const& paths)
{
    if (facts.process_elevated())
        return false;
    for (auto const& path : paths) {
        if (on_server(path))
            return false;
        switch (core::network_path_class(path)) {
        case core::NetworkPathClass::Network:
            return false;
        case core::NetworkPathClass::AskDrive:
            if (facts.drive_is_remote(path[0]))
                return false;
            break;
        case core::NetworkPathClass::Local:
            break;
        }
    }
    return true;
}

std::shared_ptr<AppPlatform> remote_shell(std::shared_ptr<AppPlatform> inner)
{
    return std::make_shared<RemoteShell>(std::move(inner));
}

} // namespace vumo::app
