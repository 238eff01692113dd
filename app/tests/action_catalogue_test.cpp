// The named actions as the registry knows them: every namespace complete, names well formed and
// distinct, documentation where it is due and none elsewhere, and actions built from any JSON.

#include "app/actions/action_registration.h"
#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"
#include "app/actions/text_input_actions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace vumo;
using namespace vumo::app;

namespace {

std::map<std::string, std::vector<gui::ActionType const*>> registered_by_namespace()
{
    std::map<std::string, std::vector<gui::ActionType const*>> found;
    gui::ActionRegistry::for_each([&](gui::ActionType const& type) {
        auto const separator = type.name.find("::");
        found[std::string(type.name.substr(0, separator))].push_back(&type);
    });
    return found;
}

bool is_lower_snake(std::string_view text)
{
    if (text.empty() || text.front() == '_')
        return false;
    for (char c : text) {
        if (!(c >= 'a' && c <= 'z') && c != '_')
            return false;
    }
    return true;
}

bool is_upper_camel(std::string_view text)
{
    if (text.empty() || !(text.front() >= 'A' && text.front() <= 'Z'))
        return false;
    for (char c : text) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

} // namespace

TEST(ActionCatalogue, EveryNamespaceHoldsItsActionsUnderWellFormedDistinctNames)
{
    struct {
        char const* ns;
        size_t count;
    } const cases[] = {
        { "explorer", 115 },
        { "workspace", 28 },
        { "recycle_bin", 15 },
        { "sidebar_keys", 14 },
        { "home", 9 },
        { "key_reorder", 6 },
        { "properties", 3 },
        { "palette", 3 },
        { "menuprefs", 1 },
        { "net_dialog", 1 },
        { "page_filter", 1 },
        { "archive_password", 1 },
    };
    auto const found = registered_by_namespace();
    size_t total = 0;
    size_t documented = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ns);
        auto const it = found.find(c.ns);
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->second.size(), c.count);
        total += it->second.size();
        for (auto const* type : it->second) {
            SCOPED_TRACE(std::string(type->name));
            std::string_view const own = type->name.substr(type->name.find("::") + 2);
            EXPECT_TRUE(is_lower_snake(c.ns));
            EXPECT_TRUE(is_upper_camel(own));
            EXPECT_GE(type->name.size(), 12u);
            EXPECT_LE(type->name.size(), 39u);
            ActionRegistration const registration(*type);
            EXPECT_EQ(registration.json_schema(), std::nullopt);
            EXPECT_TRUE(registration.deprecated_aliases().empty());
            EXPECT_EQ(registration.deprecation_message(), std::nullopt);
            if (registration.documentation())
                ++documented;
        }
    }
    EXPECT_EQ(total, 197u);
    EXPECT_EQ(documented, 72u);

    // Every name in the program is distinct, the text field's, the dialogs' and the framework's
    // own included: a second type of one name would make text that names an action ambiguous.
    std::multiset<std::string_view> names;
    gui::ActionRegistry::for_each([&](gui::ActionType const& type) { names.insert(type.name); });
    for (auto const name : names)
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(ActionCatalogue, DocumentationIsTheRegisteredTextOrNone)
{
    struct {
        char const* name;
        std::optional<std::string_view> documentation;
    } const cases[] = {
        { "workspace::NewTab", std::nullopt },
        { "explorer::GoBack", std::nullopt },
        { "home::HomeOpen", "Enter: opens the card." },
        { "workspace::OpenTerminal",
            "A terminal in the current folder, as the menu's \"Open in Terminal\" with nothing\nselected." },
        { "workspace::EditLayout",
            "The pen in the navigation group, \"Edit layout\xe2\x80\xa6\" in the regions' menus and the command\n"
            "palette: the layout editor (`workspace/edit_layout`)." },
        { "sidebar_keys::FocusNextStop", "Tab: the keyboard goes to the next stop (see [`Stop`])." },
        { "explorer::LookZoomIn", "Ctrl+= / Ctrl+- / Ctrl+0 in Quick Look: zoom the preview in, out, back to normal." },
        { "explorer::LookZoomOut", std::nullopt },
        { "explorer::FailedPress",
            "Enter or Space there: presses the button the keyboard is on (the list's own Enter\nwould open its "
            "selection instead)." },
        { "menuprefs::RemoveRow",
            "Delete on a pinned command's or a program's row: removes it, as its Remove button\ndoes." },
        { "text_input::WordRight", "Moves the caret to the end of the word." },
        { "text_input::Confirm", "Enter: reports [`InputEvent::Confirm`]." },
        { "text_input::OpenMenu", "Opens the edit menu (the menu key, Shift+F10)." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const registration = find_action_registration(c.name);
        ASSERT_TRUE(registration);
        EXPECT_EQ(registration->name(), c.name);
        EXPECT_EQ(registration->documentation(), c.documentation);
    }
    auto const differences = find_action_registration("workspace::SelectDifferences");
    ASSERT_TRUE(differences);
    EXPECT_TRUE(differences->documentation());
}

TEST(ActionCatalogue, BuildingFromJsonIgnoresTheDataAndNeverFails)
{
    core::json::Object fields;
    fields.insert("path", core::json::Value("C:\\"));
    fields.insert("count", core::json::Value(3));
    core::json::Value const values[] = { core::json::Value(nullptr), core::json::Value(1), core::json::Value(fields) };
    for (auto const& value : values) {
        auto home = build_action("home::HomeOpen", value);
        ASSERT_TRUE(home);
        EXPECT_TRUE((*home)->is<home::HomeOpen>());
        auto conflict = build_action("explorer::ConflictKeepBothAll", value);
        ASSERT_TRUE(conflict);
        EXPECT_TRUE((*conflict)->is<explorer::ConflictKeepBothAll>());
        auto select_all = build_action("text_input::SelectAll", value);
        ASSERT_TRUE(select_all);
        EXPECT_TRUE((*select_all)->is<text_input::SelectAll>());
    }
    EXPECT_FALSE(build_action("explorer::NoSuchThing", core::json::Value(nullptr)));
}

TEST(ActionCatalogue, ActionsOfOneTypeAreEqualAndSameOwnNamesAreDistinctTypes)
{
    workspace::NextControl const window_next;
    properties::NextControl const properties_next;
    EXPECT_FALSE(window_next.equals(properties_next));
    EXPECT_FALSE(properties_next.equals(window_next));
    EXPECT_NE(window_next.type(), properties_next.type());

    palette::PaletteSplit const a;
    auto const b = a.clone();
    EXPECT_TRUE(a.equals(*b));
    EXPECT_EQ(b->name(), "palette::PaletteSplit");
    EXPECT_EQ(b->type(), palette::PaletteSplit::type_id());
}
