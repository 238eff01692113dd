#include "app/settings/internal/read_helpers.h"

#include "core/json/printer.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace vumo::app::settings_detail {

ReadError missing_field(Reader const& reader, std::string_view key)
{
    return reader.error(fmt::format("missing field `{}`", key));
}

ReadError duplicate_field(Reader const& reader, std::string_view key)
{
    return reader.error(fmt::format("duplicate field `{}`", key));
}

ReadResult<float> read_f32(Reader& reader)
{
    double value = VUMO_TRY(reader.read_number("f32"));
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::abs(value) > largest)
        return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

ReadResult<uint64_t> read_u64(Reader& reader) { return reader.read_unsigned(UINT64_MAX, "u64"); }

ReadResult<uint16_t> read_u16(Reader& reader)
{
    return static_cast<uint16_t>(VUMO_TRY(reader.read_unsigned(UINT16_MAX, "u16")));
}

ReadResult<std::vector<std::string>> read_string_list(Reader& reader)
{
    return read_list(reader, [](Reader& r) { return r.read_string(); });
}

ReadResult<std::vector<uint64_t>> read_u64_list(Reader& reader) { return read_list(reader, read_u64); }

void warn_unknown_value(std::string_view key, Value const& value, std::string_view failure)
{
    VUMO_LOG_WARN(log_target, "settings: {} is {}, which this version doesn't know; using the default ({})", key,
        core::json::to_compact_string(value), failure);
}

Result<size_t> choice_code_from_value(Value const& value, std::span<std::string_view const> names)
{
    auto code_of = [&](std::string_view name) -> std::optional<size_t> {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return i;
        }
        return std::nullopt;
    };
    auto expected_names = [&] {
        std::string list;
        for (size_t i = 0; i < names.size(); ++i)
            fmt::format_to(std::back_inserter(list), "{}`{}`", i == 0 ? "" : ", ", names[i]);
        return list;
    };
    if (value.is_string()) {
        if (auto code = code_of(value.as_string()))
            return *code;
        return Error::from_kind(ErrorKind::InvalidInput,
            fmt::format("unknown variant `{}`, expected one of {}", value.as_string(), expected_names()));
    }
    if (value.is_object()) {
        auto const& object = value.as_object();
        if (object.size() == 1 && object.members()[0].value.is_null()) {
            if (auto code = code_of(object.members()[0].key))
                return *code;
            return Error::from_kind(ErrorKind::InvalidInput,
                fmt::format("unknown variant `{}`, expected one of {}", object.members()[0].key, expected_names()));
        }
        return Error::from_kind(ErrorKind::InvalidInput,
            std::string("expected an object with one member, the name of a choice, set to null"));
    }
    return Error::from_kind(ErrorKind::InvalidInput,
        fmt::format("invalid type: {}, expected the name of a choice", Reader::describe(value)));
}

} // namespace vumo::app::settings_detail
