#include "core/json/reader.h"

#include "core/json/printer.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace vumo::core::json {

std::string ReadError::to_string() const { return fmt::format("{} at line {} column {}", message, line, column); }

std::string_view strip_byte_order_mark(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

namespace {

// Every white-space byte is at most a space, so most other bytes leave at the first test.
bool is_white(char c)
{
    auto b = static_cast<unsigned char>(c);
    return b <= ' ' && (b == ' ' || b == '\n' || b == '\r' || b == '\t');
}
// A byte that stands for itself in a string: printable ASCII other than the quotation mark and
// the backslash.
bool is_plain_string_byte(char c)
{
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of a number's leading significant digit, for a number whose double is out of
// range: negative for one too small, positive for one too large.
int64_t decimal_exponent(std::string_view number)
{
    int64_t exponent = 0;
    size_t i = number.starts_with('-') ? 1 : 0;
    int64_t integer_digits = 0;
    bool significant = false;
    int64_t leading_fraction_zeros = 0;
    for (; i < number.size() && is_digit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        if (significant)
            ++integer_digits;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && is_digit(number[i]); ++i) {
            if (significant)
                continue;
            if (number[i] == '0')
                ++leading_fraction_zeros;
            else
                significant = true;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool minus = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            ++i;
        for (; i < number.size() && is_digit(number[i]); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        if (minus)
            exponent = -exponent;
    }
    return exponent + (integer_digits > 0 ? integer_digits - 1 : -1 - leading_fraction_zeros);
}

} // namespace

Reader::Reader(std::string_view text)
    : m_text(text)
{
}

void Reader::skip_white_space()
{
    while (m_pos < m_text.size() && is_white(m_text[m_pos]))
        ++m_pos;
}

std::optional<char> Reader::peek()
{
    skip_white_space();
    if (m_pos >= m_text.size())
        return std::nullopt;
    return m_text[m_pos];
}

ReadError Reader::error(std::string message) const { return error_at(m_pos, std::move(message)); }

ReadError Reader::error_at(size_t position, std::string message) const
{
    // Counted only when an error is made: reading never pays for it.
    position = std::min(position, m_text.size());
    uint32_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < position; ++i) {
        if (m_text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return { std::move(message), line, static_cast<uint32_t>(position - line_start + 1) };
}

ReadResult<void> Reader::enter()
{
    if (m_depth >= max_depth)
        return error("recursion limit exceeded");
    ++m_depth;
    m_first.push_back(true);
    return {};
}

void Reader::restore(Mark mark)
{
    m_pos = mark.position;
    m_depth = mark.depth;
    m_first.resize(mark.depth);
}

void Reader::leave()
{
    --m_depth;
    m_first.pop_back();
}

ReadResult<void> Reader::begin_object(std::string_view expected)
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a value");
    if (*c != '{')
        return invalid_type(m_pos, expected);
    VUMO_TRY(enter());
    ++m_pos;
    return {};
}

ReadResult<std::optional<std::string_view>> Reader::next_key_before_colon()
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing an object");
    if (*c == '}') {
        ++m_pos;
        leave();
        return std::optional<std::string_view>();
    }
    if (m_first.back()) {
        m_first.back() = false;
    } else {
        if (*c != ',')
            return error("expected `,` or `}`");
        ++m_pos;
        c = peek();
        if (!c)
            return error("EOF while parsing a value");
        if (*c == '}')
            return error("trailing comma");
    }
    if (*c != '"')
        return error("key must be a string");
    auto key = VUMO_TRY(read_string_view());
    return std::optional<std::string_view>(key);
}

ReadResult<void> Reader::read_colon()
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing an object");
    if (*c != ':')
        return error("expected `:`");
    ++m_pos;
    return {};
}

ReadResult<std::optional<std::string_view>> Reader::next_key()
{
    auto key = VUMO_TRY(next_key_before_colon());
    if (key)
        VUMO_TRY(read_colon());
    return key;
}

ReadResult<void> Reader::begin_array(std::string_view expected)
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a value");
    if (*c != '[')
        return invalid_type(m_pos, expected);
    VUMO_TRY(enter());
    ++m_pos;
    return {};
}

ReadResult<bool> Reader::next_element()
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a list");
    if (*c == ']') {
        ++m_pos;
        leave();
        return false;
    }
    if (m_first.back()) {
        m_first.back() = false;
        return true;
    }
    if (*c != ',')
        return error("expected `,` or `]`");
    ++m_pos;
    c = peek();
    if (!c)
        return error("EOF while parsing a value");
    if (*c == ']')
        return error("trailing comma");
    return true;
}

