#include "app/settings/settings_store.h"

#include "app/settings/settings_document.h"
#include "app/settings/settings_files.h"
#include "app/settings/settings_reader.h"
#include "core/json/reader.h"
#include "gui/exec/channel.h"
#include "gui/exec/executor.h"
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ranges>
#include <thread>

namespace vumo::app {

namespace {

// The UI thread's wait ends this much before settings_load_wait, for what follows it.
constexpr auto settings_wait_allowance = std::chrono::milliseconds(1);
// A timed wait wakes up to two milliseconds late (under Wine, measured by
// bench/settings_store_bench.cpp): it sleeps until this long before the deadline, and the rest is
// checked in turns with other threads.
constexpr auto settings_wake_lateness = std::chrono::milliseconds(3);

// The loader's result when it comes by the deadline.
Result<LoadedSettings, RecvError> receive_by(
    vumo::Receiver<LoadedSettings>& rx, std::chrono::steady_clock::time_point deadline)
{
    auto message = rx.recv_until(deadline - settings_wake_lateness);
    while (!message && message.error() == RecvError::Empty && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        message = rx.try_recv();
    }
    return message;
}

constexpr char const* log_target = "vumo_app::settings";

std::atomic<uint8_t> g_redirection_guard_state { 0 };

struct SettingsStoreGlobal {
    gui::Entity<SettingsStore> store;
};

uint64_t seconds_since_1970()
{
    auto const seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

std::vector<std::string_view> path_components(std::string_view path)
{
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        auto const end = path.find_first_of("\\/", start);
        auto const piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty())
            components.push_back(piece);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return components;
}

bool starts_with_separator(std::string_view path) { return !path.empty() && (path[0] == '\\' || path[0] == '/'); }

void quit_write(gui::WeakEntity<SettingsStore> const& weak, gui::App& app)
{
    struct Work {
        std::shared_ptr<SettingsWriteState> state;
        std::string path;
        Settings snapshot;
        uint64_t generation;
    };
    std::optional<Work> work;
    (void)weak.update(app, [&](SettingsStore& store, gui::Context<SettingsStore>&) {
        if (!store.path || !store.loaded || !store.save_task)
            return;
        // Dropping the pending task cancels a write still waiting for its delay.
        auto pending = std::move(store.save_task);
        work.emplace(store.write_state, *store.path, store.settings, store.save_generation);
    });
    // The quit waits for this write; the generation test makes it free when the last scheduled
    // write already stored the same generation.
    if (work)
        write_settings_if_newer(*work->state, work->path, work->snapshot, work->generation);
}

} // namespace

void set_redirection_guard_state(RedirectionGuardState state)
{
    g_redirection_guard_state.store(static_cast<uint8_t>(state), std::memory_order_relaxed);
}

RedirectionGuardState redirection_guard_state()
{
    return static_cast<RedirectionGuardState>(g_redirection_guard_state.load(std::memory_order_relaxed));
}

std::optional<Settings> read_settings_file(std::string const& path)
{
    auto bytes = read_whole_file(path);
    if (!bytes)
        return std::nullopt;
    auto parsed = parse_settings(core::json::strip_byte_order_mark(*bytes));
    if (!parsed) {
        VUMO_LOG_WARN(log_target, "invalid settings file, using defaults {}: {}", path, parsed.error().to_string());
        return std::nullopt;
    }
    return std::move(*parsed);
}

LoadedSettings load_settings(std::string const& path)
{
    if (auto settings = read_settings_file(path))
        return { std::move(*settings), false };
    if (!path_exists(path))
        return { default_settings(), true };
    // The file is there but unusable: keep a copy for the user, leave the file until the next
    // save replaces it.
    auto const copy = path + ".unreadable-" + std::to_string(seconds_since_1970());
    auto copied = copy_file(path, copy);
    if (copied)
        VUMO_LOG_WARN(log_target, "settings file {} can't be read, using defaults; it was copied to {}", path, copy);
    else
        VUMO_LOG_ERROR(log_target, "settings file {} can't be read, using defaults; copying it to {} failed: {}", path,
            copy, copied.error().to_string());
    return { default_settings(), false };
}

void write_settings_if_newer(
    SettingsWriteState& state, std::string const& path, Settings const& snapshot, uint64_t generation)
{
    state.written_generation.with_locked([&](uint64_t& written) {
        if (written >= generation)
            return;
        auto saved = save_settings(path, snapshot);
        if (saved)
            written = generation;
        else
            VUMO_LOG_WARN(log_target, "failed to write settings {}: {}", path, saved.error().to_string());
    });
}

bool SaveThreads::spawn(std::string name, std::move_only_function<void()> work, OnFailure on_failure)
{
    // Finished writers are joined here, so the list stays as short as the writes in flight.
    std::erase_if(m_writers, [](Writer& writer) {
        if (!writer.done->load(std::memory_order_acquire))
            return false;
        writer.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = Thread::spawn(name, [work = std::move(work), done](std::stop_token) mutable {
        work();
        done->store(true, std::memory_order_release);
    });
    if (!thread) {
        if (on_failure == OnFailure::Log)
            VUMO_LOG_ERROR("vumo_platform", "failed to spawn thread {}: {}", name, thread.error().to_string());
        return false;
    }
    m_writers.push_back({ std::move(*thread), std::move(done) });
    return true;
}

void SaveThreads::join_all()
{
    for (auto& writer : m_writers)
        writer.thread.join();
    m_writers.clear();
}

gui::Entity<SettingsStore> init_settings_store(gui::App& app, std::optional<std::string> path, SettingsLoader loader)
{
    // The UI thread's whole wait counts from here, the store's set-up included, and ends a little
    // before the limit (see receive_by).
    auto const started = std::chrono::steady_clock::now();
    auto const deadline = started + settings_load_wait - settings_wait_allowance;
    // The loader starts first, so that it reads while the store is set up.
    std::optional<vumo::Receiver<LoadedSettings>> receiver;
    std::optional<Thread> thread;
    if (path) {
        auto [tx, rx] = vumo::channel<LoadedSettings>();
        auto spawned = Thread::spawn("settings-load",
            [tx = std::move(tx), loader = std::move(loader), path = *path](std::stop_token) { tx.send(loader(path)); });
        if (spawned) {
            receiver = std::move(rx);
            thread = std::move(*spawned);
        }
    }
    auto store = app.make<SettingsStore>([&](gui::Context<SettingsStore>&) {
        SettingsStore made;
        made.path = path;
        return made;
    });
    if (path)
        app.on_quit([weak = store.downgrade()](gui::App& app) { quit_write(weak, app); });
    app.set_global(SettingsStoreGlobal { store });
    if (!thread)
        return store; // no path, or no thread: defaults, never loaded
    store.update(app, [&](SettingsStore& s, gui::Context<SettingsStore>&) { s.load_thread = std::move(*thread); });
    auto& rx = *receiver;

    // The first window is built with the loaded settings when they come in time.
    if (auto message = receive_by(rx, deadline)) {
        store.update(app, [&](SettingsStore& s, gui::Context<SettingsStore>& cx) {
            install_loaded_settings(s, cx, std::move(*message));
        });
        return store;
    }
    store.update(app, [&](SettingsStore& s, gui::Context<SettingsStore>& cx) {
        s.install_task = cx.spawn([rx = gui::Receiver<LoadedSettings>(std::move(rx))](
                                      gui::WeakEntity<SettingsStore> weak, gui::AsyncApp app) -> gui::Task<void> {
            auto next = rx.recv();
            auto message = co_await next;
            if (!message)
                co_return; // the loader ended without a result
            (void)weak.update(app, [&](SettingsStore& s, gui::Context<SettingsStore>& cx) {
                install_loaded_settings(s, cx, std::move(*message));
            });
        });
    });
    return store;
}

gui::Entity<SettingsStore> settings_store(gui::App& app)
{
    if (app.has_global<SettingsStoreGlobal>())
        return app.global<SettingsStoreGlobal>().store;
    return init_settings_store(app, std::nullopt);
}

bool settings_store_installed(gui::App const& app) { return app.has_global<SettingsStoreGlobal>(); }

void update_settings(gui::App& app, std::function<void(Settings&)> const& change)
{
    settings_store(app).update(
        app, [&](SettingsStore& store, gui::Context<SettingsStore>& cx) { update_settings(store, cx, change); });
}

void update_settings(
    SettingsStore& store, gui::Context<SettingsStore>& cx, std::function<void(Settings&)> const& change)
{
    Settings const snapshot = store.settings;
    change(store.settings);
    if (store.settings == snapshot)
        return;
    cx.notify();
    if (store.loaded)
        schedule_save(store, cx);
}

void schedule_save(SettingsStore& store, gui::Context<SettingsStore>& cx)
{
    if (!store.path)
        return;
    ++store.save_generation;
    // Replacing the task drops the one before, which cancels its wait: a burst of changes gives
    // one write, 500 ms after the last.
    store.save_task = cx.spawn([](gui::WeakEntity<SettingsStore> weak, gui::AsyncApp app) -> gui::Task<void> {
        auto wait = gui::timer(settings_save_delay);
        co_await wait;
        (void)weak.update(app, [](SettingsStore& s, gui::Context<SettingsStore>&) {
            // A writer that cannot start leaves the change for the next one or the quit.
            (void)s.save_threads.spawn(
                "settings-save",
                [state = s.write_state, path = *s.path, snapshot = s.settings, generation = s.save_generation] {
                    write_settings_if_newer(*state, path, snapshot, generation);
                },
                SaveThreads::OnFailure::Silent);
        });
    });
}

void install_loaded_settings(SettingsStore& store, gui::Context<SettingsStore>& cx, LoadedSettings message)
{
    store.first_run = message.first_run;
    store.loaded = true;
    auto& loaded = message.settings;
    store.previous_last_folder = loaded.recent.empty() ? std::nullopt : std::optional<Path>(loaded.recent.front());
    Settings const snapshot = loaded;
    switch (redirection_guard_state()) {
    case RedirectionGuardState::Off:
        loaded.redirection_guard_by_policy = false;
        break;
    case RedirectionGuardState::OnForEveryProgram:
        loaded.redirection_guard_by_policy = true;
        break;
    default:
        break;
    }
    // Folders visited before the load stay on top, in their order.
    for (auto const& folder : std::views::reverse(store.settings.recent))
        push_recent(loaded, folder);
    bool const changed = loaded != snapshot;
    store.settings = std::move(loaded);
    cx.notify();
    if (changed)
        schedule_save(store, cx);
}

bool same_path(std::string_view a, std::string_view b)
{
    return starts_with_separator(a) == starts_with_separator(b) && path_components(a) == path_components(b);
}

void push_recent(Settings& settings, Path const& folder)
{
    auto& recent = settings.recent;
    if (!recent.empty() && same_path(recent.front(), folder))
        return;
    std::erase_if(recent, [&](Path const& entry) { return same_path(entry, folder); });
    recent.insert(recent.begin(), folder);
    if (recent.size() > recent_limit)
        recent.resize(recent_limit);
}

void merge_rest_keys(core::json::Object& target, core::json::Object const& older)
{
    for (auto const& member : older) {
        if (!target.contains(member.key))
            target.insert(member.key, member.value);
    }
}

void remember_remote_place(Settings& settings, RemotePlace place)
{
    auto& places = settings.remote_places;
    auto const old = std::ranges::find(places, place.url, &RemotePlace::url);
    if (old != places.end())
        merge_rest_keys(place.rest, old->rest);
    std::erase_if(places, [&](RemotePlace const& entry) { return entry.url == place.url; });
    places.insert(places.begin(), std::move(place));
}

} // namespace vumo::app
