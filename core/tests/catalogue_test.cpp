#include "core/catalogue/catalogue.h"

#include "core/catalogue/internal/catalogue_blocks.h"
#include "core/folder_handler/folder_handler_error.h"
#include "core/location/name_problem.h"
#include "platform/testing/locale_guard.h"
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace vumo;
using namespace vumo::core;

namespace {

// The placeholder names of a text, sorted, repeats kept.
std::multiset<std::string_view> placeholders(std::string_view text)
{
    std::multiset<std::string_view> names;
    for (size_t at = text.find("%{"); at != std::string_view::npos; at = text.find("%{", at + 2)) {
        size_t const close = text.find('}', at);
        if (close == std::string_view::npos)
            break;
        names.insert(text.substr(at + 2, close - at - 2));
    }
    return names;
}

std::string_view en(std::string_view key) { return core_translate_key("en", key).value_or("<missing>"); }

} // namespace

TEST(Catalogue, EnglishBlockIsInTheCountedForm)
{
    auto const blocks = internal::embedded_core_blocks();
    auto const english = std::ranges::find(blocks, std::string_view("en"), &internal::EmbeddedBlock::locale);
    ASSERT_NE(english, blocks.end());
    EXPECT_TRUE(english->bytes.starts_with(
        "88;15,32;archive.corruptThe archive is damaged: %{error}21,33;archive.create_failed"));
}

TEST(Catalogue, EveryBlockParsesWithItsKeysInByteOrder)
{
    for (auto const& block : internal::embedded_core_blocks()) {
        SCOPED_TRACE(block.locale);
        auto const table = parse_translation_table(block.bytes);
        ASSERT_TRUE(table) << table.error().to_string();
        EXPECT_EQ(table->size(), 88u);
        // Walk the entries in the order they stand.
        std::vector<std::string_view> keys;
        std::string_view rest = block.bytes.substr(block.bytes.find(';') + 1);
        while (!rest.empty()) {
            size_t const comma = rest.find(',');
            size_t const semicolon = rest.find(';');
            size_t const key_length = std::stoul(std::string(rest.substr(0, comma)));
            size_t const text_length = std::stoul(std::string(rest.substr(comma + 1, semicolon - comma - 1)));
            keys.push_back(rest.substr(semicolon + 1, key_length));
            rest.remove_prefix(semicolon + 1 + key_length + text_length);
        }
        EXPECT_TRUE(std::ranges::is_sorted(keys));
        EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end());
    }
}

TEST(Catalogue, ParsesCountedEntries)
{
    // Lengths count bytes: "Löschen" is seven characters in eight bytes.
    auto const table = parse_translation_table("3;1,8;aLöschen1,0;b1,3;axyz");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at("a"), "xyz"); // a key given twice keeps its later text
    EXPECT_EQ(table->at("b"), "");
    auto const empty = parse_translation_table("0;");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Catalogue, MalformedBlocksAreErrorsNotReadsOutside)
{
    struct {
        char const* label;
        std::string_view block;
    } const cases[] = {
        { "empty", "" },
        { "no count", ";" },
        { "count without mark", "1" },
        { "letter count", "x;" },
        { "fewer entries than counted", "2;1,1;ab" },
        { "huge count", "99999999999999999999999999;1,1;ab" },
        { "key past the end", "1;5,0;ab" },
        { "text past the end", "1;1,5;ab" },
        { "huge text length", "1;1,18446744073709551615;ab" },
        { "missing comma", "1;1;1;ab" },
        { "negative length", "1;-1,1;ab" },
        { "bytes after the last entry", "1;1,1;abc" },
        { "key ends inside a character", "1;2,1;a\xC3\xB6x" },
        { "text is not UTF-8", "1;1,1;a\xFF" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy without slack behind it, so that a read past the end is caught by sanitizers.
        std::vector<char> const bytes(c.block.begin(), c.block.end());
        auto const table = parse_translation_table(std::string_view(bytes.data(), bytes.size()));
        EXPECT_FALSE(table);
    }
}

TEST(Catalogue, ParentLocales)
{
    struct {
        std::string_view locale;
        std::optional<std::string_view> parent;
    } const cases[] = {
        { "de-AT", "de" },
        { "zh-CN", "zh" },
        { "de-x-test", "de" },
        { "de-x-x", "de" },
        { "sr-Latn-RS", "sr-Latn" },
        { "de", std::nullopt },
        { "", std::nullopt },
        { "-", "" },
        { "-x-y", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(parent_locale(c.locale), c.parent);
    }
}

TEST(Catalogue, UnknownLanguagesAndKeysFallBack)
{
    auto const not_found = en("io.not_found");
    EXPECT_EQ(not_found, "This location can't be found");
    for (std::string_view locale : { "it", "it-IT", "", "-", "pt-br", "x-y-z-", "\xFF" }) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(core_translate_key(locale, "io.not_found"), not_found);
    }
    EXPECT_EQ(core_translate_key("de", "no.such_key"), std::nullopt);

    test::LocaleGuard locale("it");
    EXPECT_EQ(core_text("io.not_found"), not_found);
    EXPECT_EQ(core_text("no.such_key"), "no.such_key");
    EXPECT_EQ(core_text("no.such_key", { { "path", "x" } }), "no.such_key");
}

TEST(Catalogue, Placeholders)
{
    struct {
        char const* label;
        std::string_view text;
        std::vector<TextArg> args;
        std::string_view expected;
    } const cases[] = {
        { "filled", "Couldn't run %{path}: %{error}", { { "path", "C:\\x" }, { "error", "no" } },
            "Couldn't run C:\\x: no" },
        { "adjacent", "%{a}%{b}", { { "a", "1" }, { "b", "2" } }, "12" },
        { "repeated", "%{a}-%{a}", { { "a", "1" } }, "1-1" },
        { "not given stays", "%{path} and %{error}", { { "path", "p" } }, "p and %{error}" },
        { "no arguments", "%{path}", {}, "%{path}" },
        { "value not scanned again", "%{a}", { { "a", "%{b}" }, { "b", "x" } }, "%{b}" },
        { "first of equal names wins", "%{a}", { { "a", "1" }, { "a", "2" } }, "1" },
        { "percent alone", "50% of %{a}%", { { "a", "x" } }, "50% of x%" },
        { "unclosed", "%{a} and %{b", { { "a", "x" }, { "b", "y" } }, "x and %{b" },
        { "braces alone", "{a} %{a}", { { "a", "x" } }, "{a} x" },
        { "empty name", "%{}", { { "", "x" } }, "x" },
        { "name is case-sensitive", "%{Path}", { { "path", "x" } }, "%{Path}" },
        { "empty text", "", { { "a", "x" } }, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected);
    }
}

TEST(Catalogue, EveryLanguageHasTheEnglishKeysAndPlaceholders)
{
    auto const& catalogue = load_core_translations();
    auto const* english = catalogue.table("en");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->size(), 88u);
    ASSERT_EQ(catalogue.languages.size(), ui_language_tags.size());
    for (auto tag : ui_language_tags) {
        SCOPED_TRACE(tag);
        auto const* table = catalogue.table(tag);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->size(), english->size());
        for (auto const& [key, text] : *english) {
            SCOPED_TRACE(key);
            auto const it = table->find(key);
            ASSERT_NE(it, table->end());
            EXPECT_FALSE(it->second.empty());
            EXPECT_EQ(placeholders(it->second), placeholders(text));
        }
        // Every character a name may not hold is listed, written as in English.
        EXPECT_TRUE(table->at("name.bad_chars").ends_with("\\ / : * ? \" < > |"));
    }
}

