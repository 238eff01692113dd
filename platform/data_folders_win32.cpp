#include "platform/data_folders.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo {

namespace {

enum class ItemType : uint8_t {
    Missing,
    Folder,
    File,
};

// The type of what a path names, links followed to their target: the handle is opened without
// FILE_FLAG_OPEN_REPARSE_POINT, so the target's facts come back.
ItemType item_type(std::string const& path)
{
    UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr));
    if (!file)
        return ItemType::Missing;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        return ItemType::Missing;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ItemType::Folder : ItemType::File;
}

bool remove_file(std::wstring const& path, DWORD attributes)
{
    if (DeleteFileW(path.c_str()))
        return true;
    // A read-only file is removed too: the whole tree is meant to go.
    if ((attributes & FILE_ATTRIBUTE_READONLY)
        && SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        return DeleteFileW(path.c_str());
    }
    return false;
}

std::wstring child_path(std::wstring const& folder, wchar_t const* name)
{
    std::wstring out = folder;
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/')
        out += L'\\';
    out += name;
    return out;
}

// Removes what the folder holds, then the folder. Links (reparse points) are removed as items:
// RemoveDirectoryW on a folder link removes the link and leaves its target alone.
bool remove_tree(std::wstring const& folder)
{
    bool emptied = true;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(child_path(folder, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
        nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find) {
        do {
            std::wstring_view const name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring const child = child_path(folder, data.cFileName);
            bool const is_folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            bool const is_link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            bool removed;
            if (is_folder && !is_link)
                removed = remove_tree(child);
            else if (is_folder)
                removed = RemoveDirectoryW(child.c_str());
            else
                removed = remove_file(child, data.dwFileAttributes);
            emptied = emptied && removed;
        } while (FindNextFileW(find.get(), &data));
    }
    return emptied && RemoveDirectoryW(folder.c_str());
}

} // namespace

std::optional<std::string> portable_data_dir_for(std::string_view executable_path)
{
    auto const separator = executable_path.find_last_of("\\/");
    if (executable_path.empty() || separator == std::string_view::npos)
        return std::nullopt;
    // The folder keeps its separator when it is a root ("C:\"), as a parent path does.
    auto const folder = executable_path.substr(
        0, separator == 0 || executable_path[separator - 1] == ':' ? separator + 1 : separator);
    auto const data = join_path(folder, "data");
    if (item_type(data) == ItemType::Folder || item_type(join_path(folder, "portable")) == ItemType::File
        || item_type(join_path(folder, "portable.txt")) == ItemType::File) {
        return data;
    }
    return std::nullopt;
}

void remove_folder_trees(std::vector<std::string> const& folders)
{
    for (auto const& folder : folders) {
        std::wstring const wide = to_wide_nul(folder);
        DWORD const attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // A folder that is itself a link goes as a link; its target's contents stay.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            (void)RemoveDirectoryW(wide.c_str());
        else
            (void)remove_tree(wide);
    }
}

} // namespace vumo
