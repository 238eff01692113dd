#include "app/logging.h"
#include "app/settings/settings_files.h"
#include "app/start/explorer_glue.h"
#include "platform/com_ptr.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <charconv>
#include <chrono>

namespace vumo::app {

bool read_setting_flag(std::string_view key)
{
    auto path = roaming_data_file("settings.json");
    if (!path)
        return false;
    auto bytes = read_whole_file(*path);
    return bytes && setting_flag_in(*bytes, key);
}

namespace {

// The wall clock in milliseconds, as the hand-back count reads it. VUMO_TEST_NOW_MS pins it: the
// count's window is a few seconds, and a loaded test machine can take longer than that to start a
// copy of the program.
int64_t hand_back_clock_ms()
{
    if (auto const pinned = environment_variable("VUMO_TEST_NOW_MS")) {
        int64_t value = 0;
        auto const [end, error] = std::from_chars(pinned->data(), pinned->data() + pinned->size(), value);
        if (error == std::errc() && end == pinned->data() + pinned->size())
            return value;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

HandBackVerdict count_hand_back(std::string_view target)
{
    auto folder = local_data_dir();
    if (!folder)
        return HandBackVerdict::Launch;
    std::string const path = *folder + "\\hand-backs.txt";
    // A missing or unreadable file is an empty memory.
    auto bytes = read_whole_file(path);
    HandBackLog log = parse_hand_back_log(bytes ? std::string_view(*bytes) : std::string_view());
    HandBackVerdict const verdict = count_hand_back_in(log, target, hand_back_clock_ms());
    CreateDirectoryW(to_wide_nul(*folder).c_str(), nullptr);
    // Losing this write only lets one more hand-back through.
    (void)write_whole_file(path, format_hand_back_log(log));
    return verdict;
}

void launch_file_explorer(std::string_view target)
{
    ComApartment const com;
    std::wstring const parameters = L"\"" + to_wide_nul(target) + L"\"";
    SHELLEXECUTEINFOW info { sizeof(info) };
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = L"explorer.exe";
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        VUMO_LOG_DEBUG("vumo_app::hand_back", "cannot start File Explorer: error {}", GetLastError());
}

void hand_back_to_explorer(std::string_view target)
{
    switch (count_hand_back(target)) {
    case HandBackVerdict::Launch:
        launch_file_explorer(target);
        break;
    case HandBackVerdict::LeftAlone:
        break;
    case HandBackVerdict::NewlyLeftAlone:
        init_logging(local_data_dir());
        VUMO_LOG_WARN("vumo_app",
            "{} came back more than {} times within {} s: left alone from now on, as Vumo and the shell would "
            "only hand it back and forth",
            target, hand_back_limit, hand_back_window_ms / 1000);
        flush_log(exit_flush_limit);
        break;
    }
}

} // namespace vumo::app
