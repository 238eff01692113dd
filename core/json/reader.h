#pragma once

// A strict pull reader of JSON text for the program's own documents. The caller walks the
// document: it opens an object, asks for each key in turn, and reads each value in the form it
// expects, or as any value when it does not know the key. Every error names what went wrong and
// the line and column (both counted from 1, the column in bytes) where reading stopped, so a
// user can find the fault in a file they edited by hand.
//
// Strings must be well-formed UTF-8 and their escapes must give Unicode scalar values (a lone
// surrogate escape is refused). Nesting deeper than `max_depth` is refused rather than
// recursing without bound. A byte-order mark is not skipped: callers that accept one remove it
// first (strip_byte_order_mark).
//
// Free of the platform: builds anywhere. Any thread; a reader belongs to one thread at a time.

#include "core/json/value.h"
#include "platform/error.h"

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::json {

struct ReadError {
    std::string message; // without the position
    uint32_t line = 0;
    uint32_t column = 0;

    // "message at line L column C".
    std::string to_string() const;

    friend bool operator==(ReadError const&, ReadError const&) = default;
};

template<class T> using ReadResult = Result<T, ReadError>;

// The text without a leading UTF-8 byte-order mark.
std::string_view strip_byte_order_mark(std::string_view text);

class Reader {
public:
    static constexpr uint32_t max_depth = 128;

    explicit Reader(std::string_view text);

    // Skips space, tab, line feed and carriage return.
    void skip_white_space();
    // The next byte after white space, or none at the end of the text.
    std::optional<char> peek();
    size_t position() const { return m_pos; }

    // An error at the current position (or at `position`).
    ReadError error(std::string message) const;
    ReadError error_at(size_t position, std::string message) const;

    // Consumes `{` (entering one level of nesting). Anything else is the error "invalid type:
    // <what is there>, expected <expected>".
    ReadResult<void> begin_object(std::string_view expected);
    // The next key of the open object, escapes resolved (valid until the next call), with the
    // colon after it consumed; none at the closing brace, which is consumed (leaving the level).
    ReadResult<std::optional<std::string_view>> next_key();
    // Like next_key, but leaves the colon: read_colon consumes it. For callers that check the key
    // (a repeated one) before looking at what follows.
    ReadResult<std::optional<std::string_view>> next_key_before_colon();
    ReadResult<void> read_colon();

    // Consumes `[`; then next_element tells whether another element follows (consuming the comma)
    // or the array ends (consuming `]`).
    ReadResult<void> begin_array(std::string_view expected);
    ReadResult<bool> next_element();

    // True (and consumed) when the next value is the literal null.
    ReadResult<bool> take_null();

    // Any value, built in memory as read; objects keep their first order and the last value of a
    // repeated key.
    ReadResult<Value> read_value();

    // A value of one kind; anything else is "invalid type: <found>, expected <expected>", and a
    // number of the right kind outside the range is "invalid value: ...".
    ReadResult<bool> read_bool();
    ReadResult<std::string> read_string();
    ReadResult<uint64_t> read_unsigned(uint64_t max, std::string_view expected);
    ReadResult<double> read_number(std::string_view expected);

    // A place in the text to come back to: a caller that reads a value in its expected form
    // and meets another form goes back and reads it whole instead. Only valid at the start of a
    // value, with no container opened since that is still open.
    struct Mark {
        size_t position;
        uint32_t depth;
    };
    Mark mark() const { return { m_pos, m_depth }; }
    void restore(Mark mark);

    // Leaves the level that begin_object/begin_array entered; next_key and next_element do it
    // when they reach the end.
    void leave();

    // The caller checks this after the top-level value: "trailing characters" when anything but
    // white space is left.
    ReadResult<void> expect_end();

    // "string \"text\"", "integer `5`", "floating point `1.5`", "boolean `true`", "null", "map",
    // "sequence": how a value found is named in messages.
    static std::string describe(Value const& value);

private:
    ReadResult<void> enter();
    ReadResult<std::string_view> read_string_view();
    ReadResult<Value> read_number_value();
    ReadResult<void> expect_literal(std::string_view word);
    // The error for a value that is not of the expected kind; reads the value to name it.
    ReadError invalid_type(size_t start, std::string_view expected);

    std::string_view m_text;
    size_t m_pos = 0;
    uint32_t m_depth = 0;
    // One flag per object or array opened through this reader: true before its first key or
    // element.
    std::vector<bool> m_first;
    std::string m_scratch; // escaped strings are resolved here
};

} // namespace vumo::core::json

template<> struct fmt::formatter<vumo::core::json::ReadError> : fmt::formatter<std::string_view> {
    auto format(vumo::core::json::ReadError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), context);
    }
};
