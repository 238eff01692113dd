#include "app/start/api_request.h"

#include "core/json/reader.h"
#include "platform/utf.h"

namespace vumo::app {

namespace {

std::optional<core::json::Value> parse_one_value(std::string_view text)
{
    core::json::Reader reader(text);
    auto value = reader.read_value();
    if (!value || !reader.expect_end())
        return std::nullopt;
    return std::move(*value);
}

std::string_view trim_white_space(std::string_view text)
{
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const start = i;
        auto c = decode_utf8(text, i, Surrogates::Reject);
        if (c && is_white_space(*c))
            continue;
        begin = std::min(begin, start);
        end = i;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::string decode_utf16(std::string_view bytes, bool big_endian)
{
    std::wstring units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto const first = static_cast<unsigned char>(bytes[i]);
        auto const second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    return to_utf8(units);
}

// The text after the first "--api" that opens the line or follows a tab, space or double quote.
std::optional<std::string_view> after_api_word(std::string_view line)
{
    for (size_t at = line.find("--api"); at != std::string_view::npos; at = line.find("--api", at + 1)) {
        if (at == 0 || line[at - 1] == '\t' || line[at - 1] == ' ' || line[at - 1] == '"')
            return line.substr(at + 5);
    }
    return std::nullopt;
}

} // namespace

std::string decode_request_bytes(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return to_valid_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFE\xFF"))
        return decode_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xFF\xFE"))
        return decode_utf16(bytes.substr(2), false);
    return to_valid_utf8(bytes);
}

std::string api_request(std::optional<std::string> const& argument, std::function<std::string()> const& read_input,
    std::optional<std::string> const& raw_command_line)
{
    if (argument == "-")
        return std::string(trim_white_space(decode_request_bytes(read_input())));
    std::string const candidate = argument.value_or(std::string());
    std::string_view request = candidate;
    if (!parse_one_value(candidate) && raw_command_line) {
        if (auto rest = after_api_word(*raw_command_line)) {
            std::string_view text = trim_white_space(*rest);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
                std::string_view const inner = text.substr(1, text.size() - 2);
                if (trim_white_space(inner).starts_with('{'))
                    text = inner;
            }
            if (parse_one_value(text))
                request = text;
        }
    }
    return std::string(trim_white_space(request));
}

int api_reply_exit_code(std::string_view reply)
{
    auto value = parse_one_value(reply);
    if (!value)
        return 1;
    return value->is_object() && value->as_object().contains("error") ? 1 : 0;
}

} // namespace vumo::app
