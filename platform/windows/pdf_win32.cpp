#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/pdf.h"
#include "platform/windows/wic_picture.h"
#include "platform/windows/winrt_iid.h"

#include <windows.h>

#include <inspectable.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

// The runtime classes this file uses, declared by their binary interfaces: MinGW's headers do not
// carry them. Every method slot up to the last one called is declared, in the order of the
// interface's definition.
namespace vumo::winrt_abi {

using HString = struct HSTRING__*;

enum class AsyncStatus : int32_t {
    Started = 0,
    Completed = 1,
    Canceled = 2,
    Error = 3,
};

struct SizeF {
    float width;
    float height;
};

struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// The completion handler of any asynchronous operation: IUnknown and Invoke(operation, status).
struct ICompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* operation, AsyncStatus status) = 0;
};

// IAsyncOperation<T> for an interface pointer or a number, and IAsyncAction.
template<class Outcome> struct IAsyncOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(ICompletedHandler*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(ICompletedHandler**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(Outcome*) = 0;
};
struct IAsyncAction : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(ICompletedHandler*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(ICompletedHandler**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults() = 0;
};

struct IStorageFile : IInspectable { };
struct IInputStream : IInspectable { };
struct IOutputStream : IInspectable { };

struct IStorageFileStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HString path, IAsyncOperation<IStorageFile*>**) = 0;
};

struct IRandomAccessStream : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Size(uint64_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Size(uint64_t) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamAt(uint64_t position, IInputStream**) = 0;
};

