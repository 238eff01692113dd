#include "core/index/pinyin.h"

#include <gtest/gtest.h>

#include <thread>

namespace vumo::core {
namespace {

std::vector<std::string> texts(std::vector<PinyinVariant> const& variants)
{
    std::vector<std::string> out;
    for (auto const& v : variants)
        out.push_back(v.text);
    return out;
}

TEST(PinyinReadings, VariantsOfNames)
{
    using Texts = std::vector<std::string>;
    struct {
        char const* text;
        Texts variants;
    } const cases[] = {
        { "report.txt", {} },
        { "", {} },
        { "\xE8\xA1\x8C", { "xing", "x", "hang", "h" } }, // 行
        { "\xE7\x9A\x84", { "de", "d", "di" } }, // 的: the second initial is a duplicate
        { "\xE5\x92\x8C", { "he", "h", "huo", "hu" } }, // 和: three readings
        { "\xE4\xB8\xAD\xE5\x9B\xBD", { "zhongguo", "zg" } }, // 中国
        { "\xF0\xA0\x80\x80", {} }, // an extension-block character has no reading
        // Two ambiguous characters: 行长 tries both second readings.
        { "\xE8\xA1\x8C\xE9\x95\xBF", { "xingchang", "xc", "hangchang", "hc", "xingzhang", "xz", "hangzhang", "hz" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts(pinyin_readings(c.text, false)), c.variants);
    }
}

TEST(PinyinReadings, MapsLeadBackToTheNamesCharacters)
{
    auto const variants = pinyin_readings("A\xE8\xA1\x8C"
                                          "b.txt",
        true); // A行b.txt
    ASSERT_EQ(variants.size(), 4u);
    EXPECT_EQ(variants[0], (PinyinVariant { "Axingb.txt", { 0, 1, 1, 1, 1, 2, 3, 4, 5, 6 } }));
    EXPECT_EQ(variants[1], (PinyinVariant { "Axb.txt", { 0, 1, 2, 3, 4, 5, 6 } }));
    EXPECT_EQ(variants[2].text, "Ahangb.txt");
    EXPECT_EQ(variants[3].text, "Ahb.txt");
    EXPECT_TRUE(pinyin_readings("A\xE8\xA1\x8C", false)[0].char_map.empty());
}

TEST(PinyinReadings, BoundedAndSafeForAnyText)
{
    // Many ambiguous characters still give at most 8 variants; one over 16,383 bytes is dropped.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "\xE5\x92\x8C"; // 和
    EXPECT_LE(pinyin_readings(many, true).size(), 8u);
    std::string huge;
    for (int i = 0; i < 4000; ++i)
        huge += "\xE4\xB8\xAD"; // 中, "zhong": 20,000 bytes in full, 4,000 as initials
    EXPECT_EQ(texts(pinyin_readings(huge, false)), std::vector<std::string> { std::string(4000, 'z') });
    // Bytes that are not UTF-8 are kept as they are.
    EXPECT_EQ(texts(pinyin_readings("\xFF\xE4\xB8\xAD", false)), (std::vector<std::string> { "\xFFzhong", "\xFFz" }));

    // The table is built once even when many threads ask first at the same time.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { EXPECT_EQ(pinyin_readings("\xE4\xB8\xAD", false).size(), 2u); });
    for (auto& t : threads)
        t.join();
}

} // namespace
} // namespace vumo::core
