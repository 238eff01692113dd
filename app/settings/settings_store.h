#pragma once

// The SettingsStore: the application's one owner of the settings record, a global store of the
// UI framework. It loads settings.json on the thread "settings-load" while the first window is
// built (the UI thread waits at most 60 ms, then installs the result later from a task), lets
// views read the record and change it through update_settings, and writes it back 500 ms after
// the last change on short-lived "settings-save" threads. The write lock orders those threads and
// the generation test drops a snapshot older than the last one written; a quit writes a pending
// change at once.
//
// Everything here runs on the UI thread, except the loader (which hands its one result over a
// channel) and the writers (which touch only their own snapshot and the shared write state).

#include "app/settings/settings.h"
#include "gui/app/app.h"
#include "gui/exec/task.h"
#include "platform/locked.h"
#include "platform/thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

inline constexpr auto settings_load_wait = std::chrono::milliseconds(60);
inline constexpr auto settings_save_delay = std::chrono::milliseconds(500);
inline constexpr size_t recent_limit = 50;

// What the loader hands to the UI thread.
struct LoadedSettings {
    Settings settings;
    bool first_run = false;
};

// Reads the document on the loader's thread: the record, or the defaults with `first_run` when no
// file exists, or the defaults after copying an unusable file to <name>.unreadable-<seconds>.
using SettingsLoader = std::function<LoadedSettings(std::string const& path)>;
LoadedSettings load_settings(std::string const& path);

// The document's record, or none when it cannot be read or the reader refuses it (logged).
std::optional<Settings> read_settings_file(std::string const& path);

// The start-up's finding about the redirection-trust mitigation policy, kept for the install.
enum class RedirectionGuardState : uint8_t {
    NotDetermined = 0,
    Off = 1,
    On = 2,
    OnForEveryProgram = 3,
};
void set_redirection_guard_state(RedirectionGuardState state);
RedirectionGuardState redirection_guard_state();

// The generation of the last write that succeeded, under the lock held across each write.
struct SettingsWriteState {
    Locked<uint64_t> written_generation;
};

// Writes the snapshot unless a newer generation has been written already; on success records this
// generation. A failure is logged and leaves the recorded generation as it was.
void write_settings_if_newer(
    SettingsWriteState& state, std::string const& path, Settings const& snapshot, uint64_t generation);

// Short-lived named worker threads (the store's writers, export and import workers); each is
// joined once it has finished, and all of them when the owner goes.
class SaveThreads {
public:
    SaveThreads() = default;
    SaveThreads(SaveThreads&&) noexcept = default;
    SaveThreads& operator=(SaveThreads&&) noexcept = default;
    ~SaveThreads() { join_all(); }

    enum class OnFailure : uint8_t {
        Silent, // the caller's feature simply waits for its next chance
        Log, // an error line: "failed to spawn thread NAME: ERROR"
    };
    // False when the thread could not be started; the work (and any channel sender it holds) is
    // dropped.
    bool spawn(std::string name, std::move_only_function<void()> work, OnFailure on_failure = OnFailure::Log);
    void join_all();

private:
    struct Writer {
        Thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Writer> m_writers;
};

struct SettingsStore {
    Settings settings = default_settings();
    std::optional<std::string> path;
    uint64_t save_generation = 0;
    std::shared_ptr<SettingsWriteState> write_state = std::make_shared<SettingsWriteState>();
    gui::Task<void> save_task;
    bool loaded = false;
    bool first_run = false;
    std::optional<Path> previous_last_folder;

    // The loader thread, the task that installs a late load, and the writers.
    Thread load_thread;
    gui::Task<void> install_task;
    SaveThreads save_threads;
};

// Creates the store, installs it as the app global (replacing one before it) and starts the load;
// without a path it serves defaults and never reads or writes a file. `loader` stands in for
// load_settings in tests.
gui::Entity<SettingsStore> init_settings_store(
    gui::App& app, std::optional<std::string> path, SettingsLoader loader = load_settings);
// The installed store; one without a path is made first when none is installed.
gui::Entity<SettingsStore> settings_store(gui::App& app);
// Whether a store is installed.
bool settings_store_installed(gui::App const& app);

// The one way to change the record: applies `change`, and when the record then differs, notifies
// the store's observers and, once the load is installed, schedules a save.
void update_settings(gui::App& app, std::function<void(Settings&)> const& change);
// The same from inside an update of the store.
void update_settings(
    SettingsStore& store, gui::Context<SettingsStore>& cx, std::function<void(Settings&)> const& change);

// Raises the save generation and (re)starts the 500 ms wait before a write. Only while loaded.
void schedule_save(SettingsStore& store, gui::Context<SettingsStore>& cx);

// Installs a load result (the loader's message) into the store.
void install_loaded_settings(SettingsStore& store, gui::Context<SettingsStore>& cx, LoadedSettings message);

// Puts `folder` at the front of `recent`, drops its other copies and keeps 50 entries.
void push_recent(Settings& settings, Path const& folder);

// Paths equal component by component: either separator, repeated and trailing separators make no
// difference; letter case does.
bool same_path(std::string_view a, std::string_view b);

// Copies into `target` each member of `older` whose key it lacks, after its own members.
void merge_rest_keys(core::json::Object& target, core::json::Object const& older);

// Puts a remote place at the front of `remote_places`, carrying the unknown members of the entry
// it replaces and removing every other entry with its address.
void remember_remote_place(Settings& settings, RemotePlace place);

} // namespace vumo::app
