#include "core/fs/local_paths.h"
#include "fileops/file_copy.h"
#include "fileops/purge.h"
#include "fileops/tests/tree_support.h"
#include "fileops/tree_transfer.h"
#include "platform/handle.h"
#include "platform/panic.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace vumo::fileops::test {

namespace {

std::wstring wide(std::string_view path) { return to_wide_nul(to_verbatim_path(path)); }

uint64_t digest(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char const c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void walk(std::string const& root, std::string const& relative, TreeSnapshot& out)
{
    std::string const folder = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAW data;
    UniqueFind find(
        FindFirstFileExW(wide(folder + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find)
        return;
    do {
        std::wstring_view const name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        std::string const child = relative.empty() ? to_wtf8(name) : relative + "\\" + to_wtf8(name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[child] = "<folder>";
            walk(root, child, out);
        } else {
            auto const bytes = read_file(root + "\\" + child);
            out[child] = bytes ? fmt::format("{}:{:016x}", bytes->size(), digest(*bytes)) : "<unreadable>";
        }
    } while (FindNextFileW(find.get(), &data));
}

} // namespace

std::string temp_folder()
{
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    return to_utf8(base);
}

TreeSnapshot snapshot(std::string_view root)
{
    TreeSnapshot out;
    walk(std::string(root), {}, out);
    return out;
}

std::string file_bytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (auto& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

void make_folder(std::string_view path)
{
    std::string const text(path);
    for (size_t i = 3; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\')
            CreateDirectoryW(wide(text.substr(0, i)).c_str(), nullptr);
    }
}

void write_file(std::string_view path, std::string_view bytes)
{
    make_folder(core::parent_folder(path));
    UniqueFile file(
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    VUMO_VERIFY(static_cast<bool>(file));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD const chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        VUMO_VERIFY(WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk);
        done += chunk;
    }
}

std::optional<std::string> read_file(std::string_view path)
{
    UniqueFile file(CreateFileW(wide(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

bool exists(std::string_view path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> temporaries_below(std::string_view root)
{
    std::vector<std::string> found;
    for (auto const& [path, what] : snapshot(root)) {
        if (is_temporary_copy_name(core::last_component(path)))
            found.push_back(path);
    }
    return found;
}

std::map<std::string, int> contents(TreeSnapshot const& tree)
{
    std::map<std::string, int> counts;
    for (auto const& [path, what] : tree) {
        if (what != "<folder>")
            ++counts[what];
    }
    return counts;
}

bool undo(UndoRecord const& record)
{
    bool ok = true;
    if (record.form() == UndoRecord::Form::Created) {
        RetryBudget budget;
        for (auto it = record.created_paths().rbegin(); it != record.created_paths().rend(); ++it) {
            std::vector<PurgeFailure> failures;
            (void)purge_items(*it, nullptr, budget, failures);
            ok = ok && failures.empty();
        }
    } else if (record.form() == UndoRecord::Form::Moves) {
        for (auto it = record.moved_items().rbegin(); it != record.moved_items().rend(); ++it) {
            std::string back = it->folder;
            if (!core::is_path_separator(back.back()))
                back += '\\';
            back += it->name;
            make_folder(it->folder);
            auto const result = transfer_item(it->current, back, TransferMode::Move, ReplaceExisting::No, nullptr);
            ok = ok && result.complete;
        }
    } else if (record.form() == UndoRecord::Form::Untracked) {
        ok = false;
    }
    return ok;
}

std::optional<std::string> test_drive(char letter)
{
    std::string root = fmt::format("{}:\\", letter);
    if (!exists(root + "vumo-test-drive"))
        return std::nullopt;
    return root;
}

ScratchKey::~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, to_wide_nul(path).c_str()); }

void ScratchKey::set(std::string_view name, unsigned long type, void const* data, unsigned long size) const
{
    EXPECT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, to_wide_nul(path).c_str(), to_wide_nul(name).c_str(), type, data, size),
        ERROR_SUCCESS)
        << path << "\\" << name;
}

void ScratchKey::set_dword(std::string_view name, uint32_t value) const
{
    DWORD const data = value;
    set(name, REG_DWORD, &data, sizeof data);
}

ScratchFolder::ScratchFolder(std::string_view root)
{
    static std::atomic<unsigned> counter { 0 };
    std::string base(root);
    if (!core::is_path_separator(base.back()))
        base += '\\';
    for (;;) {
        m_path = fmt::format("{}scratch-{}-{}", base, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryW(wide(m_path).c_str(), nullptr))
            return;
        VUMO_VERIFY(GetLastError() == ERROR_ALREADY_EXISTS);
    }
}

ScratchFolder::~ScratchFolder()
{
    RetryBudget budget;
    std::vector<PurgeFailure> failures;
    (void)purge_items(m_path, nullptr, budget, failures);
}

std::string ScratchFolder::join(std::string_view relative) const
{
    std::string out = m_path + "\\" + std::string(relative);
    for (auto& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

} // namespace vumo::fileops::test
