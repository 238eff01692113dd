#include "platform/windows/http_client.h"

#include <fmt/format.h>

namespace vumo {

namespace {

template<class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

struct Utf8Problem {
    size_t valid_up_to = 0;
    std::optional<size_t> error_length;
};

// Where the first ill-formed sequence lies, and how long it is: the longest prefix of a
// character that is still possible (at least one byte), or none when the text ends inside it.
std::optional<Utf8Problem> find_utf8_problem(std::string_view text)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        uint8_t const lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t width;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            width = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            width = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return Utf8Problem { i, 1 };
        }
        for (size_t k = 1; k < width; ++k) {
            if (i + k >= text.size())
                return Utf8Problem { i, std::nullopt };
            uint8_t const next = byte(i + k);
            bool const fits = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!fits)
                return Utf8Problem { i, k };
        }
        i += width;
    }
    return std::nullopt;
}

} // namespace

std::string HttpError::to_string() const
{
    return std::visit(Overloaded {
                          [](NotHttps const& e) { return "only https is supported: " + e.url; },
                          [](BadUrl const& e) { return "not a valid URL: " + e.url; },
                          [](Transport const& e) { return e.message; },
                          [](Status const& e) { return fmt::format("HTTP {}", e.code); },
                          [](Io const& e) { return fmt::format("{} (os error {})", e.message, e.code); },
                          [](NotUtf8 const& e) {
                              if (e.error_length)
                                  return fmt::format("invalid utf-8 sequence of {} bytes from index {}",
                                      *e.error_length, e.valid_up_to);
                              return fmt::format("incomplete utf-8 byte sequence from index {}", e.valid_up_to);
                          },
                          [](Stopped const&) { return std::string("stopped"); },
                      },
        value);
}

HttpError transport_error(int32_t code, IErrorInfo* info)
{
    return { HttpError::Transport { http_error_message(info, code) } };
}

std::optional<std::string> resume_range_header(uint64_t size)
{
    if (size == 0)
        return std::nullopt;
    return fmt::format("Range: bytes={}-", size);
}

Result<std::string, HttpError> body_as_text(std::string body)
{
    auto const problem = find_utf8_problem(body);
    if (!problem)
        return body;
    return std::unexpected(HttpError { HttpError::NotUtf8 {
        std::vector<uint8_t>(body.begin(), body.end()), problem->valid_up_to, problem->error_length } });
}

} // namespace vumo
