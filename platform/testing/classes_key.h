#pragma once

// A key of the classes root (an extension or a program type) written for a test's lifetime and
// removed with everything below it.

#include <windows.h>

#include <string>
#include <utility>

namespace vumo::test {

// Wine does not show the current user's classes under the classes root, so the machine's classes
// are written here.
class ClassesKey {
public:
    ClassesKey(std::wstring name, std::wstring subkey, wchar_t const* value_name, std::wstring value)
        : m_name(std::move(name))
    {
        HKEY key = nullptr;
        std::wstring const path = m_name + (subkey.empty() ? L"" : L"\\" + subkey);
        m_ok = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
            == ERROR_SUCCESS;
        if (!m_ok)
            return;
        if (value_name || !value.empty()) {
            m_ok = RegSetValueExW(key, value_name, 0, REG_SZ, reinterpret_cast<BYTE const*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
                == ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    ~ClassesKey()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, m_name.c_str());
        RegDeleteKeyW(HKEY_CLASSES_ROOT, m_name.c_str());
    }
    ClassesKey(ClassesKey const&) = delete;
    ClassesKey& operator=(ClassesKey const&) = delete;
    bool ok() const { return m_ok; }

private:
    std::wstring m_name;
    bool m_ok = false;
};

} // namespace vumo::test
