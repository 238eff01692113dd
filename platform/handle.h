#pragma once

// One owner type for every kind of Windows handle: UniqueHandle<Traits> closes what it holds when
// it goes away. Each kind is a small traits struct (its invalid value and its close call);
// CloseHandle, FindClose, RegCloseKey and the like are called nowhere else.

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

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueEvent = UniqueKernelHandle;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;

} // namespace vumo
