#include "core/json/printer.h"

#include <fmt/format.h>

#include <cmath>

namespace vumo::core::json {

void append_quoted(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text.substr(run));
    out.push_back('"');
}

void append_float(std::string& out, double value)
{
    // JSON has no form for these; the records that hold floats keep them finite.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    auto start = out.size();
    fmt::format_to(std::back_inserter(out), "{}", value);
    if (out.find_first_of(".eE", start) == std::string::npos)
        out += ".0";
}

namespace {

void append_scalar(std::string& out, Value const& value)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        out += "null";
        break;
    case Value::Kind::Bool:
        out += value.as_bool() ? "true" : "false";
        break;
    case Value::Kind::Unsigned:
        fmt::format_to(std::back_inserter(out), "{}", value.as_unsigned());
        break;
    case Value::Kind::Signed:
        fmt::format_to(std::back_inserter(out), "{}", value.as_signed());
        break;
    case Value::Kind::Float:
        append_float(out, value.as_float());
        break;
    case Value::Kind::String:
        append_quoted(out, value.as_string());
        break;
    case Value::Kind::Array:
    case Value::Kind::Object:
        break;
    }
}

void indent(std::string& out, size_t level) { out.append(level * 2, ' '); }

void append_pretty_at(std::string& out, Value const& value, size_t level)
{
    if (value.is_array()) {
        auto const& array = value.as_array();
        if (array.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            append_pretty_at(out, array[i], level + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        indent(out, level);
        out += ']';
        return;
    }
    if (value.is_object()) {
        auto const& members = value.as_object().members();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < members.size(); ++i) {
            indent(out, level + 1);
            append_quoted(out, members[i].key);
            out += ": ";
            append_pretty_at(out, members[i].value, level + 1);
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        indent(out, level);
        out += '}';
        return;
    }
    append_scalar(out, value);
}

} // namespace

void append_pretty(std::string& out, Value const& value) { append_pretty_at(out, value, 0); }

std::string to_pretty_string(Value const& value)
{
    std::string out;
    out.reserve(128);
    append_pretty(out, value);
    return out;
}

void append_compact(std::string& out, Value const& value)
{
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (auto const& element : value.as_array()) {
            if (!first)
                out += ',';
            first = false;
            append_compact(out, element);
        }
        out += ']';
        return;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto const& member : value.as_object()) {
            if (!first)
                out += ',';
            first = false;
            append_quoted(out, member.key);
            out += ':';
            append_compact(out, member.value);
        }
        out += '}';
        return;
    }
    append_scalar(out, value);
}

std::string to_compact_string(Value const& value)
{
    std::string out;
    append_compact(out, value);
    return out;
}

} // namespace vumo::core::json
