#include "core/model/type_names.h"

#include "core/catalogue/catalogue.h"
#include "core/model/collate.h"
#include "core/model/sort.h"
#include "platform/testing/classes_key.h"
#include "platform/testing/locale_guard.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vumo::core {
namespace {

Entry file(std::string_view name) { return new_entry(name, EntryKind::file(), 0, {}, 0); }
Entry folder(std::string_view name) { return new_entry(name, EntryKind::folder(), 0, {}, 0x10); }
Entry link(std::string_view name, bool to_folder)
{
    return new_entry(name, EntryKind::link(to_folder), 0, {}, to_folder ? 0x410 : 0x400);
}

// Everything queued for the worker so far, without waiting.
std::vector<std::string> drain(Receiver<std::string>& requests)
{
    std::vector<std::string> out;
    while (auto extension = requests.try_recv())
        out.push_back(std::move(*extension));
    return out;
}

TEST(TypeNames, BuiltInNamesWithoutWindows)
{
    TypeNames names;
    struct {
        Entry entry;
        std::string_view en;
        std::string_view de;
    } const cases[] = {
        { folder("x.txt"), "Folder", "Ordner" },
        { link("docs", true), "Folder shortcut", "Ordnerverknüpfung" },
        { link("notes.txt", false), "Text Document", "Textdokument" },
        { file("README"), "File", "Datei" },
        { file(".gitignore"), "File", "Datei" },
        { file("trailing."), "File", "Datei" },
        { file("report.TXT"), "Text Document", "Textdokument" },
        { file("setup.log"), "Text Document", "Textdokument" },
        { file("photo.JPEG"), "JPEG Image", "JPEG-Bild" },
        { file("archive.tar.7z"), "7-Zip Archive", "7-Zip-Archiv" },
        { file("sub\\dir.d\\config.yml"), "YAML File", "YAML-Datei" },
        { file("data.abc"), "ABC File", "ABC-Datei" },
        { file("notes.Straße"), "STRASSE File", "STRASSE-Datei" },
        { file("x.tar"), "TAR File", "TAR-Datei" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.entry.name.view());
        {
            test::LocaleGuard locale("en");
            EXPECT_EQ(names.entry_type_name(c.entry), c.en);
        }
        {
            test::LocaleGuard locale("de");
            EXPECT_EQ(names.entry_type_name(c.entry), c.de);
        }
    }
}

TEST(TypeNames, EveryBuiltInKeyHasAnEnglishText)
{
    auto const extensions = common_type_extensions();
    EXPECT_EQ(extensions.size(), 47u);
    EXPECT_EQ(std::set<std::string_view>(extensions.begin(), extensions.end()).size(), extensions.size());
    std::vector<std::string_view> keys;
    for (auto extension : extensions) {
        SCOPED_TRACE(extension);
        auto const key = built_in_type_key(extension);
        ASSERT_TRUE(key);
        EXPECT_TRUE(core_translate_key("en", *key));
        keys.push_back(*key);
    }
    for (std::string_view key : { "type.folder", "type.folder_link", "type.file", "type.ext_file" })
        keys.push_back(key);
    // Every type text of the catalogue is used, and no key is made up.
    auto const* english = load_core_translations().table("en");
    ASSERT_NE(english, nullptr);
    std::set<std::string_view> catalogue_keys;
    for (auto const& [key, text] : *english) {
        if (key.starts_with("type."))
            catalogue_keys.insert(key);
    }
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()), catalogue_keys);
    // The match is exact: callers pass the lower-case extension.
    EXPECT_FALSE(built_in_type_key("TXT"));
    EXPECT_FALSE(built_in_type_key(""));
    EXPECT_FALSE(built_in_type_key("tx"));
}

TEST(TypeNames, WhichNamesFromWindowsAreKept)
{
    struct {
        std::string_view extension;
        std::string_view name;
        std::optional<std::string_view> kept;
    } const cases[] = {
        { "abc", "ABC Document", "ABC Document" }, { "abc", " \t ABC Document\r\n", "ABC Document" },
        { "abc", "\u00A0Dokument\u3000", "Dokument" }, // Unicode white space too
        { "abc", "", std::nullopt }, { "abc", " \u2003 ", std::nullopt }, { "abc", "abc", std::nullopt },
        { "abc", "ABC", std::nullopt }, { "abc", ".abc", std::nullopt }, { "abc", " .AbC ", std::nullopt },
        { "abc", "x.abc", std::nullopt }, // a file name, not a type name
        { "abc", "Vumo.Document", std::nullopt },
        { "abc", "Vumo.Document file", "Vumo.Document file" }, // a dot among words is fine
        { "abc", "Vumo.Document\u00A0file", "Vumo.Document\u00A0file" }, { "abc", "ABCFile", "ABCFile" },
        { "abc", "..abc", std::nullopt }, { "straße", "STRASSE", "STRASSE" }, // only ASCII case is ignored
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " / " + std::string(c.name));
        EXPECT_EQ(usable_shell_type_name(c.extension, c.name), c.kept);
    }
}

