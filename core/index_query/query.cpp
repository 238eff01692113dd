#include "core/index_query/query.h"

#include "core/catalogue/catalogue.h"
#include "core/model/lower_case.h"
#include "platform/current_locale.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vumo::core {

namespace {

constexpr uint64_t max_u64 = std::numeric_limits<uint64_t>::max();
constexpr int64_t min_i64 = std::numeric_limits<int64_t>::min();
constexpr int64_t max_i64 = std::numeric_limits<int64_t>::max();
constexpr int64_t day_seconds = 86400;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool equals_ascii_blind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

template<class Fn> void for_each_piece(std::string_view text, std::string_view separators, Fn&& fn)
{
    size_t start = 0;
    for (;;) {
        size_t const end = text.find_first_of(separators, start);
        fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

// An optional sign and at least one decimal digit, nothing else, within the range of int64.
std::optional<int64_t> parse_signed(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    int64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar; the month may run from
// 1 to 12, the day from 1 on (days past the month's end count on into the next ones).
int64_t days_from_civil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    int64_t const era = (year >= 0 ? year : year - 399) / 400;
    int64_t const year_of_era = year - era * 400;
    int64_t const month_from_march = month > 2 ? month - 3 : month + 9;
    int64_t const day_of_year = (153 * month_from_march + 2) / 5;
    int64_t const day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468 + (day - 1);
}

struct CivilDate {
    int64_t year;
    int64_t month;
    int64_t day;
};

CivilDate civil_from_days(int64_t days)
{
    days += 719468;
    int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t const day_of_era = days - era * 146097;
    int64_t const year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t const day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t const month_from_march = (5 * day_of_year + 2) / 153;
    int64_t const day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    int64_t const month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    return { era * 400 + year_of_era + (month <= 2 ? 1 : 0), month, day };
}

// Years this far out are past any file time; keeping to them keeps every bound within int64.
constexpr int64_t max_calendar_year = 1'000'000'000;

int64_t local_midnight(int64_t year, int64_t month, int64_t day, int64_t utc_offset)
{
    return days_from_civil(year, month, day) * day_seconds - utc_offset;
}

int64_t saturating_add(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? max_i64 : min_i64;
    return out;
}

int64_t saturating_sub(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b > 0 ? min_i64 : max_i64;
    return out;
}

std::optional<std::pair<int64_t, int64_t>> parse_calendar_date(std::string_view value, int64_t utc_offset)
{
    std::vector<int64_t> pieces;
    bool bad = false;
    for_each_piece(value, "-/.", [&](std::string_view piece) {
        auto const number = parse_signed(piece);
        if (!number)
            bad = true;
        else
            pieces.push_back(*number);
    });
    if (bad || pieces.empty() || pieces.size() > 3)
        return std::nullopt;
    int64_t const year = pieces[0];
    if (year > max_calendar_year || year < -max_calendar_year)
        return std::nullopt;
    switch (pieces.size()) {
    case 1:
        if (year < 1970)
            return std::nullopt;
        return std::pair { local_midnight(year, 1, 1, utc_offset), local_midnight(year + 1, 1, 1, utc_offset) };
    case 2: {
        int64_t const month = pieces[1];
        if (month < 1 || month > 12)
            return std::nullopt;
        int64_t const next_year = month == 12 ? year + 1 : year;
        int64_t const next_month = month == 12 ? 1 : month + 1;
        return std::pair { local_midnight(year, month, 1, utc_offset),
            local_midnight(next_year, next_month, 1, utc_offset) };
    }
    default: {
        int64_t const month = pieces[1];
        int64_t const day = pieces[2];
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        int64_t const from = local_midnight(year, month, day, utc_offset);
        return std::pair { from, from + day_seconds };
    }
    }
}

// The keyword that a translated synonym of the current language stands for, else the value.
std::string resolve_date_synonym(std::string value)
{
    static constexpr std::array<std::string_view, 5> keywords { "today", "yesterday", "thisweek", "thismonth",
        "thisyear" };
    std::string_view const locale = current_locale();
    for (std::string_view keyword : keywords) {
        std::string const key = std::string("query.dm.") + std::string(keyword);
        std::string_view const text = core_translate_key(locale, key).value_or(std::string_view(key));
        bool found = false;
        for_each_piece(text, ",", [&](std::string_view piece) {
            if (!found && trim_unicode_whitespace(piece) == value)
                found = true;
        });
        if (found)
            return std::string(keyword);
    }
    return value;
}

std::optional<std::pair<uint64_t, uint64_t>> parse_size_range(std::string_view value)
{
    struct Keyword {
        std::string_view word;
        uint64_t min;
        uint64_t max;
    };
    static constexpr Keyword keywords[] = {
        { "empty", 0, 0 },
        { "tiny", 1, 10240 },
        { "small", 10241, 102400 },
        { "medium", 102401, 1048576 },
        { "large", 1048577, 16777216 },
        { "huge", 16777217, 134217728 },
        { "gigantic", 134217729, max_u64 },
    };
    std::string const lower = ascii_lower(value);
    for (Keyword const& keyword : keywords) {
        if (lower == keyword.word)
            return std::pair { keyword.min, keyword.max };
    }
    if (size_t const dots = value.find(".."); dots != std::string_view::npos) {
        auto const left = parse_size_value(value.substr(0, dots));
        auto const right = parse_size_value(value.substr(dots + 2));
        if (!left || !right)
            return std::nullopt;
        return std::pair { *left, *right };
    }
    if (value.starts_with(">=") || value.starts_with("<=")) {
        auto const n = parse_size_value(value.substr(2));
        if (!n)
            return std::nullopt;
        return value[0] == '>' ? std::pair { *n, max_u64 } : std::pair { uint64_t { 0 }, *n };
    }
    if (value.starts_with('<')) {
        auto const n = parse_size_value(value.substr(1));
        if (!n || *n < 1)
            return std::nullopt;
        return std::pair { uint64_t { 0 }, *n - 1 };
    }
    if (value.starts_with('>')) {
        auto const n = parse_size_value(value.substr(1));
        if (!n)
            return std::nullopt;
        return std::pair { *n == max_u64 ? max_u64 : *n + 1, max_u64 };
    }
    if (value.starts_with('='))
        value.remove_prefix(1);
    auto const n = parse_size_value(value);
    if (!n)
        return std::nullopt;
    return std::pair { *n, *n };
}

std::optional<std::pair<int64_t, int64_t>> parse_date_value(std::string_view value, int64_t now, int64_t utc_offset)
{
    if (size_t const dots = value.find(".."); dots != std::string_view::npos) {
        auto const left = parse_date_term(value.substr(0, dots), now, utc_offset);
        auto const right = parse_date_term(value.substr(dots + 2), now, utc_offset);
        if (!left || !right)
            return std::nullopt;
        return std::pair { left->first, right->second };
    }
    struct Operator {
        std::string_view text;
        int kind;
    };
    static constexpr Operator operators[] = { { ">=", 0 }, { "<=", 1 }, { "<", 2 }, { ">", 3 }, { "=", 4 } };
    for (Operator const& op : operators) {
        if (!value.starts_with(op.text))
            continue;
        auto const term = parse_date_term(value.substr(op.text.size()), now, utc_offset);
        if (!term)
            return std::nullopt;
        switch (op.kind) {
        case 0:
            return std::pair { term->first, max_i64 };
        case 1:
            return std::pair { min_i64, term->second };
        case 2:
            return std::pair { min_i64, term->first };
        case 3:
            return std::pair { term->second, max_i64 };
        default:
            return term;
        }
    }
    return parse_date_term(value, now, utc_offset);
}

// The text after the name's last dot; none without a dot or when the only dot begins the name.
std::optional<std::string_view> name_extension(std::string_view name)
{
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

bool category_has_kind(TypeCategory category, FileKind kind)
{
    switch (category) {
    case TypeCategory::Folder:
        return false;
    case TypeCategory::Document:
        return kind == FileKind::PlainText || kind == FileKind::Pdf || kind == FileKind::WordProcessing
            || kind == FileKind::Spreadsheet || kind == FileKind::Presentation;
    case TypeCategory::Image:
        return kind == FileKind::Image;
    case TypeCategory::Audio:
        return kind == FileKind::Audio;
    case TypeCategory::Video:
        return kind == FileKind::Video;
    case TypeCategory::Archive:
        return kind == FileKind::Archive || kind == FileKind::DiskImage;
    case TypeCategory::Code:
        return kind == FileKind::Code;
    case TypeCategory::App:
        return kind == FileKind::Program;
    }
    return false;
}

} // namespace

std::vector<QueryToken> tokenize_query(std::string_view query)
{
    std::vector<QueryToken> tokens;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < query.size();) {
        size_t const here = i;
        auto const c = decode_utf8(query, i, Surrogates::Allow);
        if (c == U'"') {
            quoted = !quoted;
        } else if (!quoted && c && is_white_space(*c)) {
            if (here > start)
                tokens.push_back({ start, query.substr(start, here - start) });
            start = i;
        }
    }
    if (start < query.size())
        tokens.push_back({ start, query.substr(start) });
    return tokens;
}

ParsedQuery parse_query(std::string_view query, int64_t now, int64_t utc_offset)
{
    ParsedQuery parsed;
    for (QueryToken const& token : tokenize_query(query)) {
        if (parse_query_term(parsed, token.text, now, utc_offset))
            continue;
        if (!parsed.text.empty())
            parsed.text += ' ';
        parsed.text += token.text;
    }
    if (parsed.entry_kind == EntryKindFilter::Any && parsed.size_range)
        parsed.entry_kind = EntryKindFilter::FilesOnly;
    return parsed;
}

bool parse_query_term(ParsedQuery& query, std::string_view token, int64_t now, int64_t utc_offset)
{
    if (token.size() > 2 && token.starts_with("*.")) {
        std::string_view const rest = token.substr(2);
        if (rest.find_first_of("*./?\\") == std::string_view::npos) {
            query.extensions.push_back(to_lower(rest));
            return true;
        }
        return false;
    }
    size_t const colon = token.find(':');
    if (colon == std::string_view::npos || colon < 2 || colon > 12)
        return false;
    std::string const key = ascii_lower(token.substr(0, colon));
    std::string_view const value = token.substr(colon + 1);

    if (key == "dm" || key == "datemodified") {
        auto const range = parse_date_value(value, now, utc_offset);
        if (!range)
            return false;
        query.modified_range = range;
        return true;
    }
    if (key == "ext") {
        if (value.empty())
            return false;
        for_each_piece(value, ";,", [&](std::string_view piece) {
            while (piece.starts_with('.'))
                piece.remove_prefix(1);
            if (!piece.empty())
                query.extensions.push_back(to_lower(piece));
        });
        return true;
    }
    if (key == "size") {
        auto const range = parse_size_range(value);
        if (!range)
            return false;
        query.size_range = range;
        return true;
    }
    if (key == "file" || key == "folder") {
        if (!value.empty())
            return false;
        query.entry_kind = key == "file" ? EntryKindFilter::FilesOnly : EntryKindFilter::FoldersOnly;
        return true;
    }
    if (key == "type") {
        std::vector<TypeCategory> found;
        bool unknown = false;
        for_each_piece(value, ";,", [&](std::string_view piece) {
            if (piece.empty())
                return;
            if (auto const category = match_type_category(piece))
                found.push_back(*category);
            else
                unknown = true;
        });
        if (unknown || found.empty())
            return false;
        query.categories.insert(query.categories.end(), found.begin(), found.end());
        return true;
    }
    if (key == "content") {
        std::string content;
        for (char c : value) {
            if (c != '"')
                content += c;
        }
        query.content = std::move(content);
        return true;
    }
    return false;
}

std::optional<uint64_t> parse_size_value(std::string_view value)
{
    std::string const text = ascii_lower(trim_unicode_whitespace(value));
    size_t digits = 0;
    size_t dots = 0;
    size_t end = 0;
    for (; end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'); ++end) {
        if (text[end] == '.')
            ++dots;
        else
            ++digits;
    }
    if (digits == 0 || dots > 1)
        return std::nullopt;
    struct Unit {
        std::string_view text;
        double factor;
    };
    static constexpr Unit units[]
        = { { "", 1.0 }, { "b", 1.0 }, { "k", 1024.0 }, { "kb", 1024.0 }, { "m", 1048576.0 }, { "mb", 1048576.0 },
              { "g", 1073741824.0 }, { "gb", 1073741824.0 }, { "t", 1099511627776.0 }, { "tb", 1099511627776.0 } };
    std::string_view const unit = std::string_view(text).substr(end);
    double factor = 0;
    for (Unit const& u : units) {
        if (unit == u.text)
            factor = u.factor;
    }
    if (factor == 0)
        return std::nullopt;
    // The run is digits with at most one dot; "5." and ".5" are numbers too.
    std::string number_text = text.substr(0, end);
    if (number_text.front() == '.')
        number_text.insert(number_text.begin(), '0');
    if (number_text.back() == '.')
        number_text += '0';
    double number = 0;
    auto const [number_end, error]
        = std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
    if (error != std::errc {} || number_end != number_text.data() + number_text.size())
        return std::nullopt;
    double const bytes = number * factor;
    if (!(bytes >= 0))
        return uint64_t { 0 };
    if (bytes >= 18446744073709551616.0)
        return max_u64;
    return static_cast<uint64_t>(bytes);
}

std::optional<std::pair<int64_t, int64_t>> parse_date_term(std::string_view value, int64_t now, int64_t utc_offset)
{
    std::string const word = resolve_date_synonym(to_lower(value));
    if (word.empty())
        return std::nullopt;
    int64_t const local_now = saturating_add(now, utc_offset);
    int64_t const day = local_now >= 0 ? local_now / day_seconds : -((-(local_now + 1)) / day_seconds) - 1;
    int64_t const today = day * day_seconds - utc_offset;
    if (word == "today")
        return std::pair { today, today + day_seconds };
    if (word == "yesterday")
        return std::pair { today - day_seconds, today };
    if (word == "thisweek") {
        int64_t const monday = day - (((day + 3) % 7) + 7) % 7;
        int64_t const from = monday * day_seconds - utc_offset;
        return std::pair { from, from + 7 * day_seconds };
    }
    CivilDate const date = civil_from_days(day);
    if (word == "thismonth") {
        int64_t const next_year = date.month == 12 ? date.year + 1 : date.year;
        int64_t const next_month = date.month == 12 ? 1 : date.month + 1;
        return std::pair { local_midnight(date.year, date.month, 1, utc_offset),
            local_midnight(next_year, next_month, 1, utc_offset) };
    }
    if (word == "thisyear")
        return std::pair { local_midnight(date.year, 1, 1, utc_offset),
            local_midnight(date.year + 1, 1, 1, utc_offset) };
    char const last = word.back();
    if (last == 'd' || last == 'h' || last == 'w') {
        if (auto const n = parse_signed(std::string_view(word).substr(0, word.size() - 1))) {
            int64_t const unit = last == 'd' ? day_seconds : last == 'h' ? 3600 : 7 * day_seconds;
            int64_t span = 0;
            // A count too large for the clock reaches the end of time rather than wrapping.
            if (__builtin_mul_overflow(*n, unit, &span))
                return std::pair { *n > 0 ? min_i64 : max_i64, max_i64 };
            return std::pair { saturating_sub(now, span), max_i64 };
        }
    }
    return parse_calendar_date(word, utc_offset);
}

std::optional<TypeCategory> match_type_category(std::string_view word)
{
    struct Word {
        std::string_view text;
        TypeCategory category;
    };
    static constexpr Word words[] = {
        { "dir", TypeCategory::Folder },
        { "folder", TypeCategory::Folder },
        { "folders", TypeCategory::Folder },
        { "doc", TypeCategory::Document },
        { "docs", TypeCategory::Document },
        { "document", TypeCategory::Document },
        { "documents", TypeCategory::Document },
        { "pic", TypeCategory::Image },
        { "image", TypeCategory::Image },
        { "images", TypeCategory::Image },
        { "photo", TypeCategory::Image },
        { "picture", TypeCategory::Image },
        { "pictures", TypeCategory::Image },
        { "audio", TypeCategory::Audio },
        { "music", TypeCategory::Audio },
        { "sound", TypeCategory::Audio },
        { "video", TypeCategory::Video },
        { "videos", TypeCategory::Video },
        { "movie", TypeCategory::Video },
        { "zip", TypeCategory::Archive },
        { "archive", TypeCategory::Archive },
        { "archives", TypeCategory::Archive },
        { "compressed", TypeCategory::Archive },
        { "code", TypeCategory::Code },
        { "source", TypeCategory::Code },
        { "app", TypeCategory::App },
        { "apps", TypeCategory::App },
        { "exe", TypeCategory::App },
        { "program", TypeCategory::App },
        { "executable", TypeCategory::App },
    };
    std::string const lower = ascii_lower(word);
    for (Word const& w : words) {
        if (lower == w.text)
            return w.category;
    }
    return std::nullopt;
}

bool passes_query_filters(
    ParsedQuery const& query, std::string_view name, bool is_folder, uint64_t size, int64_t modified)
{
    if (query.entry_kind == EntryKindFilter::FilesOnly && is_folder)
        return false;
    if (query.entry_kind == EntryKindFilter::FoldersOnly && !is_folder)
        return false;
    if (!query.extensions.empty()) {
        if (is_folder)
            return false;
        auto const extension = name_extension(name);
        if (!extension)
            return false;
        bool found = false;
        for (std::string const& wanted : query.extensions) {
            if (equals_ascii_blind(wanted, *extension)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    if (query.size_range && (size < query.size_range->first || size > query.size_range->second))
        return false;
    if (query.modified_range) {
        if (modified == 0 || modified < query.modified_range->first || modified >= query.modified_range->second)
            return false;
    }
    if (!query.categories.empty()) {
        if (is_folder) {
            bool has_folder = false;
            for (TypeCategory category : query.categories)
                has_folder |= category == TypeCategory::Folder;
            if (!has_folder)
                return false;
        } else {
            FileKind kind = FileKind::Other;
            if (auto const extension = name_extension(name); extension && extension->size() <= 16)
                kind = file_kind_for_extension(ascii_lower(*extension));
            bool matches = false;
            for (TypeCategory category : query.categories)
                matches |= category_has_kind(category, kind);
            if (!matches)
                return false;
        }
    }
    if (is_folder && query.content && !trim_unicode_whitespace(*query.content).empty())
        return false;
    return true;
}

} // namespace vumo::core
