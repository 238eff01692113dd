#pragma once

// One owner type for every kind of Windows handle: UniqueHandle<Traits> closes what it holds when
// it goes away. Each kind is a small traits struct (its invalid value and its close call);
// CloseHandle, FindClose, RegCloseKey, LocalFree and the like are called nowhere else. Paired calls
// (GetDC and ReleaseDC, SelectObject and back) get a Scoped type.

#include <windows.h>

#include <utility>

namespace vumo {

template<class Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type value)
        : m_value(value)
    {
    }
    UniqueHandle(UniqueHandle&& other) noexcept
        : m_value(other.release())
    {
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(UniqueHandle const&) = delete;
    UniqueHandle& operator=(UniqueHandle const&) = delete;
    ~UniqueHandle() { reset(); }

    Type get() const { return m_value; }
    explicit operator bool() const { return m_value != Traits::invalid(); }

    [[nodiscard]] Type release() { return std::exchange(m_value, Traits::invalid()); }
    void reset(Type value = Traits::invalid())
    {
        Type old = std::exchange(m_value, value);
        if (old != Traits::invalid())
            Traits::close(old);
    }
    // For out-parameters: closes what is held and hands out the slot.
    Type* put()
    {
        reset();
        return &m_value;
    }

private:
    Type m_value = Traits::invalid();
};

// Files, pipes and other handles that CreateFileW reports failure for with INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { CloseHandle(h); }
};
// Events, threads, processes, jobs, mutexes, completion ports: failure is a null handle.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type invalid() { return nullptr; }
    static void close(Type h) { CloseHandle(h); }
};
struct FindHandleTraits {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { FindClose(h); }
};
struct RegistryKeyTraits {
    using Type = HKEY;
    static Type invalid() { return nullptr; }
    static void close(Type h) { RegCloseKey(h); }
};
struct ModuleTraits {
    using Type = HMODULE;
    static Type invalid() { return nullptr; }
    static void close(Type h) { FreeLibrary(h); }
};
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type invalid() { return nullptr; }
    static void close(Type h) { DeleteObject(h); }
};
// A device context of our own making (CreateCompatibleDC); a window's is borrowed: ScopedWindowDc.
struct MemoryDcTraits {
    using Type = HDC;
    static Type invalid() { return nullptr; }
    static void close(Type h) { DeleteDC(h); }
};
struct MenuTraits {
    using Type = HMENU;
    static Type invalid() { return nullptr; }
    static void close(Type h) { DestroyMenu(h); }
};
// Memory a system call allocated for the caller with LocalAlloc: FormatMessage's text, a string
// SID, an argument list, a security descriptor.
template<class T> struct LocalMemoryTraits {
    using Type = T*;
    static Type invalid() { return nullptr; }
    static void close(Type h) { LocalFree(h); }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueEvent = UniqueKernelHandle;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
template<class T> using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits<T>>;

// A window's device context (the screen's for no window), given back when the scope ends.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND window)
        : m_window(window)
        , m_dc(GetDC(window))
    {
    }
    ~ScopedWindowDc()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    ScopedWindowDc(ScopedWindowDc const&) = delete;
    ScopedWindowDc& operator=(ScopedWindowDc const&) = delete;

    HDC get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a device context, the one before it selected again when the scope ends.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object)
        : m_dc(dc)
        , m_previous(SelectObject(dc, object))
    {
    }
    ~ScopedSelectObject() { SelectObject(m_dc, m_previous); }
    ScopedSelectObject(ScopedSelectObject const&) = delete;
    ScopedSelectObject& operator=(ScopedSelectObject const&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

} // namespace vumo