TEST(TypeNames, NothingIsRequestedWithoutAWorker)
{
    test::LocaleGuard locale("en");
    TypeNames names;
    names.set_shell_language("en");
    EXPECT_EQ(names.entry_type_name(file("a.abc")), "ABC File");
    auto [sender, receiver] = channel<std::string>();
    ASSERT_TRUE(names.set_requests(sender));
    EXPECT_FALSE(names.set_requests(sender)); // the first worker stays
    // The extension was not marked as requested while no one could be asked.
    EXPECT_EQ(names.entry_type_name(file("a.abc")), "ABC File");
    EXPECT_EQ(drain(receiver), std::vector<std::string> { "abc" });
}

TEST(TypeNames, WindowsNamesWhenWindowsSpeaksTheUiLanguage)
{
    test::LocaleGuard locale("en");
    TypeNames names;
    names.set_shell_language("en");
    auto [sender, receiver] = channel<std::string>();
    ASSERT_TRUE(names.set_requests(std::move(sender)));
    uint32_t const before = names.change_count();

    // The first use fills the cache for the language and asks for every common extension.
    EXPECT_EQ(names.entry_type_name(file("report.txt")), "Text Document");
    EXPECT_EQ(names.change_count(), before + 1);
    auto requested = drain(receiver);
    std::vector<std::string> const common(common_type_extensions().begin(), common_type_extensions().end());
    EXPECT_EQ(requested, common);

    // Each extension is asked once, however often its name is wanted.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC File");
        EXPECT_EQ(names.entry_type_name(file("more.ABC")), "ABC File");
    }
    EXPECT_EQ(drain(receiver), std::vector<std::string> { "abc" });

    names.store_shell_name("txt", "Text File (Windows)");
    names.store_shell_name("abc", "Vumo Test Document");
    names.store_shell_name("png", std::nullopt);
    EXPECT_EQ(names.change_count(), before + 4);
    EXPECT_EQ(names.entry_type_name(file("report.TXT")), "Text File (Windows)");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "Vumo Test Document");
    EXPECT_EQ(names.entry_type_name(file("p.png")), "PNG Image");

    // Answers that are no names leave the fallback.
    names.store_shell_name("xyz", ".XYZ");
    names.store_shell_name("qqq", "x.qqq");
    EXPECT_EQ(names.entry_type_name(file("a.xyz")), "XYZ File");
    EXPECT_EQ(names.entry_type_name(file("a.qqq")), "QQQ File");
    EXPECT_TRUE(drain(receiver).empty());
}

TEST(TypeNames, CommonExtensionsKeepTheCatalogueWhenWindowsSpeaksAnotherLanguage)
{
    test::LocaleGuard locale("de");
    TypeNames names;
    names.set_shell_language("en");
    auto [sender, receiver] = channel<std::string>();
    ASSERT_TRUE(names.set_requests(std::move(sender)));

    EXPECT_EQ(names.entry_type_name(file("report.txt")), "Textdokument");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC-Datei");
    // Windows' English names would not be shown for common extensions, so none is asked for.
    EXPECT_EQ(drain(receiver), std::vector<std::string> { "abc" });

    names.store_shell_name("txt", "Text Document");
    names.store_shell_name("abc", "Vumo Test Document");
    EXPECT_EQ(names.entry_type_name(file("report.txt")), "Textdokument");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "Vumo Test Document");
}

TEST(TypeNames, ALanguageChangeResetsTheCacheOnce)
{
    auto [sender, receiver] = channel<std::string>();
    TypeNames names;
    names.set_shell_language("de");
    ASSERT_TRUE(names.set_requests(std::move(sender)));
    std::optional<test::LocaleGuard> locale;
    locale.emplace("en");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC File");
    EXPECT_EQ(drain(receiver), std::vector<std::string> { "abc" });
    names.store_shell_name("abc", "ABC-Testdokument");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC-Testdokument");

    locale.reset();
    locale.emplace("de");
    uint32_t const before = names.change_count();
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC-Datei");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC-Datei");
    EXPECT_EQ(names.change_count(), before + 1);
    // Now Windows speaks the UI language: the common extensions are asked for, and abc again.
    auto const requested = drain(receiver);
    ASSERT_EQ(requested.size(), common_type_extensions().size() + 1);
    EXPECT_EQ(requested.back(), "abc");
    EXPECT_EQ(requested.front(), "txt");

    // A reset between a request and its answer keeps the answer for the new language.
    locale.reset();
    locale.emplace("en");
    names.store_shell_name("abc", "ABC-Testdokument");
    EXPECT_EQ(names.entry_type_name(file("data.abc")), "ABC-Testdokument");
}

