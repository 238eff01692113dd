#include "core/model/collate.h"
#include "platform/utf.h"

#include <windows.h>

#include <string>

namespace vumo::core {

namespace {

constexpr DWORD key_flags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_DIGITSASNUMBERS;

// Room that holds the key of a name of `units` UTF-16 units nearly always: a letter takes two
// bytes of primary weight and at most a few more in the other levels. A longer key is measured
// first and written again.
size_t likely_key_size(size_t units) { return 6 * units + 32; }

// With LCMAP_SORTKEY the destination is bytes, counted in bytes; no locale name is the user's
// default locale.
int map_sort_key(std::wstring const& wide, char* key, size_t room)
{
    return LCMapStringEx(nullptr, key_flags, wide.c_str(), static_cast<int>(wide.size()), reinterpret_cast<LPWSTR>(key),
        static_cast<int>(room), nullptr, nullptr, 0);
}

} // namespace

std::optional<SharedString> locale_sort_key(std::string_view text, StringArena* arena)
{
    if (text.empty())
        return SharedString();
    // One buffer per thread: converting a listing's names allocates nothing.
    thread_local std::wstring wide;
    assign_wide(wide, text);
    if (arena) {
        auto room = arena->begin(likely_key_size(wide.size()));
        if (!room.empty()) {
            if (int const written = map_sort_key(wide, room.data(), room.size()); written > 0)
                return arena->finish(static_cast<size_t>(written));
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return std::nullopt;
        }
    }
    int const size = map_sort_key(wide, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    if (arena) {
        if (auto room = arena->begin(static_cast<size_t>(size)); !room.empty()) {
            int const written = map_sort_key(wide, room.data(), room.size());
            if (written <= 0)
                return std::nullopt;
            return arena->finish(static_cast<size_t>(written));
        }
    }
    std::string key(static_cast<size_t>(size), '\0');
    int const written = map_sort_key(wide, key.data(), key.size());
    if (written <= 0)
        return std::nullopt;
    key.resize(std::min(static_cast<size_t>(written), key.size()));
    return SharedString(key);
}

size_t logical_processor_count()
{
    SYSTEM_INFO info {};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

} // namespace vumo::core
