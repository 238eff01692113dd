#include "core/model/upper_case.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

TEST(UpperCase, FullMappingWithoutLocale)
{
    struct {
        std::string_view text;
        std::string_view upper;
    } const cases[] = {
        { "", "" }, { "abc-09_z", "ABC-09_Z" }, { "ABC", "ABC" }, { "straße", "STRASSE" },
        { "ﬁle", "FILE" }, // ligature becomes two letters
        { "ǰ", "J\u030C" }, // no precomposed capital: letter and combining mark
        { "ŉ", "\u02BCN" }, { "ΐ", "\u0399\u0308\u0301" }, // three characters
        { "éàç", "ÉÀÇ" }, { "αβγ", "ΑΒΓ" }, { "i", "I" }, // never the Turkish dotted capital
        { "ı", "I" }, { "я", "Я" }, { "日本", "日本" }, { "𐐨", "𐐀" }, // outside the basic plane
        { "a\xFF"
          "b",
            "A\xFF"
            "B" }, // a byte that is not UTF-8 is kept
        { "a\xED\xA0\x80", "A\xED\xA0\x80" }, // a lone surrogate is kept
        { "\xC3", "\xC3" }, // a character cut short
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_upper(c.text), c.upper);
    }
}

} // namespace
} // namespace vumo::core
