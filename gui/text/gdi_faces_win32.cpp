#include "gui/text/gdi_faces_win32.h"

#include <cwchar>
#include <span>

namespace vumo::gui {

namespace {

// GDI names the weights of a family's other members as families of their own ("Segoe UI
// Semibold"); these are the usual words for them.
std::span<wchar_t const* const> weight_names(int weight)
{
    static wchar_t const* const thin[] = { L"Thin" };
    static wchar_t const* const extra_light[] = { L"ExtraLight", L"Extra Light", L"UltraLight" };
    static wchar_t const* const light[] = { L"Light" };
    static wchar_t const* const medium[] = { L"Medium" };
    static wchar_t const* const semibold[] = { L"Semibold", L"DemiBold" };
    static wchar_t const* const extra_bold[] = { L"ExtraBold", L"Extra Bold", L"UltraBold" };
    static wchar_t const* const black[] = { L"Black", L"Heavy" };
    switch (weight) {
    case 100:
        return thin;
    case 200:
        return extra_light;
    case 300:
        return light;
    case 500:
        return medium;
    case 600:
        return semibold;
    case 800:
        return extra_bold;
    case 900:
        return black;
    default:
        return {};
    }
}

} // namespace

GdiFaces::GdiFaces(ComPtr<IDWriteGdiInterop> interop, UniqueMemoryDc dc)
    : m_interop(std::move(interop))
    , m_dc(std::move(dc))
{
}

std::optional<GdiFaces> GdiFaces::open(IDWriteFactory& factory)
{
    ComPtr<IDWriteGdiInterop> interop;
    if (FAILED(factory.GetGdiInterop(interop.put())))
        return std::nullopt;
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return std::nullopt;
    return GdiFaces(std::move(interop), std::move(dc));
}

IDWriteFontFace* GdiFaces::face(std::wstring const& family, FontWeight weight, bool italic)
{
    int const value = static_cast<int>(weight);
    auto key = std::tuple(family, value, italic);
    if (auto it = m_faces.find(key); it != m_faces.end())
        return it->second.get();
    ComPtr<IDWriteFontFace> face;
    if (value == FW_NORMAL || value == FW_BOLD) {
        face = face_of(family, value, italic);
    } else if (face_of(family, FW_NORMAL, false)) {
        for (wchar_t const* word : weight_names(value)) {
            if ((face = face_of(family + L" " + word, value, italic)))
                break;
        }
    }
    return m_faces.emplace(std::move(key), std::move(face)).first->second.get();
}

ComPtr<IDWriteFontFace> GdiFaces::face_of(std::wstring const& name, LONG weight, bool italic)
{
    if (name.empty() || name.size() >= LF_FACESIZE)
        return {};
    LOGFONTW description {};
    description.lfHeight = -16;
    description.lfWeight = weight;
    description.lfItalic = italic ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(description.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    UniqueGdiObject font(CreateFontIndirectW(&description));
    if (!font)
        return {};
    HGDIOBJ const old = SelectObject(m_dc.get(), font.get());
    ComPtr<IDWriteFontFace> face;
    // GDI always picks some font: only one of the family asked for counts.
    wchar_t chosen[LF_FACESIZE] {};
    if (GetTextFaceW(m_dc.get(), LF_FACESIZE, chosen) > 0 && _wcsicmp(chosen, name.c_str()) == 0
        && FAILED(m_interop->CreateFontFaceFromHdc(m_dc.get(), face.put())))
        face = {};
    SelectObject(m_dc.get(), old);
    return face;
}

} // namespace vumo::gui
