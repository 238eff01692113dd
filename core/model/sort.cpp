#include "core/model/sort.h"

#include "core/model/collate.h"
#include "core/model/file_attributes.h"
#include "core/model/lower_case.h"
#include "core/model/type_names.h"
#include "platform/panic.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vumo::core {

namespace {

constexpr std::string_view g_key_names[]
    = { "name", "modified", "type", "size", "created", "extension", "attributes", "dimensions" };
constexpr std::string_view g_placement_names[] = { "first", "always_first", "mixed" };
constexpr std::string_view g_bucket_keys[] = { "group.unknown", "group.year", "group.this_year", "group.last_month",
    "group.this_month", "group.last_week", "group.this_week", "group.yesterday", "group.today", "group.future" };

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

// Byte-wise, then the shorter first; bytes compare as unsigned.
std::strong_ordering compare_bytes(std::string_view a, std::string_view b)
{
    int const c = a.compare(b);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::strong_ordering compare_times(std::optional<FileTime> a, std::optional<FileTime> b)
{
    if (a && b)
        return *a <=> *b;
    return a.has_value() <=> b.has_value(); // an absent time comes first
}

// The letters R, H, S and A of the attributes that have them, in this order.
struct AttributeLetters {
    char letters[4];
    size_t size = 0;
    explicit AttributeLetters(uint32_t attributes)
    {
        namespace attr = file_attribute;
        for (auto [bit, letter] : { std::pair { attr::read_only, 'R' }, std::pair { attr::hidden, 'H' },
                 std::pair { attr::system, 'S' }, std::pair { attr::archive, 'A' } }) {
            if (attributes & bit)
                letters[size++] = letter;
        }
    }
    std::string_view view() const { return std::string_view(letters, size); }
};

std::strong_ordering compare_types(Entry const& a, Entry const& b, TypeKeyCache const& type_keys)
{
    std::string_view const key_a = entry_type_key(a);
    std::string_view const key_b = entry_type_key(b);
    if (a.kind == b.kind && key_a == key_b)
        return std::strong_ordering::equal;
    std::optional<TypeKey> made_a, made_b;
    auto const lookup = [&](Entry const& entry, std::string_view key, std::optional<TypeKey>& made) -> TypeKey const& {
        if (auto found = type_keys.find(key); found != type_keys.end())
            return found->second;
        return made.emplace(make_type_key(entry));
    };
    TypeKey const& type_a = lookup(a, key_a, made_a);
    TypeKey const& type_b = lookup(b, key_b, made_b);
    if (type_a.collation_key && type_b.collation_key) {
        auto const order = compare_bytes(*type_a.collation_key, *type_b.collation_key);
        if (order != 0)
            return order;
    }
    return natural_compare(type_a.folded_name, type_b.folded_name);
}

std::strong_ordering compare_by_key(SortKey key, Entry const& a, Entry const& b, uint64_t size_a, uint64_t size_b,
    uint64_t dimensions_a, uint64_t dimensions_b, TypeKeyCache const& type_keys)
{
    switch (key) {
    case SortKey::Name:
        return compare_names(a, b);
    case SortKey::Modified:
        return compare_times(a.modified, b.modified);
    case SortKey::Created:
        return compare_times(a.created, b.created);
    case SortKey::Type:
        return compare_types(a, b, type_keys);
    case SortKey::Size:
        return size_a <=> size_b;
    case SortKey::Extension:
        return compare_bytes(entry_extension(a), entry_extension(b));
    case SortKey::Attributes:
        return compare_bytes(AttributeLetters(a.attributes).view(), AttributeLetters(b.attributes).view());
    case SortKey::Dimensions:
        return dimensions_a <=> dimensions_b;
    }
    return std::strong_ordering::equal;
}

bool uses_date_groups(SortSettings const& settings)
{
    return settings.date_groups && !settings.folders_mixed
        && (settings.key == SortKey::Modified || settings.key == SortKey::Created);
}

std::optional<FileTime> grouped_time(SortSettings const& settings, Entry const& entry)
{
    return settings.key == SortKey::Created ? entry.created : entry.modified;
}

// Buckets order by number; two earlier years by the year.
std::strong_ordering compare_buckets(BucketedDate a, BucketedDate b)
{
    if (a.bucket != b.bucket)
        return a.bucket <=> b.bucket;
    return a.bucket == DateBucket::EarlierYear ? a.year <=> b.year : std::strong_ordering::equal;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

struct YearMonth {
    int64_t year;
    int64_t month; // 1 to 12
};

// The proleptic Gregorian year and month of a day counted from 1970-01-01.
YearMonth year_month_of_day(int64_t day)
{
    int64_t const shifted = day + 719468; // days from 0000-03-01
    int64_t const era = floor_div(shifted, 146097);
    int64_t const day_of_era = shifted - era * 146097;
    int64_t const year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t const day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t const month_index = (5 * day_of_year + 2) / 153; // 0 is March
    int64_t const month = month_index < 10 ? month_index + 3 : month_index - 9;
    int64_t const year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return { year, month };
}

// Sorts with each entry's own size and no dimensions.
void sort_plain(SortSettings const& settings, std::span<Entry> entries, TypeKeyCache const& type_keys)
{
    std::sort(entries.begin(), entries.end(), [&](Entry const& a, Entry const& b) {
        return compare_entries(settings, a, b, a.size, b.size, 0, 0, type_keys) < 0;
    });
}

// Sorting a large listing by name is bound by memory: every comparison that follows two entries
// to their texts misses the cache twice. So each entry gets a 16-byte window of a byte string
// that compares, byte by byte, exactly as its name does (its collation key, or its natural-order
// bytes); most comparisons end on these in-register numbers. Entries whose windows tie take the
// next 16 bytes, and so on; only texts equal to their end fall back to the full comparison.
constexpr size_t window_bytes = 16;
constexpr size_t max_depth = 16;

class WindowWriter {
public:
    explicit WindowWriter(size_t skip)
        : m_skip(skip)
    {
    }
    bool full() const { return m_count == window_bytes; }
    void put(uint8_t byte)
    {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (full())
            return;
        auto& word = m_count < 8 ? m_high : m_low;
        word |= static_cast<uint64_t>(byte) << (8 * (7 - m_count % 8));
        ++m_count;
    }
    // Lengths keep their order as bytes: one byte below 255, else 255 and four big-endian bytes.
    void put_length(size_t length)
    {
        if (length < 255) {
            put(static_cast<uint8_t>(length));
            return;
        }
        put(255);
        auto const wide = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
        for (int shift = 24; shift >= 0; shift -= 8)
            put(static_cast<uint8_t>(wide >> shift));
    }
    // Unwritten bytes are 0, below every byte.
    uint64_t high() const { return m_high; }
    uint64_t low() const { return m_low; }
    // Whether any byte of the text lies in the window.
    bool reached() const { return m_count > 0; }

private:
    size_t m_skip;
    uint64_t m_high = 0;
    uint64_t m_low = 0;
    size_t m_count = 0;
};

// Natural order as bytes: every byte but a digit becomes its rank among punctuation (class 0),
// then the mark of a digit run (class 1), then letters and non-ASCII bytes (class 2), each class
// in byte order; a digit run becomes its mark, its count of significant digits, those digits, and
// its whole length (so fewer leading zeros come first and decide at once).
struct NaturalRanks {
    uint8_t of[256] {};
    uint8_t digit_run = 0;
    constexpr NaturalRanks()
    {
        auto const is_digit = [](int c) { return c >= '0' && c <= '9'; };
        auto const is_letter = [](int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        uint8_t next = 1;
        for (int c = 0; c < 0x80; ++c) {
            if (!is_digit(c) && !is_letter(c))
                of[c] = next++;
        }
        digit_run = next++;
        for (int c = 0; c < 256; ++c) {
            if (is_letter(c) || c >= 0x80)
                of[c] = next++;
        }
    }
};
constexpr NaturalRanks g_natural_ranks;

void write_natural(std::string_view text, WindowWriter& out)
{
    auto const is_digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < text.size() && !out.full();) {
        if (!is_digit(text[i])) {
            out.put(g_natural_ranks.of[static_cast<unsigned char>(text[i++])]);
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_digit(text[end]))
            ++end;
        size_t significant = i;
        while (significant < end && text[significant] == '0')
            ++significant;
        out.put(g_natural_ranks.digit_run);
        out.put_length(end - significant);
        for (size_t k = significant; k < end && !out.full(); ++k)
            out.put(static_cast<uint8_t>(text[k]));
        out.put_length(end - i);
        i = end;
    }
}

void write_bytes(std::string_view bytes, WindowWriter& out)
{
    for (size_t i = 0; i < bytes.size() && !out.full(); ++i)
        out.put(static_cast<uint8_t>(bytes[i]));
}

// One entry in the sort: the window of its bytes at the current depth, in the direction of the
// sort (a descending sort compares complemented windows), its group and its index. Twenty bytes:
// a large folder's items stay small, and no entry moves until the order is known.
struct [[gnu::packed]] NameItem {
    uint64_t high;
    uint64_t low;
    uint32_t index : 31;
    uint32_t later_group : 1;

    friend bool operator<(NameItem const& a, NameItem const& b)
    {
        if (a.later_group != b.later_group)
            return b.later_group != 0;
        if (a.high != b.high)
            return a.high < b.high;
        return a.low < b.low;
    }
    bool same_window(NameItem const& other) const
    {
        return later_group == other.later_group && high == other.high && low == other.low;
    }
};
static_assert(sizeof(NameItem) == 20);

// Puts entries[items[k].index] at position k for every k, moving each entry once, and leaves
// items[k].index == k.
void apply_order(std::span<Entry> entries, std::span<NameItem> items)
{
    for (size_t start = 0; start < entries.size(); ++start) {
        size_t source = items[start].index;
        if (source == start)
            continue;
        Entry held = std::move(entries[start]);
        size_t hole = start;
        while (source != start) {
            entries[hole] = std::move(entries[source]);
            items[hole].index = static_cast<uint32_t>(hole) & 0x7FFF'FFFF;
            hole = source;
            source = items[hole].index;
        }
        entries[hole] = std::move(held);
        items[hole].index = static_cast<uint32_t>(hole) & 0x7FFF'FFFF;
    }
}

// Sorting by name: the folder group first (unless folders mix with files), then the names' bytes
// window by window in the direction of the sort; the full comparison settles only equal texts.
// Items are small and the entries move once at the end: fresh memory is costly on a large folder.
class NameSort {
public:
    NameSort(SortSettings const& settings, std::span<Entry> entries, TypeKeyCache const& type_keys)
        : m_settings(settings)
        , m_entries(entries)
        , m_type_keys(type_keys)
        , m_by_locale(locale_collation_on())
    {
    }

    void run()
    {
        bool const folders_first = m_settings.ascending || m_settings.folders_always_first;
        std::vector<NameItem> items(m_entries.size());
        for (size_t i = 0; i < m_entries.size(); ++i) {
            items[i].index = static_cast<uint32_t>(i) & 0x7FFF'FFFF;
            items[i].later_group = !m_settings.folders_mixed && m_entries[i].kind.is_folder_like() != folders_first;
            fill(items[i], 0);
        }
        std::sort(items.begin(), items.end());
        settle_ties(items, 1);
        apply_order(m_entries, items);
    }

private:
    // Writes the item's window at `depth` (0 for the first 16 bytes); false when the text ended
    // before the window began.
    bool fill(NameItem& item, size_t depth) const
    {
        Entry const& entry = m_entries[item.index];
        WindowWriter out(depth * window_bytes);
        if (m_by_locale) {
            write_bytes(ensure_collation_key(entry), out);
        } else if (entry.display_name) {
            write_natural(to_lower(*entry.display_name), out);
        } else {
            write_natural(entry.folded_name(), out);
        }
        // Complemented windows compare the other way round; the unwritten bytes become 0xFF, so
        // that a text that ends comes after the longer ones it begins.
        item.high = m_settings.ascending ? out.high() : ~out.high();
        item.low = m_settings.ascending ? out.low() : ~out.low();
        return out.reached();
    }

    // Each run of equal windows in the sorted items is ordered by its next window, at `depth`;
    // a run whose texts all ended, or that is still tied after max_depth windows (a bound on the
    // recursion for long shared paths), is ordered by the full comparison.
    void settle_ties(std::span<NameItem> items, size_t depth)
    {
        for (size_t start = 0; start < items.size();) {
            size_t end = start + 1;
            while (end < items.size() && items[end].same_window(items[start]))
                ++end;
            if (end - start > 1)
                settle_run(items.subspan(start, end - start), depth);
            start = end;
        }
    }

    void settle_run(std::span<NameItem> run, size_t depth)
    {
        bool any_left = false;
        if (depth < max_depth) {
            for (NameItem& item : run)
                any_left |= fill(item, depth);
        }
        if (!any_left) {
            std::sort(run.begin(), run.end(), [&](NameItem const& a, NameItem const& b) {
                Entry const& entry_a = m_entries[a.index];
                Entry const& entry_b = m_entries[b.index];
                return compare_entries(m_settings, entry_a, entry_b, entry_a.size, entry_b.size, 0, 0, m_type_keys)
                    < 0;
            });
            return;
        }
        std::sort(run.begin(), run.end());
        settle_ties(run, depth + 1);
    }

    SortSettings const& m_settings;
    std::span<Entry> m_entries;
    TypeKeyCache const& m_type_keys;
    bool m_by_locale;
};

void sort_by_name(SortSettings const& settings, std::span<Entry> entries, TypeKeyCache const& type_keys)
{
    NameSort(settings, entries, type_keys).run();
}

} // namespace

std::string_view sort_key_name(SortKey key) { return g_key_names[static_cast<size_t>(key)]; }

std::optional<SortKey> sort_key_from_name(std::string_view name)
{
    for (size_t i = 0; i < std::size(g_key_names); ++i) {
        if (g_key_names[i] == name)
            return static_cast<SortKey>(i);
    }
    return std::nullopt;
}

std::string_view folder_placement_name(FolderPlacement placement)
{
    return g_placement_names[static_cast<size_t>(placement)];
}

std::optional<FolderPlacement> folder_placement_from_name(std::string_view name)
{
    for (size_t i = 0; i < std::size(g_placement_names); ++i) {
        if (g_placement_names[i] == name)
            return static_cast<FolderPlacement>(i);
    }
    return std::nullopt;
}

FolderPlacement SortSettings::folder_placement() const
{
    if (folders_mixed)
        return FolderPlacement::Mixed;
    return folders_always_first ? FolderPlacement::AlwaysFirst : FolderPlacement::First;
}

void SortSettings::set_folder_placement(FolderPlacement placement)
{
    folders_mixed = placement == FolderPlacement::Mixed;
    folders_always_first = placement == FolderPlacement::AlwaysFirst;
}

bool SortSettings::uses_key(SortKey wanted) const
{
    if (key == wanted)
        return true;
    return std::any_of(then_by.begin(), then_by.end(), [&](auto const& then) { return then && then->key == wanted; });
}

std::string_view date_bucket_header_key(DateBucket bucket) { return g_bucket_keys[static_cast<size_t>(bucket)]; }

BucketedDate date_bucket(int64_t today, int64_t utc_offset, std::optional<FileTime> time)
{
    if (!time)
        return {};
    constexpr __int128 unix_epoch = 116444736000000000;
    constexpr __int128 units_per_second = 10'000'000;
    // Division truncates toward zero on both sides of 1970, as file-time readers do.
    __int128 const seconds = (static_cast<__int128>(*time) - unix_epoch) / units_per_second + utc_offset;
    auto const day = static_cast<int64_t>(seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400));
    YearMonth const date = year_month_of_day(day);
    auto const with = [&](DateBucket bucket) { return BucketedDate { bucket, date.year }; };
    if (day > today)
        return with(DateBucket::Future);
    if (day == today)
        return with(DateBucket::Today);
    if (day == today - 1)
        return with(DateBucket::Yesterday);
    int64_t const week_start = today - (((today + 3) % 7) + 7) % 7; // 1970-01-01 was a Thursday
    if (day >= week_start)
        return with(DateBucket::ThisWeek);
    if (day >= week_start - 7)
        return with(DateBucket::LastWeek);
    YearMonth const now = year_month_of_day(today);
    if (date.year == now.year) {
        if (date.month == now.month)
            return with(DateBucket::ThisMonth);
        return with(date.month == now.month - 1 ? DateBucket::LastMonth : DateBucket::ThisYear);
    }
    if (date.year * 12 + date.month == now.year * 12 + now.month - 1)
        return with(DateBucket::LastMonth);
    return with(DateBucket::EarlierYear);
}

std::string_view entry_type_key(Entry const& entry)
{
    if (entry.kind.is_folder())
        return "<dir>";
    if (entry.kind.to_folder())
        return "<link>";
    return entry_extension(entry);
}

TypeKey make_type_key(Entry const& entry)
{
    TypeKey type;
    type.folded_name = SharedString(to_lower(entry_type_name(entry)));
    if (locale_collation_on())
        type.collation_key = locale_collation_key(type.folded_name);
    return type;
}

TypeKeyCache build_type_keys(SortSettings const& settings, std::span<Entry const> entries)
{
    return build_type_keys(settings, entries, {});
}

TypeKeyCache build_type_keys(SortSettings const& settings, std::span<Entry const> entries, std::span<Entry const> more)
{
    TypeKeyCache cache;
    if (!settings.uses_key(SortKey::Type))
        return cache;
    for (auto range : { entries, more }) {
        for (Entry const& entry : range) {
            std::string_view const key = entry_type_key(entry);
            if (!cache.contains(key))
                cache.emplace(std::string(key), make_type_key(entry));
        }
    }
    return cache;
}

std::strong_ordering natural_compare(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.size() <=> b.size();
    auto const is_digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto const byte_class = [&](unsigned char c) {
        if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return 2;
        return is_digit(c) ? 1 : 0;
    };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        auto const x = static_cast<unsigned char>(a[i]);
        auto const y = static_cast<unsigned char>(b[j]);
        if (is_digit(x) && is_digit(y)) {
            size_t run_end_a = i, run_end_b = j;
            while (run_end_a < a.size() && is_digit(static_cast<unsigned char>(a[run_end_a])))
                ++run_end_a;
            while (run_end_b < b.size() && is_digit(static_cast<unsigned char>(b[run_end_b])))
                ++run_end_b;
            size_t digits_a = i, digits_b = j;
            while (digits_a < run_end_a && a[digits_a] == '0')
                ++digits_a;
            while (digits_b < run_end_b && b[digits_b] == '0')
                ++digits_b;
            std::string_view const number_a = a.substr(digits_a, run_end_a - digits_a);
            std::string_view const number_b = b.substr(digits_b, run_end_b - digits_b);
            if (number_a.size() != number_b.size())
                return number_a.size() <=> number_b.size();
            if (auto const order = compare_bytes(number_a, number_b); order != 0)
                return order;
            // Equal numbers: fewer leading zeros first, whatever follows.
            if (run_end_a - i != run_end_b - j)
                return (run_end_a - i) <=> (run_end_b - j);
            i = run_end_a;
            j = run_end_b;
            continue;
        }
        if (x == y) {
            ++i;
            ++j;
            continue;
        }
        int const class_x = byte_class(x), class_y = byte_class(y);
        if (class_x != class_y)
            return class_x <=> class_y;
        return x <=> y;
    }
    return (a.size() - i) <=> (b.size() - j);
}

