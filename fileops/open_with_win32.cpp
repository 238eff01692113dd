#include "fileops/long_paths.h"
#include "fileops/open_with.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

namespace vumo::fileops {

namespace {

std::optional<std::string> taken(PWSTR text)
{
    UniqueCoTaskMemory<wchar_t> const owned(text);
    if (!owned)
        return std::nullopt;
    return to_utf8(owned.get());
}

class ShellAssocHandler final : public AssocHandler {
public:
    explicit ShellAssocHandler(ComPtr<IAssocHandler> handler)
        : m_handler(std::move(handler))
    {
    }
    std::optional<std::string> name() const override
    {
        PWSTR text = nullptr;
        if (FAILED(m_handler->GetName(&text)))
            return std::nullopt;
        return taken(text);
    }
    std::optional<std::string> ui_name() const override
    {
        PWSTR text = nullptr;
        if (FAILED(m_handler->GetUIName(&text)))
            return std::nullopt;
        return taken(text);
    }
    std::optional<std::pair<std::string, int>> icon_location() const override
    {
        PWSTR text = nullptr;
        int index = 0;
        if (FAILED(m_handler->GetIconLocation(&text, &index)))
            return std::nullopt;
        auto path = taken(text);
        if (!path)
            return std::nullopt;
        return std::pair { std::move(*path), index };
    }
    int32_t invoke(std::string_view path) const override
    {
        ComPtr<IShellItem> item;
        HRESULT hr = SHCreateItemFromParsingName(
            to_wide_nul(shorten_long_path(path)).c_str(), nullptr, IID_IShellItem, item.put_void());
        if (FAILED(hr))
            return hr;
        ComPtr<IDataObject> data;
        hr = item->BindToHandler(nullptr, BHID_DataObject, IID_IDataObject, data.put_void());
        if (FAILED(hr))
            return hr;
        return m_handler->Invoke(data.get());
    }

private:
    ComPtr<IAssocHandler> m_handler;
};

} // namespace

AssocHandlerSource system_assoc_handlers()
{
    return [](std::string_view type_key, int32_t& error) -> std::optional<std::vector<std::unique_ptr<AssocHandler>>> {
        // The handlers are used on this thread while the enumeration's apartment lives; callers
        // that need COM for the calls enter it themselves.
        ComPtr<IEnumAssocHandlers> handlers;
        HRESULT const hr = SHAssocEnumHandlers(to_wide_nul(type_key).c_str(), ASSOC_FILTER_RECOMMENDED, handlers.put());
        if (FAILED(hr) || !handlers) {
            error = FAILED(hr) ? hr : E_FAIL;
            return std::nullopt;
        }
        std::vector<std::unique_ptr<AssocHandler>> list;
        while (list.size() < 16) {
            ComPtr<IAssocHandler> handler;
            ULONG fetched = 0;
            if (handlers->Next(1, handler.put(), &fetched) != S_OK || fetched == 0)
                break;
            list.push_back(std::make_unique<ShellAssocHandler>(std::move(handler)));
        }
        return list;
    };
}

} // namespace vumo::fileops