ReadResult<bool> Reader::take_null()
{
    auto c = peek();
    if (c != 'n')
        return false;
    VUMO_TRY(expect_literal("null"));
    return true;
}

ReadResult<void> Reader::expect_literal(std::string_view word)
{
    for (char expected : word) {
        if (m_pos >= m_text.size())
            return error("EOF while parsing a value");
        if (m_text[m_pos] != expected)
            return error("expected ident");
        ++m_pos;
    }
    return {};
}

ReadResult<std::string_view> Reader::read_string_view()
{
    // At the opening quotation mark. Plain strings are handed out in place. The first escape
    // starts the resolved string in the scratch buffer; plain bytes are then copied there a run
    // at a time, from `pending` up to the next escape or the closing quotation mark.
    ++m_pos;
    size_t const start = m_pos;
    size_t pending = start;
    bool escaped = false;
    while (true) {
        while (m_pos < m_text.size() && is_plain_string_byte(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return error("EOF while parsing a string");
        auto c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '"') {
            std::string_view result = m_text.substr(start, m_pos - start);
            if (escaped) {
                m_scratch.append(m_text.substr(pending, m_pos - pending));
                result = m_scratch;
            }
            ++m_pos;
            return result;
        }
        if (c < 0x20)
            return error("control character (\\u0000-\\u001F) found while parsing a string");
        if (c >= 0x80) {
            size_t i = m_pos;
            if (!decode_utf8(m_text, i, Surrogates::Reject))
                return error("invalid UTF-8 in string");
            m_pos = i;
            continue;
        }
        // A backslash.
        if (!escaped) {
            escaped = true;
            m_scratch.clear();
        }
        m_scratch.append(m_text.substr(pending, m_pos - pending));
        ++m_pos;
        if (m_pos >= m_text.size())
            return error("EOF while parsing a string");
        char e = m_text[m_pos++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            m_scratch.push_back(e);
            break;
        case 'b':
            m_scratch.push_back('\b');
            break;
        case 'f':
            m_scratch.push_back('\f');
            break;
        case 'n':
            m_scratch.push_back('\n');
            break;
        case 'r':
            m_scratch.push_back('\r');
            break;
        case 't':
            m_scratch.push_back('\t');
            break;
        case 'u': {
            auto read_hex = [&]() -> ReadResult<char32_t> {
                if (m_pos + 4 > m_text.size())
                    return error("EOF while parsing a string");
                char32_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    int d = hex_digit_value(m_text[m_pos]);
                    if (d < 0)
                        return error("invalid escape");
                    unit = unit * 16 + static_cast<char32_t>(d);
                    ++m_pos;
                }
                return unit;
            };
            char32_t unit = VUMO_TRY(read_hex());
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return error("lone trailing surrogate in hex escape");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (!m_text.substr(m_pos).starts_with("\\u"))
                    return error("lone leading surrogate in hex escape");
                m_pos += 2;
                char32_t low = VUMO_TRY(read_hex());
                if (low < 0xDC00 || low > 0xDFFF)
                    return error("lone leading surrogate in hex escape");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(m_scratch, unit);
            break;
        }
        default:
            return error_at(m_pos - 1, "invalid escape");
        }
        pending = m_pos;
    }
}