TEST(TypeNames, RequestingCommonNamesWaitsForTheLanguages)
{
    test::LocaleGuard locale("fr");
    TypeNames names;
    auto [sender, receiver] = channel<std::string>();
    ASSERT_TRUE(names.set_requests(std::move(sender)));
    names.sync_language();
    names.request_common_names();
    EXPECT_TRUE(drain(receiver).empty()); // the shell language is not known yet
    names.set_shell_language("fr");
    names.request_common_names();
    EXPECT_EQ(drain(receiver).size(), common_type_extensions().size());
    names.request_common_names();
    EXPECT_TRUE(drain(receiver).empty());
}

TEST(TypeNames, AGoneWorkerIsNotAskedAgain)
{
    test::LocaleGuard locale("en");
    TypeNames names;
    auto [sender, receiver] = channel<std::string>();
    ASSERT_TRUE(names.set_requests(std::move(sender)));
    receiver.close();
    EXPECT_EQ(names.entry_type_name(file("a.abc")), "ABC File");
    EXPECT_EQ(names.entry_type_name(file("a.abc")), "ABC File");
}

TEST(TypeNames, TheWorkerAnswersABurstWithOneNotice)
{
    test::LocaleGuard locale("en");
    TypeNames names;
    auto [requests, incoming] = channel<std::string>();
    auto [notices, noticed] = channel<TypeNameNotice>();
    for (std::string_view extension : { "abc", "def", "ghi" })
        requests.send(std::string(extension));
    requests.close();

    std::vector<std::string> asked;
    names.run_worker(incoming, notices, [&](std::string_view extension) -> std::optional<std::string> {
        asked.emplace_back(extension);
        if (extension == "abc")
            return " Vumo Test Document ";
        if (extension == "def")
            return "def";
        return std::nullopt;
    });
    EXPECT_EQ(asked, (std::vector<std::string> { "abc", "def", "ghi" }));
    EXPECT_TRUE(noticed.try_recv());
    EXPECT_FALSE(noticed.try_recv()); // one notice for the whole burst
    EXPECT_EQ(names.entry_type_name(file("a.abc")), "Vumo Test Document");
    EXPECT_EQ(names.entry_type_name(file("a.def")), "DEF File");
    EXPECT_EQ(names.entry_type_name(file("a.ghi")), "GHI File");
}

TEST(TypeNames, SortingByTypeFollowsTheTypeNames)
{
    // Batch File < Folder < Python Source < Word Document in English; Ordner < Python-Quelldatei <
    // Windows-Batchdatei < Word-Dokument in German; the extensions alone would give bat, doc, py.
    ScopedCollationForTesting const natural(false);
    std::vector<Entry> const entries
        = { file("a.doc"), file("b.py"), file("c.bat"), file("d.zzz"), folder("e"), link("f", true) };
    auto const sorted = [&] {
        std::vector<Entry> copy = entries;
        sort_entries({ .folders_mixed = true, .key = SortKey::Type }, copy);
        std::vector<std::string> order;
        for (auto const& entry : copy)
            order.push_back(entry.name.to_string());
        return order;
    };
    {
        test::LocaleGuard locale("en");
        EXPECT_EQ(sorted(), (std::vector<std::string> { "c.bat", "e", "f", "b.py", "a.doc", "d.zzz" }));
    }
    {
        test::LocaleGuard locale("de");
        EXPECT_EQ(sorted(), (std::vector<std::string> { "e", "f", "b.py", "c.bat", "a.doc", "d.zzz" }));
    }
}

using vumo::test::ClassesKey;

TEST(ShellTypeNames, RegisteredExtensionsOnly)
{
    EXPECT_EQ(shell_type_name("vumo-never-registered"), std::nullopt);

    ClassesKey const program(L"VumoTest.Document", L"", nullptr, L"Vumo Test Document");
    ClassesKey const by_default(L".vumotesta", L"", nullptr, L"VumoTest.Document");
    ASSERT_TRUE(program.ok() && by_default.ok());
    auto const name = shell_type_name("vumotesta");
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "Vumo Test Document");

    // An empty default value alone does not register an extension; a program list does.
    ClassesKey const empty_default(L".vumotestb", L"", nullptr, L"");
    ASSERT_TRUE(empty_default.ok());
    EXPECT_EQ(shell_type_name("vumotestb"), std::nullopt);
    ClassesKey const listed(L".vumotestb", L"OpenWithProgids", L"VumoTest.Document", L"");
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(shell_type_name("vumotestb"));
}

} // namespace
} // namespace vumo::core
