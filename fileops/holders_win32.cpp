#include "core/fs/local_paths.h"
#include "fileops/holders.h"
#include "fileops/path_join.h"
#include "fileops/volume_support.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <restartmanager.h>

#include <deque>

namespace vumo::fileops {

namespace {


using RmStartSessionFn = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RmEndSessionFn = DWORD(WINAPI*)(DWORD);
using RmRegisterResourcesFn = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using RmGetListFn = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
using NtQueryInformationFileFn = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, ULONG);

template<class F> F proc(std::string_view dll, char const* name)
{
    return reinterpret_cast<F>(system_dll_function(dll, name));
}

class SystemHolderSources final : public HolderSources {
public:
    SystemHolderSources()
    {
        if (system_dll_available("rstrtmgr.dll")) {
            m_start = proc<RmStartSessionFn>("rstrtmgr.dll", "RmStartSession");
            m_end = proc<RmEndSessionFn>("rstrtmgr.dll", "RmEndSession");
            m_register = proc<RmRegisterResourcesFn>("rstrtmgr.dll", "RmRegisterResources");
            m_list = proc<RmGetListFn>("rstrtmgr.dll", "RmGetList");
        }
        m_query = proc<NtQueryInformationFileFn>("ntdll.dll", "NtQueryInformationFile");
    }

    int32_t unavailable() const override
    {
        if (!m_start || !m_end || !m_register || !m_list)
            return hresult_from_win32(ERROR_MOD_NOT_FOUND);
        return 0;
    }

    std::vector<uint32_t> kernel_process_ids(std::string_view file) const override
    {
        std::vector<uint32_t> ids;
        if (!m_query)
            return ids;
        UniqueFile handle(CreateFileW(to_wide_nul(to_verbatim_path(file)).c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle)
            return ids;
        size_t slots = 64;
        for (int attempt = 0; attempt < 4; ++attempt, slots *= 4) {
            std::vector<uint64_t> buffer(slots, 0);
            uint64_t status_block[2] = {};
            LONG const status = m_query(handle.get(), status_block, buffer.data(),
                static_cast<ULONG>(buffer.size() * sizeof(uint64_t)), 47); // FileProcessIdsUsingFileInformation
            if (status == static_cast<LONG>(0xC0000004)) // STATUS_INFO_LENGTH_MISMATCH
                continue;
            if (status < 0)
                return ids;
            uint32_t const count = static_cast<uint32_t>(buffer[0]);
            DWORD const own = GetCurrentProcessId();
            for (uint32_t i = 0; i < count && i + 1 < buffer.size(); ++i) {
                uint64_t const id = buffer[i + 1];
                if (id != own && id <= 0xFFFFFFFFu)
                    ids.push_back(static_cast<uint32_t>(id));
            }
            return ids;
        }
        return ids;
    }

    ListResult restart_manager_list(
        std::vector<std::string> const& files, std::vector<uint32_t> const& kernel_ids) const override
    {
        ListResult result;
        DWORD session = 0;
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        if (DWORD const code = m_start(&session, 0, key)) {
            result.error = hresult_from_win32(code);
            return result;
        }
        std::vector<std::wstring> wide_files;
        for (auto const& file : files)
            wide_files.push_back(to_wide_nul(file));
        std::vector<LPCWSTR> file_pointers;
        for (auto const& file : wide_files)
            file_pointers.push_back(file.c_str());
        std::vector<RM_UNIQUE_PROCESS> processes;
        for (uint32_t const pid : kernel_ids) {
            UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            FILETIME created, exited, kernel, user;
            if (process && GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
                processes.push_back({ pid, created });
        }
        if (DWORD const code = m_register(session, static_cast<UINT>(file_pointers.size()), file_pointers.data(),
                static_cast<UINT>(processes.size()), processes.data(), 0, nullptr)) {
            result.error = hresult_from_win32(code);
            m_end(session);
            return result;
        }
        std::vector<RM_PROCESS_INFO> infos;
        UINT needed = 0;
        DWORD reasons = 0;
        DWORD code = ERROR_MORE_DATA;
        UINT count = 0;
        for (int call = 0; call < 4 && code == ERROR_MORE_DATA; ++call) {
            count = static_cast<UINT>(infos.size());
            code = m_list(session, &needed, &count, infos.empty() ? nullptr : infos.data(), &reasons);
            if (code == ERROR_MORE_DATA)
                infos.resize(needed + 2);
        }
        m_end(session);
        if (code == ERROR_MORE_DATA) {
            result.error = static_cast<int32_t>(0x800700EA);
            return result;
        }
        if (code != 0) {
            result.error = hresult_from_win32(code);
            return result;
        }
        size_t const taken = std::min<size_t>(count, infos.size());
        for (size_t i = 0; i < taken; ++i) {
            auto const& info = infos[i];
            result.processes.push_back({ info.Process.dwProcessId,
                to_utf8(std::wstring_view(info.strAppName, wcsnlen(info.strAppName, CCH_RM_MAX_APP_NAME))),
                to_utf8(std::wstring_view(
                    info.strServiceShortName, wcsnlen(info.strServiceShortName, CCH_RM_MAX_SVC_NAME))) });
        }
        return result;
    }

    std::optional<std::string> image_name(uint32_t pid) const override
    {
        UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process)
            return std::nullopt;
        wchar_t buffer[1024];
        DWORD size = 1024;
        if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size))
            return std::nullopt;
        std::string const path = to_utf8(std::wstring_view(buffer, size));
        auto const name = core::last_component(path);
        if (name.empty())
            return std::nullopt;
        return std::string(name);
    }

private:
    RmStartSessionFn m_start = nullptr;
    RmEndSessionFn m_end = nullptr;
    RmRegisterResourcesFn m_register = nullptr;
    RmGetListFn m_list = nullptr;
    NtQueryInformationFileFn m_query = nullptr;
};

} // namespace

std::unique_ptr<HolderSources> system_holder_sources() { return std::make_unique<SystemHolderSources>(); }

FilesToAsk files_to_ask(std::string_view path)
{
    FilesToAsk asked;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    std::wstring const w = to_wide_nul(to_verbatim_path(path));
    if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data)) {
        asked.error = hresult_from_win32(GetLastError());
        return asked;
    }
    bool const folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool link = false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW found;
        UniqueFind find(FindFirstFileExW(w.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
        link = find && is_link_entry(found.dwFileAttributes, found.dwReserved0);
    }
    if (!folder || link) {
        asked.files.emplace_back(path);
        return asked;
    }
    std::deque<std::string> queue { std::string(path) };
    size_t queued = 1;
    while (!queue.empty() && asked.files.size() < 400) {
        std::string const current = std::move(queue.front());
        queue.pop_front();
        WIN32_FIND_DATAW entry;
        UniqueFind find(FindFirstFileExW(to_wide_nul(to_verbatim_path(core::search_pattern(current))).c_str(),
            FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find)
            continue;
        do {
            std::wstring_view const name(entry.cFileName);
            if (name == L"." || name == L"..")
                continue;
            bool const entry_link = is_link_entry(entry.dwFileAttributes, entry.dwReserved0);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !entry_link) {
                if (queued < 100) {
                    queue.push_back(path_join(current, to_wtf8(name)));
                    ++queued;
                }
            } else if (asked.files.size() < 400) {
                asked.files.push_back(path_join(current, to_wtf8(name)));
            }
        } while (FindNextFileW(find.get(), &entry) && asked.files.size() < 400);
    }
    return asked;
}

} // namespace vumo::fileops
