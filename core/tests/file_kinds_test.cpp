#include "core/index/file_kinds.h"

#include "core/index/pinyin.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::core {
namespace {

TEST(FileKinds, KindAndClassOfExtensions)
{
    struct {
        std::string_view extension;
        FileKind kind;
        IndexClass index_class;
    } const cases[] = {
        { "jpg", FileKind::Image, 2 },
        { "JPG", FileKind::Other, 6 },
        { "", FileKind::Other, 6 },
        { "gz", FileKind::Archive, 5 },
        { "md", FileKind::PlainText, 3 },
        { "markdown", FileKind::PlainText, 3 },
        { "lock", FileKind::Code, 0 },
        { "a", FileKind::Other, 0 },
        { "o", FileKind::Other, 0 },
        { "obj", FileKind::Other, 0 },
        { "pdb", FileKind::Other, 0 },
        { "class", FileKind::Other, 0 },
        { "cr3", FileKind::Image, 2 },
        { "cr4", FileKind::Other, 6 },
        { "ttf", FileKind::Font, 6 },
        { "iso", FileKind::DiskImage, 5 },
        { "url", FileKind::Shortcut, 6 },
        { "ts", FileKind::Code, 0 },
        { "mpeg", FileKind::Video, 1 },
        { "opus", FileKind::Audio, 4 },
        { "graphql", FileKind::Code, 0 },
        { "pdf", FileKind::Pdf, 3 },
        { "pages", FileKind::WordProcessing, 3 },
        { "numbers", FileKind::Spreadsheet, 3 },
        { "key", FileKind::Presentation, 3 },
        { "exe", FileKind::Program, 0 },
        { "vhdx", FileKind::DiskImage, 5 },
        { "markdowns", FileKind::Other, 6 },
        { "tx", FileKind::Other, 6 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.extension));
        EXPECT_EQ(file_kind_for_extension(c.extension), c.kind);
        EXPECT_EQ(extension_index_class(c.extension), c.index_class);
    }
    EXPECT_TRUE(is_raw_camera_extension("nef"));
    EXPECT_FALSE(is_raw_camera_extension("nefx"));
}

TEST(FileKinds, SkippedSystemNames)
{
    struct {
        std::string_view name;
        bool skipped;
    } const cases[] = {
        { "$recycle.bin", true },
        { "system volume information", true },
        { "@recently-snapshot", true },
        { "$RECYCLE.BIN", false }, // callers fold case first
        { "@gmt-2024.01.15-10.30.00", true },
        { "gmt-2024.01.15-10.30.00", true },
        { "@gmt-2024.01.15-10.30.0x", false },
        { "@gmt-2024.01.15-10.30.000", false },
        { "@gmt+01:00-2024.01.15-10.30.00", true },
        { "@gmt-01-2024.01.15-10.30.00", true },
        { "gmt+-2024.01.15-10.30.00", false },
        { "gmt+01:00-2024.01.15", false },
        { "@@gmt-2024.01.15-10.30.00", false },
        { ".snapshotx", false },
        { "recycle", false },
        { "@gmt", false },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(is_skipped_system_name(c.name), c.skipped);
    }
}

TEST(Pinyin, HanCharactersAreThoseOfTheUnifiedBlock)
{
    struct {
        std::string_view text;
        bool han;
    } const cases[] = {
        { "report.txt", false },
        { "", false },
        { "\xE4\xB8\x80", true }, // U+4E00, the first
        { "\xE9\xBF\xBF", true }, // U+9FFF, the last
        { "\xE4\xB7\xBF", false }, // U+4DFF, just before
        { "\xEA\xB0\x80", false }, // U+AC00, Hangul
        { "\xE3\x81\x82", false }, // あ, Hiragana
        { "\xF0\xA0\x80\x80", false }, // U+20000, an extension block
        { "notes \xE6\x96\x87\xE4\xBB\xB6.md", true }, // 文件
        { "\xE6\x96", false }, // cut short
        { "\xE6x\x96", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(contains_han(c.text), c.han);
    }
}

} // namespace
} // namespace vumo::core
