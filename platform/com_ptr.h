#pragma once

// Owner of one COM interface pointer: Release on destruction, AddRef on copy. And the other
// owners COM work needs: memory COM allocated for the caller, and the calling thread's apartment.

#include "platform/error.h"
#include "platform/handle.h"

#include <windows.h>

#include <objbase.h>
#include <ole2.h>
#include <unknwn.h>

#include <cstdint>
#include <utility>

namespace vumo {

template<class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* raw)
    {
        ComPtr p;
        p.m_ptr = raw;
        return p;
    }
    ComPtr(ComPtr const& other)
        : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    void reset()
    {
        if (auto* p = std::exchange(m_ptr, nullptr))
            p->Release();
    }
    [[nodiscard]] T* detach() { return std::exchange(m_ptr, nullptr); }
    // For out-parameters: releases what is held and hands out the slot.
    T** put()
    {
        reset();
        return &m_ptr;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    template<class U> Result<ComPtr<U>> as() const
    {
        ComPtr<U> other;
        if (!m_ptr)
            return Error::from_hresult(E_POINTER, "QueryInterface");
        HRESULT const hr = m_ptr->QueryInterface(__uuidof(U), other.put_void());
        if (FAILED(hr))
            return Error::from_hresult(hr, "QueryInterface");
        return other;
    }

private:
    T* m_ptr = nullptr;
};

// Memory a COM or shell call allocated for the caller with CoTaskMemAlloc (a display name, an ID
// list, an application ID).
template<class T> struct CoTaskMemoryTraits {
    using Type = T*;
    static Type invalid() { return nullptr; }
    static void close(Type h) { CoTaskMemFree(h); }
};
template<class T> using UniqueCoTaskMemory = UniqueHandle<CoTaskMemoryTraits<T>>;

// A string COM allocated for the caller (SysAllocString).
struct BstrTraits {
    using Type = BSTR;
    static Type invalid() { return nullptr; }
    static void close(Type h) { SysFreeString(h); }
};
using UniqueBstr = UniqueHandle<BstrTraits>;

// A VARIANT and what it holds (a string, an interface), cleared when the owner goes away.
class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&m_value); }
    // Takes over what `value` holds.
    explicit OwnedVariant(VARIANT value)
        : m_value(value)
    {
    }
    ~OwnedVariant() { VariantClear(&m_value); }
    OwnedVariant(OwnedVariant const&) = delete;
    OwnedVariant& operator=(OwnedVariant const&) = delete;

    VARIANT const& get() const { return m_value; }

private:
    VARIANT m_value;
};

enum class Apartment : uint8_t {
    // Single-threaded, without OLE1 DDE: what the shell's objects and dialogs want.
    SingleThreaded,
    MultiThreaded,
};

// COM for the calling thread while the owner lives. A thread already in another apartment stays
// there (RPC_E_CHANGED_MODE; COM works all the same); only an apartment this owner entered is
// left again.
class ComApartment {
public:
    explicit ComApartment(Apartment kind = Apartment::SingleThreaded)
        : m_result(CoInitializeEx(nullptr,
            kind == Apartment::SingleThreaded ? COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE
                                              : COINIT_MULTITHREADED))
    {
    }
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(ComApartment const&) = delete;
    ComApartment& operator=(ComApartment const&) = delete;

    // Whether COM may be used on this thread now.
    bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// OLE (drag and drop, the clipboard's objects, shell verbs) for the calling thread while the owner
// lives; left again only when this owner entered it.
class OleSession {
public:
    OleSession()
        : m_result(OleInitialize(nullptr))
    {
    }
    ~OleSession()
    {
        if (SUCCEEDED(m_result))
            OleUninitialize();
    }
    OleSession(OleSession const&) = delete;
    OleSession& operator=(OleSession const&) = delete;

    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

} // namespace vumo
