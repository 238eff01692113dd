#include "app/app_error.h"

#include "app/i18n/translate.h"
#include "app/ops/failure_text.h"
#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo::app {

namespace {

template<class... Fs> struct Overloaded : Fs... {
    using Fs::operator()...;
};

std::string stopped_text(AppError::Stopped const& stopped)
{
    std::string out = translate_or_key("fail.stopped");
    auto const gap = translate_or_key("fail.sentence_gap");
    if (stopped.partly_deleted)
        out += gap + translate_or_key("fail.partly_deleted", { { "name", *stopped.partly_deleted } });
    if (!stopped.failures.empty())
        out += gap + explain_failure(stopped.failures);
    return out;
}

std::string verify_text(AppError::Verify const& verify)
{
    size_t const n = verify.texts.size();
    std::string names;
    for (size_t i = 0; i < n && i < 5; ++i) {
        if (i > 0)
            names += ", ";
        names += verify.texts[i];
    }
    if (n > 5)
        names += translate_or_key("verify.more", { { "count", n - 5 } });
    return translate_or_key(counted_key("verify.failed", n == 1 ? "one" : "other"),
        { { "count", with_thousands_commas(n) }, { "names", names } });
}

std::string lines_text(AppError::Lines const& lines)
{
    std::string out;
    for (auto const& line : lines.lines) {
        if (!out.empty())
            out += '\n';
        out += line.subject + ": " + line.message;
    }
    return out;
}

std::string io_text(core::IoError const& error)
{
    if (error.os_code() || !error.message().empty())
        return error.to_string();
    // A bare kind: its standard description.
    switch (error.kind()) {
    case core::IoErrorKind::NotFound:
        return "entity not found";
    case core::IoErrorKind::PermissionDenied:
        return "permission denied";
    case core::IoErrorKind::NotADirectory:
        return "not a directory";
    case core::IoErrorKind::InvalidInput:
        return "invalid input parameter";
    case core::IoErrorKind::Unsupported:
        return "unsupported";
    case core::IoErrorKind::ReadOnlyFilesystem:
        return "read-only filesystem or storage medium";
    case core::IoErrorKind::StorageFull:
        return "no storage space";
    case core::IoErrorKind::Other:
        return "other error";
    case core::IoErrorKind::Uncategorized:
        return "uncategorized error";
    }
    return "other error";
}

std::string net_text(NetFailure const& failure)
{
    switch (failure.kind) {
    case NetFailure::Kind::BadLogin:
        return translate_or_key("net.bad_login");
    case NetFailure::Kind::Conflict:
        return translate_or_key("net.conflict");
    case NetFailure::Kind::NotFound:
        return translate_or_key("net.not_found");
    case NetFailure::Kind::LetterUsed:
        return translate_or_key("net.letter_used");
    case NetFailure::Kind::Other:
        break;
    }
    return failure.text;
}

std::string eject_text(EjectFailure const& failure)
{
    switch (failure.kind) {
    case EjectFailure::Kind::NotDrive:
        return translate_or_key("eject.not_drive");
    case EjectFailure::Kind::NotFound:
        return translate_or_key("eject.not_found");
    case EjectFailure::Kind::Busy:
        return translate_or_key("eject.busy");
    case EjectFailure::Kind::BusyBy:
        return translate_or_key("eject.busy_by", { { "name", failure.text } });
    case EjectFailure::Kind::Other:
        break;
    }
    return failure.text;
}

std::string encode_text(core::json::ReadError const& error)
{
    if (error.line == 0)
        return error.message;
    return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
}

} // namespace

NetFailure NetFailure::from(core::NetError const& error)
{
    switch (error.kind) {
    case core::NetError::Kind::BadLogin:
        return { Kind::BadLogin, {} };
    case core::NetError::Kind::Conflict:
        return { Kind::Conflict, {} };
    case core::NetError::Kind::NotFound:
        return { Kind::NotFound, {} };
    case core::NetError::Kind::LetterUsed:
        return { Kind::LetterUsed, {} };
    case core::NetError::Kind::Os:
        break;
    }
    return { Kind::Other, os_error_text(error.os) };
}

std::string os_error_text(OsError const& error) { return error.to_string(); }

