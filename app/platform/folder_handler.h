#pragma once

// Taking folder opens over from File Explorer for the current user, on the thread
// "folder-handler": the settings send their newest pair of flags, and the thread registers the
// program as the folder handler, gives Win+E back, or puts File Explorer's values back from the
// backup. The registry writes of the registration itself, its backup file and the program's COM
// class go through `FolderHandlerWork`; this side decides what to do with them, in which order,
// and what the log and the start-up learn of it. No failure ends the thread.

#include "app/start/start_services.h"
#include "core/folder_handler/folder_handler_error.h"
#include "core/folder_handler/registry_access.h"
#include "platform/channel.h"
#include "platform/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// The key of the program's folder class's server command.
std::string com_class_command_key();
// The key of the shell's "open" verb for folders, whose DelegateExecute names the class when the
// verbs call the program over COM.
inline constexpr std::string_view folder_open_command_key = "Software\\Classes\\Folder\\shell\\open\\command";

// What the registry held for the program's folder class before the thread wrote it anew.
struct ComClassState {
    enum class Kind : uint8_t {
        This, // the command names this executable
        Other, // another executable that exists
        Missing, // no command at all
        Gone, // an executable that no longer exists
        Broken, // not text, or not one quoted program path with nothing after it
    };
    Kind kind = Kind::Missing;
    std::string path; // for Other and Gone

    friend bool operator==(ComClassState const&, ComClassState const&) = default;
};

// The state of the class's command `command` (none: no value) for `executable`; the paths are
// compared in lower case, and `exists` tells whether a program file is still there.
ComClassState com_class_state(std::optional<core::RegValue> const& command, std::string_view executable,
    std::function<bool(std::string const&)> const& exists);
// The state as the log shows it: the name, with the path quoted and escaped for Other and Gone
// (`Gone("C:\\old\\vumo.exe")`).
std::string describe(ComClassState const& state);

// The program of a command that is one double-quoted path and nothing else.
std::optional<std::string> quoted_command_program(std::string_view command);

// A value the registration replaced: where, what the program wrote, and what was there before
// (none: nothing was).
struct FolderHandlerBackupEntry {
    std::string key;
    std::string value_name;
    core::RegValue written;
    std::optional<core::RegValue> prior;

    friend bool operator==(FolderHandlerBackupEntry const&, FolderHandlerBackupEntry const&) = default;
};

struct FolderHandlerBackup {
    uint32_t version = 1;
    std::vector<FolderHandlerBackupEntry> entries;
    std::vector<std::string> created_keys;
};

enum class EntryRestore : uint8_t {
    Restored, // the prior value is back, or the program's value gone when there was none
    Unchanged, // the registry already holds the prior value
    Left, // another program changed the value since: it stays as that program set it
};
// Puts an entry's prior value back when the registry still holds what the program wrote.
Result<EntryRestore, core::FolderHandlerError> restore_backup_entry(
    core::RegistryAccess const& registry, FolderHandlerBackupEntry const& entry);

// The numbers of registry values a registration step wrote, of those it repaired (written
// before, changed since), and of those given back to File Explorer for Win+E.
struct RegistrationCounts {
    size_t written = 0;
    size_t repaired = 0;
    size_t given_back = 0;
};

// The registry writes of taking folder opens over, the backup of what they replace and the
// program's COM class.
class FolderHandlerWork {
public:
    virtual ~FolderHandlerWork() = default;
    // Writes the class's values, its server command being the quoted `executable`.
    virtual Result<RegistrationCounts, core::FolderHandlerError> write_com_class(std::string const& executable) = 0;
    // Deletes the class's server command, and its key once empty, then writes the class again.
    virtual Result<RegistrationCounts, core::FolderHandlerError> rewrite_com_class(std::string const& executable) = 0;
    // Writes the folder verbs (over COM, or as command lines) and the Win+E entries, keeping each
    // replaced value in the backup first; with Win+E off its entries are given back.
    virtual Result<RegistrationCounts, core::FolderHandlerError> apply_registration(
        std::string const& executable, bool win_e, bool use_command_line)
        = 0;
    // None when there is no backup file.
    virtual Result<std::optional<FolderHandlerBackup>, core::FolderHandlerError> load_backup() = 0;
    // A missing file is no error.
    virtual Result<void, core::FolderHandlerError> delete_backup() = 0;
    // What the registration writes for `executable` with both flags on.
    virtual std::vector<FolderHandlerBackupEntry> registration_entries(std::string const& executable) = 0;
    virtual Result<void, core::FolderHandlerError> remove_created_keys(std::vector<std::string> const& keys) = 0;
};

// The work of this build: the registration and its backup come with the takeover of folder
// opens. Until then it writes nothing, so folder opening is never taken from File Explorer
// without a working replacement: writing refuses with a registry error, there is no backup, and
// the registration has no entries.
std::shared_ptr<FolderHandlerWork> unbuilt_folder_handler_work();

// What the thread keeps between requests: the previous request's take-over flag.
struct FolderHandlerMemory {
    std::optional<bool> previous;
};

// Acts on one request; the outcome for the start-up, when there is one: 0 after the run's first
// request turned the take-over on, 1 after it was turned on again, 2 after it was turned off.
std::optional<uint8_t> handle_folder_handler_request(
    FolderHandler const& registrar, FolderHandlerMemory& memory, FolderHandlerPair request);

// The body of "folder-handler": acts on the newest of the queued requests until every sender is gone.
void run_folder_handler(FolderHandler const& registrar, Receiver<FolderHandlerPair> requests);

// Puts back what the registration replaced, where the registry still holds the program's values,
// deletes the keys it created and the backup. Without a backup the values the registration writes
// are taken back where they still name the program.
void restore_folder_handler(FolderHandler const& registrar);

// Whether a program file is there.
bool program_file_exists(std::string const& path);

} // namespace vumo::app
