#include "gui/platform/win32/ole_files.h"
#include "gui/platform/win32/global_memory.h"
#include "platform/com_object.h"
#include "platform/utf.h"

#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>

namespace vumo::gui {

Result<HGLOBAL> make_hdrop(std::span<std::string const> paths)
{
    // DROPFILES, then each path and its terminating nul, then one more nul; an empty list is
    // two nuls, as readers look for a double one.
    std::wstring list;
    for (auto const& path : paths) {
        list += to_wide_nul(path);
        list.push_back(L'\0');
    }
    if (list.empty())
        list.push_back(L'\0');
    list.push_back(L'\0');
    size_t const bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!memory)
        return Error::from_win32(GetLastError(), "GlobalAlloc");
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory.get()));
    if (!header)
        return Error::from_win32(GetLastError(), "GlobalLock");
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory.get());
    return memory.release();
}

std::vector<std::string> read_hdrop(HDROP drop)
{
    std::vector<std::string> paths;
    UINT const count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring name;
    for (UINT i = 0; i < count; ++i) {
        UINT const length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        name.assign(length + 1, L'\0');
        UINT const copied = DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(copied);
        if (!name.empty())
            paths.push_back(to_wtf8(name));
    }
    return paths;
}

std::optional<std::vector<std::string>> dropped_paths(IDataObject* data)
{
    if (!data)
        return std::nullopt;
    FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium {};
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::optional<std::vector<std::string>> paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (auto const drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
            paths = read_hdrop(drop);
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return paths;
}

namespace {

class FileDataObject final : public ComObject<IDataObject, IID_IDataObject> {
public:
    explicit FileDataObject(std::vector<std::string> paths)
        : m_paths(std::move(paths))
    {
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (HRESULT const hr = QueryGetData(format); hr != S_OK)
            return hr;
        auto memory = make_hdrop(m_paths);
        if (!memory)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = *memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::string> m_paths;
};

} // namespace

ComPtr<IDataObject> make_file_data_object(std::vector<std::string> paths)
{
    return ComPtr<IDataObject>::adopt(new FileDataObject(std::move(paths)));
}

} // namespace vumo::gui
