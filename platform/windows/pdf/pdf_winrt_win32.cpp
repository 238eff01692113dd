// Windows' PDF renderer through the Windows Runtime's binary interface. MinGW's headers do not
// declare these runtime classes, so the interfaces used are declared here, method for method in
// their binary order; the ids of generic interfaces are derived from their signatures. Everything
// is found at run time (combase.dll), so the program also starts where the runtime is missing.

#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/pdf/pdf_page.h"
#include "platform/windows/pdf/winrt_iid.h"

#include <windows.h>

#include <inspectable.h>
#include <objbase.h>
#include <wincodec.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace vumo::windows {

namespace {

GUID to_guid(GuidParts const& parts)
{
    GUID id;
    id.Data1 = parts.data1;
    id.Data2 = parts.data2;
    id.Data3 = parts.data3;
    std::memcpy(id.Data4, parts.data4.data(), 8);
    return id;
}

// Interface ids of the runtime classes used.
constexpr GUID iid_storage_file_statics
    = { 0x5984C710, 0xDAF2, 0x43C8, { 0x8B, 0xB4, 0xA4, 0xD3, 0xEA, 0xCF, 0xD0, 0x3F } };
constexpr GUID iid_pdf_document_statics
    = { 0x433A0B5F, 0xC007, 0x4788, { 0x90, 0xF2, 0x08, 0x14, 0x3D, 0x92, 0x25, 0x99 } };
constexpr GUID iid_pdf_page_render_options
    = { 0x3C98056F, 0xB7CF, 0x4C29, { 0x9A, 0x04, 0x52, 0xD9, 0x02, 0x67, 0xF4, 0x25 } };
constexpr GUID iid_random_access_stream
    = { 0x905A0FE1, 0xBC53, 0x11DF, { 0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA } };
constexpr GUID iid_data_reader_statics
    = { 0x11FCBFC8, 0xF93A, 0x471B, { 0xB1, 0x21, 0xF3, 0x79, 0xE3, 0x49, 0x31, 0x3C } };
constexpr GUID iid_closable = { 0x30D5A829, 0x7FA4, 0x4026, { 0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E } };
constexpr GUID iid_async_info = { 0x00000036, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
constexpr GUID iid_async_action_completed_handler
    = { 0xA4ED5C81, 0x76C9, 0x40BD, { 0x8B, 0xE6, 0xB1, 0xD9, 0x0F, 0xB2, 0x0A, 0xE7 } };

constexpr char const* async_operation = "{9fc2b0bb-e446-44e2-aa61-9cab8f636af2}";
constexpr char const* async_operation_handler = "{fcdcf02c-e5d8-4478-915a-4d90b74b83a5}";
constexpr char const* storage_file_signature = "rc(Windows.Storage.StorageFile;{fa3f6186-4214-428c-a64c-14c9ac7315ea})";
constexpr char const* pdf_document_signature
    = "rc(Windows.Data.Pdf.PdfDocument;{ac7ebedd-80fa-4089-846e-81b77ff5a86c})";

GUID generic_id(char const* generic, std::string const& argument)
{
    return to_guid(parameterized_interface_id(std::string("pinterface(") + generic + ";" + argument + ")"));
}

enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

struct WinSize {
    float width;
    float height;
};

struct IAsyncInfoAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// IAsyncOperation<T> for an interface or number result: the handler and the result slot.
template<class Result> struct IAsyncOperationAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result* result) = 0;
};

struct IAsyncActionAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults() = 0;
};

struct IStorageFileStaticsAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path, IAsyncOperationAbi<IInspectable*>** op) = 0;
};

struct IPdfPageAbi;
struct IPdfDocumentAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetPage(UINT32 index, IPdfPageAbi** page) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageCount(UINT32* count) = 0;
};

struct IPdfDocumentStaticsAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadFromFileAsync(IInspectable* file, IAsyncOperationAbi<IPdfDocumentAbi*>** op)
        = 0;
};

