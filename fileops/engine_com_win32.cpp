#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/engine.h"
#include "fileops/internal/engine_routes.h"
#include "fileops/long_paths.h"
#include "platform/com_ptr.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <atomic>

namespace vumo::fileops {

namespace {

// {3AD05575-8857-4850-9277-11B85BDB8E09}
constexpr CLSID clsid_file_operation
    = { 0x3ad05575, 0x8857, 0x4850, { 0x92, 0x77, 0x11, 0xb8, 0x5b, 0xdb, 0x8e, 0x09 } };
constexpr wchar_t elevation_moniker[] = L"Elevation:Administrator!clsid:{3AD05575-8857-4850-9277-11B85BDB8E09}";
constexpr char const* log_target = "vumo_fileops::engine";

Locked<std::optional<EngineRoute>>& route_for_testing()
{
    static Locked<std::optional<EngineRoute>> route;
    return route;
}

Locked<std::function<int32_t(void**)>>& factory_for_testing()
{
    static Locked<std::function<int32_t(void**)>> factory;
    return factory;
}

HRESULT make_engine(IFileOperation** engine, HWND owner, bool elevated)
{
    auto factory = factory_for_testing().with_locked([](auto const& f) { return f; });
    if (factory)
        return factory(reinterpret_cast<void**>(engine));
    if (!elevated)
        return CoCreateInstance(
            clsid_file_operation, nullptr, CLSCTX_ALL, IID_IFileOperation, reinterpret_cast<void**>(engine));
    BIND_OPTS3 options {};
    options.cbStruct = sizeof options;
    options.dwClassContext = CLSCTX_LOCAL_SERVER;
    options.hwnd = owner;
    ComPtr<IClassFactory> class_factory;
    HRESULT hr = CoGetObject(elevation_moniker, &options, IID_IClassFactory, class_factory.put_void());
    if (FAILED(hr))
        return hr;
    return class_factory->CreateInstance(nullptr, IID_IFileOperation, reinterpret_cast<void**>(engine));
}

PlatformError engine_error(HRESULT hr)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK)
        info = nullptr;
    return os_error_from_hresult(info, hr);
}

std::optional<std::string> display_name(IShellItem* item, SIGDN form)
{
    if (!item)
        return std::nullopt;
    UniqueCoTaskMemory<wchar_t> name;
    if (FAILED(item->GetDisplayName(form, name.put())) || !name)
        return std::nullopt;
    return to_wtf8(name.get());
}

std::optional<std::string> path_of(IShellItem* item) { return display_name(item, SIGDN_FILESYSPATH); }
std::string shown_name_of(IShellItem* item) { return display_name(item, SIGDN_NORMALDISPLAY).value_or(""); }
std::optional<std::string> where_now(IShellItem* item)
{
    if (auto path = path_of(item))
        return path;
    return display_name(item, SIGDN_DESKTOPABSOLUTEPARSING);
}

std::optional<std::string> text_of(LPCWSTR text)
{
    if (!text)
        return std::nullopt;
    return to_wtf8(text);
}

template<class S> std::optional<std::string_view> view(S const& text)
{
    if (!text)
        return std::nullopt;
    return std::string_view(*text);
}

// Hands on the error information a failed handler left, so the engine can show it.
HRESULT with_error_info(HRESULT hr)
{
    if (FAILED(hr)) {
        ComPtr<IErrorInfo> info;
        if (GetErrorInfo(0, info.put()) == S_OK && info)
            SetErrorInfo(0, info.get());
    }
    return hr;
}

