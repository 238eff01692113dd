#pragma once

// Small answers the rest of the program asks of Windows: the Windows generation, the mouse hover
// time, the fixed drives, the short form of a path, a file name made safe from any text, a
// case-blind comparison of two characters, and running a program with administrator rights.
// Everything here may be called from any thread. The pure rules live in system_facts.cpp, the
// Windows calls in system_facts_win32.cpp.

#include "platform/forward.h"
#include "platform/os_error.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo {

// The Windows version as the kernel reports it: GetVersionEx reports only what the program's
// manifest allows. None when the call is missing.
struct WindowsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};
std::optional<WindowsVersion> windows_version();

// Windows 11 reports itself as version 10 with a build number from 22000 on.
bool is_windows_11();
bool is_windows_11_version(bool query_succeeded, uint32_t major, uint32_t build);

// The system's hover time; 400 ms when it cannot be read or is set to 0.
std::chrono::milliseconds mouse_hover_time();
std::chrono::milliseconds hover_time_or_default(std::optional<uint32_t> system_value_ms);

// What GetDriveTypeW says of a drive root, in its numbering.
enum class DriveType : uint8_t {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};
using DriveTypeQuery = std::function<DriveType(std::string_view root)>;
// The type of a drive root ("C:\") as Windows reports it.
DriveType drive_type(std::string_view root);

// Walks a drive bit mask (bit 0 is A, as GetLogicalDrives gives it) from `next` up to `end`
// (exclusive); the caller fills it with 0 and 26.
struct DriveIterator {
    uint32_t const& mask;
    uint8_t next = 0;
    uint8_t end = 26;
};
// The root ("C:\") of the next fixed drive; removable, network, optical, RAM and unknown drives
// are passed over. Nothing once the range is used up, and nothing ever after.
std::optional<std::string> next_drive_root(DriveIterator& iterator);
std::optional<std::string> next_drive_root(DriveIterator& iterator, DriveTypeQuery const& query);

// The names of the direct subkeys of `path` under an open root key, in the order Windows lists
// them; empty when the key cannot be opened. The listing stops at the first failing step.
std::vector<std::string> list_registry_subkeys(HKEY__* root, std::string_view path);

// The window class of the program's main windows; its popups use "VumoWindow.Popup".
inline constexpr wchar_t app_window_class[] = L"VumoWindow";
// For EnumWindows: adds `window` to `list` when it is a main window of this process. Always asks
// for the enumeration to go on.
bool collect_app_windows(HWND__* window, std::vector<HWND__*>& list);
// The program's own main windows, through collect_app_windows.
std::vector<HWND__*> app_windows();

// The 8.3 form of a path, only when it is shorter (in bytes) than the path itself.
std::optional<std::string> short_path_name(std::string_view path);
// Long-path helpers: "\\?\" before a drive path, "\\?\UNC\" before a server share; other paths
// as they are. And back.
std::string to_verbatim_path(std::string_view path);
std::string strip_verbatim_prefix(std::string_view path);

// A file name from `own_name` when the caller has one, else from `text`: the characters
// " * / : < > ? \ | become "-", control characters a space; white space is trimmed, trailing
// dots removed and white space trimmed again. When nothing is left, `text` as it is.
std::string safe_file_name(std::optional<std::string_view> own_name, std::string_view text);

// Whether the full Unicode lower-case mappings of two characters are equal.
bool chars_equal_ignore_case(char32_t a, char32_t b);

// Why run_elevated gave no exit code.
class ElevatedRunError {
public:
    // The program could not be started: the error of the launch, in HRESULT form, with the
    // system's message. The user's refusal at the consent prompt is one of these.
    struct Launch {
        OsError error;
    };
    struct NoProcess { };
    struct TimedOut { };

    ElevatedRunError(Launch launch)
        : m_value(std::move(launch))
    {
    }
    ElevatedRunError(NoProcess none)
        : m_value(none)
    {
    }
    ElevatedRunError(TimedOut timed_out)
        : m_value(timed_out)
    {
    }

    Launch const* launch() const { return std::get_if<Launch>(&m_value); }
    bool is_no_process() const { return std::holds_alternative<NoProcess>(m_value); }
    bool is_timed_out() const { return std::holds_alternative<TimedOut>(m_value); }

    // The system's message for a launch error, "no process" or "timed out".
    std::string to_string() const;

private:
    std::variant<Launch, NoProcess, TimedOut> m_value;
};

// Runs a program through the "runas" verb and waits up to two minutes for its exit code. Blocks
// the calling thread (never the UI thread) and initialises COM on it for the call. A program that
// outlives the wait keeps running.
Result<uint32_t, ElevatedRunError> run_elevated(std::string_view program, std::string_view parameters);

} // namespace vumo
