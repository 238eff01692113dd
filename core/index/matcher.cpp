#include "core/index/matcher.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <limits>

namespace vumo::core {

namespace {

constexpr int score_match = 16;
constexpr int gap_start = 3;
constexpr int gap_extension = 1;
constexpr int bonus_delimiter = 9;
constexpr int bonus_white = 8;
constexpr int bonus_camel = 7;
constexpr int bonus_consecutive = 4;
constexpr int first_char_factor = 2;
constexpr int32_t no_score = std::numeric_limits<int32_t>::min() / 2;
// Texts and patterns whose table would pass this many cells are matched greedily instead.
constexpr size_t max_table_cells = 1 << 16;

} // namespace

char32_t fold_match_char(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    utf8proc_int32_t out[8];
    int last = 0;
    auto const n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out, 8,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK), &last);
    if (n < 1)
        return c;
    return static_cast<char32_t>(out[0]);
}

Pattern parse_pattern(std::string_view text)
{
    Pattern pattern;
    std::vector<std::pair<std::u32string, std::vector<bool>>> words;
    std::u32string word;
    std::vector<bool> escaped;
    auto end_word = [&] {
        if (!word.empty())
            words.emplace_back(std::move(word), std::move(escaped));
        word.clear();
        escaped.clear();
    };
    for (size_t i = 0; i < text.size();) {
        char32_t c = decode_utf8(text, i, Surrogates::Allow).value_or(0xFFFD);
        bool escape = false;
        if (c == U'\\' && i < text.size()) {
            size_t next = i;
            char32_t const following = decode_utf8(text, next, Surrogates::Allow).value_or(0xFFFD);
            if (following == U' ' || following == U'!' || following == U'^' || following == U'\'' || following == U'$'
                || following == U'\\') {
                c = following;
                i = next;
                escape = true;
            }
        }
        if (c == U' ' && !escape) {
            end_word();
            continue;
        }
        word += c;
        escaped.push_back(escape);
    }
    end_word();

    for (auto& [chars, escapes] : words) {
        MatchAtom atom;
        size_t begin = 0;
        size_t end = chars.size();
        if (begin < end && chars[begin] == U'!' && !escapes[begin]) {
            atom.negated = true;
            atom.kind = MatchAtom::Kind::Substring;
            ++begin;
        }
        bool prefix = false;
        bool suffix = false;
        if (begin < end && chars[begin] == U'^' && !escapes[begin]) {
            prefix = true;
            ++begin;
        } else if (begin < end && chars[begin] == U'\'' && !escapes[begin]) {
            atom.kind = MatchAtom::Kind::Substring;
            ++begin;
        }
        if (begin < end && chars[end - 1] == U'$' && !escapes[end - 1]) {
            suffix = true;
            --end;
        }
        if (prefix && suffix)
            atom.kind = MatchAtom::Kind::Whole;
        else if (prefix)
            atom.kind = MatchAtom::Kind::Prefix;
        else if (suffix)
            atom.kind = MatchAtom::Kind::Suffix;
        for (size_t k = begin; k < end; ++k)
            atom.needle += fold_match_char(chars[k]);
        // A lone operator asks for nothing.
        if (!atom.needle.empty())
            pattern.atoms.push_back(std::move(atom));
    }
    return pattern;
}

int Matcher::bonus_at(size_t index) const
{
    if (index == 0)
        return bonus_delimiter;
    CharClass const before = m_classes[index - 1];
    CharClass const here = m_classes[index];
    if (here == CharClass::White || here == CharClass::Delimiter)
        return 0;
    if (before == CharClass::Delimiter)
        return bonus_delimiter;
    if (before == CharClass::White)
        return bonus_white;
    if (before == CharClass::Other && here != CharClass::Other)
        return bonus_camel;
    if ((before == CharClass::Lower && here == CharClass::Upper)
        || (before != CharClass::Digit && here == CharClass::Digit))
        return bonus_camel;
    return 0;
}

std::optional<uint32_t> Matcher::score_run(size_t start, size_t length, std::vector<uint32_t>* positions) const
{
    int score = 0;
    int const first_bonus = length > 0 ? bonus_at(start) : 0;
    for (size_t k = 0; k < length; ++k) {
        int const bonus = bonus_at(start + k);
        // A run carries the bonus of its first character, so a whole word at a boundary beats
        // letters spread over several words.
        score
            += score_match + (k == 0 ? bonus * first_char_factor : std::max({ bonus, first_bonus, bonus_consecutive }));
    }
    if (positions) {
        for (size_t k = 0; k < length; ++k)
            positions->push_back(static_cast<uint32_t>(start + k));
    }
    return static_cast<uint32_t>(score);
}

