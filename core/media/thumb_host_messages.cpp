#include "core/media/thumb_host_messages.h"

#include "core/json/printer.h"
#include "core/media/internal/record_reader.h"
#include "platform/utf.h"

#include <fmt/core.h>

namespace vumo::core::thumb_host {

namespace {

using internal::FieldRead;

constexpr uint64_t max_u32 = 0xFFFFFFFF;
constexpr uint64_t max_u64 = 0xFFFFFFFFFFFFFFFF;

std::optional<ThumbKind> kind_of(std::string_view name)
{
    if (name == "Video")
        return ThumbKind::Video;
    if (name == "Pdf")
        return ThumbKind::Pdf;
    if (name == "Details")
        return ThumbKind::Details;
    return std::nullopt;
}

// A kind as its name, or as an object whose only key is the name, holding null.
std::optional<ThumbKind> read_kind(json::Reader& reader)
{
    if (reader.peek() == '{') {
        if (!reader.begin_object("kind"))
            return std::nullopt;
        auto key = reader.next_key();
        if (!key || !*key)
            return std::nullopt;
        auto const kind = kind_of(**key);
        auto is_null = reader.take_null();
        if (!kind || !is_null || !*is_null)
            return std::nullopt;
        auto end = reader.next_key();
        if (!end || *end)
            return std::nullopt;
        return kind;
    }
    auto name = reader.read_string();
    if (!name)
        return std::nullopt;
    return kind_of(*name);
}

// An unsigned value or null.
template<class T> bool read_optional(json::Reader& reader, std::optional<T>& out, uint64_t max)
{
    auto is_null = reader.take_null();
    if (!is_null)
        return false;
    if (*is_null) {
        out.reset();
        return true;
    }
    auto value = internal::read_u64(reader, max);
    if (!value)
        return false;
    out = static_cast<T>(*value);
    return true;
}

bool read_details_field(size_t index, json::Reader& reader, MediaDetails& details)
{
    switch (index) {
    case 0:
        return read_optional(reader, details.width, max_u32);
    case 1:
        return read_optional(reader, details.height, max_u32);
    case 2:
        return read_optional(reader, details.duration_ms, max_u64);
    default:
        return read_optional(reader, details.bitrate, max_u32);
    }
}

std::optional<MediaDetails> read_details(json::Reader& reader)
{
    static constexpr std::string_view names[] = { "width", "height", "duration_ms", "bitrate" };
    MediaDetails details;
    bool const read = reader.peek() == '['
        ? internal::read_array_record(
            reader, 4, [&](size_t i, json::Reader& r) { return read_details_field(i, r, details); })
        : internal::read_object_record(reader, [&](std::string_view key, json::Reader& r) {
              for (size_t i = 0; i < 4; ++i) {
                  if (key == names[i])
                      return read_details_field(i, r, details) ? FieldRead::Taken : FieldRead::Failed;
              }
              return FieldRead::Unknown;
          });
    if (!read)
        return std::nullopt;
    return details;
}

void append_optional(std::string& out, std::optional<uint64_t> value)
{
    if (value)
        out += fmt::format("{}", *value);
    else
        out += "null";
}

} // namespace

std::string_view kind_name(ThumbKind kind)
{
    switch (kind) {
    case ThumbKind::Video:
        return "Video";
    case ThumbKind::Pdf:
        return "Pdf";
    case ThumbKind::Details:
        return "Details";
    }
    return "Video";
}

Result<std::string> encode_request(Request const& request)
{
    if (!is_valid_utf8(request.path))
        return Error::from_kind(ErrorKind::InvalidInput, "path contains invalid UTF-8 characters");
    std::string out = fmt::format(R"({{"id":{},"kind":"{}","path":)", request.id, kind_name(request.kind));
    json::append_quoted(out, request.path);
    out += fmt::format(R"(,"max_side":{}}})", request.max_side);
    return out;
}

std::optional<Request> parse_request(std::string_view line)
{
    json::Reader reader(line);
    Request request;
    bool has_id = false;
    bool has_path = false;
    bool has_max_side = false;
    auto field = [&](size_t index, json::Reader& r) -> bool {
        switch (index) {
        case 0: {
            auto id = internal::read_u64(r, max_u64);
            has_id = id.has_value();
            request.id = id.value_or(0);
            return has_id;
        }
        case 1: {
            auto kind = read_kind(r);
            request.kind = kind.value_or(ThumbKind::Video);
            return kind.has_value();
        }
        case 2: {
            auto path = r.read_string();
            has_path = path.has_value();
            if (path)
                request.path = std::move(*path);
            return has_path;
        }
        default: {
            auto side = internal::read_u64(r, max_u32);
            has_max_side = side.has_value();
            request.max_side = static_cast<uint32_t>(side.value_or(0));
            return has_max_side;
        }
        }
    };
    static constexpr std::string_view names[] = { "id", "kind", "path", "max_side" };
    bool const read = reader.peek() == '['
        ? internal::read_array_record(reader, 4, field)
        : internal::read_object_record(reader, [&](std::string_view key, json::Reader& r) {
              for (size_t i = 0; i < 4; ++i) {
                  if (key == names[i])
                      return field(i, r) ? FieldRead::Taken : FieldRead::Failed;
              }
              return FieldRead::Unknown;
          });
    if (!read || !internal::at_line_end(reader) || !has_id || !has_path || !has_max_side)
        return std::nullopt;
    return request;
}

std::string encode_reply(Reply const& reply)
{
    std::string out = fmt::format(R"({{"id":{},"picture":)", reply.id);
    if (reply.picture)
        json::append_quoted(out, *reply.picture);
    else
        out += "null";
    out += R"(,"details":)";
    if (reply.details) {
        out += R"({"width":)";
        append_optional(out, reply.details->width);
        out += R"(,"height":)";
        append_optional(out, reply.details->height);
        out += R"(,"duration_ms":)";
        append_optional(out, reply.details->duration_ms);
        out += R"(,"bitrate":)";
        append_optional(out, reply.details->bitrate);
        out += "}";
    } else {
        out += "null";
    }
    out += "}";
    return out;
}

std::optional<Reply> parse_reply(std::string_view line)
{
    json::Reader reader(line);
    Reply reply;
    bool has_id = false;
    auto field = [&](size_t index, json::Reader& r) -> bool {
        switch (index) {
        case 0: {
            auto id = internal::read_u64(r, max_u64);
            has_id = id.has_value();
            reply.id = id.value_or(0);
            return has_id;
        }
        case 1: {
            auto is_null = r.take_null();
            if (!is_null)
                return false;
            if (*is_null)
                return true;
            auto text = r.read_string();
            if (!text)
                return false;
            reply.picture = std::move(*text);
            return true;
        }
        default: {
            auto is_null = r.take_null();
            if (!is_null)
                return false;
            if (*is_null)
                return true;
            reply.details = read_details(r);
            return reply.details.has_value();
        }
        }
    };
    static constexpr std::string_view names[] = { "id", "picture", "details" };
    bool const read = reader.peek() == '['
        ? internal::read_array_record(reader, 3, field)
        : internal::read_object_record(reader, [&](std::string_view key, json::Reader& r) {
              for (size_t i = 0; i < 3; ++i) {
                  if (key == names[i])
                      return field(i, r) ? FieldRead::Taken : FieldRead::Failed;
              }
              return FieldRead::Unknown;
          });
    if (!read || !internal::at_line_end(reader) || !has_id)
        return std::nullopt;
    return reply;
}

} // namespace vumo::core::thumb_host
