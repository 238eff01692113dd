#pragma once

// Printing JSON values. The pretty form is the one the program's documents are kept in: two
// spaces of indent per level, each member and element on its own line, empty arrays and objects
// as [] and {}, and no newline after the last closing bracket. Strings escape only what JSON
// requires (quotation mark, reverse solidus, control characters); every other character is
// written as itself. Floating-point numbers are written in the shortest form that reads back to
// the same double, always with a fraction or an exponent (250.0, 0.1).
//
// Free of the platform: builds anywhere.

#include "core/json/value.h"

#include <string>
#include <string_view>

namespace vumo::core::json {

void append_pretty(std::string& out, Value const& value);
std::string to_pretty_string(Value const& value);

// No spaces and no line breaks: for messages and logs.
void append_compact(std::string& out, Value const& value);
std::string to_compact_string(Value const& value);

void append_quoted(std::string& out, std::string_view text);
void append_float(std::string& out, double value);

} // namespace vumo::core::json
