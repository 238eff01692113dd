#pragma once

// What a start needs of File Explorer before the application exists: which targets only File
// Explorer can show, handing such a target back to it, and the guard that stops the shell and
// this program from handing one target back and forth for ever. Also one boolean setting read
// straight from the settings file, for decisions made before the settings store exists.
//
// The parsing and the guard's bookkeeping are pure; the file and process work is in
// explorer_glue_win32.cpp. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::app {

// How a start target is shown.
struct HandBackTarget {
    std::string text; // a place only File Explorer can show: given back to it
};
struct ThisPcTarget { };
struct RecycleBinTarget { };
struct PathTarget {
    std::string text; // trimmed and unquoted
};
using ExplorerTarget = std::variant<HandBackTarget, ThisPcTarget, RecycleBinTarget, PathTarget>;

// Shell names ("shell:...") are compared in lower case, class-identifier locations ("::{...}")
// without regard to case. This PC, Home and Quick access are ThisPc; the Recycle Bin is itself;
// any other shell name or class location, and any text that begins with a scheme (two or more
// letters, digits or '-' before a ':', such as ms-settings:), is handed back; the rest is a path.
ExplorerTarget parse_explorer_target(std::string_view target);

// The value of a top-level boolean member of a settings document (a leading byte-order mark is
// skipped); false when the text is not JSON, or the key is missing or not a boolean.
bool setting_flag_in(std::string_view document, std::string_view key);
// The same over settings.json in the roaming data folder; false when it cannot be read.
bool read_setting_flag(std::string_view key);

// What the loop guard makes of one more hand-back of a target.
enum class HandBackVerdict : uint8_t {
    Launch,
    NewlyLeftAlone, // came back too often just now: left alone from now on
    LeftAlone, // left alone already
};

// A target that comes back this many times (or more) within the window is left alone.
constexpr int hand_back_limit = 4;
constexpr int64_t hand_back_window_ms = 5000;

// The guard's memory: the recent hand-backs, and the targets left alone. Targets are kept
// normalised (see normalise_hand_back_target).
struct HandBackLog {
    struct Entry {
        int64_t time_ms; // since 1970
        std::string target;
        friend bool operator==(Entry const&, Entry const&) = default;
    };
    std::vector<Entry> recent;
    std::vector<std::string> left_alone;
    friend bool operator==(HandBackLog const&, HandBackLog const&) = default;
};

// White space at both ends and trailing '\' and '/' removed, tabs and line breaks removed, lower
// case.
std::string normalise_hand_back_target(std::string_view target);

// Records one hand-back of `target` at `now_ms`, after forgetting what is older than the window
// (or in the future) and the left-alone targets without a recent hand-back, and gives the
// verdict.
HandBackVerdict count_hand_back_in(HandBackLog& log, std::string_view target, int64_t now_ms);

// The guard's file: one line per entry. Lines that cannot be read are skipped.
HandBackLog parse_hand_back_log(std::string_view text);
std::string format_hand_back_log(HandBackLog const& log);

// count_hand_back_in over hand-backs.txt in the local data folder; Launch without one.
HandBackVerdict count_hand_back(std::string_view target);

// Starts File Explorer on the target; a failure is ignored.
void launch_file_explorer(std::string_view target);

// Gives the target back to File Explorer unless the guard leaves it alone. The first time the
// guard leaves it alone, a warning goes to the log, which this call sets up for the purpose.
void hand_back_to_explorer(std::string_view target);

} // namespace vumo::app
