#pragma once

// The application's error: what a view gets back from a file operation, the clipboard, a
// Windows menu, a network connection, an eject, a copy check or a server, and the sentence the
// user is shown for it, in the current language. Texts that come from elsewhere (the program's
// own fixed texts, the shell host's, a network or eject reason that no kind names) are shown as
// their producer wrote them.

#include "core/fs/io_error.h"
#include "core/json/reader.h"
#include "core/net/network_drives.h"
#include "platform/error.h"
#include "platform/item_failure.h"
#include "platform/os_error.h"
#include "platform/platform_error.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vumo::app {

// Why connecting a network share failed.
struct NetFailure {
    enum class Kind : uint8_t {
        BadLogin,
        Conflict,
        NotFound,
        LetterUsed,
        Other,
    };
    Kind kind = Kind::Other;
    std::string text; // for Other: the reason, shown as it is

    // A failure of no named kind carries the system's message for its call.
    static NetFailure from(core::NetError const& error);
};

// Why ejecting a drive failed.
struct EjectFailure {
    enum class Kind : uint8_t {
        NotDrive,
        NotFound,
        Busy,
        BusyBy,
        Other,
    };
    Kind kind = Kind::Other;
    std::string text; // for BusyBy: the program that holds the drive; for Other: the reason
};

class AppError {
public:
    using Os = OsError;
    struct Io {
        core::IoError error;
    };
    struct Path {
        std::wstring path; // as the file system has it, not necessarily valid Unicode
        OsError source;
    };
    struct OpenBlocked {
        std::string error;
    };
    struct DefaultAppIsSelf { };
    struct Unsupported { };
    struct Text {
        std::string text;
    };
    struct Items {
        std::vector<ItemFailure> failures;
    };
    struct Stopped {
        std::vector<ItemFailure> failures;
        std::optional<std::string> partly_deleted; // an item only partly deleted
    };
    struct Line {
        std::string subject;
        std::string message;
        uint64_t value = 0; // the producer's own; not shown
    };
    struct Lines {
        std::vector<Line> lines;
    };
    struct Missing {
        std::string name; // the item an undo needed
    };
    struct ClipboardBusy { };
    struct ClipboardEmpty { };
    struct ClipboardTooLarge { };
    struct ClipboardLock { };
    struct GlobalMemory { };
    struct MenuThreadStart { };
    struct MenuThreadGone { };
    struct MenuThreadNoReply { };
    struct MenuExpired { };
    struct HostGone { };
    struct HostBlocked { };
    struct HostTimeout { };
    struct Host {
        std::string text;
    };
    struct Encode {
        core::json::ReadError error;
    };
    struct Network {
        NetFailure failure;
    };
    // FIXME: carries the server's error as the remote hub words it, until the hub's own error
    // type exists.
    struct Remote {
        std::string text;
    };
    struct NotOnRemote { };
    // An environment variable the operation needs is not set.
    struct VariableMissing {
        std::string name;
    };
    struct Eject {
        EjectFailure failure;
    };
    struct Verify {
        std::vector<std::string> texts; // one per copy that differs from its source
    };

    using Case = std::variant<Os, Io, Path, OpenBlocked, DefaultAppIsSelf, Unsupported, Text, Items, Stopped, Lines,
        Missing, ClipboardBusy, ClipboardEmpty, ClipboardTooLarge, ClipboardLock, GlobalMemory, MenuThreadStart,
        MenuThreadGone, MenuThreadNoReply, MenuExpired, HostGone, HostBlocked, HostTimeout, Host, Encode, Network,
        Remote, NotOnRemote, VariableMissing, Eject, Verify>;

    template<class T>
    requires std::is_constructible_v<Case, T&&> AppError(T&& value)
        : m_case(std::forward<T>(value))
    {
    }
    AppError(core::NetError const& error)
        : m_case(Network { NetFailure::from(error) })
    {
    }

    Case const& which() const { return m_case; }

    // The sentence in the current language (format_app_error).
    std::string message() const;

private:
    Case m_case;
};

// What a platform service's failure is to the views: a failed call keeps its code and wording, an
// I/O error its kind, and the file-operation engine's failures their items.
AppError convert_platform_error(PlatformError const& error);
// The same of an Error: an OS call's code and text, a facility this Windows lacks as Unsupported,
// anything else as an I/O error of its kind.
AppError app_error_from(Error const& error);

// The text of an error in the current language, looked up anew on every call.
std::string format_app_error(AppError const& error);

// The system's message without white space at either end; when nothing is left, "0x" and the
// code as eight lower-case hexadecimal digits.
std::string os_error_text(OsError const& error);

// Writes out 1234567 as 1,234,567.
std::string with_thousands_commas(uint64_t n);

} // namespace vumo::app

template<> struct fmt::formatter<vumo::app::AppError> : fmt::formatter<std::string_view> {
    auto format(vumo::app::AppError const& error, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(vumo::app::format_app_error(error), context);
    }
};
