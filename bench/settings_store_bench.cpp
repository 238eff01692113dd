// How long the UI thread waits for the settings store at start: with a large settings document
// (a session of 50 windows of 20 tabs each) that the loader reads in time, and with a loader that
// takes 300 ms (the wait must end at 60 ms), beside its floor: a bare timed wait of those 60 ms on
// a condition variable that nothing signals, as the store's channel waits, taken in turns with it.
// Also the time of one save of that document through the temporary file. Medians of several runs.
//
//     tools/wine-exec build build/bench/bench_settings_store.exe

#include "bench/percentile.h"
#include "app/settings/settings_document.h"
#include "app/settings/settings_files.h"
#include "app/settings/settings_store.h"
#include "gui/test/test_app.h"
#include "platform/data_folders.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace vumo;
using namespace vumo::app;
using Clock = std::chrono::steady_clock;

namespace {

Settings large_settings()
{
    Settings settings = default_settings();
    for (int w = 0; w < 50; ++w) {
        SessionWindow window;
        for (int t = 0; t < 20; ++t) {
            SessionTab tab;
            tab.panes = { fmt::format("C:\\Users\\someone\\Documents\\Projects\\window {}\\tab {}", w, t),
                fmt::format("D:\\Archive\\{}\\{}", w, t) };
            tab.expanded = { { "a", "b" }, {} };
            window.session.tabs.push_back(std::move(tab));
        }
        window.place = WindowPlace { float(w), float(w), 1200, 800, false, {} };
        settings.session_windows.push_back(std::move(window));
    }
    for (int i = 0; i < 50; ++i)
        settings.recent.push_back(fmt::format("C:\\recent\\{}", i));
    return settings;
}

double elapsed_ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH + 1];
    auto const length = GetTempPathW(MAX_PATH + 1, temp);
    auto const folder = join_path(
        to_wtf8(std::wstring_view(temp, length)), fmt::format("vumo-bench-settings-{}", GetCurrentProcessId()));
    CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr);
    auto const path = join_path(folder, "settings.json");
    auto const settings = large_settings();
    auto const text = *settings_document_text(settings);
    if (!write_whole_file(path, text)) {
        fmt::print("error: cannot write {}\n", path);
        return 1;
    }

    constexpr int runs = 15;
    std::vector<double> in_time, slow, saves;
    int loaded_in_time = 0;
    for (int i = 0; i < runs; ++i) {
        gui::test::TestApp app;
        auto const start = Clock::now();
        auto store = init_settings_store(app, path);
        in_time.push_back(elapsed_ms(start));
        loaded_in_time += store.read(app).loaded;
    }
    std::vector<double> bare_waits;
    for (int i = 0; i < 5; ++i) {
        {
            gui::test::TestApp app;
            SettingsLoader slow_loader = [](std::string const&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return LoadedSettings { default_settings(), false };
            };
            auto const start = Clock::now();
            auto store = init_settings_store(app, path, slow_loader);
            slow.push_back(elapsed_ms(start));
        }
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        auto const start = Clock::now();
        never.wait_until(lock, start + settings_load_wait, [] { return false; });
        bare_waits.push_back(elapsed_ms(start));
    }
    for (int i = 0; i < runs; ++i) {
        SettingsWriteState state;
        auto const start = Clock::now();
        write_settings_if_newer(state, path, settings, 1);
        saves.push_back(elapsed_ms(start));
    }
    fmt::print("document: {} bytes, 50 windows of 20 tabs\n", text.size());
    fmt::print("UI thread wait, document read in time: median {:.1f} ms ({} of {} installed before the first window)\n",
        vumo::bench::median(in_time), loaded_in_time, runs);
    fmt::print("UI thread wait, loader taking 300 ms: median {:.1f} ms (limit {} ms; floor, a bare timed wait of {} ms: "
               "median {:.1f} ms; ratio {:.2f})\n",
        vumo::bench::median(slow), settings_load_wait.count(), settings_load_wait.count(), vumo::bench::median(bare_waits),
        vumo::bench::median(slow) / vumo::bench::median(bare_waits));
    fmt::print("save through the temporary file: median {:.1f} ms\n", vumo::bench::median(saves));
    remove_folder_trees({ folder });
    return 0;
}
