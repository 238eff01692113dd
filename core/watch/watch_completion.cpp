#include "core/watch/watch_completion.h"

#include "core/fs/io_error.h"

namespace vumo::core {

bool is_refusal_code(uint32_t code)
{
    switch (win32_code_of(static_cast<int32_t>(code))) {
    case 1: // ERROR_INVALID_FUNCTION
    case 50: // ERROR_NOT_SUPPORTED
    case 87: // ERROR_INVALID_PARAMETER
    case 120: // ERROR_CALL_NOT_IMPLEMENTED
    case 124: // ERROR_INVALID_LEVEL
        return true;
    default:
        return false;
    }
}

CompletionDecision decide_completion(
    std::string_view folder, RecordMode mode, std::optional<uint32_t> error, std::span<std::byte const> data)
{
    using Step = CompletionDecision::Step;
    if (error) {
        auto const code = win32_code_of(static_cast<int32_t>(*error));
        if (code == error_operation_aborted)
            return { Step::RemoveSilently, std::nullopt, mode, std::nullopt };
        if (code == error_notify_enum_dir)
            return { Step::Deliver, WatchReport::overflow(), mode, std::nullopt };
        if (mode != RecordMode::Plain && is_refusal_code(code))
            return { Step::ExtendedUnusable, WatchReport::overflow(), RecordMode::Plain, code };
        return { Step::StopWatching, std::nullopt, mode, std::nullopt };
    }
    // Zero bytes: the system's buffer overflowed and the changes were lost.
    if (data.empty())
        return { Step::Deliver, WatchReport::overflow(), mode, std::nullopt };
    if (data.size() > watch_buffer_size)
        data = data.first(watch_buffer_size);
    if (mode == RecordMode::Plain)
        return { Step::Deliver, WatchReport::of_paths(parse_plain_records(folder, data)), mode, std::nullopt };
    auto changes = parse_extended_records(folder, data);
    if (!changes)
        return { Step::ExtendedUnusable, WatchReport::overflow(), RecordMode::Plain, std::nullopt };
    return { Step::Deliver, WatchReport::of_changes(std::move(*changes)), RecordMode::ExtendedSeen, std::nullopt };
}

} // namespace vumo::core
