#include "core/report/scrub.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

TEST(Scrub, PathPrefixMatchesAcrossCaseAndSlashes)
{
    struct {
        char const* text;
        char const* pattern;
        std::optional<size_t> length;
    } const cases[] = {
        { "C:/USERS/ANN/x", "C:\\Users\\Ann", 12 },
        { "c:\\users\\ann", "C:\\Users\\Ann", 12 },
        { "C:\\Users\\An", "C:\\Users\\Ann", std::nullopt },
        { "C:\\Users\\Bob", "C:\\Users\\Ann", std::nullopt },
        { "D:\\\xC3\x89LODIE\\a", "D:\\\xC3\xA9lodie", 10 }, // Latin-1 capitals
        { "D:\\\xD0\x90\xD0\x9D\xD0\xAF", "D:\\\xD0\xB0\xD0\xBD\xD1\x8F", 9 }, // Cyrillic, full mapping
        { "X:\\\xC3\x97", "X:\\\xC3\xB7", std::nullopt }, // × is not the capital of ÷
        { "anything", "", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(match_path_prefix(c.text, c.pattern), c.length);
    }
}

TEST(Scrub, ProfileIsReplacedOnlyAtAWordBoundary)
{
    struct {
        char const* text;
        char const* scrubbed;
    } const cases[] = {
        { "c:/users/ann/Desktop", "%USERPROFILE%/Desktop" },
        { "log C:/USERS/ANN end", "log %USERPROFILE% end" },
        { "\"C:\\Users\\Ann\"", "\"%USERPROFILE%\"" },
        { "C:\\Users\\Ann", "%USERPROFILE%" },
        { "C:\\Users\\Anna and C:\\Users\\Ann.old", "C:\\Users\\Anna and C:\\Users\\Ann.old" },
        { "C:\\Users\\Ann-backup C:\\Users\\Ann_old", "C:\\Users\\Ann-backup C:\\Users\\Ann_old" },
        { "C:\\Users\\Ann\xC3\xA9", "C:\\Users\\Ann\xC3\xA9" }, // a letter beyond ASCII continues the word
        { "two: C:\\Users\\Ann\\a;C:\\Users\\Ann\\b", "two: %USERPROFILE%\\a;%USERPROFILE%\\b" },
        { "bad \xFF bytes C:\\Users\\Ann", "bad \xFF bytes %USERPROFILE%" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replace_profile_path(c.text, "C:\\Users\\Ann"), c.scrubbed);
    }
}

TEST(Scrub, SegmentsEndAtTerminatorsOrAtASpaceAfterADot)
{
    struct {
        char const* text;
        size_t end;
    } const cases[] = {
        { "report.txt (12 KB)", 10 },
        { "My Documents", 12 },
        { "My Documents\\x", 12 },
        { "a b.c\\", 5 },
        { " x.y", 4 },
        { "\\x", 0 },
        { "name:stream", 4 },
        { "", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(path_segment_end(c.text), c.end);
    }
}

TEST(Scrub, PathSegmentsAreMaskedKeepingKnownNamesAndShortExtensions)
{
    struct {
        char const* text;
        char const* out;
        size_t taken;
    } const cases[] = {
        // "Users" is not a kept name: the report scrubs what follows "C:\Users\<user>" itself.
        { "\\Users\\<user>\\Documents\\tax 2024.pdf", "\\***\\<user>\\Documents\\***.pdf", 36 },
        { "\\.gitconfig", "\\***", 11 },
        { "/src/archive.tar.gz", "/***/***.gz", 19 },
        { "\\notes.markdown", "\\***", 15 },
        { "\\VUMO.EXE\\Settings.JSON", "\\VUMO.EXE\\Settings.JSON", 23 },
        { "\\<server>\\***\\x.txt (3 KB)", "\\<server>\\***\\***.txt", 19 },
        { "\\a\\\\b", "\\***\\\\***", 5 },
        { "C:\\x", "", 0 },
        { "\\secret: more", "\\***", 7 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(scrub_path_segments(c.text, out), c.taken);
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
} // namespace vumo::core
