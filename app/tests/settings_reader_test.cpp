#include "app/settings/settings_reader.h"

#include "app/settings/session_json.h"
#include "app/settings/settings_document.h"
#include "app/settings/settings_migrations.h"
#include "core/json/printer.h"
#include "core/json/reader.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::app;

namespace {

// The compact JSON of one key of the record, as the writer gives it.
std::string written(Settings const& settings, std::string_view key)
{
    auto object = settings_to_json(settings);
    EXPECT_TRUE(object);
    auto const* value = object ? object->find(key) : nullptr;
    return value ? core::json::to_compact_string(*value) : "<absent>";
}

Settings must_parse(std::string_view text)
{
    auto settings = parse_settings(text);
    EXPECT_TRUE(settings) << settings.error().to_string();
    return settings.value_or(default_settings());
}

TEST(SettingsReader, EachMigrationStepUpgradesItsVersion)
{
    // Tools of old options are looked for on the machine; none is installed here.
    test::LogCapture log("warn");
    struct {
        char const* name;
        char const* document;
        std::vector<std::pair<char const*, char const*>> expect; // key, written value
    } const cases[] = {
        { "version 0: every step",
            R"({
  "net_places": ["\\\\srv\\share", "C:\\local", "\\\\?\\UNC\\other\\s", "\\\\", "\\\\bare\\"],
  "session": {"tabs": [{"panes": ["C:\\a"]}], "active": 0},
  "window": {"x": 1, "y": 2, "width": 3, "height": 4},
  "open_external_in_tab": false,
  "this_pc_collapsed": true,
  "menu_pin_owners": {"copy": "-", "cut": "shell"},
  "pinned": ["D:"],
  "place_names": {"D:\\": "Data"}
})",
            {
                { "version", "2" },
                { "net_places", R"(["\\\\srv\\share","\\\\?\\UNC\\other\\s","\\\\bare\\"])" },
                { "session_windows",
                    R"([{"tabs":[{"panes":["C:\\a"],"active_pane":0,"ratio":0.5}],"active":0,)"
                    R"("place":{"x":1.0,"y":2.0,"width":3.0,"height":4.0,"maximized":false}}])" },
                { "single_window", "false" },
                { "collapsed_sections", R"(["this_pc"])" },
                { "menu_pin_owners", R"({"copy":"","cut":"shell"})" },
                { "pinned", R"(["D:\\"])" },
                { "place_names", R"({"d:":"Data"})" },
            } },
        { "version 0: retired keys give way to their successors",
            R"({"single_window": true, "open_external_in_tab": false, "collapsed_sections": [],
  "this_pc_collapsed": true, "menu_pin_seen": {}, "menu_pin_owners": {"copy": "-"}})",
            {
                { "single_window", "true" },
                { "collapsed_sections", "[]" },
                { "menu_pin_owners", R"({"copy":"-"})" },
            } },
        { "version 1: only the drive roots",
            R"({"version": 1, "pinned": ["D:", "e:", "E:\\x", "DD:"], "search_excluded": ["Z:"],
  "favorites": ["C:"], "quick_access_seen": null,
  "place_names": {"C:/Users/Bob/": "Bob", "E:": "Eve"}, "favorite_names": {"\\\\?\\D:\\Music\\": "Tunes"},
  "net_places": ["C:\\local"], "menu_pin_owners": {"copy": "-"},
  "session": {"tabs": [{"panes": ["C:\\a"]}]}})",
            {
                { "version", "2" },
                { "pinned", R"(["D:\\","e:\\","E:\\x","DD:"])" },
                { "search_excluded", R"(["Z:\\"])" },
                { "favorites", R"(["C:\\"])" },
                { "quick_access_seen", "null" },
                { "place_names", R"({"c:\\users\\bob":"Bob","e:":"Eve"})" },
                { "favorite_names", R"({"d:\\music":"Tunes"})" },
                { "net_places", R"(["C:\\local"])" },
                { "menu_pin_owners", R"({"copy":"-"})" },
                { "session_windows", "[]" },
            } },
        { "version 2: nothing", R"({"version": 2, "pinned": ["D:"], "menu_pin_owners": {"copy": "-"}})",
            { { "version", "2" }, { "pinned", R"(["D:"])" }, { "menu_pin_owners", R"({"copy":"-"})" } } },
        { "version 7: nothing, and the number stays", R"({"version": 7, "pinned": ["D:"]})",
            { { "version", "7" }, { "pinned", R"(["D:"])" } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = must_parse(c.document);
        for (auto const& [key, value] : c.expect)
            EXPECT_EQ(written(settings, key), value) << key;
        for (auto key : retired_settings_keys)
            EXPECT_FALSE(settings.rest.contains(key)) << key;
    }
}

