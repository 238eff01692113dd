#pragma once

// The settings record as the document settings.json: a single object holding the 140 known keys
// in the record's declaration order, every one always present, then the members of `rest` in
// their stored order. Printed with a two-space indent, UTF-8 without a byte-order mark and with
// no newline after the closing brace.
//
// The acrylic material is written as "mica" plus a trailing "backdrop": "acrylic", so that a
// version that does not know acrylic still reads a material it knows; the reader turns the pair
// back into acrylic.
//
// Any thread; works on the record it is given (the store hands over a snapshot).

#include "app/settings/settings.h"
#include "core/fs/io_error.h"
#include "core/json/value.h"
#include "platform/error.h"

#include <string>
#include <string_view>

namespace vumo::app {

// The record's object, without the acrylic rule. Fails only for a path that is not Unicode
// ("path contains invalid UTF-8 characters").
Result<core::json::Object> settings_to_json(Settings const& settings);

// When "material" is "acrylic": makes it "mica" and puts "backdrop": "acrylic" at the end (or in
// the place of a "backdrop" member already there).
void apply_acrylic_rule(core::json::Object& object);

// The document's text: settings_to_json, the acrylic rule, the pretty form.
Result<std::string> settings_document_text(Settings const& settings);

// Writes the document to `path` through settings.json.tmp beside it (the folder is created when
// missing). A record that cannot be written leaves the file on disk untouched. Logs nothing: the
// caller does.
core::IoResult<void> save_settings(std::string_view path, Settings const& settings);

// "#rrggbb", lower case, from the low 24 bits.
std::string colour_text(Rgb colour);

} // namespace vumo::app
