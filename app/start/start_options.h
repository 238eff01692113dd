#pragma once

// The command line of vumo.exe: which role the process plays, and the options of an ordinary
// start. Pure logic over the arguments as Windows hands them over (UTF-16 units, which may hold
// lone surrogates): no Windows header, so it builds anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// What the first argument makes of the process. Only these exact words, and only as the first
// argument, choose a role; everything else is an ordinary start.
enum class Role : uint8_t {
    Start,
    Api, // --api: the automation client
    IndexDaemon, // --indexd: the index daemon
    Uninstall, // --uninstall
    PickFile, // --pick-file: the file picker process
    ComCheck, // --com-check
    RegisterElevated, // --register-elevated
    UnregisterElevated, // --unregister-elevated
};

// The benchmark that --bench asks for; the value is the byte the start passes on.
enum class BenchChoice : uint8_t {
    Startup = 0, // any word other than the ones below, or none
    Scroll = 1,
    ScrollGrid = 2,
    Index = 3,
    List = 4,
};

// Which kind of place an ordinary start opens.
enum class TargetKind : uint8_t {
    RecycleBin = 1,
    Folder = 2,
};

// The options of an ordinary (interactive) start, handed from the command line to the start.
struct StartOptions {
    // The place to open, exactly as given (after the trailing-quote repair): it may be a path that
    // is not valid Unicode. Cleared when the target is This PC or the Recycle Bin.
    std::optional<std::wstring> path;
    // --bench-out: where a benchmark writes its report, unchanged.
    std::optional<std::wstring> bench_out;
    // --search: the text to search for, UTF-8, trimmed of white space; never empty.
    std::optional<std::string> search;
    bool resident = true; // false with --no-resident
    bool quit = false;
    bool background = false;
    bool restore_explorer = false;
    bool new_window = false;
    bool embedding = false; // started by COM with -Embedding
    TargetKind target_kind = TargetKind::Folder;
    std::optional<BenchChoice> bench; // none: no benchmark
};

// What reading the arguments of an ordinary start gives: the options, and whether the start asks
// the first window to restore the last session (--after-update without a --background).
struct ParsedStart {
    StartOptions options;
    bool after_update = false;
};

// The role that the process's arguments choose. `args` are the arguments after the program's
// name, as Windows gives them.
Role role_of(std::span<std::wstring const> args);

// Reads the options of an ordinary start from the arguments after the program's name. Options
// are exact and case-sensitive, may come in any order and be repeated (the last one counts); an
// option with a value takes the next argument whatever it is. Any other non-empty argument is
// the path; the last one counts. The target is not classified here (see classify_target).
ParsedStart parse_start_options(std::span<std::wstring const> args);

// True for "-embedding" or "/embedding" in any ASCII letter case: the argument COM adds when it
// starts a local server.
bool is_embedding_arg(std::wstring_view arg);

// A shell that quotes a folder ending in a backslash ("C:\Some folder\") leaves the backslash
// escaping the closing quote, and the argument arrives as C:\Some folder". The repair: a final
// quote after a backslash is dropped, any other final quote becomes a backslash.
std::wstring repair_trailing_quote(std::wstring arg);

// The arguments as UTF-8 texts, every part that is not valid UTF-16 replaced by U+FFFD: what the
// roles that read their own arguments (--api, --indexd, --uninstall) are given.
std::vector<std::string> role_arguments(std::span<std::wstring const> args);

} // namespace vumo::app
