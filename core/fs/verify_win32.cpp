#include "core/fs/verify.h"
#include "core/internal/windows_path.h"
#include "core/model/file_attributes.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <memory>
#include <optional>

namespace vumo::core {

namespace {

struct ItemFacts {
    uint32_t attributes = 0;
    uint32_t reparse_tag = 0;
    uint64_t size = 0;
};

IoError last_error() { return IoError::from_os_code(static_cast<int32_t>(GetLastError())); }

std::wstring wide(std::string_view path) { return to_wide_nul(path); }

// The item itself, a final link not followed.
IoResult<ItemFacts> own_facts(std::string_view path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return last_error();
    ItemFacts facts { data.dwFileAttributes, 0, uint64_t { data.nFileSizeHigh } << 32 | data.nFileSizeLow };
    if (facts.attributes & file_attribute::reparse_point) {
        UniqueFile item(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (!item || !GetFileInformationByHandleEx(item.get(), FileAttributeTagInfo, &tag, sizeof tag))
            return last_error();
        facts.reparse_tag = tag.ReparseTag;
    }
    return facts;
}

// The item a path leads to, links followed.
IoResult<ItemFacts> followed_facts(std::string_view path)
{
    UniqueFile item(
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!item)
        return last_error();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(item.get(), &info))
        return last_error();
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (info.dwFileAttributes & file_attribute::reparse_point)
        GetFileInformationByHandleEx(item.get(), FileAttributeTagInfo, &tag, sizeof tag);
    return ItemFacts { info.dwFileAttributes, tag.ReparseTag,
        uint64_t { info.nFileSizeHigh } << 32 | info.nFileSizeLow };
}

bool is_name_surrogate(ItemFacts const& facts)
{
    return (facts.attributes & file_attribute::reparse_point)
        && (facts.reparse_tag & file_attribute::reparse_tag_name_surrogate);
}

bool is_folder(ItemFacts const& facts) { return facts.attributes & file_attribute::directory; }

IoResult<std::vector<std::string>> folder_names(std::string_view path)
{
    std::string pattern(path);
    internal::append_path(pattern, "*");
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(
        wide(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    std::vector<std::string> names;
    if (!find) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return names;
        return last_error();
    }
    do {
        std::wstring_view const name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(to_wtf8(name));
    } while (FindNextFileW(find.get(), &data));
    return names;
}

std::string joined(std::string_view base, std::string_view name)
{
    std::string out(base);
    internal::append_path(out, name);
    return out;
}

UniqueFile open_for_reading(std::string_view path)
{
    return UniqueFile(
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// One ReadFile of at most what fits in a DWORD.
auto file_reader(HANDLE file)
{
    return [file](std::span<uint8_t> rest) -> IoResult<size_t> {
        DWORD got = 0;
        DWORD const want = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
        if (!ReadFile(file, rest.data(), want, &got, nullptr))
            return last_error();
        return size_t { got };
    };
}

void compare_files(std::string_view source, std::string_view copy, std::string const& relative,
    std::atomic<bool> const& cancel, std::atomic<uint64_t>& progress, std::vector<VerifyFailure>& failures)
{
    UniqueFile s = open_for_reading(source);
    if (!s) {
        failures.push_back({ relative, VerifyUnreadable { last_error().to_string() } });
        return;
    }
    UniqueFile c = open_for_reading(copy);
    if (!c) {
        failures.push_back({ relative, VerifyUnreadable { last_error().to_string() } });
        return;
    }
    auto source_chunk = std::make_unique<uint8_t[]>(verify_chunk_size);
    auto copy_chunk = std::make_unique<uint8_t[]>(verify_chunk_size);
    auto reason = compare_streams(file_reader(s.get()), file_reader(c.get()), { source_chunk.get(), verify_chunk_size },
        { copy_chunk.get(), verify_chunk_size }, cancel, progress);
    if (reason)
        failures.push_back({ relative, std::move(*reason) });
}

} // namespace

void verify_copy(std::string_view source, std::string_view copy, std::string_view relative,
    std::atomic<bool> const& cancel, std::atomic<uint64_t>& progress, std::vector<VerifyFailure>& failures)
{
    if (cancel.load(std::memory_order_relaxed))
        return;
    std::string const r(relative);
    auto const s = own_facts(source);
    if (!s) {
        failures.push_back({ r, VerifyUnreadable { s.error().to_string() } });
        return;
    }
    if (is_name_surrogate(*s))
        return; // links are not verified
    bool const reparse = s->attributes & file_attribute::reparse_point;
    if (is_folder(*s)) {
        if (reparse)
            return;
        auto const names = folder_names(source);
        if (!names) {
            failures.push_back({ r, VerifyUnreadable { names.error().to_string() } });
            return;
        }
        auto const c = followed_facts(copy);
        if (!c || !is_folder(*c)) {
            failures.push_back({ r, VerifyMissing {} });
            return;
        }
        for (auto const& name : *names)
            verify_copy(joined(source, name), joined(copy, name), joined(r, name), cancel, progress, failures);
        return;
    }
    auto const c = followed_facts(copy);
    if (!c) {
        if (c.error().kind() == IoErrorKind::NotFound)
            failures.push_back({ r, VerifyMissing {} });
        else
            failures.push_back({ r, VerifyUnreadable { c.error().to_string() } });
        return;
    }
    if (is_folder(*c) || is_name_surrogate(*c)) {
        failures.push_back({ r, VerifyMissing {} });
        return;
    }
    if (s->size != c->size) {
        failures.push_back({ r, VerifySizeDiffers {} });
        return;
    }
    compare_files(source, copy, r, cancel, progress, failures);
}

} // namespace vumo::core
