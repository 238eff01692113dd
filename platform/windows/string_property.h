#pragma once

// Owners of property values. A string property value (VT_LPWSTR) for a property store: the text, NUL-terminated, in memory
// from CoTaskMemAlloc, cleared when the owner goes away. VT_EMPTY when the memory could not be had.

#include "platform/utf.h"

#include <windows.h>

#include <propidl.h>

#include <cstring>
#include <string>
#include <string_view>

namespace vumo::windows {

class StringProperty {
public:
    explicit StringProperty(std::string_view text)
    {
        PropVariantInit(&m_value);
        std::wstring const wide = to_wide_nul(text);
        // The terminator too: readers of a VT_LPWSTR look for it.
        size_t const bytes = (wide.size() + 1) * sizeof(wchar_t);
        auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
        if (!copy)
            return;
        std::memcpy(copy, wide.c_str(), bytes);
        m_value.vt = VT_LPWSTR;
        m_value.pwszVal = copy;
    }
    ~StringProperty() { PropVariantClear(&m_value); }
    StringProperty(StringProperty const&) = delete;
    StringProperty& operator=(StringProperty const&) = delete;

    PROPVARIANT const& get() const { return m_value; }
    bool empty() const { return m_value.vt == VT_EMPTY; }

private:
    PROPVARIANT m_value;
};

// A property value a store hands out (IPropertyStore::GetValue writes into put()), whatever its
// type, cleared when the owner goes away.
class ReceivedProperty {
public:
    ReceivedProperty() { PropVariantInit(&m_value); }
    ~ReceivedProperty() { PropVariantClear(&m_value); }
    ReceivedProperty(ReceivedProperty const&) = delete;
    ReceivedProperty& operator=(ReceivedProperty const&) = delete;

    PROPVARIANT* put()
    {
        PropVariantClear(&m_value);
        return &m_value;
    }
    PROPVARIANT const& get() const { return m_value; }

private:
    PROPVARIANT m_value;
};

} // namespace vumo::windows