std::optional<uint32_t> Matcher::score_fuzzy(std::u32string const& needle, std::vector<uint32_t>* positions)
{
    size_t const m = needle.size();
    size_t const n = m_folded.size();
    // The needle's characters must occur in order; find the window that can hold them.
    // m_earliest[q] and m_latest[q]: the first and the last place where needle[q] can be matched
    // with all of the needle, by matching greedily from the front and from the back.
    m_earliest.resize(m);
    m_latest.resize(m);
    size_t first = n;
    size_t k = 0;
    for (size_t j = 0; j < n && k < m; ++j) {
        if (m_folded[j] == needle[k]) {
            if (k == 0)
                first = j;
            m_earliest[k++] = j;
        }
    }
    if (k < m)
        return std::nullopt;
    size_t last = n;
    for (size_t j = n, back = m; j > first && back > 0; --j) {
        if (m_folded[j - 1] == needle[back - 1]) {
            if (back == m)
                last = j;
            m_latest[--back] = j - 1;
        }
    }
    size_t const width = last - first;
    if (width * m > max_table_cells) {
        // Too long to weigh every way: take the first occurrence of each character.
        int score = 0;
        size_t previous = n;
        for (size_t j = first, q = 0; q < m; ++j) {
            if (m_folded[j] != needle[q])
                continue;
            int const bonus = bonus_at(j);
            bool const consecutive = q > 0 && previous + 1 == j;
            score += score_match
                + (q == 0             ? bonus * first_char_factor
                        : consecutive ? std::max(bonus, bonus_consecutive)
                                      : bonus);
            if (q > 0 && !consecutive)
                score -= gap_start + gap_extension * static_cast<int>(j - previous - 2);
            if (positions)
                positions->push_back(static_cast<uint32_t>(j));
            previous = j;
            ++q;
        }
        return static_cast<uint32_t>(std::max(score, 0));
    }

    // scores[q][j]: the best score of needle[0..q] with needle[q] matched at first + j;
    // from_run[q][j]: whether that best came from a match at j - 1 (a run), for the way back;
    // runs[q][j]: the bonus that a run through that cell carries on.
    // Only the scores need clearing: the other two tables are read only at cells whose score was
    // set, and setting a score sets them too.
    m_scores.assign(width * m, no_score);
    if (m_from_run.size() < width * m) {
        m_from_run.resize(width * m);
        m_runs.resize(width * m);
    }
    for (size_t q = 0; q < m; ++q) {
        int32_t* const row = &m_scores[q * width];
        int32_t const* const above = q > 0 ? &m_scores[(q - 1) * width] : nullptr;
        int32_t gap_best = no_score; // best of above[0..j-2] less its gap penalty up to j
        // A cell outside [earliest, latest] lies on no whole match, so its score cannot count:
        // a row is weighed from where the row above can first hold a score up to its own latest.
        size_t const from = m_earliest[q > 0 ? q - 1 : 0] - first;
        size_t const to = m_latest[q] - first + 1;
        for (size_t j = from; j < to; ++j) {
            if (above && j >= 2)
                gap_best = std::max(gap_best == no_score ? no_score : gap_best - gap_extension,
                    above[j - 2] == no_score ? no_score : above[j - 2] - gap_start);
            if (m_folded[first + j] != needle[q])
                continue;
            int const bonus = bonus_at(first + j);
            if (q == 0) {
                row[j] = score_match + bonus * first_char_factor;
                m_runs[j] = bonus;
                continue;
            }
            int32_t best = no_score;
            if (j >= 1 && above[j - 1] != no_score) {
                int const carried = std::max({ bonus, m_runs[(q - 1) * width + j - 1], bonus_consecutive });
                best = above[j - 1] + score_match + carried;
                m_from_run[q * width + j] = 1;
                m_runs[q * width + j] = carried;
            }
            if (gap_best != no_score && gap_best + score_match + bonus > best) {
                best = gap_best + score_match + bonus;
                m_from_run[q * width + j] = 0;
                m_runs[q * width + j] = bonus;
            }
            row[j] = best;
        }
    }
    int32_t const* const bottom = &m_scores[(m - 1) * width];
    size_t end = width;
    for (size_t j = 0; j < width; ++j) {
        if (bottom[j] != no_score && (end == width || bottom[j] > bottom[end]))
            end = j;
    }
    if (end == width)
        return std::nullopt;
    int32_t const total = bottom[end];
    if (positions) {
        size_t const before = positions->size();
        size_t j = end;
        for (size_t q = m; q-- > 0;) {
            positions->push_back(static_cast<uint32_t>(first + j));
            if (q == 0)
                break;
            if (m_from_run[q * width + j]) {
                --j;
                continue;
            }
            // The gap's start: the cell above, before j - 1, whose score less its gap gave the best.
            int32_t const target = m_scores[q * width + j] - score_match - bonus_at(first + j);
            int32_t const* const above = &m_scores[(q - 1) * width];
            size_t found = j - 2;
            for (size_t p = j - 1; p-- > 0;) {
                if (above[p] != no_score
                    && above[p] - gap_start - gap_extension * static_cast<int32_t>(j - 2 - p) == target) {
                    found = p;
                    break;
                }
            }
            j = found;
        }
        std::reverse(positions->begin() + static_cast<std::ptrdiff_t>(before), positions->end());
    }
    return static_cast<uint32_t>(std::max<int32_t>(total, 0));
}