struct IPdfPageRenderOptions : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SourceRect(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SourceRect(float, float, float, float) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DestinationWidth(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DestinationWidth(uint32_t) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DestinationHeight(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DestinationHeight(uint32_t) = 0;
};

struct IPdfPage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RenderToStreamAsync(IRandomAccessStream*, IAsyncAction**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderWithOptionsToStreamAsync(
        IRandomAccessStream*, IPdfPageRenderOptions*, IAsyncAction**)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePageAsync(IAsyncAction**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Index(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(SizeF*) = 0;
};

struct IPdfDocument : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetPage(uint32_t index, IPdfPage**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageCount(uint32_t*) = 0;
};

struct IPdfDocumentStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadFromFileAsync(IStorageFile*, IAsyncOperation<IPdfDocument*>**) = 0;
};

struct IDataReader : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_UnconsumedBufferLength(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(int32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(int32_t) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ByteOrder(int32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ByteOrder(int32_t) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputStreamOptions(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_InputStreamOptions(uint32_t) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadByte(uint8_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBytes(uint32_t length, uint8_t* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBuffer(uint32_t, IInspectable**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBoolean(uint8_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadGuid(GUID*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt16(int16_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt32(int32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt64(int64_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt16(uint16_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt32(uint32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt64(uint64_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadSingle(float*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadDouble(double*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadString(uint32_t, HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadDateTime(int64_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadTimeSpan(int64_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadAsync(uint32_t count, IAsyncOperation<uint32_t>**) = 0;
};

struct IDataReaderFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateDataReader(IInputStream*, IDataReader**) = 0;
};

struct IActivationFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) = 0;
};

struct IClosable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

constexpr IID iid_async_info = { 0x00000036, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
constexpr IID iid_activation_factory
    = { 0x00000035, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
constexpr IID iid_storage_file_statics
    = { 0x5984C710, 0xDAF2, 0x43C8, { 0x8B, 0xB4, 0xA4, 0xD3, 0xEA, 0xCF, 0xD0, 0x3F } };
constexpr IID iid_pdf_document_statics
    = { 0x433A0B5F, 0xC007, 0x4788, { 0x90, 0xF2, 0x08, 0x14, 0x3D, 0x92, 0x25, 0x99 } };
constexpr IID iid_pdf_page_render_options
    = { 0x3C98056F, 0xB7CF, 0x4C29, { 0x9A, 0x04, 0x52, 0xD9, 0x02, 0x67, 0xF4, 0x25 } };
constexpr IID iid_random_access_stream
    = { 0x905A0FE1, 0xBC53, 0x11DF, { 0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA } };
constexpr IID iid_data_reader_factory
    = { 0xD7527847, 0x57DA, 0x4E15, { 0x91, 0x4C, 0x06, 0x80, 0x66, 0x99, 0xA0, 0x98 } };
constexpr IID iid_closable = { 0x30D5A829, 0x7FA4, 0x4026, { 0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E } };

} // namespace vumo::winrt_abi

namespace vumo {

namespace {

using namespace winrt_abi;

Error os_failure(HRESULT hr) { return com_error(hr); }

// A call that succeeded without handing back an object counts as a failure without a code.
template<class T> Result<void> check(HRESULT hr, ComPtr<T> const& object)
{
    if (FAILED(hr))
        return std::unexpected(os_failure(hr));
    if (!object)
        return std::unexpected(Error::from_hresult(0, ""));
    return {};
}

// The runtime's string and activation calls, looked up at run time: absent before Windows 8.
struct Runtime {
    using CreateStringFn = HRESULT(WINAPI*)(wchar_t const*, UINT32, HString*);
    using DeleteStringFn = HRESULT(WINAPI*)(HString);
    using GetFactoryFn = HRESULT(WINAPI*)(HString, REFIID, void**);
    using IncrementMtaUsageFn = HRESULT(WINAPI*)(void**);
    CreateStringFn create_string = nullptr;
    DeleteStringFn delete_string = nullptr;
    GetFactoryFn get_factory = nullptr;
    IncrementMtaUsageFn increment_mta_usage = nullptr;
};

Runtime const& runtime()
{
    static Runtime const s_runtime = [] {
        Runtime r;
        auto const find = [](char const* name) { return system_dll_function("combase.dll", name); };
        r.create_string = reinterpret_cast<Runtime::CreateStringFn>(find("WindowsCreateString"));
        r.delete_string = reinterpret_cast<Runtime::DeleteStringFn>(find("WindowsDeleteString"));
        r.get_factory = reinterpret_cast<Runtime::GetFactoryFn>(find("RoGetActivationFactory"));
        r.increment_mta_usage = reinterpret_cast<Runtime::IncrementMtaUsageFn>(find("CoIncrementMTAUsage"));
        return r;
    }();
    return s_runtime;
}

class ScopedHString {
public:
    explicit ScopedHString(std::wstring_view text)
    {
        auto const& r = runtime();
        if (r.create_string)
            m_result = r.create_string(text.data(), static_cast<UINT32>(text.size()), &m_string);
    }
    ~ScopedHString()
    {
        if (m_string && runtime().delete_string)
            runtime().delete_string(m_string);
    }
    ScopedHString(ScopedHString const&) = delete;
    ScopedHString& operator=(ScopedHString const&) = delete;
    HRESULT result() const { return m_result; }
    HString get() const { return m_string; }

private:
    HString m_string = nullptr;
    HRESULT m_result = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
};

// The activation factories, looked up once per class and kept for the process.
struct FactoryCache {
    std::mutex mutex;
    std::vector<std::pair<std::wstring, ComPtr<IInspectable>>> factories;
};
FactoryCache& factory_cache()
{
    static FactoryCache s_cache;
    return s_cache;
}

// The activation factory of a class. A lookup that finds COM not yet set up joins the process
// to the multithreaded apartment for good and tries again.
template<class T> Result<ComPtr<T>> factory(wchar_t const* class_name, IID const& iid)
{
    auto& cache = factory_cache();
    auto const cached = [&]() -> ComPtr<T> {
        for (auto const& [name, stored] : cache.factories) {
            if (name == class_name) {
                stored->AddRef();
                return ComPtr<T>::adopt(static_cast<T*>(stored.get()));
            }
        }
        return nullptr;
    };
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cached())
            return found;
    }
    auto const& r = runtime();
    if (!r.get_factory)
        return std::unexpected(os_failure(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)));
    ScopedHString const name(class_name);
    if (FAILED(name.result()))
        return std::unexpected(os_failure(name.result()));
    ComPtr<T> fresh;
    HRESULT hr = r.get_factory(name.get(), iid, fresh.put_void());
    if (hr == CO_E_NOTINITIALIZED && r.increment_mta_usage) {
        void* cookie = nullptr;
        if (SUCCEEDED(r.increment_mta_usage(&cookie)))
            hr = r.get_factory(name.get(), iid, fresh.put_void());
    }
    if (auto ok = check(hr, fresh); !ok)
        return std::unexpected(ok.error());
    std::lock_guard lock(cache.mutex);
    // A thread that lost the race uses the stored copy; its own goes with `fresh`.
    if (auto found = cached())
        return found;
    fresh->AddRef();
    cache.factories.emplace_back(class_name, ComPtr<IInspectable>::adopt(fresh.get()));
    return fresh;
}

// Calls `event` when the operation completes, whichever way. It answers only to its own handler
// interface, whose id depends on the operation's result type, and to IAgileObject, so that the
// runtime may call it from any thread; asked for anything else (IMarshal, say) it says no.
class CompletionEvent final : public ICompletedHandler {
public:
    CompletionEvent(HANDLE event, IID const& handler_iid)
        : m_event(event)
        , m_iid(handler_iid)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != m_iid && iid != IID_IAgileObject) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ICompletedHandler*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG const left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, AsyncStatus) override
    {
        SetEvent(m_event);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references { 1 };
    HANDLE m_event;
    IID m_iid;
};

// The handler interface of IAsyncAction, and the generic one of IAsyncOperation<T> for T's
// signature.
constexpr IID iid_action_completed_handler
    = { 0xA4ED5C81, 0x76C9, 0x40BD, { 0x8B, 0xE6, 0xB1, 0xD9, 0x0F, 0xB2, 0x0A, 0xE7 } };

IID operation_handler_iid(std::string_view result_signature)
{
    auto const parts = windows::parameterized_interface_id(
        std::string("pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};") + std::string(result_signature) + ")");
    IID id;
    id.Data1 = parts.data1;
    id.Data2 = parts.data2;
    id.Data3 = parts.data3;
    std::copy(parts.data4.begin(), parts.data4.end(), id.Data4);
    return id;
}

// Waits, without a time limit, until the operation has completed.
template<class Operation> Result<void> wait_for(Operation* operation, IID const& handler_iid)
{
    ComPtr<IAsyncInfo> info;
    if (auto ok = check(operation->QueryInterface(iid_async_info, info.put_void()), info); !ok)
        return ok;
    AsyncStatus status = AsyncStatus::Started;
    if (FAILED(info->get_Status(&status)) || status != AsyncStatus::Started)
        return {};
    UniqueEvent const event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return std::unexpected(os_failure(hresult_from_win32(GetLastError())));
    auto const handler = ComPtr<ICompletedHandler>::adopt(new CompletionEvent(event.get(), handler_iid));
    if (HRESULT const hr = operation->put_Completed(handler.get()); FAILED(hr))
        return std::unexpected(os_failure(hr));
    WaitForSingleObject(event.get(), INFINITE);
    return {};
}

template<class Outcome>
Result<ComPtr<Outcome>> finish(IAsyncOperation<Outcome*>* operation, std::string_view result_signature)
{
    if (auto ok = wait_for(operation, operation_handler_iid(result_signature)); !ok)
        return std::unexpected(ok.error());
    ComPtr<Outcome> result;
    if (auto ok = check(operation->GetResults(result.put()), result); !ok)
        return std::unexpected(ok.error());
    return result;
}

class WindowsPdfEngine final : public PdfEngine {
public:
    Result<uint32_t> open(std::string_view path) override
    {
        auto files = factory<IStorageFileStatics>(L"Windows.Storage.StorageFile", iid_storage_file_statics);
        if (!files)
            return std::unexpected(files.error());
        std::wstring const wide = to_wide_nul(path);
        ScopedHString const path_string(wide);
        if (FAILED(path_string.result()))
            return std::unexpected(os_failure(path_string.result()));
        ComPtr<IAsyncOperation<IStorageFile*>> file_operation;
        if (auto ok = check((*files)->GetFileFromPathAsync(path_string.get(), file_operation.put()), file_operation);
            !ok)
            return std::unexpected(ok.error());
        auto file
            = finish(file_operation.get(), "rc(Windows.Storage.StorageFile;{fa3f6186-4214-428c-a64c-14c9ac7315ea})");
        if (!file)
            return std::unexpected(file.error());

        auto documents = factory<IPdfDocumentStatics>(L"Windows.Data.Pdf.PdfDocument", iid_pdf_document_statics);
        if (!documents)
            return std::unexpected(documents.error());
        ComPtr<IAsyncOperation<IPdfDocument*>> load;
        if (auto ok = check((*documents)->LoadFromFileAsync(file->get(), load.put()), load); !ok)
            return std::unexpected(ok.error());
        auto document = finish(load.get(), "rc(Windows.Data.Pdf.PdfDocument;{ac7ebedd-80fa-4089-846e-81b77ff5a86c})");
        if (!document)
            return std::unexpected(document.error());
        m_document = *document;
        uint32_t count = 0;
        if (HRESULT const hr = m_document->get_PageCount(&count); FAILED(hr))
            return std::unexpected(os_failure(hr));
        return count;
    }

    Result<PageSize> page_size(uint32_t index) override
    {
        if (auto ok = check(m_document->GetPage(index, m_page.put()), m_page); !ok)
            return std::unexpected(ok.error());
        SizeF size {};
        if (HRESULT const hr = m_page->get_Size(&size); FAILED(hr))
            return std::unexpected(os_failure(hr));
        return PageSize { size.width, size.height };
    }

    Result<std::vector<uint8_t>> render(uint32_t, PictureSize size) override
    {
        auto options
            = activate<IPdfPageRenderOptions>(L"Windows.Data.Pdf.PdfPageRenderOptions", iid_pdf_page_render_options);
        if (!options)
            return std::unexpected(options.error());
        (*options)->put_DestinationWidth(size.width);
        (*options)->put_DestinationHeight(size.height);
        auto stream = activate<IRandomAccessStream>(
            L"Windows.Storage.Streams.InMemoryRandomAccessStream", iid_random_access_stream);
        if (!stream)
            return std::unexpected(stream.error());
        ComPtr<IAsyncAction> rendering;
        if (auto ok
            = check(m_page->RenderWithOptionsToStreamAsync(stream->get(), options->get(), rendering.put()), rendering);
            !ok)
            return std::unexpected(ok.error());
        if (auto ok = wait_for(rendering.get(), iid_action_completed_handler); !ok)
            return std::unexpected(ok.error());
        if (HRESULT const hr = rendering->GetResults(); FAILED(hr))
            return std::unexpected(os_failure(hr));
        // Closing the page only lets go early; a failure changes nothing.
        ComPtr<IClosable> closable;
        if (SUCCEEDED(m_page->QueryInterface(iid_closable, closable.put_void())) && closable)
            closable->Close();

        uint64_t stream_size = 0;
        if (HRESULT const hr = (*stream)->get_Size(&stream_size); FAILED(hr))
            return std::unexpected(os_failure(hr));
        if (stream_size > UINT32_MAX)
            return std::unexpected(Error::from_kind(ErrorKind::Unsupported, "not supported"));
        ComPtr<IInputStream> input;
        if (auto ok = check((*stream)->GetInputStreamAt(0, input.put()), input); !ok)
            return std::unexpected(ok.error());
        auto readers = factory<IDataReaderFactory>(L"Windows.Storage.Streams.DataReader", iid_data_reader_factory);
        if (!readers)
            return std::unexpected(readers.error());
        ComPtr<IDataReader> reader;
        if (auto ok = check((*readers)->CreateDataReader(input.get(), reader.put()), reader); !ok)
            return std::unexpected(ok.error());
        ComPtr<IAsyncOperation<uint32_t>> loading;
        if (auto ok = check(reader->LoadAsync(static_cast<uint32_t>(stream_size), loading.put()), loading); !ok)
            return std::unexpected(ok.error());
        if (auto ok = wait_for(loading.get(), operation_handler_iid("u4")); !ok)
            return std::unexpected(ok.error());
        uint32_t loaded = 0;
        if (HRESULT const hr = loading->GetResults(&loaded); FAILED(hr))
            return std::unexpected(os_failure(hr));
        std::vector<uint8_t> bytes(loaded, 0);
        if (HRESULT const hr = reader->ReadBytes(loaded, bytes.data()); FAILED(hr))
            return std::unexpected(os_failure(hr));
        return bytes;
    }

private:
    template<class T> static Result<ComPtr<T>> activate(wchar_t const* class_name, IID const& iid)
    {
        auto const activation = factory<IActivationFactory>(class_name, iid_activation_factory);
        if (!activation)
            return std::unexpected(activation.error());
        ComPtr<IInspectable> instance;
        if (auto ok = check((*activation)->ActivateInstance(instance.put()), instance); !ok)
            return std::unexpected(ok.error());
        ComPtr<T> typed;
        if (auto ok = check(instance->QueryInterface(iid, typed.put_void()), typed); !ok)
            return std::unexpected(ok.error());
        return typed;
    }

    ComPtr<IPdfDocument> m_document;
    ComPtr<IPdfPage> m_page;
};

} // namespace

Result<RenderedPage> render_pdf_page(
    std::string_view path, uint32_t page_index, uint32_t box_width, uint32_t box_height)
{
    // The runtime's objects are free-threaded; a thread already in another apartment goes on there.
    ComApartment const apartment(Apartment::MultiThreaded);
    WindowsPdfEngine engine;
    return render_pdf_page_with(engine, decode_picture_rgba, path, page_index, box_width, box_height);
}

} // namespace vumo
