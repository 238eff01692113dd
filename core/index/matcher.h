#pragma once

// The fuzzy matcher of the name searches, set up for paths: "/" and "\" are delimiters, the
// start of a text counts as following one, letter case is ignored and letters are compared
// without their accents. Pattern syntax: atoms separated by spaces (a backslash makes a
// following space part of the atom); "!x" must not occur, "^x" must begin the text, "x$" must
// end it, "'x" must occur as a substring, any other atom is fuzzy (its characters in order).
// Higher scores are better. Pure code; one Matcher serves one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core {

struct MatchAtom {
    enum class Kind : uint8_t { Fuzzy, Substring, Prefix, Suffix, Whole };
    Kind kind = Kind::Fuzzy;
    bool negated = false;
    std::u32string needle; // folded characters
};

struct Pattern {
    std::vector<MatchAtom> atoms;

    bool empty() const { return atoms.empty(); }
};

Pattern parse_pattern(std::string_view text);

// One character as the matcher compares it: lower case, accents dropped.
char32_t fold_match_char(char32_t c);

// What a pattern of one fuzzy atom can score, for a search that keeps only its best few matches
// and need not weigh a name that cannot be among them: `at_start` is the score of every text that
// begins with the atom's characters (no text scores more); `elsewhere` bounds the score of every
// other text that quick_fuzzy_match speaks for.
struct FuzzyBounds {
    uint32_t at_start = 0;
    uint32_t elsewhere = 0;
};

// None unless the pattern is one fuzzy atom that must hold.
std::optional<FuzzyBounds> fuzzy_bounds(Pattern const& pattern);

enum class QuickFuzzy : uint8_t {
    NoMatch,
    AtStart, // matches, scoring FuzzyBounds::at_start
    Elsewhere, // matches, scoring at most FuzzyBounds::elsewhere
    Weigh, // a text the bounds do not speak for (beyond ASCII, a path delimiter, very long): score it
};

// Whether a text holds a pattern that fuzzy_bounds accepts, and how it can score, at the cost of
// one pass over its bytes.
QuickFuzzy quick_fuzzy_match(Pattern const& pattern, std::string_view text);

class Matcher {
public:
    Matcher() = default;

    // The score when every atom holds; positions (character indexes into `text`) of the atoms
    // that matched are appended to `positions` when it is given, only on a match.
    std::optional<uint32_t> score(Pattern const& pattern, std::string_view text, std::vector<uint32_t>* positions);

private:
    enum class CharClass : uint8_t { White, Delimiter, Lower, Upper, Digit, Other };

    // Fill m_folded and m_classes from a text of ASCII only, or from any text.
    void fold_ascii(std::string_view text);
    void fold_any(std::string_view text);
    std::optional<uint32_t> score_folded(Pattern const& pattern, std::vector<uint32_t>* positions);
    std::optional<uint32_t> score_fuzzy(std::u32string const& needle, std::vector<uint32_t>* positions);
    std::optional<uint32_t> score_run(size_t start, size_t length, std::vector<uint32_t>* positions) const;
    int bonus_at(size_t index) const;

    static std::pair<std::array<char32_t, 128>, std::array<CharClass, 128>> const ascii_tables;

    // Characters beyond ASCII folded and classified lately: 0 marks a free slot.
    struct FoldedChar {
        char32_t c = 0;
        char32_t folded = 0;
        CharClass kind = CharClass::Other;
    };
    std::array<FoldedChar, 512> m_fold_cache {};

    // Scratch space kept from text to text.
    std::u32string m_folded;
    std::vector<CharClass> m_classes;
    std::vector<int32_t> m_scores;
    std::vector<int32_t> m_runs;
    std::vector<uint8_t> m_from_run;
    std::vector<size_t> m_earliest;
    std::vector<size_t> m_latest;
};

} // namespace vumo::core