namespace {

char ascii_fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether an atom that must hold can hold in a text of ASCII only, whose folded form is its bytes
// folded one by one. A needle character that folds to something outside ASCII never matches
// there. Answers the same as the full match would about matching at all, for a fraction of the
// cost: most names of a search fail here, before they are decoded and classified.
bool may_hold_in_ascii(MatchAtom const& atom, std::string_view text)
{
    for (char32_t c : atom.needle) {
        if (c >= 0x80)
            return false;
    }
    auto const& needle = atom.needle;
    size_t const m = needle.size();
    size_t const n = text.size();
    auto const same = [&](size_t j, size_t k) { return static_cast<char32_t>(ascii_fold(text[j])) == needle[k]; };
    auto const run_at = [&](size_t start) {
        for (size_t k = 0; k < m; ++k) {
            if (!same(start + k, k))
                return false;
        }
        return true;
    };
    switch (atom.kind) {
    case MatchAtom::Kind::Fuzzy: {
        size_t k = 0;
        for (size_t j = 0; j < n && k < m; ++j)
            k += same(j, k) ? 1 : 0;
        return k == m;
    }
    case MatchAtom::Kind::Substring:
        for (size_t start = 0; start + m <= n; ++start) {
            if (run_at(start))
                return true;
        }
        return false;
    case MatchAtom::Kind::Prefix:
        return m <= n && run_at(0);
    case MatchAtom::Kind::Suffix:
        return m <= n && run_at(n - m);
    case MatchAtom::Kind::Whole:
        return m == n && run_at(0);
    }
    return true;
}

bool is_ascii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

std::optional<FuzzyBounds> fuzzy_bounds(Pattern const& pattern)
{
    if (pattern.atoms.size() != 1 || pattern.atoms.front().kind != MatchAtom::Kind::Fuzzy
        || pattern.atoms.front().negated || pattern.atoms.front().needle.empty())
        return std::nullopt;
    auto const rest = static_cast<uint32_t>(pattern.atoms.front().needle.size() - 1);
    // At the start of a text every character of an unbroken run scores its most: the first the
    // start's bonus twice, the others the bonus the run carries from it.
    uint32_t const at_start = score_match + first_char_factor * bonus_delimiter + rest * (score_match + bonus_delimiter);
    // Elsewhere, in a text without delimiters: a match that begins at the start and breaks off pays
    // a gap and scores one less on a character after it; one that begins later starts at most
    // after white space and carries no more than that.
    uint32_t const broken = at_start - gap_start - 1;
    uint32_t const later = score_match + first_char_factor * bonus_white + rest * (score_match + bonus_white);
    return FuzzyBounds { at_start, std::max(broken, later) };
}

QuickFuzzy quick_fuzzy_match(Pattern const& pattern, std::string_view text)
{
    std::u32string const& needle = pattern.atoms.front().needle;
    size_t const m = needle.size();
    if (text.size() * m > max_table_cells)
        return QuickFuzzy::Weigh;
    // One pass: the needle's characters taken in order, whether the first of them lie at the very
    // start, and whether the text is one the bounds speak for at all.
    size_t k = 0;
    bool at_start = true;
    for (size_t j = 0; j < text.size(); ++j) {
        char const c = text[j];
        if (static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '\\')
            return QuickFuzzy::Weigh;
        if (k < m && static_cast<char32_t>(ascii_fold(c)) == needle[k]) {
            at_start = at_start && k == j;
            ++k;
        }
    }
    if (k < m)
        return QuickFuzzy::NoMatch;
    return at_start ? QuickFuzzy::AtStart : QuickFuzzy::Elsewhere;
}

std::pair<std::array<char32_t, 128>, std::array<Matcher::CharClass, 128>> const Matcher::ascii_tables = [] {
    std::pair<std::array<char32_t, 128>, std::array<CharClass, 128>> t {};
    for (int c = 0; c < 128; ++c) {
        t.first[c] = static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        t.second[c] = c == '/' || c == '\\'        ? CharClass::Delimiter
            : (c >= 0x09 && c <= 0x0D) || c == ' ' ? CharClass::White
            : c >= '0' && c <= '9'                 ? CharClass::Digit
            : c >= 'a' && c <= 'z'                 ? CharClass::Lower
            : c >= 'A' && c <= 'Z'                 ? CharClass::Upper
                                                   : CharClass::Other;
    }
    return t;
}();

// Most names are ASCII: their characters fold and classify by table, without decoding.
void Matcher::fold_ascii(std::string_view text)
{
    size_t const n = text.size();
    m_folded.resize(n);
    m_classes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        m_folded[i] = ascii_tables.first[c];
        m_classes[i] = ascii_tables.second[c];
    }
}