TEST(CoreErrors, NameProblemsInEnglish)
{
    test::LocaleGuard locale("en");
    struct {
        NameProblem problem;
        std::string_view text;
    } const cases[] = {
        { NameProblem::Empty, "The name can't be empty" },
        { NameProblem::BadChars, "A name can't contain any of these characters: \\ / : * ? \" < > |" },
        { NameProblem::Trailing, "A name can't end with a period or a space" },
        { NameProblem::TooLong, "The name is too long" },
        { NameProblem::Reserved, "This name is reserved by Windows" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(name_problem_message(c.problem), c.text);
    }
}

TEST(CoreErrors, FolderHandlerErrorsStayEnglishInEveryLanguage)
{
    using Kind = FolderHandlerError::Kind;
    struct {
        Kind kind;
        std::string_view text;
    } const cases[] = {
        { Kind::RegistryFailed, "registry: HKCU\\Software\\Example" },
        { Kind::BackupFailed, "backup: HKCU\\Software\\Example" },
        { Kind::OutsideClasses, "refusing to touch a key outside Software\\Classes: HKCU\\Software\\Example" },
        { Kind::NotExePath, "not an exe path COM can start: HKCU\\Software\\Example" },
    };
    for (auto tag : ui_language_tags) {
        test::LocaleGuard locale(tag);
        for (auto const& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(folder_handler_error_message({ c.kind, "HKCU\\Software\\Example" }), c.text);
        }
    }
}

TEST(Catalogue, LanguagesFallBackThroughTheirParentsToEnglish)
{
    auto const& catalogue = load_core_translations();
    auto text_of = [&](std::string_view tag) { return catalogue.table(tag)->at("io.not_found"); };
    struct {
        std::string_view locale;
        std::string_view table;
    } const cases[] = {
        { "fr-CA", "fr" }, { "de-AT", "de" }, { "de-x-test", "de" }, { "pt-PT", "en" }, // there is no "pt" table
        { "pt-BR", "pt-BR" }, { "zh-CN", "zh-CN" }, { "zh-TW", "zh-TW" },
        { "zh-HK", "en" }, // mapping regions to a table is the UI language's business, not the lookup's
        { "ZH-CN", "en" }, // codes are compared as they are
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.locale);
        test::LocaleGuard locale(c.locale);
        EXPECT_EQ(core_text("io.not_found"), text_of(c.table));
    }
    EXPECT_NE(text_of("fr"), text_of("en"));
    // The German query words are the English ones.
    EXPECT_EQ(catalogue.table("de")->at("query.dm.today"), "today");
}
