#include "core/media/video_host_messages.h"

#include "core/json/printer.h"
#include "core/json/reader.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace vumo::core::video_host {

namespace {

using json::Value;

constexpr uint64_t max_u32 = 0xFFFFFFFF;
constexpr uint64_t max_u64 = 0xFFFFFFFFFFFFFFFF;

// The members of a message as read: (name, value) in order, or for the array form the values in
// order after the tag.
struct Members {
    std::string tag;
    std::vector<std::pair<std::string, Value>> named;
    std::optional<std::vector<Value>> positional;
};

std::optional<Members> read_members(std::string_view line, std::string_view tag_name)
{
    json::Reader reader(line);
    auto value = reader.read_value();
    if (!value || !reader.expect_end())
        return std::nullopt;
    Members members;
    if (value->is_array()) {
        auto const& elements = value->as_array();
        if (elements.empty() || !elements[0].is_string())
            return std::nullopt;
        members.tag = elements[0].as_string();
        members.positional.emplace(elements.begin() + 1, elements.end());
        return members;
    }
    if (!value->is_object())
        return std::nullopt;
    // The object as read keeps one value per key: a repeated key must be found in the text itself.
    json::Reader again(line);
    if (!again.begin_object("message"))
        return std::nullopt;
    bool tagged = false;
    for (;;) {
        auto key = again.next_key();
        if (!key)
            return std::nullopt;
        if (!*key)
            break;
        std::string name(**key);
        auto member = again.read_value();
        if (!member)
            return std::nullopt;
        if (name == tag_name) {
            if (tagged || !member->is_string())
                return std::nullopt;
            tagged = true;
            members.tag = member->as_string();
            continue;
        }
        members.named.emplace_back(std::move(name), std::move(*member));
    }
    if (!tagged)
        return std::nullopt;
    return members;
}

// Looks up the variant's members by name (object form) or position (array form).
class Fields {
public:
    Fields(Members const& members, std::span<std::string_view const> names)
        : m_members(members)
        , m_names(names)
    {
    }

    // Checks the shape: no known member twice; in the array form no element beyond the last
    // member and none missing but the `optional_tail` last ones.
    bool valid(size_t optional_tail = 0) const
    {
        if (m_members.positional) {
            size_t const count = m_members.positional->size();
            return count <= m_names.size() && count + optional_tail >= m_names.size();
        }
        for (size_t i = 0; i < m_members.named.size(); ++i) {
            bool const known = std::find(m_names.begin(), m_names.end(), m_members.named[i].first) != m_names.end();
            if (!known)
                continue;
            for (size_t j = i + 1; j < m_members.named.size(); ++j) {
                if (m_members.named[j].first == m_members.named[i].first)
                    return false;
            }
        }
        return true;
    }

    Value const* get(size_t index) const
    {
        if (m_members.positional)
            return index < m_members.positional->size() ? &(*m_members.positional)[index] : nullptr;
        for (auto const& [name, value] : m_members.named) {
            if (name == m_names[index])
                return &value;
        }
        return nullptr;
    }

private:
    Members const& m_members;
    std::span<std::string_view const> m_names;
};

std::optional<uint64_t> unsigned_of(Value const* value, uint64_t max)
{
    if (!value || value->kind() != Value::Kind::Unsigned || value->as_unsigned() > max)
        return std::nullopt;
    return value->as_unsigned();
}

std::optional<double> double_of(Value const* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->as_double();
}

std::optional<bool> bool_of(Value const* value)
{
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->as_bool();
}

std::optional<std::string> string_of(Value const* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return value->as_string();
}

std::optional<std::vector<uint64_t>> handles_of(Value const* value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<uint64_t> handles;
    for (auto const& element : value->as_array()) {
        auto const handle = unsigned_of(&element, max_u64);
        if (!handle)
            return std::nullopt;
        handles.push_back(*handle);
    }
    return handles;
}

std::optional<PlaybackState> state_of_name(std::string_view name)
{
    if (name == "playing")
        return PlaybackState::Playing;
    if (name == "paused")
        return PlaybackState::Paused;
    if (name == "ended")
        return PlaybackState::Ended;
    return std::nullopt;
}

std::optional<PlaybackState> state_of(Value const* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return state_of_name(value->as_string());
    if (value->is_object() && value->as_object().size() == 1) {
        auto const& member = value->as_object().members().front();
        if (member.value.is_null())
            return state_of_name(member.key);
    }
    return std::nullopt;
}

void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    json::append_float(out, value);
}