std::optional<uint32_t> Matcher::score(Pattern const& pattern, std::string_view text, std::vector<uint32_t>* positions)
{
    bool const ascii = is_ascii(text);
    if (ascii) {
        for (MatchAtom const& atom : pattern.atoms) {
            if (!atom.negated && !may_hold_in_ascii(atom, text))
                return std::nullopt;
        }
        fold_ascii(text);
    } else {
        fold_any(text);
    }
    return score_folded(pattern, positions);
}

void Matcher::fold_any(std::string_view text)
{
    // A text has no more characters than bytes: size the scratch space once, trim it at the end.
    m_folded.resize(text.size());
    m_classes.resize(text.size());
    size_t count = 0;
    auto const byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    auto const continues = [&](size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
    for (size_t i = 0; i < text.size(); ++count) {
        uint8_t const lead = byte(i);
        if (lead < 0x80) {
            m_folded[count] = ascii_tables.first[lead];
            m_classes[count] = ascii_tables.second[lead];
            ++i;
            continue;
        }
        // Well-formed two- and three-byte sequences (surrogates allowed) decode here, the rest
        // as decode_utf8 decodes them.
        char32_t c;
        if (lead >= 0xC2 && lead <= 0xDF && continues(i + 1)) {
            c = char32_t(lead & 0x1F) << 6 | (byte(i + 1) & 0x3F);
            i += 2;
        } else if (lead >= 0xE1 && lead <= 0xEF && continues(i + 1) && continues(i + 2)) {
            c = char32_t(lead & 0x0F) << 12 | char32_t(byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
            i += 3;
        } else {
            c = decode_utf8(text, i, Surrogates::Allow).value_or(0xFFFD);
        }
        // Folding asks the Unicode tables; the names of one language repeat few characters.
        FoldedChar& known = m_fold_cache[c % m_fold_cache.size()];
        if (known.c != c) {
            known.c = c;
            known.folded = fold_match_char(c);
            if (is_white_space(c))
                known.kind = CharClass::White;
            else if (utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LU)
                known.kind = CharClass::Upper;
            else
                known.kind = CharClass::Lower; // letters without case (Han, kana...) join words like lower case
        }
        m_folded[count] = known.folded;
        m_classes[count] = known.kind;
    }
    m_folded.resize(count);
    m_classes.resize(count);
}

std::optional<uint32_t> Matcher::score_folded(Pattern const& pattern, std::vector<uint32_t>* positions)
{
    size_t const kept = positions ? positions->size() : 0;
    uint32_t total = 0;
    for (MatchAtom const& atom : pattern.atoms) {
        std::u32string_view const haystack(m_folded);
        std::u32string_view const needle(atom.needle);
        std::vector<uint32_t>* const out = atom.negated ? nullptr : positions;
        std::optional<uint32_t> score;
        switch (atom.kind) {
        case MatchAtom::Kind::Fuzzy:
            score = score_fuzzy(atom.needle, out);
            break;
        case MatchAtom::Kind::Substring: {
            // The occurrence that scores best: one at a word start beats an earlier one inside a word.
            std::optional<uint32_t> best;
            size_t best_start = 0;
            for (size_t at = haystack.find(needle); at != std::u32string_view::npos;
                 at = haystack.find(needle, at + 1)) {
                auto const s = score_run(at, needle.size(), nullptr);
                if (!best || *s > *best) {
                    best = s;
                    best_start = at;
                }
            }
            if (best)
                score = score_run(best_start, needle.size(), out);
            break;
        }
        case MatchAtom::Kind::Prefix:
            if (haystack.starts_with(needle))
                score = score_run(0, needle.size(), out);
            break;
        case MatchAtom::Kind::Suffix:
            if (haystack.ends_with(needle))
                score = score_run(haystack.size() - needle.size(), needle.size(), out);
            break;
        case MatchAtom::Kind::Whole:
            if (haystack == needle)
                score = score_run(0, needle.size(), out);
            break;
        }
        if (atom.negated == score.has_value()) {
            if (positions)
                positions->resize(kept);
            return std::nullopt;
        }
        if (score)
            total += *score;
    }
    return total;
}

} // namespace vumo::core
