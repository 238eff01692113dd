#include "core/model/entry.h"

#include "core/model/file_attributes.h"
#include "core/model/lower_case.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::core {
namespace {

namespace attr = file_attribute;

TEST(LowerCase, MapsEveryCharacterWithoutLocale)
{
    struct {
        std::string_view text;
        std::string_view lower;
        bool changes;
    } const cases[] = {
        { "report.pdf", "report.pdf", false },
        { "Report.PDF", "report.pdf", true },
        { "\xC3\x84pfel", "\xC3\xA4pfel", true }, // Äpfel: no ASCII capital, still folded
        { "I\xCC\x87stanbul", "i\xCC\x87stanbul", true }, // a dotless capital stays two characters
        { "\xC4\xB0stanbul", "i\xCC\x87stanbul", true }, // İ maps to i and a combining dot
        { "\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82", true }, // ΟΣ: a word-final sigma is ς
        { "\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF", true }, // ΣΟ: elsewhere σ
        { "\xCE\xA3", "\xCF\x83", true }, // a sigma alone is no word ending
        { "\xC7\x85", "\xC7\x86", true }, // ǅ, a title-case letter
        { "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true }, // 𐐀, outside the basic plane
        { "\xE6\x96\x87\xE4\xBB\xB6", "\xE6\x96\x87\xE4\xBB\xB6", false }, // 文件 has no case
        { "A\xFF"
          "B",
            "a\xFF"
            "b",
            true }, // a byte that is not UTF-8 is kept
        { "\xED\xA0\x80X", "\xED\xA0\x80x", true }, // so is a lone surrogate of lossless text
        { "", "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(to_lower(c.text), c.lower);
        EXPECT_EQ(changes_under_lower(c.text), c.changes);
    }
}

TEST(Entry, StoresALowerCaseNameOnceAndFoldsOthersOnFirstNeed)
{
    Entry const lower = new_entry("report.pdf", EntryKind::file(), 10, 5, attr::archive);
    EXPECT_EQ(lower.folded_name().data(), lower.name.data());

    Entry const mixed = new_entry("Report.PDF", EntryKind::file(), 10, 5, attr::archive);
    Entry const early_copy = mixed;
    EXPECT_EQ(mixed.name, "Report.PDF");
    EXPECT_EQ(mixed.folded_name(), "report.pdf");
    EXPECT_NE(mixed.folded_name().data(), mixed.name.data());
    EXPECT_EQ(entry_extension(mixed), "pdf");
    EXPECT_FALSE(mixed.display_name);
    EXPECT_FALSE(mixed.created);
    EXPECT_FALSE(mixed.collation_key.has_value());

    // A copy made after the folding shares the folded text; one made before folds for itself.
    Entry const copy = mixed;
    EXPECT_TRUE(copy.name.shares_with(mixed.name));
    EXPECT_EQ(copy.folded_name().data(), mixed.folded_name().data());
    EXPECT_EQ(early_copy.folded_name(), "report.pdf");

    // An entry made by hand folds its name too.
    Entry bare;
    bare.name = SharedString("Bare.TXT");
    EXPECT_EQ(bare.folded_name(), "bare.txt");
    EXPECT_EQ(entry_extension(bare), "txt");
}

TEST(Entry, ExtensionComesFromTheLastComponentAndOnlyForFileLikeKinds)
{
    struct {
        std::string_view name;
        EntryKind kind;
        std::string_view extension;
    } const cases[] = {
        { ".gitignore", EntryKind::file(), "" },
        { "archive.tar.gz", EntryKind::file(), "gz" },
        { "ends.with.", EntryKind::file(), "" },
        { "README", EntryKind::file(), "" },
        { "a.b", EntryKind::folder(), "" },
        { "x.LNK", EntryKind::link(false), "lnk" },
        { "y.d", EntryKind::link(true), "" },
        { "sub.d\\file", EntryKind::file(), "" },
        { "sub\\file.TXT", EntryKind::file(), "txt" },
        { "sub\\.hidden", EntryKind::file(), "" },
        { "", EntryKind::file(), "" },
        { "\xC3\x9C"
          "BERSICHT.\xC3\x84XT",
            EntryKind::file(), "\xC3\xA4xt" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Entry const entry = new_entry(c.name, c.kind, 0, std::nullopt, 0);
        EXPECT_EQ(entry_extension(entry), c.extension);
        // The extension is a view into the entry's own folded text, never a copy.
        if (!c.extension.empty()) {
            auto const* begin = entry.folded_name().data();
            EXPECT_GE(entry_extension(entry).data(), begin);
            EXPECT_LE(entry_extension(entry).data() + c.extension.size(), begin + entry.folded_name().size());
        }
    }
}

TEST(Entry, ClassifiesByExtension)
{
    for (std::string_view image : { "png", "jpg", "gif", "bmp", "tif", "jpeg", "jfif", "webp", "tiff" })
        EXPECT_TRUE(is_image_extension(image)) << image;
    for (std::string_view other : { "JPG", "svg", "", "jpg " })
        EXPECT_FALSE(is_image_extension(other)) << other;

    EXPECT_EQ(
        entry_type_category(new_entry("photos.jpg", EntryKind::link(true), 0, std::nullopt, 0)), FileKind::NoKind);
    EXPECT_EQ(entry_type_category(new_entry("clip.MP4", EntryKind::link(false), 0, std::nullopt, 0)), FileKind::Video);
    EXPECT_EQ(entry_type_category(new_entry("x.txt", EntryKind::folder(), 0, std::nullopt, 0)), FileKind::NoKind);
    EXPECT_EQ(entry_type_category(new_entry("notes", EntryKind::file(), 0, std::nullopt, 0)), FileKind::Other);
}

TEST(Entry, UnknownTypeFilesAreFilesWithAnUnclaimedExtension)
{
    struct {
        std::string_view name;
        EntryKind kind;
        uint32_t attributes;
        bool unknown;
    } const cases[] = {
        { "data.xyz", EntryKind::file(), 0, true },
        { "data.xyz", EntryKind::link(false), 0, false },
        { "data.xyz", EntryKind::folder(), 0, false },
        { "README", EntryKind::file(), 0, false },
        { "notes.txt", EntryKind::file(), 0, false },
        { "setup.exe", EntryKind::file(), attr::archive, false },
        { "app.lnk", EntryKind::file(), 0, false },
        { "app.ico", EntryKind::file(), 0, false },
        // Not on disk: the icon cannot come from the file, so only the kind table counts.
        { "setup.exe", EntryKind::file(), attr::recall_on_data_access, false }, // exe is a Program
        { "app.lnk", EntryKind::file(), attr::offline, false }, // lnk is a Shortcut
        { "app.ico", EntryKind::file(), attr::recall_on_open, false }, // ico is an Image
        { "data.xyz", EntryKind::file(), attr::offline, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(is_unknown_type_file(new_entry(c.name, c.kind, 0, std::nullopt, c.attributes)), c.unknown);
    }
}

TEST(Entry, KindComesFromAttributesAndReparseTag)
{
    uint32_t const symlink_tag = 0xA000000C; // name surrogate
    uint32_t const junction_tag = 0xA0000003; // name surrogate
    uint32_t const cloud_tag = 0x9000001A; // no name surrogate
    uint32_t const dedup_tag = 0x80000013; // no name surrogate
    struct {
        char const* what;
        uint32_t attributes;
        uint32_t tag;
        EntryKind kind;
    } const cases[] = {
        { "file", attr::archive, 0, EntryKind::file() },
        { "folder", attr::directory, 0, EntryKind::folder() },
        { "symbolic link to a file", attr::reparse_point | attr::archive, symlink_tag, EntryKind::link(false) },
        { "symbolic link to a folder", attr::reparse_point | attr::directory, symlink_tag, EntryKind::link(true) },
        { "junction", attr::reparse_point | attr::directory, junction_tag, EntryKind::link(true) },
        { "cloud placeholder folder", attr::reparse_point | attr::directory, cloud_tag, EntryKind::folder() },
        { "deduplicated file", attr::reparse_point | attr::archive, dedup_tag, EntryKind::file() },
        // A tag without the reparse attribute is left over in the find data and means nothing.
        { "stale tag", attr::directory, symlink_tag, EntryKind::folder() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(entry_kind_from_attributes(c.attributes, c.tag), c.kind);
    }
    EXPECT_TRUE(EntryKind::link(true).is_folder_like());
    EXPECT_FALSE(EntryKind::link(false).is_folder_like());
    EXPECT_FALSE(EntryKind::file().to_folder());
}

TEST(Entry, FromFileFactsReplacesBadUtf16AndZeroesSizesOfFoldersAndLinks)
{
    FileFacts facts;
    facts.name = std::wstring_view(L"a\xD800"
                                   L"b\xDC00",
        4);
    facts.attributes = attr::archive | attr::hidden;
    facts.size = (uint64_t(1) << 32) + 7;
    facts.modified = 133'000'000'000'000'000;
    facts.created = -5; // before 1601: times are signed
    Entry const file = entry_from_file_facts(facts);
    EXPECT_EQ(file.name,
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD");
    EXPECT_EQ(file.kind, EntryKind::file());
    EXPECT_EQ(file.size, (uint64_t(1) << 32) + 7);
    EXPECT_EQ(file.attributes, attr::archive | attr::hidden);
    EXPECT_EQ(file.modified, 133'000'000'000'000'000);
    EXPECT_EQ(file.created, -5);

    facts.name = L"Link";
    facts.attributes = attr::reparse_point;
    facts.reparse_tag = 0xA000000C;
    Entry const link = entry_from_file_facts(facts);
    EXPECT_EQ(link.kind, EntryKind::link(false));
    EXPECT_EQ(link.size, 0u);
    EXPECT_EQ(link.folded_name(), "link");

    facts.attributes = attr::directory;
    EXPECT_EQ(entry_from_file_facts(facts).size, 0u);

    facts.name = L"";
    EXPECT_TRUE(entry_from_file_facts(facts).name.empty());
}

TEST(Entry, DisplayNameCopySharesTextsAndStartsWithoutKey)
{
    Entry original = new_entry("Downloads", EntryKind::folder(), 0, 7, attr::directory);
    original.created = 3;
    original.collation_key.get_or_init([] { return SharedString("key"); });

    Entry const shown = entry_with_display_name(original, SharedString("Téléchargements"));
    EXPECT_TRUE(shown.name.shares_with(original.name));
    EXPECT_EQ(shown.folded_name(), "downloads");
    EXPECT_EQ(shown.display_name, SharedString("Téléchargements"));
    EXPECT_EQ(shown.created, 3);
    EXPECT_EQ(shown.modified, 7);
    EXPECT_FALSE(shown.collation_key.has_value());

    Entry const cleared = entry_with_display_name(shown, std::nullopt);
    EXPECT_FALSE(cleared.display_name);
    EXPECT_FALSE(cleared.collation_key.has_value());
    // The original keeps its key.
    EXPECT_EQ(original.collation_key.view(), "key");
}

} // namespace
} // namespace vumo::core