std::string with_thousands_commas(uint64_t n)
{
    auto const digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_app_error(AppError const& error)
{
    using E = AppError;
    return std::visit(Overloaded {
                          [](E::Os const& e) { return os_error_text(e); },
                          [](E::Io const& e) { return io_text(e.error); },
                          [](E::Path const& e) {
                              return translate_or_key(
                                  "error.path", { { "path", to_utf8(e.path) }, { "error", os_error_text(e.source) } });
                          },
                          [](E::OpenBlocked const& e) {
                              return translate_or_key("error.open_blocked", { { "error", e.error } });
                          },
                          [](E::DefaultAppIsSelf const&) { return translate_or_key("error.opens_with_vumo"); },
                          [](E::Unsupported const&) { return translate_or_key("undo.unsupported"); },
                          [](E::Text const& e) { return e.text; },
                          [](E::Items const& e) { return explain_failure(e.failures); },
                          [](E::Stopped const& e) { return stopped_text(e); },
                          [](E::Lines const& e) { return lines_text(e); },
                          [](E::Missing const& e) {
                              return translate_or_key("undo.missing", { { "name", e.name } });
                          },
                          [](E::ClipboardBusy const&) { return translate_or_key("clip.busy"); },
                          [](E::ClipboardEmpty const&) { return translate_or_key("clip.empty"); },
                          [](E::ClipboardTooLarge const&) { return translate_or_key("clip.remote_too_large"); },
                          [](E::ClipboardLock const&) { return translate_or_key("clip.lock_failed"); },
                          [](E::GlobalMemory const&) { return std::string("HGLOBAL"); },
                          [](E::MenuThreadStart const&) { return translate_or_key("menu.thread_start_failed"); },
                          [](E::MenuThreadGone const&) { return translate_or_key("menu.thread_gone"); },
                          [](E::MenuThreadNoReply const&) { return translate_or_key("menu.thread_no_reply"); },
                          [](E::MenuExpired const&) { return translate_or_key("menu.expired"); },
                          [](E::HostGone const&) { return translate_or_key("menu.host_gone"); },
                          [](E::HostBlocked const&) { return translate_or_key("menu.host_blocked"); },
                          [](E::HostTimeout const&) { return translate_or_key("menu.host_timeout"); },
                          [](E::Host const& e) { return e.text; },
                          [](E::Encode const& e) { return encode_text(e.error); },
                          [](E::Network const& e) { return net_text(e.failure); },
                          [](E::Remote const& e) { return e.text; },
                          [](E::NotOnRemote const&) { return translate_or_key("error.not_on_remote"); },
                          [](E::VariableMissing const& e) {
                              return translate_or_key("error.env_missing", { { "name", e.name } });
                          },
                          [](E::Eject const& e) { return eject_text(e.failure); },
                          [](E::Verify const& e) { return verify_text(e); },
                      },
        error.which());
}

std::string AppError::message() const { return format_app_error(*this); }

AppError app_error_from(Error const& error)
{
    using core::IoErrorKind;
    switch (error.kind()) {
    case ErrorKind::Os:
        return OsError { error.code(), error.to_string() };
    case ErrorKind::Unsupported:
        return AppError::Unsupported {};
    case ErrorKind::NotFound:
        return AppError::Io { core::IoError::from_kind(IoErrorKind::NotFound, error.to_string()) };
    case ErrorKind::InvalidInput:
        return AppError::Io { core::IoError::from_kind(IoErrorKind::InvalidInput, error.to_string()) };
    case ErrorKind::Cancelled:
    case ErrorKind::TimedOut:
    case ErrorKind::Other:
        break;
    }
    return AppError::Io { core::IoError::from_kind(IoErrorKind::Other, error.to_string()) };
}

AppError convert_platform_error(PlatformError const& error)
{
    switch (error.kind()) {
    case PlatformError::Kind::Os:
        return *error.os_error();
    case PlatformError::Kind::Io:
        return app_error_from(*error.io_error());
    case PlatformError::Kind::Unsupported:
        return AppError::Unsupported {};
    case PlatformError::Kind::Path:
        return AppError::Path { to_wide_nul(error.path_error()->path), error.path_error()->error };
    case PlatformError::Kind::Items:
        return AppError::Items { error.items_error()->failed };
    case PlatformError::Kind::Missing:
        return AppError::Missing { error.missing_error()->name };
    case PlatformError::Kind::Stopped:
        break;
    }
    auto const* stopped = error.stopped_error();
    return AppError::Stopped { stopped->failed, stopped->partial };
}

} // namespace vumo::app
