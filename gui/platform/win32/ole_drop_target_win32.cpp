#include "gui/platform/win32/ole_drop_target.h"
#include "gui/platform/win32/ole_files.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/log.h"

#include <ole2.h>

#include <atomic>
#include <optional>

namespace vumo::gui {
namespace {

Modifiers key_state_modifiers(DWORD keys)
{
    Modifiers mods;
    mods.ctrl = (keys & MK_CONTROL) != 0;
    mods.shift = (keys & MK_SHIFT) != 0;
    mods.alt = (keys & MK_ALT) != 0;
    return mods;
}

DropEffects allowed_effects(DWORD effects)
{
    return { (effects & DROPEFFECT_COPY) != 0, (effects & DROPEFFECT_MOVE) != 0, (effects & DROPEFFECT_LINK) != 0 };
}

DWORD to_drop_effect(DropEffect effect)
{
    switch (effect) {
    case DropEffect::None:
        return DROPEFFECT_NONE;
    case DropEffect::Copy:
        return DROPEFFECT_COPY;
    case DropEffect::Move:
        return DROPEFFECT_MOVE;
    case DropEffect::Link:
        return DROPEFFECT_LINK;
    }
    return DROPEFFECT_NONE;
}

class DropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
public:
    DropTarget(DropTargetRegistration::Deliver deliver, DropTargetRegistration::ToClient to_client)
        : m_deliver(std::move(deliver))
        , m_to_client(std::move(to_client))
    {
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        m_paths = dropped_paths(data);
        if (!m_paths) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        *effect = deliver(FileDropEvent::Phase::Enter, keys, point, *m_paths, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        *effect = m_paths ? deliver(FileDropEvent::Phase::Move, keys, point, {}, *effect) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        if (m_paths) {
            m_paths.reset();
            FileDropEvent event;
            event.phase = FileDropEvent::Phase::Leave;
            m_deliver(event);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        // The data of the drop itself: what was offered on entering may have changed since.
        auto paths = dropped_paths(data);
        m_paths.reset();
        if (!paths) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        *effect = deliver(FileDropEvent::Phase::Drop, keys, point, std::move(*paths), *effect);
        return S_OK;
    }

private:
    DWORD deliver(FileDropEvent::Phase phase, DWORD keys, POINTL point, std::vector<std::string> paths, DWORD allowed)
    {
        Modifiers const mods = key_state_modifiers(keys);
        FileDropEvent event { phase, m_to_client(POINT { point.x, point.y }), mods, std::move(paths) };
        if (!m_deliver(event))
            return DROPEFFECT_NONE;
        return to_drop_effect(choose_drop_effect(allowed_effects(allowed), mods));
    }

    DropTargetRegistration::Deliver m_deliver;
    DropTargetRegistration::ToClient m_to_client;
    // The paths of the drag over the window; none when no drag of files is over it.
    std::optional<std::vector<std::string>> m_paths;
};

} // namespace

IDropTarget* make_drop_target(DropTargetRegistration::Deliver deliver, DropTargetRegistration::ToClient to_client)
{
    return new DropTarget(std::move(deliver), std::move(to_client));
}

DropTargetRegistration::DropTargetRegistration(HWND hwnd)
    : m_hwnd(hwnd)
{
}

Result<std::unique_ptr<DropTargetRegistration>> DropTargetRegistration::register_window(
    HWND hwnd, Deliver deliver, ToClient to_client)
{
    std::unique_ptr<DropTargetRegistration> registration(new DropTargetRegistration(hwnd));
    if (HRESULT const hr = registration->m_ole.result(); FAILED(hr))
        return Error::from_hresult(hr, "OleInitialize");
    // The registration takes a reference of its own; ours goes at the end of the call.
    auto const target = ComPtr<IDropTarget>::adopt(make_drop_target(std::move(deliver), std::move(to_client)));
    HRESULT const hr = RegisterDragDrop(hwnd, target.get());
    if (FAILED(hr))
        return Error::from_hresult(hr, "RegisterDragDrop");
    registration->m_registered = true;
    return registration;
}

DropTargetRegistration::~DropTargetRegistration()
{
    if (m_registered)
        RevokeDragDrop(m_hwnd);
}

} // namespace vumo::gui
