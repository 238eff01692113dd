#pragma once

// Owner of one COM interface pointer: Release on destruction, AddRef on copy.

#include "platform/error.h"

#include <windows.h>

#include <unknwn.h>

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

} // namespace vumo
