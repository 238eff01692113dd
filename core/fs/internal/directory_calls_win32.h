#pragma once

// The enumeration calls of the local file system, as a table so that tests can put a fake volume
// (one that refuses large fetches, say) behind the real folder listing.

#include "core/fs/file_system.h"
#include "platform/locked.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace vumo::core {

struct DirectoryCalls {
    HANDLE(WINAPI* find_first)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD);
    BOOL(WINAPI* find_next)(HANDLE, LPWIN32_FIND_DATAW);
};

DirectoryCalls const& system_directory_calls();

// Volume keys (see volume_key) of the volumes that refused a large-fetch enumeration; every later
// folder on them is listed the plain way. Only grows.
class NoLargeFetchVolumes {
public:
    bool contains(std::string const& key) const;
    void insert(std::string key);

private:
    Locked<std::unordered_set<std::string>> m_keys;
};

NoLargeFetchVolumes& process_no_large_fetch_volumes();

IoResult<std::unique_ptr<EntryReader>> windows_read_dir(
    std::string_view path, DirectoryCalls const& calls, NoLargeFetchVolumes& volumes);

// The UTF-16 form of a path for Windows calls; long paths (248 units or more with the NUL) in
// the verbatim form, made absolute first.
std::wstring windows_path(std::string_view path);

// The entry of one find record. With `fast_times`, a time whose top bit is set counts as none.
Entry entry_from_find_data(WIN32_FIND_DATAW const& data, bool fast_times);

} // namespace vumo::core
