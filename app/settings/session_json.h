#pragma once

// The JSON forms of the nested records of the settings document (app/settings/session.h).
//
// Writing gives each record's object: its known keys in their fixed order (some only when set or
// true), then its unknown keys as read. It fails only for a path that is not Unicode (a Windows
// name with an unpaired surrogate): "path contains invalid UTF-8 characters". A float that is not
// finite has no JSON form that reads back; it is written as its key's default instead.
//
// Reading takes one record from the reader at its value: only an object is accepted (null too
// where a record may be absent, read through read_optional); a required key that is missing, a
// known key given twice and a value of the wrong form refuse the record and with it the whole
// document. The two lenient keys of a session tab ("page" and "expanded") instead fall back to
// none with a warning. Unknown keys are kept in order; one given twice keeps its first place and
// its last value.

#include "app/settings/session.h"
#include "core/json/reader.h"
#include "core/json/value.h"
#include "platform/error.h"

#include <string_view>

namespace vumo::app {

// The writers' one failure.
inline constexpr std::string_view invalid_path_message = "path contains invalid UTF-8 characters";

Result<core::json::Value> session_tab_to_json(SessionTab const& tab);
Result<core::json::Value> session_to_json(Session const& session);
Result<core::json::Value> session_window_to_json(SessionWindow const& window);
core::json::Value window_place_to_json(WindowPlace const& place);
core::json::Value properties_place_to_json(PropertiesPlace const& place);
core::json::Value column_widths_to_json(ColumnWidths const& widths);
core::json::Value column_view_widths_to_json(ColumnViewWidths const& widths);
Result<core::json::Value> remote_place_to_json(RemotePlace const& place);
core::json::Value table_time_to_json(TableTime const& time);

core::json::ReadResult<SessionTab> read_session_tab(core::json::Reader& reader);
core::json::ReadResult<Session> read_session(core::json::Reader& reader);
core::json::ReadResult<SessionWindow> read_session_window(core::json::Reader& reader);
core::json::ReadResult<WindowPlace> read_window_place(core::json::Reader& reader);
core::json::ReadResult<PropertiesPlace> read_properties_place(core::json::Reader& reader);
core::json::ReadResult<ColumnWidths> read_column_widths(core::json::Reader& reader);
core::json::ReadResult<ColumnViewWidths> read_column_view_widths(core::json::Reader& reader);
core::json::ReadResult<RemotePlace> read_remote_place(core::json::Reader& reader);
core::json::ReadResult<TableTime> read_table_time(core::json::Reader& reader);

// A path as a JSON string, or the writers' failure.
Result<core::json::Value> path_to_json(Path const& path);

} // namespace vumo::app
