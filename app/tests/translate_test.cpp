#include "app/i18n/translate.h"

#include "app/i18n/internal/embedded_tables.h"
#include "app/i18n/used_text_keys.h"
#include "platform/testing/locale_guard.h"
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace vumo;
using namespace vumo::app;

namespace {

std::set<std::string_view> keys_of(core::TranslationTable const& table)
{
    std::set<std::string_view> keys;
    for (auto const& [key, text] : table)
        keys.insert(key);
    return keys;
}

} // namespace

TEST(Translations, TheTenTablesLieBackToBackInTheOrderOfTheCodes)
{
    auto const tables = internal::embedded_tables();
    ASSERT_EQ(tables.size(), ui_language_tags.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i].locale, ui_language_tags[i]);
        if (i > 0) {
            EXPECT_EQ(tables[i].bytes.data(), tables[i - 1].bytes.data() + tables[i - 1].bytes.size());
        }
    }
    EXPECT_EQ(load_translations().size(), ui_language_tags.size());
}

TEST(Translations, EveryTableHoldsExactlyTheEnglishKeys)
{
    auto const& tables = load_translations();
    auto const english = keys_of(tables.at("en"));
    ASSERT_FALSE(english.empty());
    for (auto const& [locale, table] : tables) {
        SCOPED_TRACE(std::string(locale));
        EXPECT_EQ(keys_of(table), english);
    }
}

TEST(Translations, EveryKeyTheCodeAsksForHasAnEnglishText)
{
    auto const& english = load_translations().at("en");
    for (auto const& used : internal::used_text_keys) {
        if (used.key.empty())
            continue;
        SCOPED_TRACE(std::string(used.where));
        if (!used.counted) {
            EXPECT_TRUE(english.contains(used.key)) << used.key;
            continue;
        }
        EXPECT_TRUE(english.contains(counted_key(used.key, "one"))) << used.key;
        EXPECT_TRUE(english.contains(counted_key(used.key, "other")) || english.contains(counted_key(used.key, "many")))
            << used.key;
    }
}

TEST(Translations, LookupFallsBackThroughParentLanguagesToEnglish)
{
    struct {
        std::string_view locale;
        std::string_view key;
        std::optional<std::string_view> text;
    } const cases[] = {
        { "de", "clip.empty", "In der Zwischenablage befinden sich keine Dateien" },
        { "de-AT", "clip.empty", "In der Zwischenablage befinden sich keine Dateien" },
        { "de-x-x", "clip.empty", "In der Zwischenablage befinden sich keine Dateien" },
        { "pt-BR", "clip.empty", "Não há arquivos na área de transferência" },
        // Codes are compared as written: a lower-case region has no table.
        { "pt-br", "clip.empty", "There are no files on the clipboard" },
        { "zh-TW", "clip.empty", "剪貼簿中沒有檔案" },
        { "zh", "clip.empty", "There are no files on the clipboard" },
        { "it", "clip.empty", "There are no files on the clipboard" },
        { "", "clip.empty", "There are no files on the clipboard" },
        // An empty text is a text: the language wants no gap, not the English one.
        { "ja", "confirm.gap", "" },
        { "zh-CN", "confirm.gap", "" },
        { "ko", "confirm.gap", " " },
        { "de", "no.such_key", std::nullopt },
        { "en", "no.such_key", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::string(c.key));
        EXPECT_EQ(translate_key(c.locale, c.key), c.text);
    }
}

TEST(Translations, TranslateOrKeyFillsTheCurrentLanguagesText)
{
    struct {
        std::string_view locale;
        std::string_view text;
    } const cases[] = {
        { "de", "Rückgängig machen nicht möglich: a.txt ist nicht mehr vorhanden" },
        { "en", "Can't undo: a.txt is no longer there" },
        { "es", "No se puede deshacer: a.txt ya no existe" },
        { "fr", "Impossible d’annuler : a.txt n’existe plus" },
        { "ja", "元に戻せません: a.txt はもう存在しません" },
        { "ko", "실행 취소할 수 없습니다: a.txt이(가) 더 이상 없습니다" },
        { "pt-BR", "Não é possível desfazer: a.txt não existe mais" },
        { "ru", "Не удаётся отменить: a.txt больше не существует" },
        { "zh-CN", "无法撤销：a.txt 已不存在" },
        { "zh-TW", "無法復原：a.txt 已不存在" },
        { "fr-CA", "Impossible d’annuler : a.txt n’existe plus" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.locale));
        test::LocaleGuard locale(c.locale);
        EXPECT_EQ(translate_or_key("undo.missing", { { "name", "a.txt" } }), c.text);
    }
    test::LocaleGuard russian("ru");
    EXPECT_EQ(translate_or_key("ops.state_percent", { { "percent", 7 } }), "Выполнено: 7%");
}

TEST(Translations, AMissingKeyShowsTheKeyItself)
{
    test::LocaleGuard locale("de");
    EXPECT_EQ(translate_or_key("no.such_key"), "no.such_key");
    EXPECT_EQ(translate_or_key(counted_key("no.such", "other"), { { "count", 3 } }), "no.such_other");
}

TEST(Translations, PlaceholdersAreFilledByNameOnly)
{
    struct {
        std::string_view text;
        std::string_view expect;
    } const cases[] = {
        { "%{percent}% done", "50% done" },
        { "%{a}%{b}", "12" },
        { "%{a} and %{unknown} and %{b}", "1 and %{unknown} and 2" },
        { "%{inner}", "%{a}" }, // a value is not scanned again
        { "%USERPROFILE%\\Desktop", "%USERPROFILE%\\Desktop" },
        { "open {file} with %{a}", "open {file} with 1" },
        { "%{a} %{b", "1 %{b" },
        { "%{dup}", "first" },
        { "%{}", "%{}" },
        { "", "" },
        { "%{count} items", "-12 items" },
    };
    TextArgument const args[] = {
        { "percent", 50 },
        { "a", "1" },
        { "b", std::string("2") },
        { "inner", "%{a}" },
        { "dup", "first" },
        { "dup", "second" },
        { "count", -12 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(fill_placeholders(c.text, args), c.expect);
    }
}