// The progress sink the copy engine calls before and after every item: shell items become paths
// for the engine-neutral sink. Agile: the engine may call it on any thread.
class ComProgressSink final
    : public IFileOperationProgressSink
    , public IAgileObject {
public:
    explicit ComProgressSink(EngineSink* sink)
        : m_sink(sink)
    {
        CoCreateFreeThreadedMarshaler(static_cast<IFileOperationProgressSink*>(this), m_marshaler.put());
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IFileOperationProgressSink) {
            *out = static_cast<IFileOperationProgressSink*>(this);
        } else if (iid == IID_IAgileObject) {
            *out = static_cast<IAgileObject*>(this);
        } else if (iid == IID_IMarshal && m_marshaler) {
            return m_marshaler->QueryInterface(iid, out);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG const left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem* item, LPCWSTR new_name) override
    {
        auto const path = path_of(item);
        std::optional<std::string> parent;
        if (item) {
            ComPtr<IShellItem> folder;
            if (SUCCEEDED(item->GetParent(folder.put())))
                parent = path_of(folder.get());
        }
        auto const name = text_of(new_name).value_or("");
        if (!path)
            return with_error_info(m_sink->cancel_check());
        return with_error_info(m_sink->pre_rename(*path, view(parent), name));
    }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem* item, LPCWSTR, HRESULT hr, IShellItem* made) override
    {
        m_sink->post_rename(view(path_of(item)), shown_name_of(item), hr, view(where_now(made)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem* item, IShellItem* folder, LPCWSTR new_name) override
    {
        return with_error_info(m_sink->pre_move(view(path_of(item)), view(path_of(folder)), view(text_of(new_name))));
    }
    HRESULT STDMETHODCALLTYPE PostMoveItem(
        DWORD, IShellItem* item, IShellItem*, LPCWSTR, HRESULT hr, IShellItem* made) override
    {
        m_sink->post_move(view(path_of(item)), shown_name_of(item), hr, view(where_now(made)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem* item, IShellItem* folder, LPCWSTR new_name) override
    {
        return with_error_info(m_sink->pre_copy(view(path_of(item)), view(path_of(folder)), view(text_of(new_name))));
    }
    HRESULT STDMETHODCALLTYPE PostCopyItem(
        DWORD, IShellItem* item, IShellItem*, LPCWSTR, HRESULT hr, IShellItem* made) override
    {
        m_sink->post_copy(view(path_of(item)), shown_name_of(item), hr, view(path_of(made)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD, IShellItem*) override
    {
        return with_error_info(m_sink->pre_delete());
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem* item, HRESULT hr, IShellItem* made) override
    {
        m_sink->post_delete(view(path_of(item)), shown_name_of(item), hr, view(where_now(made)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem* folder, LPCWSTR new_name) override
    {
        return with_error_info(m_sink->pre_new_item(view(path_of(folder)), text_of(new_name).value_or("")));
    }
    HRESULT STDMETHODCALLTYPE PostNewItem(
        DWORD, IShellItem* folder, LPCWSTR new_name, LPCWSTR, DWORD, HRESULT hr, IShellItem* made) override
    {
        m_sink->post_new_item(view(path_of(folder)), text_of(new_name).value_or(""), hr, view(path_of(made)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT total, UINT so_far) override
    {
        m_sink->update_progress(total, so_far);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    ~ComProgressSink() = default;
    std::atomic<ULONG> m_refs { 1 };
    EngineSink* m_sink;
    ComPtr<IUnknown> m_marshaler;
};

// Stands in for the engine's own progress window when it works quietly: shows nothing, and tells
// the engine when the user asked to stop.
class QuietProgressDialog final
    : public IOperationsProgressDialog
    , public IAgileObject {
public:
    explicit QuietProgressDialog(SharedProgress progress)
        : m_progress(std::move(progress))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IOperationsProgressDialog) {
            *out = static_cast<IOperationsProgressDialog*>(this);
        } else if (iid == IID_IAgileObject) {
            *out = static_cast<IAgileObject*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG const left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE StartProgressDialog(HWND, OPPROGDLGF) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopProgressDialog() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOperation(SPACTION) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMode(PDMODE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateProgress(ULONGLONG, ULONGLONG, ULONGLONG, ULONGLONG, ULONGLONG, ULONGLONG) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateLocations(IShellItem*, IShellItem*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMilliseconds(ULONGLONG* elapsed, ULONGLONG* remaining) override
    {
        if (elapsed)
            *elapsed = 0;
        if (remaining)
            *remaining = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOperationStatus(PDOPSTATUS* status) override
    {
        if (status)
            *status = stop_requested(m_progress.get()) ? PDOPS_CANCELLED : PDOPS_RUNNING;
        return S_OK;
    }

private:
    ~QuietProgressDialog() = default;
    std::atomic<ULONG> m_refs { 1 };
    SharedProgress m_progress;
};

struct ShellItemResult {
    ComPtr<IShellItem> item;
    HRESULT hr = S_OK;
};

ShellItemResult shell_item_for(std::string_view path, bool shorten)
{
    ShellItemResult result;
    std::string const usable = shorten ? shorten_long_path(path) : std::string(path);
    result.hr
        = SHCreateItemFromParsingName(to_wide_nul(usable).c_str(), nullptr, IID_IShellItem, result.item.put_void());
    if (SUCCEEDED(result.hr) && !result.item)
        result.hr = E_FAIL;
    return result;
}

EngineRun path_failure(std::string_view path, HRESULT hr)
{
    auto error = engine_error(hr);
    OsError os = error.os_error() ? *error.os_error() : OsError { hr, {} };
    return { PlatformError::path(std::string(path), std::move(os)), false, false };
}

// A delete item that the shell cannot parse: gone (skipped), a name the bin cannot take, or the
// reason of its code.
void note_unparsable_delete(std::string_view path, HRESULT hr, std::vector<ItemFailure>& failures)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(to_wide_nul(to_verbatim_path(path)).c_str(), GetFileExInfoStandard, &data)) {
        DWORD const code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return;
    }
    FailureReason reason = reason_of_hresult(hr);
    auto const name = core::last_component(path);
    bool const bad_name = static_cast<uint32_t>(hr) == 0x800704B0 || static_cast<uint32_t>(hr) == 0x8007007B
        || reason == FailureReason::Gone || (is_valid_utf8(name) && [&] {
               auto const problem = core::check_file_name(name);
               return problem && (*problem == core::NameProblem::Trailing || *problem == core::NameProblem::Reserved);
           }());
    if (bad_name)
        reason = FailureReason::BadName;
    failures.push_back({ core::strip_verbatim_prefix(path), reason, hresult_text(hr), {} });
}

} // namespace

EngineRoute engine_route()
{
    if (auto const chosen = route_for_testing().with_locked([](auto const& route) { return route; }))
        return *chosen;
    static OnceCell<EngineRoute> route;
    return route.get_or_init([] {
        ComApartment const com;
        ComPtr<IFileOperation> engine;
        HRESULT hr = CoCreateInstance(
            clsid_file_operation, nullptr, CLSCTX_ALL, IID_IFileOperation, reinterpret_cast<void**>(engine.put()));
        if (SUCCEEDED(hr) && engine)
            hr = engine->SetOperationFlags(FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR);
        if (hr == E_NOTIMPL || !engine) {
            VUMO_LOG_INFO(log_target, "the Windows copy engine is not there ({}); file operations take the plain route",
                log_text_for_os_error(hr, system_message(hr)));
            return EngineRoute::Plain;
        }
        return EngineRoute::CopyEngine;
    });
}

void set_engine_route_for_testing(std::optional<EngineRoute> route)
{
    route_for_testing().with_locked([&](auto& slot) { slot = route; });
}

void set_file_operation_factory_for_testing(std::function<int32_t(void** engine)> make)
{
    factory_for_testing().with_locked([&](auto& slot) { slot = std::move(make); });
}

EngineRun run_copy_engine(
    FileOp const& request, HWND__* owner, EngineSink* sink, std::vector<ItemFailure>& failures, bool elevated)
{
    if (engine_route() == EngineRoute::Plain && !elevated)
        return internal::run_plain(request, sink, failures);
    return internal::run_with_file_operation(request, owner, sink, failures, elevated);
}

EngineRun internal::run_with_file_operation(
    FileOp const& request, HWND__* owner, EngineSink* sink, std::vector<ItemFailure>& failures, bool elevated)
{
    ComApartment const com;
    if (!com.usable())
        return { engine_error(com.result()), false, false };
    ComPtr<IFileOperation> engine;
    HRESULT hr = make_engine(engine.put(), owner, elevated);
    if (FAILED(hr))
        return { engine_error(hr), false, false };
    if (!engine)
        return { PlatformError::os(OsError { 0, {} }), false, false };

    auto const& kind = request.kind;
    switch (kind.tag()) {
    case FileOpKind::Tag::Copy:
    case FileOpKind::Tag::Move: {
        if (request.steps.empty())
            return {};
        bool const move = kind.tag() == FileOpKind::Tag::Move;
        ComPtr<IShellItem> folder;
        std::string folder_path;
        for (auto const& step : request.steps) {
            auto source = shell_item_for(step.source, true);
            if (FAILED(source.hr))
                return path_failure(step.source, source.hr);
            if (!folder || folder_path != step.target_folder) {
                auto target = shell_item_for(step.target_folder, true);
                if (FAILED(target.hr))
                    return path_failure(step.target_folder, target.hr);
                folder = std::move(target.item);
                folder_path = step.target_folder;
            }
            std::optional<std::wstring> new_name;
            if (step.action.kind == StepAction::Kind::NewName) {
                new_name = to_wide_nul(step.action.new_name);
            } else {
                auto const own = core::last_component(step.source);
                auto const shortened = shorten_long_path(step.source);
                if (core::last_component(shortened) != own)
                    new_name = to_wide_nul(own);
            }
            LPCWSTR const name = new_name ? new_name->c_str() : nullptr;
            hr = move ? engine->MoveItem(source.item.get(), folder.get(), name, nullptr)
                      : engine->CopyItem(source.item.get(), folder.get(), name, nullptr);
            if (FAILED(hr))
                return { engine_error(hr), false, false };
        }
        break;
    }
    case FileOpKind::Tag::Delete: {
        size_t queued = 0;
        for (auto const& path : kind.items()) {
            auto item = shell_item_for(path, false);
            if (FAILED(item.hr)) {
                note_unparsable_delete(path, item.hr, failures);
                continue;
            }
            hr = engine->DeleteItem(item.item.get(), nullptr);
            if (FAILED(hr))
                return { engine_error(hr), false, false };
            ++queued;
        }
        if (queued == 0)
            return {};
        break;
    }
    case FileOpKind::Tag::Rename: {
        auto const& rename = *kind.get<FileOpKind::Rename>();
        auto item = shell_item_for(rename.item, true);
        if (FAILED(item.hr))
            return path_failure(rename.item, item.hr);
        hr = engine->RenameItem(item.item.get(), to_wide_nul(rename.new_name).c_str(), nullptr);
        if (FAILED(hr))
            return { engine_error(hr), false, false };
        break;
    }
    case FileOpKind::Tag::RenameMany: {
        for (auto const& pair : kind.get<FileOpKind::RenameMany>()->renames) {
            auto item = shell_item_for(pair.item, true);
            if (FAILED(item.hr))
                return path_failure(pair.item, item.hr);
            hr = engine->RenameItem(item.item.get(), to_wide_nul(pair.new_name).c_str(), nullptr);
            if (FAILED(hr))
                return { engine_error(hr), false, false };
        }
        break;
    }
    case FileOpKind::Tag::NewFolder:
    case FileOpKind::Tag::NewFile: {
        bool const is_folder = kind.tag() == FileOpKind::Tag::NewFolder;
        auto const& parent
            = is_folder ? kind.get<FileOpKind::NewFolder>()->parent : kind.get<FileOpKind::NewFile>()->parent;
        auto const& name = is_folder ? kind.get<FileOpKind::NewFolder>()->name : kind.get<FileOpKind::NewFile>()->name;
        auto folder = shell_item_for(parent, true);
        if (FAILED(folder.hr))
            return path_failure(parent, folder.hr);
        hr = engine->NewItem(folder.item.get(), is_folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL,
            to_wide_nul(name).c_str(), nullptr, nullptr);
        if (FAILED(hr))
            return { engine_error(hr), false, false };
        break;
    }
    }

    EngineRun run;
    DWORD cookie = 0;
    bool advised = false;
    if (sink) {
        auto const com_sink = ComPtr<IFileOperationProgressSink>::adopt(new ComProgressSink(sink));
        hr = engine->Advise(com_sink.get(), &cookie);
        if (SUCCEEDED(hr)) {
            advised = true;
        } else {
            run.untracked = true;
            VUMO_LOG_WARN(log_target, "copy engine didn't take the progress sink: {}",
                log_text_for_os_error(hr, system_message(hr)));
        }
    }
    bool const quiet = quiet_engine();
    if (quiet && sink && sink->progress()) {
        auto const dialog = ComPtr<IOperationsProgressDialog>::adopt(new QuietProgressDialog(sink->shared_progress()));
        hr = engine->SetProgressDialog(dialog.get());
        if (FAILED(hr))
            VUMO_LOG_INFO(log_target, "copy engine didn't take the progress window: {}",
                log_text_for_os_error(hr, system_message(hr)));
    }
    hr = engine->SetOperationFlags(engine_flags(request, elevated, quiet));
    if (FAILED(hr)) {
        if (advised)
            engine->Unadvise(cookie);
        run.error = engine_error(hr);
        return run;
    }
    if (owner)
        engine->SetOwnerWindow(owner);
    hr = engine->PerformOperations();
    BOOL any_aborted = FALSE;
    if (FAILED(engine->GetAnyOperationsAborted(&any_aborted)))
        any_aborted = FALSE;
    if (advised)
        engine->Unadvise(cookie);
    if (SUCCEEDED(hr))
        run.aborted = any_aborted != FALSE;
    else if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) || static_cast<uint32_t>(hr) == 0x80270000)
        run.aborted = true;
    else
        run.error = engine_error(hr);
    return run;
}

} // namespace vumo::fileops