struct IPdfPageAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RenderToStreamAsync(IInspectable* stream, IAsyncActionAbi** action) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderWithOptionsToStreamAsync(
        IInspectable* stream, IInspectable* options, IAsyncActionAbi** action)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePageAsync(IAsyncActionAbi** action) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Index(UINT32* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(WinSize* size) = 0;
};

struct WinRect {
    float x, y, width, height;
};

struct IPdfPageRenderOptionsAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SourceRect(WinRect*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SourceRect(WinRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DestinationWidth(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DestinationWidth(UINT32) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DestinationHeight(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DestinationHeight(UINT32) = 0;
};

struct IRandomAccessStreamAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT64*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Size(UINT64) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamAt(UINT64 position, IInspectable** stream) = 0;
};

struct IDataReaderAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_UnconsumedBufferLength(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(INT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(INT32) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ByteOrder(INT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ByteOrder(INT32) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputStreamOptions(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_InputStreamOptions(UINT32) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadByte(BYTE*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBytes(UINT32 length, BYTE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBuffer(UINT32, IInspectable**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBoolean(BYTE*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadGuid(GUID*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt16(INT16*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt32(INT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt64(INT64*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt16(UINT16*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt32(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt64(UINT64*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadSingle(FLOAT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadDouble(DOUBLE*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadString(UINT32, HSTRING*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadDateTime(INT64*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadTimeSpan(INT64*) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadAsync(UINT32 count, IAsyncOperationAbi<UINT32>** op) = 0;
};

struct IDataReaderStaticsAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateDataReader(IInspectable* input, IDataReaderAbi** reader) = 0;
};

struct IClosableAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// The runtime's functions, found in combase.dll when it is there.
struct Runtime {
    using GetFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
    using ActivateInstance = HRESULT(WINAPI*)(HSTRING, IInspectable**);
    using CreateString = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
    using DeleteString = HRESULT(WINAPI*)(HSTRING);
    GetFactory get_factory = nullptr;
    ActivateInstance activate = nullptr;
    CreateString create_string = nullptr;
    DeleteString delete_string = nullptr;

    static Runtime const& get()
    {
        static Runtime const runtime = [] {
            Runtime r;
            if (HMODULE const combase = LoadLibraryW(L"combase.dll")) {
                auto find = [&](char const* name) { return reinterpret_cast<void*>(GetProcAddress(combase, name)); };
                r.get_factory = reinterpret_cast<GetFactory>(find("RoGetActivationFactory"));
                r.activate = reinterpret_cast<ActivateInstance>(find("RoActivateInstance"));
                r.create_string = reinterpret_cast<CreateString>(find("WindowsCreateString"));
                r.delete_string = reinterpret_cast<DeleteString>(find("WindowsDeleteString"));
            }
            return r;
        }();
        return runtime;
    }
    bool present() const { return get_factory && activate && create_string && delete_string; }
};

PlatformError failure(HRESULT hr)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK)
        info = nullptr;
    return os_error_from_hresult(info, hr);
}

// A call that succeeded without handing back an object counts as a failure with code 0.
template<class T> PdfResult<void> check(HRESULT hr, T* const& object)
{
    if (FAILED(hr))
        return std::unexpected(failure(hr));
    if (!object)
        return std::unexpected(os_error_from_hresult(nullptr, 0));
    return {};
}

class WindowsString {
public:
    explicit WindowsString(std::wstring_view text)
    {
        auto const& runtime = Runtime::get();
        m_hr = runtime.create_string(text.data(), static_cast<UINT32>(text.size()), &m_string);
    }
    ~WindowsString()
    {
        if (m_string)
            Runtime::get().delete_string(m_string);
    }
    WindowsString(WindowsString const&) = delete;
    WindowsString& operator=(WindowsString const&) = delete;
    HSTRING get() const { return m_string; }
    HRESULT result() const { return m_hr; }

private:
    HSTRING m_string = nullptr;
    HRESULT m_hr = E_FAIL;
};

// The activation factories, looked up once per process; a thread that loses the race to store
// one releases its own copy.
template<class Factory>
PdfResult<Factory*> factory(std::atomic<Factory*>& slot, wchar_t const* class_name, GUID const& iid)
{
    if (auto* ready = slot.load(std::memory_order_acquire))
        return ready;
    auto const& runtime = Runtime::get();
    if (!runtime.present())
        return std::unexpected(PlatformError::unsupported());
    WindowsString name(class_name);
    if (FAILED(name.result()))
        return std::unexpected(failure(name.result()));
    Factory* found = nullptr;
    HRESULT hr = runtime.get_factory(name.get(), iid, reinterpret_cast<void**>(&found));
    if (hr == CO_E_NOTINITIALIZED) {
        // The runtime needs an apartment; keep the multithreaded one alive for the process.
        using IncrementMtaUsage = HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE*);
        static auto const increment = reinterpret_cast<IncrementMtaUsage>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ole32.dll"), "CoIncrementMTAUsage")));
        static CO_MTA_USAGE_COOKIE cookie = nullptr;
        if (increment && !cookie)
            increment(&cookie);
        hr = runtime.get_factory(name.get(), iid, reinterpret_cast<void**>(&found));
    }
    if (auto ok = check(hr, found); !ok)
        return std::unexpected(ok.error());
    Factory* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, found, std::memory_order_acq_rel)) {
        found->Release();
        return expected;
    }
    return found;
}

std::atomic<IStorageFileStaticsAbi*> storage_file_factory = nullptr;
std::atomic<IPdfDocumentStaticsAbi*> pdf_document_factory = nullptr;
std::atomic<IDataReaderStaticsAbi*> data_reader_factory = nullptr;

// Sets an event when an asynchronous operation completes.
class CompletionHandler final : public IUnknown {
public:
    CompletionHandler(GUID const& iid, HANDLE event)
        : m_iid(iid)
        , m_event(event)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == m_iid || iid == IID_IAgileObject) {
            *out = this;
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
    // Invoke(asyncInfo, status): the slot after IUnknown's three in every completion handler.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IUnknown*, AsyncStatus)
    {
        SetEvent(m_event);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs = 1;
    GUID m_iid;
    HANDLE m_event;
};

// Waits for the operation to end when it has not yet.
template<class Operation> PdfResult<void> wait_for(Operation* operation, GUID const& handler_iid)
{
    ComPtr<IAsyncInfoAbi> info;
    HRESULT hr = operation->QueryInterface(iid_async_info, info.put_void());
    if (FAILED(hr))
        return std::unexpected(failure(hr));
    AsyncStatus status = AsyncStatus::Started;
    hr = info->get_Status(&status);
    if (FAILED(hr))
        return std::unexpected(failure(hr));
    if (status != AsyncStatus::Started)
        return {};
    UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return std::unexpected(failure(HRESULT_FROM_WIN32(GetLastError())));
    auto* handler = new CompletionHandler(handler_iid, event.get());
    hr = operation->put_Completed(handler);
    handler->Release();
    if (FAILED(hr))
        return std::unexpected(failure(hr));
    WaitForSingleObject(event.get(), INFINITE);
    return {};
}

class WinRtDocument final : public PdfDocumentPages {
public:
    explicit WinRtDocument(ComPtr<IPdfDocumentAbi> document)
        : m_document(std::move(document))
    {
    }

    PdfResult<uint32_t> page_count() override
    {
        UINT32 count = 0;
        HRESULT const hr = m_document->get_PageCount(&count);
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        return count;
    }

    PdfResult<PageSize> page_size(uint32_t index) override
    {
        auto page = this->page(index);
        if (!page)
            return std::unexpected(page.error());
        WinSize size {};
        HRESULT const hr = (*page)->get_Size(&size);
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        return PageSize { size.width, size.height };
    }

    PdfResult<std::vector<uint8_t>> render(uint32_t index, uint32_t width, uint32_t height) override
    {
        auto const& runtime = Runtime::get();
        auto page = this->page(index);
        if (!page)
            return std::unexpected(page.error());

        ComPtr<IInspectable> options_object;
        WindowsString options_class(L"Windows.Data.Pdf.PdfPageRenderOptions");
        HRESULT hr = runtime.activate(options_class.get(), options_object.put());
        if (auto ok = check(hr, options_object.get()); !ok)
            return std::unexpected(ok.error());
        ComPtr<IPdfPageRenderOptionsAbi> options;
        hr = options_object->QueryInterface(iid_pdf_page_render_options, options.put_void());
        if (auto ok = check(hr, options.get()); !ok)
            return std::unexpected(ok.error());
        options->put_DestinationWidth(width);
        options->put_DestinationHeight(height);

        ComPtr<IInspectable> stream_object;
        WindowsString stream_class(L"Windows.Storage.Streams.InMemoryRandomAccessStream");
        hr = runtime.activate(stream_class.get(), stream_object.put());
        if (auto ok = check(hr, stream_object.get()); !ok)
            return std::unexpected(ok.error());
        ComPtr<IRandomAccessStreamAbi> stream;
        hr = stream_object->QueryInterface(iid_random_access_stream, stream.put_void());
        if (auto ok = check(hr, stream.get()); !ok)
            return std::unexpected(ok.error());

        ComPtr<IAsyncActionAbi> action;
        hr = (*page)->RenderWithOptionsToStreamAsync(stream.get(), options.get(), action.put());
        if (auto ok = check(hr, action.get()); !ok)
            return std::unexpected(ok.error());
        if (auto waited = wait_for(action.get(), iid_async_action_completed_handler); !waited)
            return std::unexpected(waited.error());
        hr = action->GetResults();
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        ComPtr<IClosableAbi> closable;
        if (SUCCEEDED((*page)->QueryInterface(iid_closable, closable.put_void())) && closable)
            closable->Close(); // a failure to close is of no consequence

        UINT64 size = 0;
        hr = stream->get_Size(&size);
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        if (size > UINT32_MAX)
            return std::unexpected(PlatformError::unsupported());
        ComPtr<IInspectable> input;
        hr = stream->GetInputStreamAt(0, input.put());
        if (auto ok = check(hr, input.get()); !ok)
            return std::unexpected(ok.error());
        auto readers = factory(data_reader_factory, L"Windows.Storage.Streams.DataReader", iid_data_reader_statics);
        if (!readers)
            return std::unexpected(readers.error());
        ComPtr<IDataReaderAbi> reader;
        hr = (*readers)->CreateDataReader(input.get(), reader.put());
        if (auto ok = check(hr, reader.get()); !ok)
            return std::unexpected(ok.error());
        ComPtr<IAsyncOperationAbi<UINT32>> load;
        hr = reader->LoadAsync(static_cast<UINT32>(size), load.put());
        if (auto ok = check(hr, load.get()); !ok)
            return std::unexpected(ok.error());
        if (auto waited = wait_for(load.get(), generic_id(async_operation_handler, "u4")); !waited)
            return std::unexpected(waited.error());
        UINT32 loaded = 0;
        hr = load->GetResults(&loaded);
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        std::vector<uint8_t> bytes(loaded);
        hr = reader->ReadBytes(loaded, bytes.data());
        if (FAILED(hr))
            return std::unexpected(failure(hr));
        return bytes;
    }

private:
    PdfResult<ComPtr<IPdfPageAbi>> page(uint32_t index)
    {
        ComPtr<IPdfPageAbi> page;
        HRESULT const hr = m_document->GetPage(index, page.put());
        if (auto ok = check(hr, page.get()); !ok)
            return std::unexpected(ok.error());
        return page;
    }

    ComPtr<IPdfDocumentAbi> m_document;
};

class WinRtRenderer final : public PdfRenderer {
public:
    PdfResult<std::unique_ptr<PdfDocumentPages>> open(std::string_view path) override
    {
        auto files = factory(storage_file_factory, L"Windows.Storage.StorageFile", iid_storage_file_statics);
        if (!files)
            return std::unexpected(files.error());
        WindowsString path_text(to_wide_nul(path).c_str());
        if (FAILED(path_text.result()))
            return std::unexpected(failure(path_text.result()));
        ComPtr<IAsyncOperationAbi<IInspectable*>> file_operation;
        HRESULT hr = (*files)->GetFileFromPathAsync(path_text.get(), file_operation.put());
        if (auto ok = check(hr, file_operation.get()); !ok)
            return std::unexpected(ok.error());
        if (auto waited = wait_for(file_operation.get(), generic_id(async_operation_handler, storage_file_signature));
            !waited)
            return std::unexpected(waited.error());
        ComPtr<IInspectable> file;
        hr = file_operation->GetResults(file.put());
        if (auto ok = check(hr, file.get()); !ok)
            return std::unexpected(ok.error());

        auto documents = factory(pdf_document_factory, L"Windows.Data.Pdf.PdfDocument", iid_pdf_document_statics);
        if (!documents)
            return std::unexpected(documents.error());
        ComPtr<IAsyncOperationAbi<IPdfDocumentAbi*>> document_operation;
        hr = (*documents)->LoadFromFileAsync(file.get(), document_operation.put());
        if (auto ok = check(hr, document_operation.get()); !ok)
            return std::unexpected(ok.error());
        if (auto waited
            = wait_for(document_operation.get(), generic_id(async_operation_handler, pdf_document_signature));
            !waited)
            return std::unexpected(waited.error());
        ComPtr<IPdfDocumentAbi> document;
        hr = document_operation->GetResults(document.put());
        if (auto ok = check(hr, document.get()); !ok)
            return std::unexpected(ok.error());
        return std::make_unique<WinRtDocument>(std::move(document));
    }
};

} // namespace

PdfRenderer& system_pdf_renderer()
{
    static WinRtRenderer renderer;
    return renderer;
}

PdfResult<RenderedPage> render_pdf_page(std::string_view path, uint32_t index, uint32_t box_width, uint32_t box_height)
{
    // The calling thread joins the multithreaded apartment for the call, unless it belongs to
    // another one already; the call goes on either way.
    bool const joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    auto result = render_pdf_page(system_pdf_renderer(), path, index, box_width, box_height);
    if (joined)
        CoUninitialize();
    return result;
}

PdfResult<DecodedPicture> decode_picture_rgba(std::vector<uint8_t> const& bytes)
{
    auto io = [](HRESULT hr) {
        return std::unexpected(PlatformError::io(Error::from_hresult(hr, "decoding the rendered page")));
    };
    bool const joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    struct Leave {
        bool joined;
        ~Leave()
        {
            if (joined)
                CoUninitialize();
        }
    } leave { joined };
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = CoCreateInstance(
        CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, wic.put_void());
    if (FAILED(hr))
        return io(hr);
    ComPtr<IWICStream> stream;
    hr = wic->CreateStream(stream.put());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr))
        hr = wic->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
    ComPtr<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.put());
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr))
        hr = wic->CreateFormatConverter(converter.put());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(
            frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
    UINT width = 0, height = 0;
    if (SUCCEEDED(hr))
        hr = converter->GetSize(&width, &height);
    if (FAILED(hr))
        return io(hr);
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return io(WINCODEC_ERR_IMAGESIZEOUTOFRANGE);
    DecodedPicture picture { std::vector<uint8_t>(size_t { width } * height * 4), width, height };
    hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size()), picture.pixels.data());
    if (FAILED(hr))
        return io(hr);
    return picture;
}

} // namespace vumo::windows
