#include "app/start/app_main.h"

#include "app/bench/bench_modes.h"
#include "app/start/edit_menu_labels.h"
#include "app/start/explorer_glue.h"
#include "app/start/one_shot_roles.h"
#include "app/start/start_steps.h"
#include "platform/utf.h"

#include <atomic>

namespace vumo::app {

namespace {

std::atomic<bool> g_after_update_mark { false };

bool is_valid_utf16(std::wstring_view text)
{
    // Converting and back keeps the units exactly when there is no unpaired surrogate.
    return to_wide_nul(to_utf8(text)) == text;
}

} // namespace

void set_after_update_mark(bool mark) { g_after_update_mark.store(mark, std::memory_order_relaxed); }

bool take_after_update_mark() { return g_after_update_mark.exchange(false, std::memory_order_relaxed); }

std::optional<std::string> classify_start_target(StartOptions& options, std::function<bool()> const& win_e_opens_vumo)
{
    if (!options.path || !is_valid_utf16(*options.path))
        return std::nullopt;
    std::string const path = to_utf8(*options.path);
    ExplorerTarget const target = parse_explorer_target(path);
    if (auto const* hand_back = std::get_if<HandBackTarget>(&target))
        return hand_back->text;
    if (std::holds_alternative<ThisPcTarget>(target)) {
        if (!win_e_opens_vumo())
            return path;
        options.path.reset();
    } else if (std::holds_alternative<RecycleBinTarget>(target)) {
        options.path.reset();
        options.target_kind = TargetKind::RecycleBin;
    }
    return std::nullopt;
}

int app_main(std::span<std::wstring const> args, InteractiveStart const& start_gui)
{
    ui::set_edit_menu_label_provider(translated_edit_menu_label);
    // The host roles run before anything else reads the arguments: their one argument is no path.
    if (child_role(args) != ChildRole::None) {
        start_gui(StartOptions {});
        return 0;
    }
    Role const role = role_of(args);
    if (role != Role::Start) {
        std::vector<std::string> const texts = role_arguments(args);
        switch (role) {
        case Role::Api:
            return run_api_role(texts);
        case Role::IndexDaemon:
            return run_index_daemon_role(texts);
        case Role::Uninstall:
            return run_uninstall_role(texts);
        case Role::PickFile:
            return run_pick_file_role();
        case Role::ComCheck:
            return run_com_check_role();
        case Role::RegisterElevated:
        case Role::UnregisterElevated:
            return run_machine_class_role(texts);
        case Role::Start:
            break;
        }
    }

    ParsedStart parsed = parse_start_options(args);
    set_after_update_mark(parsed.after_update);
    StartOptions& options = parsed.options;
    if (auto hand_back = classify_start_target(options, [] { return read_setting_flag("win_e_opens_vumo"); })) {
        hand_back_to_explorer(*hand_back);
        return 0;
    }
    if (options.restore_explorer)
        return run_restore_explorer_role();
    if (options.bench == BenchChoice::Index || options.bench == BenchChoice::List)
        return run_bench_mode(options);
    start_gui(std::move(options));
    return 0;
}

} // namespace vumo::app
