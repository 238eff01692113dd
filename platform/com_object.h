#pragma once

// The IUnknown part of a COM object of ours that answers one interface: reference counting that
// deletes the object at zero, and QueryInterface for IUnknown and that interface only. Objects
// start with one reference, which their maker owns.

#include <windows.h>

#include <unknwn.h>

#include <atomic>

namespace vumo {

template<class Interface, IID const& interface_id> class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == interface_id) {
            *out = static_cast<Interface*>(this);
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

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_refs = 1;
};

} // namespace vumo
