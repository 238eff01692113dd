#include "app/bench/fixture_entries.h"
#include "platform/data_folders.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <windows.h>

#include <optional>
#include <thread>
#include <vector>

namespace vumo::app {

namespace {

core::IoError last_error() { return core::IoError::from_os_code(static_cast<int32_t>(GetLastError())); }

// Items in the folder, unreadable ones included.
core::IoResult<uint64_t> count_items(std::string const& folder)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(to_wide_nul(join_path(folder, "*")).c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return last_error();
    uint64_t count = 0;
    do {
        std::wstring_view const name = data.cFileName;
        if (name != L"." && name != L"..")
            ++count;
    } while (FindNextFileW(find.get(), &data));
    auto const code = GetLastError();
    if (code != ERROR_NO_MORE_FILES)
        return core::IoError::from_os_code(static_cast<int32_t>(code));
    return count;
}

// The folder and its missing parents. Made with the Windows calls themselves, so that a failure
// carries a Windows error code (the standard library's codes here are of another kind).
core::IoResult<void> create_folders(std::wstring const& folder)
{
    if (CreateDirectoryW(folder.c_str(), nullptr))
        return {};
    auto const code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
        auto const attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {};
        return core::IoError::from_os_code(static_cast<int32_t>(code));
    }
    auto const separator = folder.find_last_of(L"\\/");
    if (code != ERROR_PATH_NOT_FOUND || separator == std::wstring::npos || separator == 0)
        return core::IoError::from_os_code(static_cast<int32_t>(code));
    VUMO_TRY(create_folders(folder.substr(0, separator)));
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return last_error();
    return {};
}

} // namespace

core::IoResult<void> create_fixture_entries(std::string_view folder, uint64_t start, uint64_t end, uint64_t existing)
{
    for (uint64_t i = start; i < end; i += fixture_workers) {
        auto const path = to_wide_nul(join_path(folder, fixture_entry_name(i, existing)));
        if (fixture_entry_is_folder(i)) {
            if (!CreateDirectoryW(path.c_str(), nullptr))
                return last_error();
            continue;
        }
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return last_error();
    }
    return {};
}

core::IoResult<std::string> list_fixture_folder(std::optional<std::string> given)
{
    std::string folder;
    if (given) {
        folder = std::move(*given);
    } else {
        wchar_t temp[MAX_PATH + 1];
        auto const length = GetTempPathW(MAX_PATH + 1, temp);
        folder = join_path(
            to_wtf8(std::wstring_view(temp, length)), fmt::format("vumo-bench-list-{}", GetCurrentProcessId()));
    }
    VUMO_TRY(create_folders(to_wide_nul(folder).c_str()));
    return folder;
}

core::IoResult<void> fill_list_fixture(std::string const& folder, uint64_t existing)
{
    if (existing >= fixture_entry_count)
        return {};
    uint64_t const end = fixture_entry_count - existing;
    std::vector<std::optional<core::IoResult<void>>> results(fixture_workers);
    {
        std::vector<std::jthread> workers;
        for (uint64_t w = 0; w < fixture_workers; ++w)
            workers.emplace_back([&, w] { results[w] = create_fixture_entries(folder, w, end, existing); });
    }
    for (auto& result : results) {
        if (!result)
            return core::IoError::from_kind(core::IoErrorKind::Other, "a file writer panicked");
        VUMO_TRY(std::move(*result));
    }
    return {};
}

core::IoResult<std::string> prepare_list_fixture(std::optional<std::string> given)
{
    bool const is_default = !given;
    auto const folder = VUMO_TRY(list_fixture_folder(std::move(given)));
    auto fill = [&]() -> core::IoResult<void> {
        auto const count = VUMO_TRY(count_items(folder));
        return fill_list_fixture(folder, count);
    };
    auto filled = fill();
    if (!filled) {
        if (is_default)
            remove_folder_trees({ folder });
        return filled.error();
    }
    return folder;
}

} // namespace vumo::app