ReadResult<Value> Reader::read_number_value()
{
    size_t const start = m_pos;
    bool negative = false;
    if (m_text[m_pos] == '-') {
        negative = true;
        ++m_pos;
    }
    if (m_pos >= m_text.size())
        return error("EOF while parsing a value");
    if (!is_digit(m_text[m_pos]))
        return error("invalid number");
    if (m_text[m_pos] == '0') {
        ++m_pos;
        if (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            return error("invalid number");
    } else {
        while (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            ++m_pos;
    }
    bool integer = true;
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
        integer = false;
        ++m_pos;
        if (m_pos >= m_text.size() || !is_digit(m_text[m_pos]))
            return error(m_pos >= m_text.size() ? "EOF while parsing a value" : "invalid number");
        while (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            ++m_pos;
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        integer = false;
        ++m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            ++m_pos;
        if (m_pos >= m_text.size() || !is_digit(m_text[m_pos]))
            return error(m_pos >= m_text.size() ? "EOF while parsing a value" : "invalid number");
        while (m_pos < m_text.size() && is_digit(m_text[m_pos]))
            ++m_pos;
    }
    char const* first = m_text.data() + start;
    char const* last = m_text.data() + m_pos;
    if (integer) {
        if (negative) {
            int64_t n = 0;
            auto [end, ec] = std::from_chars(first, last, n);
            if (ec == std::errc() && end == last)
                return Value(n);
        } else {
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(first, last, n);
            if (ec == std::errc() && end == last)
                return Value(n);
        }
        // Integers beyond 64 bits are kept as floating point, as other readers do.
    }
    double d = 0;
    auto [end, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range) {
        // Underflow is a tiny number, not an error; only a number too large has no double.
        if (decimal_exponent(m_text.substr(start, m_pos - start)) < 0)
            return Value(negative ? -0.0 : 0.0);
        return error_at(start, "number out of range");
    }
    if (ec != std::errc() || end != last || !std::isfinite(d))
        return error_at(start, "number out of range");
    return Value(d);
}

ReadResult<Value> Reader::read_value()
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a value");
    switch (*c) {
    case 'n':
        VUMO_TRY(expect_literal("null"));
        return Value();
    case 't':
        VUMO_TRY(expect_literal("true"));
        return Value(true);
    case 'f':
        VUMO_TRY(expect_literal("false"));
        return Value(false);
    case '"':
        return Value(std::string(VUMO_TRY(read_string_view())));
    case '[': {
        VUMO_TRY(enter());
        ++m_pos;
        Array array;
        while (VUMO_TRY(next_element()))
            array.push_back(VUMO_TRY(read_value()));
        return Value(std::move(array));
    }
    case '{': {
        VUMO_TRY(enter());
        ++m_pos;
        Object object;
        while (auto key = VUMO_TRY(next_key())) {
            std::string owned(*key);
            object.insert(std::move(owned), VUMO_TRY(read_value()));
        }
        return Value(std::move(object));
    }
    default:
        if (*c == '-' || is_digit(*c))
            return read_number_value();
        return error("expected value");
    }
}

std::string Reader::describe(Value const& value)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Bool:
        return fmt::format("boolean `{}`", value.as_bool());
    case Value::Kind::Unsigned:
        return fmt::format("integer `{}`", value.as_unsigned());
    case Value::Kind::Signed:
        return fmt::format("integer `{}`", value.as_signed());
    case Value::Kind::Float:
        return fmt::format("floating point `{}`", to_compact_string(value));
    case Value::Kind::String:
        return fmt::format("string {}", to_compact_string(value));
    case Value::Kind::Array:
        return "sequence";
    case Value::Kind::Object:
        return "map";
    }
    return "value";
}

ReadError Reader::invalid_type(size_t start, std::string_view expected)
{
    m_pos = start;
    auto value = read_value();
    if (!value)
        return std::move(value).error();
    return error_at(start, fmt::format("invalid type: {}, expected {}", describe(*value), expected));
}

ReadResult<bool> Reader::read_bool()
{
    auto c = peek();
    if (c == 't') {
        VUMO_TRY(expect_literal("true"));
        return true;
    }
    if (c == 'f') {
        VUMO_TRY(expect_literal("false"));
        return false;
    }
    if (!c)
        return error("EOF while parsing a value");
    return invalid_type(m_pos, "a boolean");
}

ReadResult<std::string> Reader::read_string()
{
    auto c = peek();
    if (c == '"')
        return std::string(VUMO_TRY(read_string_view()));
    if (!c)
        return error("EOF while parsing a value");
    return invalid_type(m_pos, "a string");
}

ReadResult<uint64_t> Reader::read_unsigned(uint64_t max, std::string_view expected)
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a value");
    size_t const start = m_pos;
    if (*c != '-' && !is_digit(*c))
        return invalid_type(start, expected);
    auto value = VUMO_TRY(read_number_value());
    if (value.kind() == Value::Kind::Unsigned) {
        if (value.as_unsigned() <= max)
            return value.as_unsigned();
    } else if (value.kind() != Value::Kind::Signed) {
        return error_at(start, fmt::format("invalid type: {}, expected {}", describe(value), expected));
    }
    return error_at(start, fmt::format("invalid value: {}, expected {}", describe(value), expected));
}

ReadResult<double> Reader::read_number(std::string_view expected)
{
    auto c = peek();
    if (!c)
        return error("EOF while parsing a value");
    if (*c != '-' && !is_digit(*c))
        return invalid_type(m_pos, expected);
    auto value = VUMO_TRY(read_number_value());
    return value.as_double();
}

ReadResult<void> Reader::expect_end()
{
    if (peek())
        return error("trailing characters");
    return {};
}

} // namespace vumo::core::json