std::strong_ordering compare_names(Entry const& a, Entry const& b)
{
    if (locale_collation_on()) {
        if (auto const order = compare_bytes(ensure_collation_key(a), ensure_collation_key(b)); order != 0)
            return order;
    } else {
        // Only display names are folded here; names carry their folded form.
        std::string folded_display_a, folded_display_b;
        std::string_view text_a = a.folded_name(), text_b = b.folded_name();
        if (a.display_name)
            text_a = folded_display_a = to_lower(*a.display_name);
        if (b.display_name)
            text_b = folded_display_b = to_lower(*b.display_name);
        if (auto const order = natural_compare(text_a, text_b); order != 0)
            return order;
    }
    return compare_bytes(a.name, b.name);
}

std::strong_ordering compare_entries(SortSettings const& settings, Entry const& a, Entry const& b, uint64_t size_a,
    uint64_t size_b, uint64_t dimensions_a, uint64_t dimensions_b, TypeKeyCache const& type_keys)
{
    auto const directed = [&](std::strong_ordering order) { return settings.ascending ? order : reversed(order); };
    if (uses_date_groups(settings)) {
        auto const bucket_a
            = date_bucket(settings.date_groups->today, settings.date_groups->utc_offset, grouped_time(settings, a));
        auto const bucket_b
            = date_bucket(settings.date_groups->today, settings.date_groups->utc_offset, grouped_time(settings, b));
        if (auto const order = compare_buckets(bucket_a, bucket_b); order != 0)
            return directed(order);
    }
    if (!settings.folders_mixed) {
        bool const folder_a = a.kind.is_folder_like(), folder_b = b.kind.is_folder_like();
        if (folder_a != folder_b) {
            bool const folders_first
                = settings.ascending || settings.folders_always_first || settings.key == SortKey::Type;
            return (folder_a == folders_first) ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    if (auto const order = compare_by_key(settings.key, a, b, size_a, size_b, dimensions_a, dimensions_b, type_keys);
        order != 0)
        return directed(order);
    for (auto const& then : settings.then_by) {
        if (!then)
            continue;
        auto const order = compare_by_key(then->key, a, b, size_a, size_b, dimensions_a, dimensions_b, type_keys);
        if (order != 0)
            return then->ascending ? order : reversed(order);
    }
    return directed(compare_names(a, b));
}

void sort_entries(SortSettings const& settings, std::span<Entry> entries)
{
    // Item indexes have 31 bits; no folder comes near.
    VUMO_VERIFY(entries.size() < (size_t(1) << 31));
    TypeKeyCache const type_keys = build_type_keys(settings, entries);
    if (settings.key == SortKey::Name) {
        collate_names(entries);
        sort_by_name(settings, entries, type_keys);
        return;
    }
    if (!uses_date_groups(settings)) {
        sort_plain(settings, entries, type_keys);
        return;
    }
    // Buckets once per entry instead of in every comparison: sorting without them leaves the
    // folder group and the file group as two runs, each in time order, and so in bucket order;
    // merging the runs by bucket, the leading run first on a tie, gives the grouped order.
    SortSettings plain = settings;
    plain.date_groups.reset();
    sort_plain(plain, entries, type_keys);
    if (entries.empty())
        return;
    bool const leading_folder_like = entries[0].kind.is_folder_like();
    auto const run_end = std::find_if(entries.begin(), entries.end(),
        [&](Entry const& entry) { return entry.kind.is_folder_like() != leading_folder_like; });
    auto const split = static_cast<size_t>(run_end - entries.begin());
    if (split == entries.size())
        return;
    std::vector<BucketedDate> buckets;
    buckets.reserve(entries.size());
    for (Entry const& entry : entries)
        buckets.push_back(
            date_bucket(settings.date_groups->today, settings.date_groups->utc_offset, grouped_time(settings, entry)));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<size_t> merged;
    merged.reserve(entries.size());
    std::merge(order.begin(), order.begin() + static_cast<ptrdiff_t>(split),
        order.begin() + static_cast<ptrdiff_t>(split), order.end(), std::back_inserter(merged),
        [&](size_t later_run, size_t leading_run) {
            auto const by_bucket = compare_buckets(buckets[later_run], buckets[leading_run]);
            return settings.ascending ? by_bucket < 0 : by_bucket > 0;
        });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (size_t index : merged)
        sorted.push_back(std::move(entries[index]));
    std::move(sorted.begin(), sorted.end(), entries.begin());
}

std::vector<Entry> resort_listing(SortSettings const& settings, std::span<Entry const> entries,
    NameValues const* folder_sizes, NameValues const* dimensions)
{
    bool const sizes_count = folder_sizes && settings.uses_key(SortKey::Size);
    bool const dimensions_count = dimensions && settings.uses_key(SortKey::Dimensions);
    if (!sizes_count && !dimensions_count) {
        std::vector<Entry> copy(entries.begin(), entries.end());
        sort_entries(settings, copy);
        return copy;
    }
    struct Sorted {
        Entry const* entry;
        uint64_t size;
        uint64_t dimensions;
    };
    auto const value_of = [](NameValues const& map, Entry const& entry) {
        auto const found = map.find(entry.name);
        return found == map.end() ? uint64_t(0) : found->second;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(entries.size());
    for (Entry const& entry : entries) {
        uint64_t const size = sizes_count && entry.kind.is_folder_like() ? value_of(*folder_sizes, entry) : entry.size;
        sorted.push_back({ &entry, size, dimensions_count ? value_of(*dimensions, entry) : 0 });
    }
    TypeKeyCache const type_keys = build_type_keys(settings, entries);
    if (settings.key == SortKey::Name)
        collate_names(entries);
    std::sort(sorted.begin(), sorted.end(), [&](Sorted const& a, Sorted const& b) {
        return compare_entries(settings, *a.entry, *b.entry, a.size, b.size, a.dimensions, b.dimensions, type_keys) < 0;
    });
    std::vector<Entry> result;
    result.reserve(sorted.size());
    for (auto const& item : sorted)
        result.push_back(*item.entry);
    return result;
}

} // namespace vumo::core
