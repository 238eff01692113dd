// Writes the pinyin reading table that Vumo compiles in (core/data/pinyin.txt): for every
// character of U+4E00 to U+9FFF, its reading from the Han-Latin transform of the Unicode CLDR
// data that ICU carries, without tones and with ü written "v"; one line per reading listing every
// character that has it. A native program, run by tools/pinyin/make-table.sh.

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

int main()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> han(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "no Han-Latin transform: %s\n", u_errorName(status));
        return 1;
    }
    icu::Normalizer2 const* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return 1;

    // Readings in order of first appearance, each with its characters in code point order.
    std::vector<std::string> order;
    std::map<std::string, std::string> characters;
    int without = 0;
    for (UChar32 c = 0x4E00; c <= 0x9FFF; ++c) {
        icu::UnicodeString text(c);
        han->transliterate(text);
        icu::UnicodeString decomposed = nfd->normalize(text, status);
        std::string reading;
        bool plain = true;
        for (int32_t i = 0; i < decomposed.length(); ++i) {
            char16_t const u = decomposed.charAt(i);
            if (u >= 0x0300 && u <= 0x036F) {
                if (u == 0x0308 && !reading.empty() && reading.back() == 'u')
                    reading.back() = 'v';
                continue;
            }
            if (u >= 'A' && u <= 'Z')
                reading += static_cast<char>(u + 32);
            else if (u >= 'a' && u <= 'z')
                reading += static_cast<char>(u);
            else
                plain = false;
        }
        if (!plain || reading.empty()) {
            ++without;
            continue;
        }
        std::string utf8;
        icu::UnicodeString(c).toUTF8String(utf8);
        auto [slot, added] = characters.try_emplace(reading);
        if (added)
            order.push_back(reading);
        slot->second += utf8;
    }

    std::printf("# The most common Mandarin reading of each character of U+4E00 to U+9FFF, without tones\n");
    std::printf("# and with u-umlaut written \"v\", from the Han-Latin transform of the Unicode CLDR data.\n");
    std::printf("# Each line: a reading, one space, then every character read that way.\n");
    std::printf("# Made by tools/pinyin/make-table.sh from ICU %s; %zu readings, %d characters without one.\n",
        U_ICU_VERSION, order.size(), without);
    std::printf("# Do not edit by hand: run the script again.\n");
    for (auto const& reading : order)
        std::printf("%s %s\n", reading.c_str(), characters[reading].c_str());
    return 0;
}
