#include "app/start/file_picker.h"

#include "core/json/printer.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <set>

namespace vumo::app {

namespace {

using core::json::Reader;
using core::json::ReadError;
using core::json::ReadResult;

// The keys of one object seen so far: a key given twice is refused at its position.
class Members {
public:
    explicit Members(Reader& reader)
        : m_reader(reader)
    {
    }

    // The next key with its colon consumed; none at the end of the object.
    ReadResult<std::optional<std::string>> next()
    {
        size_t const at = (m_reader.skip_white_space(), m_reader.position());
        auto key = VUMO_TRY(m_reader.next_key_before_colon());
        if (!key)
            return std::optional<std::string>();
        std::string owned(*key);
        if (!m_seen.insert(owned).second)
            return m_reader.error_at(at, fmt::format("duplicate field `{}`", owned));
        VUMO_TRY(m_reader.read_colon());
        return std::optional(std::move(owned));
    }

    bool has(std::string_view key) const { return m_seen.contains(std::string(key)); }
    ReadError missing(std::string_view key) const { return m_reader.error(fmt::format("missing field `{}`", key)); }

private:
    Reader& m_reader;
    std::set<std::string> m_seen;
};

ReadResult<std::optional<std::string>> read_optional_string(Reader& reader)
{
    if (VUMO_TRY(reader.take_null()))
        return std::optional<std::string>();
    return std::optional(VUMO_TRY(reader.read_string()));
}

ReadResult<std::optional<int64_t>> read_owner(Reader& reader)
{
    if (VUMO_TRY(reader.take_null()))
        return std::optional<int64_t>();
    reader.skip_white_space();
    size_t const at = reader.position();
    auto const value = VUMO_TRY(reader.read_value());
    if (value.kind() == core::json::Value::Kind::Signed)
        return std::optional(value.as_signed());
    if (value.kind() == core::json::Value::Kind::Unsigned && value.as_unsigned() <= uint64_t(INT64_MAX))
        return std::optional(int64_t(value.as_unsigned()));
    return reader.error_at(at, fmt::format("invalid value: {}, expected i64", Reader::describe(value)));
}

ReadResult<void> read_pick(Reader& reader, PickerRequest& request)
{
    VUMO_TRY(reader.begin_object("struct PickRequest"));
    Members members(reader);
    while (auto key = VUMO_TRY(members.next())) {
        if (*key == "title")
            request.title = VUMO_TRY(reader.read_string());
        else if (*key == "filter_name")
            request.filter_name = VUMO_TRY(reader.read_string());
        else if (*key == "patterns")
            request.patterns = VUMO_TRY(reader.read_string());
        else if (*key == "folder")
            request.folder = VUMO_TRY(read_optional_string(reader));
        else
            (void)VUMO_TRY(reader.read_value());
    }
    for (auto required : { "title", "filter_name", "patterns" })
        if (!members.has(required))
            return members.missing(required);
    return {};
}

ReadResult<PickerReply> read_result(Reader& reader)
{
    VUMO_TRY(reader.begin_object("enum Result"));
    Members members(reader);
    std::optional<PickerReply> reply;
    while (auto key = VUMO_TRY(members.next())) {
        if (reply)
            return reader.error("invalid type: map with more than one member, expected enum Result");
        if (*key == "Ok")
            reply = PickerReply { VUMO_TRY(read_optional_string(reader)) };
        else if (*key == "Err")
            reply = PickerReply { PickerReply::Failed { VUMO_TRY(reader.read_string()) } };
        else
            return reader.error(fmt::format("unknown variant `{}`, expected `Ok` or `Err`", *key));
    }
    if (!reply)
        return reader.error("invalid type: empty map, expected enum Result");
    return std::move(*reply);
}

void append_optional_string(std::string& out, std::optional<std::string> const& text)
{
    if (text)
        core::json::append_quoted(out, *text);
    else
        out += "null";
}

} // namespace

Result<std::string> write_picker_request(PickerRequest const& request)
{
    for (auto const* text : { &request.title, &request.filter_name, &request.patterns })
        if (!is_valid_utf8(*text))
            return Error::from_kind(ErrorKind::InvalidInput, "the file picker's request is not valid Unicode");
    if (request.folder && !is_valid_utf8(*request.folder))
        return Error::from_kind(ErrorKind::InvalidInput, "the file picker's start folder is not valid Unicode");
    std::string out = "{\"owner\":";
    out += request.owner ? std::to_string(*request.owner) : "null";
    out += ",\"pick\":{\"title\":";
    core::json::append_quoted(out, request.title);
    out += ",\"filter_name\":";
    core::json::append_quoted(out, request.filter_name);
    out += ",\"patterns\":";
    core::json::append_quoted(out, request.patterns);
    out += ",\"folder\":";
    append_optional_string(out, request.folder);
    out += "}}";
    return out;
}

std::optional<std::string> write_picker_reply(PickerReply const& reply)
{
    std::string out = "{\"result\":{";
    if (auto const* path = std::get_if<std::optional<std::string>>(&reply.result)) {
        if (*path && !is_valid_utf8(**path))
            return std::nullopt;
        out += "\"Ok\":";
        append_optional_string(out, *path);
    } else {
        out += "\"Err\":";
        // The message is ours or the system's; a broken byte in it must not lose the reply.
        core::json::append_quoted(out, to_valid_utf8(std::get<PickerReply::Failed>(reply.result).message));
    }
    out += "}}";
    return out;
}

ReadResult<PickerRequest> read_picker_request(std::string_view text)
{
    Reader reader(text);
    VUMO_TRY(reader.begin_object("struct Request"));
    PickerRequest request;
    Members members(reader);
    while (auto key = VUMO_TRY(members.next())) {
        if (*key == "owner")
            request.owner = VUMO_TRY(read_owner(reader));
        else if (*key == "pick")
            VUMO_TRY(read_pick(reader, request));
        else
            (void)VUMO_TRY(reader.read_value());
    }
    if (!members.has("pick"))
        return members.missing("pick");
    VUMO_TRY(reader.expect_end());
    return request;
}

ReadResult<PickerReply> read_picker_reply(std::string_view text)
{
    Reader reader(text);
    VUMO_TRY(reader.begin_object("struct Reply"));
    std::optional<PickerReply> reply;
    Members members(reader);
    while (auto key = VUMO_TRY(members.next())) {
        if (*key == "result")
            reply = VUMO_TRY(read_result(reader));
        else
            (void)VUMO_TRY(reader.read_value());
    }
    if (!reply)
        return members.missing("result");
    VUMO_TRY(reader.expect_end());
    return std::move(*reply);
}

std::string_view first_line(std::string_view bytes)
{
    auto const end = bytes.find('\n');
    return end == std::string_view::npos ? bytes : bytes.substr(0, end + 1);
}

PickResult picker_outcome(std::string_view output)
{
    auto reply = read_picker_reply(first_line(output));
    if (!reply) {
        VUMO_LOG_WARN("vumo_platform::windows::picker", "picker: unreadable reply from the shell host: {}",
            reply.error().to_string());
        return Error::from_kind(ErrorKind::Other, "the file picker ended without answering");
    }
    if (auto* path = std::get_if<std::optional<std::string>>(&reply->result))
        return std::move(*path);
    return Error::from_kind(ErrorKind::Other, std::get<PickerReply::Failed>(reply->result).message);
}

PickerReply answer_picker_request(std::string_view input, std::function<PickerReply(PickerRequest const&)> const& show)
{
    auto request = read_picker_request(input);
    if (!request)
        return { PickerReply::Failed { "bad request" } };
    return show(*request);
}

} // namespace vumo::app
