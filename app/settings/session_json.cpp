#include "app/settings/session_json.h"

#include "app/settings/internal/record_reader.h"
#include "platform/utf.h"

#include <array>
#include <cmath>

namespace vumo::app {

using namespace settings_detail;
using core::json::Array;
using core::json::Object;
using core::json::Value;

namespace {

Value float_value(float value, float default_value)
{
    return Value(double(std::isfinite(value) ? value : default_value));
}

Value optional_u16(std::optional<uint16_t> value) { return value ? Value(uint64_t(*value)) : Value(); }

void append_rest(Object& object, Object const& rest)
{
    for (auto const& member : rest)
        object.insert(member.key, member.value);
}

// The keys of a session; a session window's object holds them too.
constexpr std::array<std::string_view, 3> session_keys = { "tabs", "active", "workspace" };

Result<Object> session_object(Session const& session)
{
    Object object;
    Array tabs;
    tabs.reserve(session.tabs.size());
    for (auto const& tab : session.tabs)
        tabs.push_back(VUMO_TRY(session_tab_to_json(tab)));
    object.append("tabs", std::move(tabs));
    object.append("active", session.active);
    if (session.workspace) {
        Object workspace;
        workspace.append("name", session.workspace->name);
        Array numbers;
        for (auto n : session.workspace->tabs)
            numbers.push_back(n);
        workspace.append("tabs", std::move(numbers));
        append_rest(workspace, session.workspace->rest);
        object.append("workspace", std::move(workspace));
    }
    append_rest(object, session.rest);
    return object;
}

ReadResult<SessionWorkspace> read_session_workspace(Reader& reader)
{
    static constexpr std::array<std::string_view, 2> keys = { "name", "tabs" };
    SessionWorkspace workspace;
    auto seen = VUMO_TRY(
        read_record(reader, "struct SessionWorkspace", keys, workspace.rest, [&](size_t index) -> ReadResult<void> {
            if (index == 0)
                workspace.name = VUMO_TRY(reader.read_string());
            else
                workspace.tabs = VUMO_TRY(read_u64_list(reader));
            return {};
        }));
    VUMO_TRY(require_fields(reader, seen, keys, { 0, 1 }));
    return workspace;
}

// Reads one of the session's own keys into `session`.
ReadResult<void> read_session_key(Reader& reader, Session& session, size_t index)
{
    switch (index) {
    case 0:
        session.tabs = VUMO_TRY(read_list(reader, read_session_tab));
        break;
    case 1:
        session.active = VUMO_TRY(read_u64(reader));
        break;
    default:
        session.workspace = VUMO_TRY(read_optional(reader, read_session_workspace));
        break;
    }
    return {};
}

Result<std::optional<SessionTabPage>> page_from_value(Value const& value)
{
    if (value.is_null())
        return std::nullopt;
    auto code = choice_code_from_value(value, choice_names<SessionTabPage>());
    if (!code)
        return std::unexpected(std::move(code).error());
    return static_cast<SessionTabPage>(*code);
}

Result<std::vector<std::vector<std::string>>> expanded_from_value(Value const& value)
{
    if (!value.is_array())
        return Error::from_kind(ErrorKind::InvalidInput,
            fmt::format("invalid type: {}, expected a list of lists of texts", Reader::describe(value)));
    std::vector<std::vector<std::string>> lists;
    for (auto const& inner : value.as_array()) {
        if (!inner.is_array())
            return Error::from_kind(ErrorKind::InvalidInput,
                fmt::format("invalid type: {}, expected a list of texts", Reader::describe(inner)));
        auto& texts = lists.emplace_back();
        for (auto const& text : inner.as_array()) {
            if (!text.is_string())
                return Error::from_kind(ErrorKind::InvalidInput,
                    fmt::format("invalid type: {}, expected a string", Reader::describe(text)));
            texts.push_back(text.as_string());
        }
    }
    return lists;
}

// The expanded rows of a tab when the value is a list of lists of texts; none when it has
// another form (the reader is then somewhere inside the value).
ReadResult<std::optional<std::vector<std::vector<std::string>>>> read_expanded_directly(Reader& reader)
{
    using Lists = std::vector<std::vector<std::string>>;
    if (reader.peek() != '[')
        return std::optional<Lists>();
    VUMO_TRY(reader.begin_array("a sequence"));
    ListBuilder<std::vector<std::string>> lists;
    while (VUMO_TRY(reader.next_element())) {
        if (reader.peek() != '[')
            return std::optional<Lists>();
        VUMO_TRY(reader.begin_array("a sequence"));
        ListBuilder<std::string> texts;
        while (VUMO_TRY(reader.next_element())) {
            if (reader.peek() != '"')
                return std::optional<Lists>();
            texts.add(VUMO_TRY(reader.read_string()));
        }
        lists.add(texts.take());
    }
    return std::optional<Lists>(lists.take());
}

} // namespace

Result<Value> path_to_json(Path const& path)
{
    if (!is_valid_utf8(path))
        return Error::from_kind(ErrorKind::InvalidInput, invalid_path_message);
    return Value(path);
}

Result<Value> session_tab_to_json(SessionTab const& tab)
{
    Object object;
    Array panes;
    panes.reserve(tab.panes.size());
    for (auto const& pane : tab.panes)
        panes.push_back(VUMO_TRY(path_to_json(pane)));
    object.append("panes", std::move(panes));
    object.append("active_pane", tab.active_pane);
    object.append("ratio", float_value(tab.ratio, 0.5f));
    if (tab.pinned)
        object.append("pinned", true);
    if (tab.name)
        object.append("name", *tab.name);
    if (tab.synced)
        object.append("synced", true);
    if (tab.home)
        object.append("home", true);
    if (tab.page)
        object.append("page", choice_name(*tab.page));
    if (!tab.expanded.empty()) {
        Array lists;
        for (auto const& inner : tab.expanded) {
            Array texts;
            for (auto const& text : inner)
                texts.push_back(text);
            lists.push_back(std::move(texts));
        }
        object.append("expanded", std::move(lists));
    }
    append_rest(object, tab.rest);
    return Value(std::move(object));
}

Result<Value> session_to_json(Session const& session) { return Value(VUMO_TRY(session_object(session))); }

Result<Value> session_window_to_json(SessionWindow const& window)
{
    auto object = VUMO_TRY(session_object(window.session));
    object.insert("place", window.place ? window_place_to_json(*window.place) : Value());
    return Value(std::move(object));
}

Value window_place_to_json(WindowPlace const& place)
{
    Object object;
    object.append("x", float_value(place.x, 0));
    object.append("y", float_value(place.y, 0));
    object.append("width", float_value(place.width, 0));
    object.append("height", float_value(place.height, 0));
    object.append("maximized", place.maximized);
    append_rest(object, place.rest);
    return object;
}

Value properties_place_to_json(PropertiesPlace const& place)
{
    Object object;
    object.append("x", float_value(place.x, 0));
    object.append("y", float_value(place.y, 0));
    object.append("width", float_value(place.width, 0));
    // A height or scale that is not finite is as good as none recorded.
    object.append("height", place.height && std::isfinite(*place.height) ? Value(double(*place.height)) : Value());
    object.append("scale", place.scale && std::isfinite(*place.scale) ? Value(double(*place.scale)) : Value());
    append_rest(object, place.rest);
    return object;
}

Value column_widths_to_json(ColumnWidths const& widths)
{
    Object object;
    object.append("name", optional_u16(widths.name));
    object.append("modified", optional_u16(widths.modified));
    object.append("created", optional_u16(widths.created));
    object.append("type", optional_u16(widths.type));
    object.append("size", optional_u16(widths.size));
    object.append("extension", optional_u16(widths.extension));
    object.append("attributes", optional_u16(widths.attributes));
    object.append("link_target", optional_u16(widths.link_target));
    object.append("dimensions", optional_u16(widths.dimensions));
    object.append("location", optional_u16(widths.location));
    append_rest(object, widths.rest);
    return object;
}

Value column_view_widths_to_json(ColumnViewWidths const& widths)
{
    Object object;
    object.append("parent", optional_u16(widths.parent));
    object.append("current", optional_u16(widths.current));
    append_rest(object, widths.rest);
    return object;
}

Result<Value> remote_place_to_json(RemotePlace const& place)
{
    Object object;
    object.append("url", VUMO_TRY(path_to_json(place.url)));
    object.append("key_file", place.key_file ? VUMO_TRY(path_to_json(*place.key_file)) : Value());
    append_rest(object, place.rest);
    return Value(std::move(object));
}

Value table_time_to_json(TableTime const& time)
{
    Object object;
    object.append("ms", time.ms);
    object.append("done", time.done);
    append_rest(object, time.rest);
    return object;
}

ReadResult<SessionTab> read_session_tab(Reader& reader)
{
    static constexpr std::array<std::string_view, 9> keys
        = { "panes", "active_pane", "ratio", "pinned", "name", "synced", "home", "page", "expanded" };
    SessionTab tab;
    auto seen
        = VUMO_TRY(read_record(reader, "struct SessionTab", keys, tab.rest, [&](size_t index) -> ReadResult<void> {
              switch (index) {
              case 0:
                  tab.panes = VUMO_TRY(read_string_list(reader));
                  break;
              case 1:
                  tab.active_pane = VUMO_TRY(read_u64(reader));
                  break;
              case 2:
                  tab.ratio = VUMO_TRY(read_f32(reader));
                  break;
              case 3:
                  tab.pinned = VUMO_TRY(reader.read_bool());
                  break;
              case 4:
                  tab.name = VUMO_TRY(read_optional(reader, [](Reader& r) { return r.read_string(); }));
                  break;
              case 5:
                  tab.synced = VUMO_TRY(reader.read_bool());
                  break;
              case 6:
                  tab.home = VUMO_TRY(reader.read_bool());
                  break;
              case 7: {
                  auto value = VUMO_TRY(reader.read_value());
                  auto page = page_from_value(value);
                  if (page)
                      tab.page = *page;
                  else
                      warn_unknown_value("page", value, page.error().context());
                  break;
              }
              default: {
                  // Read in its own form first; only another form is read whole for the warning.
                  auto const start = reader.mark();
                  if (auto lists = VUMO_TRY(read_expanded_directly(reader))) {
                      tab.expanded = std::move(*lists);
                      break;
                  }
                  reader.restore(start);
                  auto value = VUMO_TRY(reader.read_value());
                  auto expanded = expanded_from_value(value);
                  if (expanded)
                      tab.expanded = std::move(*expanded);
                  else
                      warn_unknown_value("expanded", value, expanded.error().context());
                  break;
              }
              }
              return {};
          }));
    VUMO_TRY(require_fields(reader, seen, keys, { 0 }));
    return tab;
}

ReadResult<Session> read_session(Reader& reader)
{
    Session session;
    VUMO_TRY(read_record(reader, "struct Session", session_keys, session.rest,
        [&](size_t index) { return read_session_key(reader, session, index); }));
    return session;
}

ReadResult<SessionWindow> read_session_window(Reader& reader)
{
    // The window's keys and its session's share one object: "place" is the window's, the
    // session takes its own keys, and every other key stays with the session.
    static constexpr std::array<std::string_view, 4> keys = { "tabs", "active", "workspace", "place" };
    SessionWindow window;
    VUMO_TRY(
        read_record(reader, "struct SessionWindow", keys, window.session.rest, [&](size_t index) -> ReadResult<void> {
            if (index == 3) {
                window.place = VUMO_TRY(read_optional(reader, read_window_place));
                return {};
            }
            return read_session_key(reader, window.session, index);
        }));
    return window;
}

ReadResult<WindowPlace> read_window_place(Reader& reader)
{
    static constexpr std::array<std::string_view, 5> keys = { "x", "y", "width", "height", "maximized" };
    WindowPlace place;
    auto seen
        = VUMO_TRY(read_record(reader, "struct WindowPlace", keys, place.rest, [&](size_t index) -> ReadResult<void> {
              if (index == 4) {
                  place.maximized = VUMO_TRY(reader.read_bool());
                  return {};
              }
              float value = VUMO_TRY(read_f32(reader));
              float* fields[] = { &place.x, &place.y, &place.width, &place.height };
              *fields[index] = value;
              return {};
          }));
    VUMO_TRY(require_fields(reader, seen, keys, { 0, 1, 2, 3 }));
    return place;
}

ReadResult<PropertiesPlace> read_properties_place(Reader& reader)
{
    static constexpr std::array<std::string_view, 5> keys = { "x", "y", "width", "height", "scale" };
    PropertiesPlace place;
    auto seen = VUMO_TRY(
        read_record(reader, "struct PropertiesPlace", keys, place.rest, [&](size_t index) -> ReadResult<void> {
            switch (index) {
            case 0:
                place.x = VUMO_TRY(read_f32(reader));
                break;
            case 1:
                place.y = VUMO_TRY(read_f32(reader));
                break;
            case 2:
                place.width = VUMO_TRY(read_f32(reader));
                break;
            case 3:
                place.height = VUMO_TRY(read_optional(reader, read_f32));
                break;
            default:
                place.scale = VUMO_TRY(read_optional(reader, read_f32));
                break;
            }
            return {};
        }));
    VUMO_TRY(require_fields(reader, seen, keys, { 0, 1, 2 }));
    return place;
}

ReadResult<ColumnWidths> read_column_widths(Reader& reader)
{
    static constexpr std::array<std::string_view, 10> keys = { "name", "modified", "created", "type", "size",
        "extension", "attributes", "link_target", "dimensions", "location" };
    ColumnWidths widths;
    std::optional<uint16_t>* fields[] = { &widths.name, &widths.modified, &widths.created, &widths.type, &widths.size,
        &widths.extension, &widths.attributes, &widths.link_target, &widths.dimensions, &widths.location };
    VUMO_TRY(read_record(reader, "struct ColumnWidths", keys, widths.rest, [&](size_t index) -> ReadResult<void> {
        *fields[index] = VUMO_TRY(read_optional(reader, read_u16));
        return {};
    }));
    return widths;
}

ReadResult<ColumnViewWidths> read_column_view_widths(Reader& reader)
{
    static constexpr std::array<std::string_view, 2> keys = { "parent", "current" };
    ColumnViewWidths widths;
    VUMO_TRY(read_record(reader, "struct ColumnViewWidths", keys, widths.rest, [&](size_t index) -> ReadResult<void> {
        (index == 0 ? widths.parent : widths.current) = VUMO_TRY(read_optional(reader, read_u16));
        return {};
    }));
    return widths;
}

ReadResult<RemotePlace> read_remote_place(Reader& reader)
{
    static constexpr std::array<std::string_view, 2> keys = { "url", "key_file" };
    RemotePlace place;
    VUMO_TRY(read_record(reader, "struct RemotePlace", keys, place.rest, [&](size_t index) -> ReadResult<void> {
        if (index == 0)
            place.url = VUMO_TRY(reader.read_string());
        else
            place.key_file = VUMO_TRY(read_optional(reader, [](Reader& r) { return r.read_string(); }));
        return {};
    }));
    return place;
}

ReadResult<TableTime> read_table_time(Reader& reader)
{
    static constexpr std::array<std::string_view, 2> keys = { "ms", "done" };
    TableTime time;
    auto seen
        = VUMO_TRY(read_record(reader, "struct TableTime", keys, time.rest, [&](size_t index) -> ReadResult<void> {
              if (index == 0)
                  time.ms = VUMO_TRY(read_u64(reader));
              else
                  time.done = VUMO_TRY(reader.read_bool());
              return {};
          }));
    VUMO_TRY(require_fields(reader, seen, keys, { 0, 1 }));
    return time;
}

} // namespace vumo::app
