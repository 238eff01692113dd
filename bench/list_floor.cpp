// The floor of the list benchmark: only what listing and sorting a folder cannot avoid, with the
// bare system calls and nothing of Vumo. Each name is kept as Windows gives it (UTF-16) with its
// facts, the names are sorted folders first by LCMapStringEx sort keys (the user's locale, case
// ignored, digit runs by value), and the peak working set is read at the end. Names, facts and
// keys go into regions reserved once and committed as they fill, so nothing is ever copied to
// grow and no heap block carries a header.
//
//     list_floor.exe FOLDER
//
// Prints the same "name: value" lines as `vumo.exe --bench list`, among them order_digest, a
// digest of the names in sorted order: equal digests show that both programs sort alike.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Address space reserved up front and committed page by page as it fills.
class Region {
public:
    explicit Region(size_t reserve)
        : m_base(static_cast<char*>(VirtualAlloc(nullptr, reserve, MEM_RESERVE, PAGE_READWRITE)))
        , m_reserved(reserve)
    {
        if (!m_base) {
            std::fprintf(stderr, "error: cannot reserve %zu bytes\n", reserve);
            std::exit(1);
        }
    }
    // Room for `bytes` more at the end; the pointer stays valid for the life of the region.
    char* grow(size_t bytes)
    {
        size_t const end = m_used + bytes;
        if (end > m_committed) {
            size_t const commit = (end - m_committed + 0xFFFF) & ~size_t(0xFFFF);
            if (m_committed + commit > m_reserved
                || !VirtualAlloc(m_base + m_committed, commit, MEM_COMMIT, PAGE_READWRITE)) {
                std::fprintf(stderr, "error: out of reserved memory\n");
                std::exit(1);
            }
            m_committed += commit;
        }
        char* const at = m_base + m_used;
        m_used = end;
        return at;
    }
    void shrink_to(size_t used) { m_used = used; }
    char* base() const { return m_base; }
    size_t used() const { return m_used; }

private:
    char* m_base;
    size_t m_reserved;
    size_t m_used = 0;
    size_t m_committed = 0;
};

struct Item {
    uint64_t size;
    int64_t modified;
    int64_t created;
    uint32_t attributes;
    uint32_t name; // offset in the names region, in UTF-16 units
    uint32_t key; // offset in the keys region, in bytes
    uint16_t name_length;
    uint16_t key_length;
};

Region g_items(1u << 30);
Region g_names(1u << 30);
Region g_keys(1u << 30);

Item const* items() { return reinterpret_cast<Item const*>(g_items.base()); }

int compare_items(void const* left, void const* right)
{
    Item const& a = items()[*static_cast<uint32_t const*>(left)];
    Item const& b = items()[*static_cast<uint32_t const*>(right)];
    bool const folder_a = a.attributes & FILE_ATTRIBUTE_DIRECTORY;
    bool const folder_b = b.attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder_a != folder_b)
        return folder_a ? -1 : 1;
    int const by_key = std::memcmp(g_keys.base() + a.key, g_keys.base() + b.key, std::min(a.key_length, b.key_length));
    if (by_key != 0)
        return by_key;
    return int(a.key_length) - int(b.key_length);
}

size_t working_set(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_floor.exe FOLDER\n");
        return 2;
    }
    size_t const base = working_set(false);
    std::wstring const pattern = std::wstring(argv[1]) + L"\\*";

    auto const t0 = std::chrono::steady_clock::now();
    WIN32_FIND_DATAW data;
    HANDLE const find = FindFirstFileExW(
        pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "error: cannot list the folder (%lu)\n", GetLastError());
        return 1;
    }
    uint32_t count = 0;
    do {
        size_t const length = wcslen(data.cFileName);
        if ((length == 1 && data.cFileName[0] == L'.')
            || (length == 2 && data.cFileName[0] == L'.' && data.cFileName[1] == L'.'))
            continue;
        auto* const item = reinterpret_cast<Item*>(g_items.grow(sizeof(Item)));
        item->size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        item->modified = int64_t((uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
        item->created = int64_t((uint64_t(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime);
        item->attributes = data.dwFileAttributes;
        item->name = uint32_t(g_names.used() / sizeof(wchar_t));
        item->name_length = uint16_t(length);
        std::memcpy(g_names.grow(length * sizeof(wchar_t)), data.cFileName, length * sizeof(wchar_t));
        ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    double const enumerate_ms = milliseconds_since(t0);

    auto const t1 = std::chrono::steady_clock::now();
    auto* const all = reinterpret_cast<Item*>(g_items.base());
    auto const* const names = reinterpret_cast<wchar_t const*>(g_names.base());
    DWORD const flags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_DIGITSASNUMBERS;
    for (uint32_t i = 0; i < count; ++i) {
        Item& item = all[i];
        // Room for the longest key a name of this length can have; the unused rest is given back.
        size_t const room = 8 * size_t(item.name_length) + 64;
        size_t const at = g_keys.used();
        char* const key = g_keys.grow(room);
        int const written = LCMapStringEx(nullptr, flags, names + item.name, item.name_length,
            reinterpret_cast<LPWSTR>(key), int(room), nullptr, nullptr, 0);
        if (written <= 0) {
            std::fprintf(stderr, "error: no sort key (%lu)\n", GetLastError());
            return 1;
        }
        g_keys.shrink_to(at + size_t(written));
        item.key = uint32_t(at);
        item.key_length = uint16_t(written);
    }
    double const keys_ms = milliseconds_since(t1);
    auto* const order = reinterpret_cast<uint32_t*>(g_items.grow(size_t(count) * sizeof(uint32_t)));
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    std::qsort(order, count, sizeof(uint32_t), compare_items);
    double const sort_ms = milliseconds_since(t1);

    // FNV-1a over the names in sorted order, in UTF-8 with a NUL after each: as Vumo digests it.
    uint64_t digest = 14695981039346656037u;
    std::string utf8;
    for (uint32_t k = 0; k < count; ++k) {
        Item const& item = all[order[k]];
        int const length = WideCharToMultiByte(CP_UTF8, 0, names + item.name, item.name_length, nullptr, 0, nullptr, nullptr);
        utf8.resize(size_t(length));
        WideCharToMultiByte(CP_UTF8, 0, names + item.name, item.name_length, utf8.data(), length, nullptr, nullptr);
        for (size_t c = 0; c <= utf8.size(); ++c) {
            digest ^= c < utf8.size() ? uint8_t(utf8[c]) : 0;
            digest *= 1099511628211u;
        }
    }

    size_t const peak = working_set(true);
    std::printf("== list floor\n"
                "items: %u\n"
                "list_enumerate_ms: %.1f\n"
                "list_sort_ms: %.1f\n"
                "list_sort_keys_ms: %.1f\n"
                "list_total_ms: %.1f\n"
                "peak_working_set_bytes: %zu\n"
                "start_working_set_bytes: %zu\n"
                "order_digest: %016llx\n",
        count, enumerate_ms, sort_ms, keys_ms, enumerate_ms + sort_ms, peak, base, static_cast<unsigned long long>(digest));
    return 0;
}