void append_handles(std::string& out, std::vector<uint64_t> const& handles)
{
    out += '[';
    for (size_t i = 0; i < handles.size(); ++i) {
        if (i)
            out += ',';
        out += fmt::format("{}", handles[i]);
    }
    out += ']';
}

template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

uint64_t report_session(Report const& report)
{
    return std::visit([](auto const& r) { return r.session; }, report);
}

std::vector<uint64_t> report_handles(Report const& report)
{
    if (auto const* opened = std::get_if<Opened>(&report))
        return opened->handles;
    if (auto const* resized = std::get_if<Resized>(&report))
        return resized->handles;
    return {};
}

std::string_view playback_state_name(PlaybackState state)
{
    switch (state) {
    case PlaybackState::Playing:
        return "playing";
    case PlaybackState::Paused:
        return "paused";
    case PlaybackState::Ended:
        return "ended";
    }
    return "playing";
}

std::optional<std::string> encode_command(Command const& command)
{
    std::string out;
    out.reserve(128);
    bool ok = true;
    std::visit(Overloaded {
                   [&](Open const& open) {
                       if (!is_valid_utf8(open.path)) {
                           ok = false;
                           return;
                       }
                       out += fmt::format(R"({{"cmd":"open","session":{},"path":)", open.session);
                       json::append_quoted(out, open.path);
                       out += fmt::format(R"(,"adapter":{},"pid":{},"max_width":{},"max_height":{}}})", open.adapter,
                           open.pid, open.max_width, open.max_height);
                   },
                   [&](Play const&) { out += R"({"cmd":"play"})"; },
                   [&](Pause const&) { out += R"({"cmd":"pause"})"; },
                   [&](Seek const& seek) {
                       out += R"({"cmd":"seek","seconds":)";
                       append_double(out, seek.seconds);
                       out += '}';
                   },
                   [&](Volume const& volume) {
                       out += R"({"cmd":"volume","level":)";
                       append_double(out, volume.level);
                       out += '}';
                   },
                   [&](Mute const& mute) { out += fmt::format(R"({{"cmd":"mute","muted":{}}})", mute.muted); },
                   [&](Close const&) { out += R"({"cmd":"close"})"; },
               },
        command);
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<Command> parse_command(std::string_view line)
{
    auto const members = read_members(line, "cmd");
    if (!members)
        return std::nullopt;
    std::string_view const tag = members->tag;
    if (tag == "open") {
        static constexpr std::string_view names[] = { "session", "path", "adapter", "pid", "max_width", "max_height" };
        Fields const fields(*members, names);
        if (!fields.valid())
            return std::nullopt;
        auto session = unsigned_of(fields.get(0), max_u64);
        auto path = string_of(fields.get(1));
        auto adapter = unsigned_of(fields.get(2), max_u64);
        auto pid = unsigned_of(fields.get(3), max_u32);
        auto width = unsigned_of(fields.get(4), max_u32);
        auto height = unsigned_of(fields.get(5), max_u32);
        if (!session || !path || !adapter || !pid || !width || !height)
            return std::nullopt;
        return Open { *session, std::move(*path), *adapter, static_cast<uint32_t>(*pid), static_cast<uint32_t>(*width),
            static_cast<uint32_t>(*height) };
    }
    if (tag == "play" || tag == "pause" || tag == "close") {
        // Other members are skipped; the array form has none.
        if (members->positional && !members->positional->empty())
            return std::nullopt;
        if (tag == "play")
            return Play {};
        if (tag == "pause")
            return Pause {};
        return Close {};
    }
    if (tag == "seek" || tag == "volume" || tag == "mute") {
        std::string_view const name = tag == "seek" ? "seconds" : tag == "volume" ? "level" : "muted";
        std::string_view const names[] = { name };
        Fields const fields(*members, names);
        if (!fields.valid())
            return std::nullopt;
        if (tag == "mute") {
            auto const muted = bool_of(fields.get(0));
            if (!muted)
                return std::nullopt;
            return Mute { *muted };
        }
        auto const number = double_of(fields.get(0));
        if (!number)
            return std::nullopt;
        if (tag == "seek")
            return Seek { *number };
        return Volume { *number };
    }
    return std::nullopt;
}

std::string encode_report(Report const& report)
{
    std::string out;
    out.reserve(128);
    std::visit(
        Overloaded {
            [&](Opened const& r) {
                out += fmt::format(R"({{"report":"opened","session":{},"width":{},"height":{},"duration":)", r.session,
                    r.width, r.height);
                if (r.duration)
                    append_double(out, *r.duration);
                else
                    out += "null";
                out += fmt::format(R"(,"has_audio":{},"handles":)", r.has_audio);
                append_handles(out, r.handles);
                out += fmt::format(R"(,"adapter":{}}})", r.adapter);
            },
            [&](Frame const& r) {
                out += fmt::format(R"({{"report":"frame","session":{},"index":{},"position":)", r.session, r.index);
                append_double(out, r.position);
                out += '}';
            },
            [&](Position const& r) {
                out += fmt::format(R"({{"report":"position","session":{},"position":)", r.session);
                append_double(out, r.position);
                out += '}';
            },
            [&](Resized const& r) {
                out += fmt::format(R"({{"report":"resized","session":{},"width":{},"height":{},"handles":)", r.session,
                    r.width, r.height);
                append_handles(out, r.handles);
                out += '}';
            },
            [&](State const& r) {
                out += fmt::format(
                    R"({{"report":"state","session":{},"state":"{}"}})", r.session, playback_state_name(r.state));
            },
            [&](ErrorReport const& r) {
                out += fmt::format(R"({{"report":"error","session":{},"text":)", r.session);
                json::append_quoted(out, r.text);
                out += '}';
            },
            [&](Closed const& r) { out += fmt::format(R"({{"report":"closed","session":{}}})", r.session); },
        },
        report);
    return out;
}

std::optional<Report> parse_report(std::string_view line)
{
    auto const members = read_members(line, "report");
    if (!members)
        return std::nullopt;
    std::string_view const tag = members->tag;
    if (tag == "opened") {
        static constexpr std::string_view names[]
            = { "session", "width", "height", "duration", "has_audio", "handles", "adapter" };
        Fields const fields(*members, names);
        if (!fields.valid(1))
            return std::nullopt;
        auto session = unsigned_of(fields.get(0), max_u64);
        auto width = unsigned_of(fields.get(1), max_u32);
        auto height = unsigned_of(fields.get(2), max_u32);
        Value const* duration_value = fields.get(3);
        auto has_audio = bool_of(fields.get(4));
        auto handles = handles_of(fields.get(5));
        Value const* adapter_value = fields.get(6);
        if (!session || !width || !height || !has_audio || !handles)
            return std::nullopt;
        // In the array form the duration must be there (null allowed); in the object form a
        // missing one reads as none.
        if (members->positional && !duration_value)
            return std::nullopt;
        std::optional<double> duration;
        if (duration_value && !duration_value->is_null()) {
            duration = double_of(duration_value);
            if (!duration)
                return std::nullopt;
        }
        uint64_t adapter = 0;
        if (adapter_value) {
            auto const value = unsigned_of(adapter_value, max_u64);
            if (!value)
                return std::nullopt;
            adapter = *value;
        }
        return Opened { *session, static_cast<uint32_t>(*width), static_cast<uint32_t>(*height), duration, *has_audio,
            std::move(*handles), adapter };
    }
    if (tag == "frame") {
        static constexpr std::string_view names[] = { "session", "index", "position" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        auto index = unsigned_of(fields.get(1), max_u64);
        auto position = double_of(fields.get(2));
        if (!fields.valid() || !session || !index || !position)
            return std::nullopt;
        return Frame { *session, *index, *position };
    }
    if (tag == "position") {
        static constexpr std::string_view names[] = { "session", "position" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        auto position = double_of(fields.get(1));
        if (!fields.valid() || !session || !position)
            return std::nullopt;
        return Position { *session, *position };
    }
    if (tag == "resized") {
        static constexpr std::string_view names[] = { "session", "width", "height", "handles" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        auto width = unsigned_of(fields.get(1), max_u32);
        auto height = unsigned_of(fields.get(2), max_u32);
        auto handles = handles_of(fields.get(3));
        if (!fields.valid() || !session || !width || !height || !handles)
            return std::nullopt;
        return Resized { *session, static_cast<uint32_t>(*width), static_cast<uint32_t>(*height), std::move(*handles) };
    }
    if (tag == "state") {
        static constexpr std::string_view names[] = { "session", "state" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        auto state = state_of(fields.get(1));
        if (!fields.valid() || !session || !state)
            return std::nullopt;
        return State { *session, *state };
    }
    if (tag == "error") {
        static constexpr std::string_view names[] = { "session", "text" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        auto text = string_of(fields.get(1));
        if (!fields.valid() || !session || !text)
            return std::nullopt;
        return ErrorReport { *session, std::move(*text) };
    }
    if (tag == "closed") {
        static constexpr std::string_view names[] = { "session" };
        Fields const fields(*members, names);
        auto session = unsigned_of(fields.get(0), max_u64);
        if (!fields.valid() || !session)
            return std::nullopt;
        return Closed { *session };
    }
    return std::nullopt;
}

} // namespace vumo::core::video_host
