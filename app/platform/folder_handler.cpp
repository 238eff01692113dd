#include "app/platform/folder_handler.h"

#include "app/start/one_shot_roles.h"
#include "core/model/lower_case.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::platform::windows::folder_handler";

core::RegistryAccess const& registry_of(FolderHandler const& registrar)
{
    return registrar.registry ? *registrar.registry : core::current_user_registry();
}

FolderHandlerWork& work_of(FolderHandler const& registrar)
{
    static auto const unbuilt = unbuilt_folder_handler_work();
    return registrar.work ? *registrar.work : *unbuilt;
}

bool exists_for(FolderHandler const& registrar, std::string const& path)
{
    return registrar.program_exists ? registrar.program_exists(path) : program_file_exists(path);
}

core::FolderHandlerError outside_classes(std::string_view key)
{
    return { core::FolderHandlerError::Kind::OutsideClasses, std::string(key) };
}

Result<void, core::FolderHandlerError> check_classes_key(std::string_view key)
{
    if (!core::is_classes_key_path(key))
        return std::unexpected(outside_classes(key));
    return {};
}

void rewrite_com_class(FolderHandler const& registrar)
{
    auto const read = registry_of(registrar).read_value(com_class_command_key(), "");
    std::string const state = read
        ? describe(com_class_state(
              *read, registrar.executable, [&](std::string const& path) { return exists_for(registrar, path); }))
        : "unreadable: " + core::folder_handler_error_message(read.error());
    auto written = [&]() -> Result<void, core::FolderHandlerError> {
        if (auto checked = check_classes_key(com_class_command_key()); !checked)
            return checked;
        if (auto rewritten = work_of(registrar).rewrite_com_class(registrar.executable); !rewritten)
            return std::unexpected(std::move(rewritten.error()));
        return {};
    }();
    if (written)
        VUMO_LOG_INFO(log_target, "folder handler: COM class written anew (was {}) for {}", state, registrar.executable);
    else
        VUMO_LOG_WARN(log_target, "folder handler: cannot write the COM class anew ({}): {}", state, written.error());
}

bool verbs_delegate_now(FolderHandler const& registrar)
{
    auto const read = registry_of(registrar).read_value(folder_open_command_key, "DelegateExecute");
    if (!read || !*read)
        return false;
    auto const text = core::reg_value_text(**read);
    return text && text->size() == std::string_view(folder_com_class_id).size()
        && core::to_lower(*text) == core::to_lower(folder_com_class_id);
}

void take_over(FolderHandler const& registrar, bool win_e)
{
    auto& work = work_of(registrar);
    bool const delegating = verbs_delegate_now(registrar);
    auto counts = [&]() -> Result<RegistrationCounts, core::FolderHandlerError> {
        if (!registrar.com_reaches)
            return work.apply_registration(registrar.executable, win_e, !delegating);
        auto const com = work.write_com_class(registrar.executable);
        if (!com)
            return std::unexpected(com.error());
        bool const reaches = registrar.com_reaches(registrar.executable);
        if (reaches != delegating)
            VUMO_LOG_INFO(log_target, "folder handler: folder verbs {}",
                reaches ? "call Vumo over COM" : "run the command (COM does not reach Vumo)");
        auto applied = work.apply_registration(registrar.executable, win_e, !reaches);
        if (applied) {
            applied->written += com->written;
            applied->repaired += com->repaired;
        }
        return applied;
    }();
    if (!counts)
        VUMO_LOG_WARN(log_target, "folder handler: cannot register: {}", counts.error());
    else if (counts->given_back > 0)
        VUMO_LOG_INFO(log_target, "folder handler: Win+E back to File Explorer ({} values)", counts->given_back);
    else if (counts->written > 0)
        VUMO_LOG_INFO(log_target, "folder handler: wrote {} values ({} repaired) for {}", counts->written,
            counts->repaired, registrar.executable);
    else
        VUMO_LOG_INFO(log_target, "folder handler: already registered for {}", registrar.executable);
}

Result<std::pair<size_t, size_t>, core::FolderHandlerError> restore(FolderHandler const& registrar)
{
    auto& work = work_of(registrar);
    auto loaded = work.load_backup();
    if (!loaded)
        return std::unexpected(std::move(loaded.error()));
    FolderHandlerBackup backup;
    if (*loaded)
        backup = std::move(**loaded);
    else
        backup.entries = work.registration_entries("vumo.exe");
    size_t restored = 0;
    size_t left = 0;
    for (auto const& entry : backup.entries) {
        if (auto checked = check_classes_key(entry.key); !checked)
            return std::unexpected(std::move(checked.error()));
        auto const outcome = restore_backup_entry(registry_of(registrar), entry);
        if (!outcome)
            return std::unexpected(outcome.error());
        restored += *outcome == EntryRestore::Restored;
        left += *outcome == EntryRestore::Left;
    }
    if (auto removed = work.remove_created_keys(backup.created_keys); !removed)
        return std::unexpected(std::move(removed.error()));
    if (auto deleted = work.delete_backup(); !deleted)
        return std::unexpected(std::move(deleted.error()));
    return std::pair(restored, left);
}

