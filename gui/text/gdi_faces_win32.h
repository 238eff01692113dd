#pragma once

// Font faces found through GDI, for the first frames of a start. DirectWrite's system font
// collection can take a fifth of a second and more to build (under Wine it opens every installed
// font), and every text layout waits for it; GDI, which the window system has loaded already,
// names the face it would use for a family, and DirectWrite opens that face's file directly in a
// few milliseconds. The text system shapes with these faces only until its collection is there.
//
// UI thread only, like the text system that owns it.

#include "gui/text/text_system.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"

#include <windows.h>

#include <dwrite.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace vumo::gui {

class GdiFaces {
public:
    // None when GDI or DirectWrite's GDI interop cannot be reached.
    static std::optional<GdiFaces> open(IDWriteFactory& factory);

    // Whether GDI has the family installed, letter case aside.
    bool has_family(std::wstring const& family) { return face(family, FontWeight::Normal, false) != nullptr; }
    // The face GDI picks for the family at this weight and slant, made once; null when GDI would
    // take it from another family or DirectWrite cannot open it.
    IDWriteFontFace* face(std::wstring const& family, FontWeight weight, bool italic);

private:
    GdiFaces(ComPtr<IDWriteGdiInterop> interop, UniqueMemoryDc dc);
    // The face of a GDI family name, when GDI really has that family.
    ComPtr<IDWriteFontFace> face_of(std::wstring const& name, LONG weight, bool italic);

    ComPtr<IDWriteGdiInterop> m_interop;
    UniqueMemoryDc m_dc;
    std::map<std::tuple<std::wstring, int, bool>, ComPtr<IDWriteFontFace>> m_faces;
};

} // namespace vumo::gui
