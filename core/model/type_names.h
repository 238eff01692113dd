#pragma once

// The type name of every item, the text of the "Type" column: "Folder", "Text Document", or for an
// extension without a name of its own the extension in capitals followed by "File". Common
// extensions have names in the core catalogue; for other registered extensions Windows is asked
// in the background, by the type-name worker, and its answers are kept in a process-wide cache
// for the current UI language.
//
// Locks: the cache has one lock, held for lookups, inserts and sends to the worker, never while
// Windows is asked. The shell language has a lock of its own; a caller that holds the cache's lock
// may take it, never the other way round. Everything here may be called on any thread; Windows is
// asked only on the worker's thread, one extension at a time.

#include "core/model/entry.h"
#include "platform/channel.h"
#include "platform/locked.h"
#include "platform/once.h"
#include "platform/shared_string.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace vumo::core {

// The catalogue key of a common extension (lower case, matched exactly), such as "type.text"
// for txt; none for every other extension.
std::optional<std::string_view> built_in_type_key(std::string_view extension);

// The extensions that have a catalogue key, in the order of the built-in table; Windows is
// asked for their names in advance.
std::span<std::string_view const> common_type_extensions();

// The part of a name from Windows that is worth showing for `extension`, trimmed of white space
// at both ends; none when nothing is left, when it is the extension itself or the extension
// after a dot (ASCII case ignored), or when it looks like a file name (a dot and no white space).
std::optional<std::string_view> usable_shell_type_name(std::string_view extension, std::string_view name);

// What the worker receives: extensions (lower case) to ask Windows about.
using TypeNameRequests = Sender<std::string>;
// What the worker sends after each burst of answers: the cache holds new names.
using TypeNameNotice = std::monostate;
// How the worker asks Windows for the name of one extension: shell_type_name in the program, a
// fake in tests.
using ShellTypeNameLookup = std::function<std::optional<std::string>(std::string_view extension)>;

// The type-name cache with the shell language, the worker's request channel and the change
// counter. The program has one (type_names()); tests make their own.
class TypeNames {
public:
    TypeNames() = default;
    TypeNames(TypeNames const&) = delete;
    TypeNames& operator=(TypeNames const&) = delete;

    // The type name of `entry` in the current UI language. A registered extension's name from
    // Windows is used once known, for a common extension only while Windows speaks the UI
    // language; an extension not asked about yet is sent to the worker.
    std::string entry_type_name(Entry const& entry);

    // Empties the cache (a reset) when the UI language differs from the one it was filled for,
    // moves the change counter and asks for the common names again.
    void sync_language();
    // Sends the common extensions not yet requested to the worker, when Windows speaks the
    // language the cache is filled for. Nothing while there is no worker.
    void request_common_names();
    // Keeps Windows' answer for `extension`: the usable part of `name`, or none.
    void store_shell_name(std::string_view extension, std::optional<std::string_view> name);

    // The language Windows gives its own names in, one of the UI language tags. Until it is set,
    // common extensions keep their catalogue texts and are not asked about in advance.
    void set_shell_language(std::string_view language);
    std::optional<std::string> shell_language() const;

    // The sending end of the worker's channel; kept for good by the first call, which alone
    // returns true. Until then no request is sent.
    bool set_requests(TypeNameRequests requests);

    // Moves whenever the cache is reset or a name from Windows is stored, so that a pane knows
    // to sort and draw its type names again.
    uint32_t change_count() const { return m_changes.load(std::memory_order_acquire); }

    // The worker's loop: for each burst of requests asks `lookup` for each extension in turn,
    // stores the answers and then sends one notice. Returns when the request channel is closed.
    void run_worker(
        Receiver<std::string>& requests, Sender<TypeNameNotice> const& notices, ShellTypeNameLookup const& lookup);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    struct Cache {
        std::string language; // the UI language the cache is filled for; empty at first
        std::unordered_map<std::string, std::optional<SharedString>, TextHash, std::equal_to<>> names;
        std::unordered_set<std::string, TextHash, std::equal_to<>> requested;
    };

    void sync_language(Cache& cache);
    void request_common_names(Cache& cache);
    void request(Cache& cache, std::string_view extension);

    Locked<Cache> m_cache;
    Locked<std::optional<std::string>> m_shell_language;
    OnceCell<TypeNameRequests> m_requests;
    std::atomic<uint32_t> m_changes { 0 };
};

// The program's one cache, made on first use and kept until the process ends.
TypeNames& type_names();

// The same operations on the program's cache.
std::string entry_type_name(Entry const& entry);
void sync_type_name_language();
void request_common_type_names();
void store_shell_type_name(std::string_view extension, std::optional<std::string_view> name);
uint32_t type_name_change_count();

// Windows' type name of a registered extension (lower case, without the dot); none when the
// extension is not registered or Windows gives no name. Slow: only the worker calls it.
std::optional<std::string> shell_type_name(std::string_view extension);

// The worker thread's body for the program's cache: sets up COM on the thread for the shell's
// calls, serves requests with shell_type_name until the channel is closed, and undoes its COM
// set-up.
void run_type_name_worker(Receiver<std::string> requests, Sender<TypeNameNotice> notices);

} // namespace vumo::core