TEST(SettingsReader, EmptyObjectIsTheDefaultRecord)
{
    auto settings = must_parse("{}");
    EXPECT_EQ(settings, default_settings());
    EXPECT_EQ(must_parse(" {}\r\n\t "), default_settings());
}

TEST(SettingsReader, RefusedDocumentsGiveTheirErrorAndPlace)
{
    struct {
        char const* name;
        std::string document;
        char const* message;
        uint32_t line;
        uint32_t column;
    } const cases[] = {
        { "empty", "", "EOF while parsing a value", 1, 1 },
        { "blank", " \n\t", "EOF while parsing a value", 2, 2 },
        { "array", "\n[]", "invalid type: sequence, expected struct Settings", 2, 1 },
        { "null", "null", "invalid type: null, expected struct Settings", 1, 1 },
        { "not a value", "<settings/>", "expected value", 1, 1 },
        { "byte-order mark", "\xEF\xBB\xBF{}", "expected value", 1, 1 },
        { "trailing", "{}\n}", "trailing characters", 2, 1 },
        { "known key twice", "{\n  \"theme\": \"dark\",\n  \"theme\": \"light\"\n}", "duplicate field `theme`", 3, 10 },
        { "lenient key twice", "{\"tab_layout\": \"diagonal\", \"tab_layout\": \"spiral\"}",
            "duplicate field `tab_layout`", 1, 40 },
        { "escaped key twice", R"({"theme": "dark", "\u0074heme": "light"})", "duplicate field `theme`", 1, 31 },
        { "trailing comma", "{\n  \"theme\": \"dark\",\n}", "trailing comma", 3, 1 },
        { "missing colon", "{\"theme\" \"dark\"}", "expected `:`", 1, 10 },
        { "missing comma", "{\"theme\": \"dark\"\n\"font\": \"\"}", "expected `,` or `}`", 2, 1 },
        { "unterminated", "{\"tab_layout\": \"vertical", "EOF while parsing a string", 1, 25 },
        { "truncated", "{\"pinned\": [", "EOF while parsing a list", 1, 13 },
        { "version with fraction", "{\"version\": 1.0}", "invalid type: floating point `1.0`, expected u32", 1, 13 },
        { "negative version", "{\"version\": -1}", "invalid value: integer `-1`, expected u32", 1, 13 },
        { "version too large", "{\"version\": 4294967296}", "invalid value: integer `4294967296`, expected u32", 1,
            13 },
        { "version as text", "{\"version\": \"2\"}", "invalid type: string \"2\", expected u32", 1, 13 },
        { "opacity too large", "{\"background_opacity\": 256}", "invalid value: integer `256`, expected u8", 1, 24 },
        { "list that is null", "{\"pinned\": null}", "invalid type: null, expected a sequence", 1, 12 },
        { "path that is a number", "{\"pinned\": [\"C:\\\\\", 5]}", "invalid type: integer `5`, expected a string", 1,
            21 },
        { "sections that are null", "{\"collapsed_sections\": null}", "invalid type: null, expected a sequence", 1,
            24 },
        { "icon size by unknown name", "{\"default_icon_size\": \"huge\"}",
            "data did not match any variant of untagged enum Stored", 1, 23 },
        { "file-table time without done", "{\"mft_list\": {\"C:\": {\"ms\": 5}}}", "missing field `done`", 1, 30 },
        { "tab without panes", "{\"session\": {\"tabs\": [{\"ratio\": 0.5}]}}", "missing field `panes`", 1, 37 },
        { "window without height", "{\"window\": {\"x\": 0, \"y\": 0, \"width\": 9}}", "missing field `height`", 1,
            40 },
        { "column width too wide", "{\"column_widths\": {\"name\": 65536}}",
            "invalid value: integer `65536`, expected u16", 1, 28 },
        { "negative column width", "{\"column_widths\": {\"name\": -1}}", "invalid value: integer `-1`, expected u16",
            1, 28 },
        { "window entry not an object", "{\"session_windows\": [[]]}",
            "invalid type: sequence, expected struct SessionWindow", 1, 22 },
        { "place twice", "{\"session_windows\": [{\"place\": null, \"place\": null}]}", "duplicate field `place`", 1,
            45 },
        { "bool as number", "{\"show_hidden\": 1}", "invalid type: integer `1`, expected a boolean", 1, 17 },
        { "text not UTF-8", "{\"font\": \"Segoe\xFF\"}", "invalid UTF-8 in string", 1, 16 },
        { "nested too deep", "{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}",
            "recursion limit exceeded", 1, 134 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = parse_settings(c.document);
        ASSERT_FALSE(settings);
        EXPECT_EQ(settings.error().message, c.message);
        EXPECT_EQ(settings.error().line, c.line);
        EXPECT_EQ(settings.error().column, c.column);
    }
}

TEST(SettingsReader, KeysAreReadByTheirRules)
{
    struct {
        char const* document;
        char const* key;
        char const* written;
        char const* warning; // the start of the warning; empty: none
    } const cases[] = {
        { R"({"density": "compact"})", "density", R"("compact")", "" },
        { R"({"density": {"compact": null}})", "density", R"("compact")", "" },
        { R"({"density": "Compact"})", "density", R"("standard")", R"(settings: density is "Compact", which)" },
        { R"({"density": " compact"})", "density", R"("standard")", "settings: density is" },
        { R"({"density": {"compact": 1}})", "density", R"("standard")", R"(settings: density is {"compact":1},)" },
        { R"({"density": {}})", "density", R"("standard")", "settings: density is {}," },
        { R"({"density": {"compact": null, "standard": null}})", "density", R"("standard")", "settings: density is" },
        { R"({"new_tab": null})", "new_tab", R"("go_to_folder")", "settings: new_tab is null," },
        { R"({"new_tab": true})", "new_tab", R"("go_to_folder")", "settings: new_tab is true," },
        { R"({"new_tab": 2})", "new_tab", R"("go_to_folder")", "settings: new_tab is 2," },
        { R"({"new_tab": ["home"]})", "new_tab", R"("go_to_folder")", R"(settings: new_tab is ["home"],)" },
        { R"({"sort_by": "dimensions"})", "sort_by", R"("dimensions")", "" },
        { R"({"default_view": "Photos"})", "default_view", R"("details")", "settings: default_view is" },
        { R"({"material": "solid", "backdrop": "acrylic"})", "material", R"("acrylic")", "" },
        { R"({"material": "solid", "backdrop": "Acrylic"})", "material", R"("solid")", "" },
        { R"({"material": "solid", "backdrop": true})", "material", R"("solid")", "" },
        { R"({"material": "solid", "b\u0061ckdrop": "acrylic"})", "material", R"("acrylic")", "" },
        { R"({"backdrop": "acrylic", "material": "solid", "backdrop": "none"})", "material", R"("solid")", "" },
        { R"({"update_channel_choice": null})", "update_channel_choice", "null", "" },
        { R"({"update_channel_choice": "rc"})", "update_channel_choice", R"("rc")", "" },
        { R"({"update_channel_choice": "beta"})", "update_channel_choice", "null",
            R"(settings: update_channel_choice is "beta",)" },
        { R"({"accent": " #ABC "})", "accent", R"("#aabbcc")", "" },
        { R"({"accent": "##123456"})", "accent", R"("#123456")", "" },
        { "{\"accent\": \"\\u00a0#Ff8000\\t\\u3000\"}", "accent", R"("#ff8000")", "" },
        { R"({"accent": "# 123456"})", "accent", R"("vumo")", "" },
        { R"({"accent": "#1234"})", "accent", R"("vumo")", "" },
        { R"({"accent": "red"})", "accent", R"("vumo")", "" },
        { R"({"accent": "WINDOWS"})", "accent", R"("windows")", "" },
        { R"({"accent": 5})", "accent", R"("vumo")", "settings: accent is 5," },
        { R"({"tint": "Paper"})", "tint", R"("paper")", "" },
        { R"({"tint": "none"})", "tint", R"("none")", "" },
        { R"({"tint": "#0f0"})", "tint", R"("#00ff00")", "" },
        { R"({"tint": false})", "tint", R"("none")", "settings: tint is false," },
        { R"({"collapsed_sections": ["network", "bogus", 7, "network", {"home": null}]})", "collapsed_sections",
            R"(["network","home"])", "" },
        { R"({"sidebar_order": ["a", 1, "b"]})", "sidebar_order", R"(["a","b"])", "" },
        { R"({"sidebar_order": null})", "sidebar_order", "[]", "settings: a list of keys is null; using an empty one" },
        { R"({"nav_hidden": "a"})", "nav_hidden", "[]", R"(settings: a list of keys is "a"; using an empty one)" },
        { R"({"default_icon_size": "large"})", "default_icon_size", R"("large")", "" },
        { R"({"default_icon_size": {"small": null}})", "default_icon_size", R"("small")", "" },
        { R"({"default_icon_size": 90})", "default_icon_size", "92", "" },
        { R"({"default_icon_size": 89})", "default_icon_size", R"("large")", "" },
        { R"({"default_icon_size": 47})", "default_icon_size", R"("small")", "" },
        { R"({"default_icon_size": 1000})", "default_icon_size", "256", "" },
        { R"({"default_icon_size": 1e39})", "default_icon_size", "256", "" },
        { R"({"default_icon_size": -5.5})", "default_icon_size", R"("small")", "" },
        { R"({"ui_scale": 150})", "ui_scale", "150", "" },
        { R"({"sidebar_width": 250})", "sidebar_width", "250.0", "" },
        { R"({"sidebar_width": 1e300})", "sidebar_width", "3.4028234663852886e+38", "" },
        { R"({"favorites": null})", "favorites", "null", "" },
        { R"({"favorites": []})", "favorites", "[]", "" },
        { R"({"place_names": {"a": "1", "a": "2"}})", "place_names", R"({"a":"2"})", "" },
        { R"({"mft_list": {"C:": {"ms": 5, "done": true, "ms2": 1}}})", "mft_list",
            R"({"C:":{"ms":5,"done":true,"ms2":1}})", "" },
        { R"({"net_places": ["\\\\Srv\\Share", "\\\\srv\\share\\", "\\\\gone\\x", "\\\\b\\c"],
              "net_places_removed": ["\\\\GONE\\X"]})",
            "net_places", R"(["\\\\Srv\\Share","\\\\b\\c"])", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        test::LogCapture log("warn");
        auto settings = must_parse(c.document);
        EXPECT_EQ(written(settings, c.key), c.written);
        auto records = log.records();
        if (*c.warning == '\0') {
            EXPECT_TRUE(records.empty()) << records.front().message;
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].target, "vumo_app::settings");
            EXPECT_EQ(records[0].level, log::Level::Warn);
            EXPECT_TRUE(records[0].message.starts_with(c.warning)) << records[0].message;
        }
    }
}

TEST(SettingsReader, WarningNamesKeyValueAndFailure)
{
    test::LogCapture log("warn");
    auto settings = must_parse(R"({"density": "dense", "theme": "dark"})");
    EXPECT_EQ(settings.density, ListDensity::Standard);
    EXPECT_EQ(settings.theme, ThemeChoice::Dark);
    auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    auto const& message = records[0].message;
    std::string_view const start
        = "settings: density is \"dense\", which this version doesn't know; using the default (";
    EXPECT_TRUE(message.starts_with(start)) << message;
    EXPECT_TRUE(message.ends_with(")")) << message;
    EXPECT_GT(message.size(), start.size() + 1);
}

TEST(SettingsReader, UnknownKeysSurviveALoadAndASaveInOrder)
{
    // Keys of a newer version at every level, between and after the known ones.
    auto const document = R"({
  "from_newer_first": {"nested": [1, -2, 3.5, "x", true, false, null, {}]},
  "theme": "dark",
  "session": {"tabs": [{"panes": ["C:\\"], "tab_extra": [1], "ratio": 0.25}], "session_extra": "s",
              "workspace": {"name": "W", "tabs": [0], "workspace_extra": null}},
  "session_windows": [{"win_extra": 1, "tabs": [], "place": {"x": 0, "y": 0, "width": 9, "height": 9, "place_extra": 2}}],
  "column_widths": {"name": 240, "column_extra": 90},
  "remote_places": [{"url": "sftp://h/", "key_file": null, "remote_extra": {"a": 1}}],
  "mft_list": {"D:": {"done": false, "ms": 800, "time_extra": "t"}},
  "properties_window": {"x": 1, "y": 2, "width": 3, "scale_extra": 4},
  "Theme": "typed by hand",
  "repeated": 1,
  "from_newer_last": 18446744073709551615,
  "repeated": 2,
  "vumo_settings_export": 1
})";
    auto first = must_parse(document);
    ASSERT_EQ(first.rest.size(), 4u);
    EXPECT_EQ(first.rest.members()[0].key, "from_newer_first");
    EXPECT_EQ(first.rest.members()[1].key, "Theme");
    EXPECT_EQ(first.rest.members()[2].key, "repeated");
    EXPECT_EQ(first.rest.members()[2].value, core::json::Value(2));
    EXPECT_EQ(first.rest.members()[3].key, "from_newer_last");
    EXPECT_EQ(written(first, "from_newer_first"), R"({"nested":[1,-2,3.5,"x",true,false,null,{}]})");
    EXPECT_EQ(written(first, "session"),
        R"({"tabs":[{"panes":["C:\\"],"active_pane":0,"ratio":0.25,"tab_extra":[1]}],"active":0,)"
        R"("workspace":{"name":"W","tabs":[0],"workspace_extra":null},"session_extra":"s"})");
    EXPECT_EQ(written(first, "session_windows"),
        R"([{"tabs":[],"active":0,"win_extra":1,)"
        R"("place":{"x":0.0,"y":0.0,"width":9.0,"height":9.0,"maximized":false,"place_extra":2}}])");
    EXPECT_EQ(written(first, "column_widths"),
        R"({"name":240,"modified":null,"created":null,"type":null,"size":null,"extension":null,)"
        R"("attributes":null,"link_target":null,"dimensions":null,"location":null,"column_extra":90})");
    EXPECT_EQ(written(first, "remote_places"), R"([{"url":"sftp://h/","key_file":null,"remote_extra":{"a":1}}])");
    EXPECT_EQ(written(first, "mft_list"), R"({"D:":{"ms":800,"done":false,"time_extra":"t"}})");
    EXPECT_EQ(written(first, "properties_window"),
        R"({"x":1.0,"y":2.0,"width":3.0,"height":null,"scale":null,"scale_extra":4})");

    auto text = settings_document_text(first);
    ASSERT_TRUE(text);
    auto second = must_parse(*text);
    EXPECT_EQ(second, first);
    EXPECT_EQ(*settings_document_text(second), *text);
}

TEST(SettingsReader, SessionTabsReadTheirLenientKeys)
{
    struct {
        char const* tab;
        char const* written;
        char const* warning;
    } const cases[] = {
        { R"({"panes": []})", R"({"panes":[],"active_pane":0,"ratio":0.5})", "" },
        { R"({"panes": ["C:\\"], "pinned": false, "synced": false, "home": false, "name": null, "page": null})",
            R"({"panes":["C:\\"],"active_pane":0,"ratio":0.5})", "" },
        { R"({"panes": [], "page": "recycle"})", R"({"panes":[],"active_pane":0,"ratio":0.5,"page":"recycle"})", "" },
        { R"({"panes": [], "page": {"settings": null}})",
            R"({"panes":[],"active_pane":0,"ratio":0.5,"page":"settings"})", "" },
        { R"({"panes": [], "page": "preview"})", R"({"panes":[],"active_pane":0,"ratio":0.5})",
            R"(settings: page is "preview", which this version doesn't know; using the default ()" },
        { R"({"panes": [], "expanded": null})", R"({"panes":[],"active_pane":0,"ratio":0.5})",
            "settings: expanded is null, which" },
        { R"({"panes": [], "expanded": [["a", 1]]})", R"({"panes":[],"active_pane":0,"ratio":0.5})",
            R"(settings: expanded is [["a",1]], which)" },
        { R"({"panes": ["C:\\", "D:\\"], "expanded": [["C:\\x"], []], "pinned": true, "name": "N", "synced": true,
              "home": true, "active_pane": 1})",
            R"({"panes":["C:\\","D:\\"],"active_pane":1,"ratio":0.5,"pinned":true,"name":"N","synced":true,)"
            R"("home":true,"expanded":[["C:\\x"],[]]})",
            "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tab);
        test::LogCapture log("warn");
        auto settings = must_parse(std::string(R"({"session": {"tabs": [)") + c.tab + "]}}");
        ASSERT_EQ(settings.session.tabs.size(), 1u);
        auto tab = session_tab_to_json(settings.session.tabs[0]);
        ASSERT_TRUE(tab);
        EXPECT_EQ(core::json::to_compact_string(*tab), c.written);
        auto records = log.records();
        if (*c.warning == '\0') {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_TRUE(records[0].message.starts_with(c.warning)) << records[0].message;
        }
    }
}

TEST(SettingsReader, WindowPlacesMayBeAbsent)
{
    EXPECT_FALSE(must_parse(R"({"window": null})").window);
    EXPECT_FALSE(must_parse("{}").window);
    auto placed = must_parse(R"({"window": {"x": -8, "y": 0.5, "width": 800, "height": 600}})");
    ASSERT_TRUE(placed.window);
    EXPECT_FALSE(placed.window->maximized);
    EXPECT_EQ(placed.window->x, -8.0f);
    EXPECT_EQ(placed.window->y, 0.5f);
}

TEST(SettingsReader, TableTimesMergeByCompletionAndLength)
{
    auto time = [](uint64_t ms, bool done, char const* extra = nullptr) {
        TableTime t { ms, done, {} };
        if (extra)
            t.rest.insert(extra, true);
        return t;
    };
    struct {
        char const* name;
        std::optional<TableTime> stored;
        TableTime incoming;
        TableTime expected;
    } const cases[] = {
        { "first", std::nullopt, time(5, false), time(5, false) },
        { "shorter unfinished stays out", time(800, false), time(500, false), time(800, false) },
        { "equal unfinished stays out", time(800, false), time(800, false), time(800, false) },
        { "longer unfinished replaces", time(500, false, "old"), time(800, false), time(800, false, "old") },
        { "unfinished never replaces finished", time(100, true), time(900, false), time(100, true) },
        { "finished always replaces", time(900, true), time(10, true), time(10, true) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, TableTime> map;
        if (c.stored)
            map["C:"] = *c.stored;
        merge_table_time(map, "C:", c.incoming);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map["C:"], c.expected);
    }
}

TEST(SettingsReader, EveryTruncationOfADocumentIsRefused)
{
    Settings settings = default_settings();
    settings.session.tabs.push_back({ { "C:\\Users" }, 0, 0.5f, true, "tab", false, false, std::nullopt, {}, {} });
    settings.rest.insert("newer", core::json::Array { 1, "two" });
    auto text = *settings_document_text(settings);
    for (size_t length = 0; length < text.size(); ++length) {
        auto read = parse_settings(std::string_view(text).substr(0, length));
        ASSERT_FALSE(read) << length;
    }
    EXPECT_TRUE(parse_settings(text));
}

TEST(SettingsReader, HugeDocumentsAreReadWhole)
{
    std::string text = R"({"theme": "dark", "newer": [)";
    for (int i = 0; i < 200'000; ++i)
        text += i == 0 ? "\"item\"" : ",\"item\"";
    text += "]}";
    auto settings = must_parse(text);
    EXPECT_EQ(settings.theme, ThemeChoice::Dark);
    ASSERT_TRUE(settings.rest.contains("newer"));
    EXPECT_EQ(settings.rest.find("newer")->as_array().size(), 200'000u);
}

TEST(SettingsReader, ListsOfAnyLengthKeepEveryElementInOrder)
{
    // Around the number of elements a list gathers before it grows on the heap.
    for (size_t count : { 0, 1, 31, 32, 33, 100 }) {
        SCOPED_TRACE(count);
        Settings settings = default_settings();
        SessionWindow window;
        for (size_t i = 0; i < count; ++i) {
            auto path = "C:\\Folder " + std::to_string(i);
            settings.recent.push_back(path);
            SessionTab tab;
            tab.panes = { path };
            tab.expanded = { std::vector<std::string>(count, path + "\\sub") };
            window.session.tabs.push_back(std::move(tab));
        }
        settings.session_windows = { window, window };
        auto text = settings_document_text(settings);
        ASSERT_TRUE(text);
        EXPECT_EQ(must_parse(*text), settings);
    }
}

TEST(SettingsReader, ByteOrderMarkIsForTheCallerToStrip)
{
    std::string_view const text = "\xEF\xBB\xBF{\"theme\": \"light\"}";
    EXPECT_FALSE(parse_settings(text));
    auto settings = must_parse(core::json::strip_byte_order_mark(text));
    EXPECT_EQ(settings.theme, ThemeChoice::Light);
}

TEST(SettingsReader, KeysMatchExactly)
{
    EXPECT_EQ(match_settings_key("theme"), SettingsField::Theme);
    EXPECT_EQ(match_settings_key("Theme"), SettingsField::Other);
    EXPECT_EQ(match_settings_key("properties_window"), SettingsField::PropertiesWindow);
    EXPECT_EQ(match_settings_key("version"), SettingsField::Version);
    EXPECT_EQ(match_settings_key(""), SettingsField::Other);
    auto settings = must_parse(R"({"\u0074heme": "dark", "THEME": "light"})");
    EXPECT_EQ(settings.theme, ThemeChoice::Dark);
    EXPECT_TRUE(settings.rest.contains("THEME"));
}

} // namespace