class UnbuiltWork final : public FolderHandlerWork {
public:
    Result<RegistrationCounts, core::FolderHandlerError> write_com_class(std::string const&) override
    {
        return refuse();
    }
    Result<RegistrationCounts, core::FolderHandlerError> rewrite_com_class(std::string const&) override
    {
        return refuse();
    }
    Result<RegistrationCounts, core::FolderHandlerError> apply_registration(std::string const&, bool, bool) override
    {
        return refuse();
    }
    Result<std::optional<FolderHandlerBackup>, core::FolderHandlerError> load_backup() override
    {
        return std::nullopt;
    }
    Result<void, core::FolderHandlerError> delete_backup() override { return {}; }
    std::vector<FolderHandlerBackupEntry> registration_entries(std::string const&) override { return {}; }
    Result<void, core::FolderHandlerError> remove_created_keys(std::vector<std::string> const&) override
    {
        return {};
    }

private:
    static std::unexpected<core::FolderHandlerError> refuse()
    {
        return std::unexpected(core::FolderHandlerError {
            core::FolderHandlerError::Kind::RegistryFailed, "taking folder opens over is not part of this build" });
    }
};

} // namespace

std::string com_class_command_key()
{
    return fmt::format("Software\\Classes\\CLSID\\{}\\LocalServer32", folder_com_class_id);
}

std::optional<std::string> quoted_command_program(std::string_view command)
{
    if (command.size() < 3 || command.front() != '"' || command.back() != '"')
        return std::nullopt;
    std::string_view const inner = command.substr(1, command.size() - 2);
    if (inner.find('"') != std::string_view::npos)
        return std::nullopt;
    return std::string(inner);
}

ComClassState com_class_state(std::optional<core::RegValue> const& command, std::string_view executable,
    std::function<bool(std::string const&)> const& exists)
{
    using Kind = ComClassState::Kind;
    if (!command)
        return { Kind::Missing, {} };
    auto const text = core::reg_value_text(*command);
    auto program = text ? quoted_command_program(*text) : std::nullopt;
    if (!program)
        return { Kind::Broken, {} };
    if (core::to_lower(*program) == core::to_lower(executable))
        return { Kind::This, {} };
    if (!exists(*program))
        return { Kind::Gone, std::move(*program) };
    return { Kind::Other, std::move(*program) };
}

std::string describe(ComClassState const& state)
{
    using Kind = ComClassState::Kind;
    switch (state.kind) {
    case Kind::This:
        return "This";
    case Kind::Missing:
        return "Missing";
    case Kind::Broken:
        return "Broken";
    case Kind::Other:
    case Kind::Gone: {
        std::string text = state.kind == Kind::Other ? "Other(" : "Gone(";
        append_debug_quoted(text, state.path);
        return text + ")";
    }
    }
    return {};
}

Result<EntryRestore, core::FolderHandlerError> restore_backup_entry(
    core::RegistryAccess const& registry, FolderHandlerBackupEntry const& entry)
{
    auto const current = registry.read_value(entry.key, entry.value_name);
    if (!current)
        return std::unexpected(current.error());
    if (*current == entry.prior)
        return EntryRestore::Unchanged;
    if (*current != entry.written)
        return EntryRestore::Left;
    auto const put_back = entry.prior ? registry.write_value(entry.key, entry.value_name, *entry.prior)
                                      : registry.delete_value(entry.key, entry.value_name);
    if (!put_back)
        return std::unexpected(put_back.error());
    return EntryRestore::Restored;
}

std::shared_ptr<FolderHandlerWork> unbuilt_folder_handler_work() { return std::make_shared<UnbuiltWork>(); }

std::optional<uint8_t> handle_folder_handler_request(
    FolderHandler const& registrar, FolderHandlerMemory& memory, FolderHandlerPair request)
{
    std::optional<bool> const previous = std::exchange(memory.previous, request.open_folders_in_vumo);
    if (request.open_folders_in_vumo) {
        // The class is checked once per run, and only when the run starts by taking over.
        if (!previous)
            rewrite_com_class(registrar);
        take_over(registrar, request.win_e_opens_vumo);
        if (!previous)
            return 0;
        return *previous ? std::nullopt : std::optional<uint8_t>(1);
    }
    // A backup that cannot be read keeps the registry as it is.
    if (auto const loaded = work_of(registrar).load_backup(); !loaded)
        VUMO_LOG_WARN(log_target, "folder handler: cannot restore: {}", loaded.error());
    else
        restore_folder_handler(registrar);
    return previous.value_or(false) ? std::optional<uint8_t>(2) : std::nullopt;
}

void run_folder_handler(FolderHandler const& registrar, Receiver<FolderHandlerPair> requests)
{
    FolderHandlerMemory memory;
    while (auto request = requests.recv()) {
        // Only the newest pair counts: the ones queued behind it are already out of date.
        while (auto newer = requests.try_recv())
            request = std::move(*newer);
        auto const outcome = handle_folder_handler_request(registrar, memory, *request);
        if (outcome && registrar.outcomes)
            registrar.outcomes->send(*outcome);
    }
}

void restore_folder_handler(FolderHandler const& registrar)
{
    if (auto const done = restore(registrar))
        VUMO_LOG_INFO(log_target, "folder handler: restored {} values ({} left as other programs set them)",
            done->first, done->second);
    else
        VUMO_LOG_WARN(log_target, "folder handler: cannot restore: {}", done.error());
}

} // namespace vumo::app
