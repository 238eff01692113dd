#include "core/fs/local_paths.h"
#include "fileops/engine.h"
#include "fileops/path_join.h"
#include "fileops/purge.h"
#include "fileops/tests/fake_file_operation.h"
#include "fileops/tree_transfer.h"
#include "fileops/unique_name.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <atomic>
#include <map>
#include <memory>

namespace vumo::fileops::test {

namespace {

std::string path_of(IShellItem* item)
{
    PWSTR name = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)))
        return {};
    std::string text = to_wtf8(name);
    CoTaskMemFree(name);
    return text;
}

ComPtr<IShellItem> item_for(std::string_view path)
{
    ComPtr<IShellItem> item;
    SHCreateItemFromParsingName(to_wide_nul(path).c_str(), nullptr, IID_IShellItem, item.put_void());
    return item;
}

void collect_items(std::string const& folder, std::map<std::string, ComPtr<IShellItem>>& out)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(to_wide_nul(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring_view const name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        std::string const child = folder + "\\" + to_wtf8(name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect_items(child, out);
        else
            out[child] = item_for(child);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

HRESULT hresult_of(FailureReason reason)
{
    switch (reason) {
    case FailureReason::InUse:
        return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    case FailureReason::DiskFull:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case FailureReason::AccessDenied:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case FailureReason::NameTaken:
        return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    default:
        return HRESULT_FROM_WIN32(ERROR_CRC);
    }
}

bool exists(std::string_view path) { return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(std::string_view path)
{
    DWORD const a = GetFileAttributesW(to_wide_nul(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

struct Queued {
    enum class Kind { Copy, Move, Delete, Rename, New } kind;
    ComPtr<IShellItem> item;
    ComPtr<IShellItem> folder;
    std::wstring name;
    DWORD attributes = 0;
};

class FakeFileOperation final : public IFileOperation {
public:
    FakeFileOperation(FakeEngineOptions const& options, FakeEngineLog& log)
        : m_options(options)
        , m_log(log)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IFileOperation) {
            *out = static_cast<IFileOperation*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG const left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink* sink, DWORD* cookie) override
    {
        if (m_options.refuse_sink)
            return E_NOTIMPL;
        m_sink = ComPtr<IFileOperationProgressSink>::adopt(sink);
        sink->AddRef();
        *cookie = 7;
        m_log.advised = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override
    {
        m_sink.reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD flags) override
    {
        m_flags = flags;
        m_log.flags = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog* dialog) override
    {
        m_dialog = ComPtr<IOperationsProgressDialog>::adopt(dialog);
        dialog->AddRef();
        m_log.progress_dialog = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameItem(IShellItem* item, LPCWSTR name, IFileOperationProgressSink*) override
    {
        return queue(Queued::Kind::Rename, item, nullptr, name, 0, "rename " + path_of(item));
    }
    HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveItem(
        IShellItem* item, IShellItem* folder, LPCWSTR name, IFileOperationProgressSink*) override
    {
        return queue(Queued::Kind::Move, item, folder, name, 0, "move " + path_of(item) + " -> " + path_of(folder));
    }
    HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyItem(
        IShellItem* item, IShellItem* folder, LPCWSTR name, IFileOperationProgressSink*) override
    {
        return queue(Queued::Kind::Copy, item, folder, name, 0, "copy " + path_of(item) + " -> " + path_of(folder));
    }
    HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* item, IFileOperationProgressSink*) override
    {
        return queue(Queued::Kind::Delete, item, nullptr, nullptr, 0, "delete " + path_of(item));
    }
    HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewItem(
        IShellItem* folder, DWORD attributes, LPCWSTR name, LPCWSTR, IFileOperationProgressSink*) override
    {
        return queue(Queued::Kind::New, nullptr, folder, name, attributes, "new " + path_of(folder));
    }

    HRESULT STDMETHODCALLTYPE PerformOperations() override
    {
        if (m_sink)
            m_sink->StartOperations();
        HRESULT result = S_OK;
        for (size_t i = 0; i < m_queue.size(); ++i) {
            if (m_dialog) {
                PDOPSTATUS status = PDOPS_RUNNING;
                m_dialog->GetOperationStatus(&status);
                if (status == PDOPS_CANCELLED) {
                    m_aborted = true;
                    result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
                    break;
                }
            }
            if (m_options.before_item && !m_options.before_item(i)) {
                m_aborted = true;
                result = static_cast<HRESULT>(0x80270000);
                break;
            }
            HRESULT const hr = perform(m_queue[i]);
            if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
                m_aborted = true;
                result = hr;
                break;
            }
        }
        if (m_sink)
            m_sink->FinishOperations(result);
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* aborted) override
    {
        *aborted = m_aborted;
        return S_OK;
    }

private:
    ~FakeFileOperation() = default;

    HRESULT queue(
        Queued::Kind kind, IShellItem* item, IShellItem* folder, LPCWSTR name, DWORD attributes, std::string text)
    {
        Queued entry { kind, {}, {}, name ? name : L"", attributes };
        if (item) {
            item->AddRef();
            entry.item = ComPtr<IShellItem>::adopt(item);
        }
        if (folder) {
            folder->AddRef();
            entry.folder = ComPtr<IShellItem>::adopt(folder);
        }
        m_queue.push_back(std::move(entry));
        m_log.queued.push_back(std::move(text));
        return S_OK;
    }

    HRESULT perform(Queued const& entry)
    {
        LPCWSTR const name = entry.name.empty() ? nullptr : entry.name.c_str();
        switch (entry.kind) {
        case Queued::Kind::Copy:
        case Queued::Kind::Move: {
            bool const move = entry.kind == Queued::Kind::Move;
            HRESULT hr = m_sink ? (move ? m_sink->PreMoveItem(0, entry.item.get(), entry.folder.get(), name)
                                        : m_sink->PreCopyItem(0, entry.item.get(), entry.folder.get(), name))
                                : S_OK;
            if (FAILED(hr))
                return hr;
            std::string const source = path_of(entry.item.get());
            std::string const folder = path_of(entry.folder.get());
            std::string target_name = name ? to_wtf8(name) : std::string(core::last_component(source));
            auto replace = ReplaceExisting::No;
            if (exists(path_join(folder, target_name))) {
                if (m_flags & FOF_RENAMEONCOLLISION)
                    target_name = unique_name(target_name, is_folder(source),
                        [&](std::string_view candidate) { return exists(path_join(folder, candidate)); });
                else if (m_flags & FOF_NOCONFIRMATION)
                    replace = ReplaceExisting::Yes;
            }
            std::string const target = path_join(folder, target_name);
            // Shell items of everything inside a moved folder, while they still exist: a move that
            // stops part-way reports each file that went.
            std::map<std::string, ComPtr<IShellItem>> inside;
            if (move)
                collect_items(source, inside);
            auto const result
                = transfer_item(source, target, move ? TransferMode::Move : TransferMode::Copy, replace, nullptr);
            // As the real engine does, each item that failed inside is reported on its own.
            auto post = [&](IShellItem* item, HRESULT code, IShellItem* made) {
                if (!m_sink)
                    return;
                if (move)
                    m_sink->PostMoveItem(0, item, entry.folder.get(), name, code, made);
                else
                    m_sink->PostCopyItem(0, item, entry.folder.get(), name, code, made);
            };
            for (auto const& failure : result.failures) {
                auto failed = item_for(failure.path);
                post(failed ? failed.get() : entry.item.get(), hresult_of(failure.reason), nullptr);
            }
            if (move && result.made && !result.complete) {
                for (auto const& pair : result.moved_files) {
                    auto const found = inside.find(pair.from);
                    auto made = item_for(pair.to);
                    if (found != inside.end())
                        post(found->second.get(), S_OK, made.get());
                }
            } else if (result.made) {
                auto made = item_for(target);
                post(entry.item.get(), S_OK, made.get());
            } else if (result.stopped && result.failures.empty()) {
                post(entry.item.get(), HRESULT_FROM_WIN32(ERROR_CANCELLED), nullptr);
            }
            hr = result.stopped ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
            return hr;
        }
        case Queued::Kind::Delete: {
            HRESULT hr = m_sink ? m_sink->PreDeleteItem(0, entry.item.get()) : S_OK;
            if (FAILED(hr))
                return hr;
            std::string const path = path_of(entry.item.get());
            ComPtr<IShellItem> made;
            if (m_flags & FOFX_RECYCLEONDELETE) {
                std::string const target = path_join(m_options.recycle_folder,
                    unique_name(core::last_component(path), is_folder(path),
                        [&](std::string_view c) { return exists(path_join(m_options.recycle_folder, c)); }));
                auto const result = transfer_item(path, target, TransferMode::Move, ReplaceExisting::No, nullptr);
                hr = result.complete ? S_OK : HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
                if (result.complete)
                    made = item_for(target);
            } else {
                RetryBudget budget;
                std::vector<PurgeFailure> failures;
                (void)purge_items(path, nullptr, budget, failures);
                // What stayed is reported item by item, as the real engine does.
                for (auto const& failure : failures) {
                    auto failed = item_for(failure.path);
                    if (m_sink && failed)
                        m_sink->PostDeleteItem(
                            0, failed.get(), HRESULT_FROM_WIN32(failure.error.win32_code().value_or(5)), nullptr);
                }
                if (!failures.empty())
                    return S_OK;
            }
            if (m_sink)
                m_sink->PostDeleteItem(0, entry.item.get(), hr, made.get());
            return hr;
        }
        case Queued::Kind::Rename: {
            ComPtr<IShellItem> parent;
            entry.item->GetParent(parent.put());
            HRESULT hr = m_sink ? m_sink->PreRenameItem(0, entry.item.get(), name) : S_OK;
            if (FAILED(hr))
                return hr;
            std::string const path = path_of(entry.item.get());
            std::string const target = path_join(core::parent_folder(path), to_wtf8(entry.name));
            hr = MoveFileExW(to_wide_nul(path).c_str(), to_wide_nul(target).c_str(), 0)
                ? S_OK
                : HRESULT_FROM_WIN32(GetLastError());
            auto made = SUCCEEDED(hr) ? item_for(target) : ComPtr<IShellItem>();
            if (m_sink)
                m_sink->PostRenameItem(0, entry.item.get(), name, hr, made.get());
            return hr;
        }
        case Queued::Kind::New: {
            HRESULT hr = m_sink ? m_sink->PreNewItem(0, entry.folder.get(), name) : S_OK;
            if (FAILED(hr))
                return hr;
            std::string const folder = path_of(entry.folder.get());
            bool const make_folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
            std::string const free = unique_name(
                to_wtf8(entry.name), make_folder, [&](std::string_view c) { return exists(path_join(folder, c)); });
            std::string const target = path_join(folder, free);
            if (make_folder) {
                hr = CreateDirectoryW(to_wide_nul(target).c_str(), nullptr) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
            } else {
                HANDLE file
                    = CreateFileW(to_wide_nul(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                hr = file != INVALID_HANDLE_VALUE ? S_OK : HRESULT_FROM_WIN32(GetLastError());
                if (file != INVALID_HANDLE_VALUE)
                    CloseHandle(file);
            }
            auto made = SUCCEEDED(hr) ? item_for(target) : ComPtr<IShellItem>();
            if (m_sink)
                m_sink->PostNewItem(0, entry.folder.get(), name, nullptr, entry.attributes, hr, made.get());
            return hr;
        }
        }
        return E_FAIL;
    }

    std::atomic<ULONG> m_refs { 1 };
    FakeEngineOptions m_options;
    FakeEngineLog& m_log;
    ComPtr<IFileOperationProgressSink> m_sink;
    ComPtr<IOperationsProgressDialog> m_dialog;
    DWORD m_flags = 0;
    std::vector<Queued> m_queue;
    BOOL m_aborted = FALSE;
};

} // namespace

FakeEngineGuard::FakeEngineGuard(FakeEngineOptions options, FakeEngineLog& log)
{
    set_engine_route_for_testing(EngineRoute::CopyEngine);
    set_file_operation_factory_for_testing([options = std::move(options), &log](void** out) -> int32_t {
        *out = static_cast<IFileOperation*>(new FakeFileOperation(options, log));
        return S_OK;
    });
}

FakeEngineGuard::~FakeEngineGuard()
{
    set_file_operation_factory_for_testing({});
    set_engine_route_for_testing(std::nullopt);
}

} // namespace vumo::fileops::test
