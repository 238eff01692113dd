#include "gui/text/dwrite_text_system.h"
#include "gui/text/gdi_faces_win32.h"
#include "gui/text/utf16_text.h"
#include "platform/com_ptr.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <dwrite.h>
#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cwctype>
#include <unordered_map>

namespace vumo::gui {
namespace {

constexpr char const* log_target = "vumo_gui::text";

// Wide enough that no single line ever wraps or is aligned against it.
constexpr float unbounded = 1.0e6f;

// Families tried, in order, when neither the requested family nor the UI font is installed.
constexpr wchar_t const* fallback_families[]
    = { L"Segoe UI", L"Noto Sans", L"DejaVu Sans", L"Liberation Sans", L"Arial" };

DWRITE_FONT_WEIGHT to_dwrite(FontWeight weight) { return static_cast<DWRITE_FONT_WEIGHT>(weight); }
DWRITE_FONT_STYLE to_dwrite_style(bool italic) { return italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL; }

std::wstring wide(std::string_view text) { return to_wide_nul(text); }

// Records the glyph runs a layout draws. It lives on the stack of one call, so reference counts
// are not kept.
class CaptureRenderer final : public IDWriteTextRenderer {
public:
    struct Run {
        ComPtr<IDWriteFontFace> face;
        float origin_x;
        float origin_y;
        float em_size;
        uint8_t bidi_level;
        uint32_t text_position;
        std::vector<uint16_t> glyphs;
        std::vector<float> advances;
        std::vector<DWRITE_GLYPH_OFFSET> offsets;
        std::vector<uint16_t> cluster_map;
    };

    std::vector<Run> runs;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDWritePixelSnapping)
            || riid == __uuidof(IDWriteTextRenderer)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, WINBOOL* disabled) override
    {
        *disabled = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override
    {
        *transform = DWRITE_MATRIX { 1, 0, 0, 1, 0, 0 };
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels_per_dip) override
    {
        *pixels_per_dip = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE,
        DWRITE_GLYPH_RUN const* glyph_run, DWRITE_GLYPH_RUN_DESCRIPTION const* description, IUnknown*) override
    {
        if (!glyph_run || !glyph_run->fontFace || glyph_run->glyphCount == 0)
            return S_OK;
        Run run;
        glyph_run->fontFace->AddRef();
        run.face = ComPtr<IDWriteFontFace>::adopt(glyph_run->fontFace);
        run.origin_x = x;
        run.origin_y = y;
        run.em_size = glyph_run->fontEmSize;
        run.bidi_level = static_cast<uint8_t>(glyph_run->bidiLevel);
        uint32_t const count = glyph_run->glyphCount;
        run.glyphs.assign(glyph_run->glyphIndices, glyph_run->glyphIndices + count);
        if (glyph_run->glyphAdvances)
            run.advances.assign(glyph_run->glyphAdvances, glyph_run->glyphAdvances + count);
        else
            run.advances.assign(count, 0.0f);
        if (glyph_run->glyphOffsets)
            run.offsets.assign(glyph_run->glyphOffsets, glyph_run->glyphOffsets + count);
        else
            run.offsets.assign(count, DWRITE_GLYPH_OFFSET { 0, 0 });
        if (description && description->clusterMap) {
            run.text_position = description->textPosition;
            run.cluster_map.assign(description->clusterMap, description->clusterMap + description->stringLength);
        } else {
            run.text_position = description ? description->textPosition : 0;
        }
        runs.push_back(std::move(run));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, DWRITE_UNDERLINE const*, IUnknown*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, DWRITE_STRIKETHROUGH const*, IUnknown*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(
        void*, FLOAT, FLOAT, IDWriteInlineObject*, WINBOOL, WINBOOL, IUnknown*) override
    {
        return S_OK;
    }
};

// For each glyph of a run, the text position (within the run) of the cluster it belongs to. A
// cluster is a stretch of text positions with one cluster-map value, its first glyph; a glyph
// belongs to the cluster with the greatest first glyph at or before it.
std::vector<uint32_t> cluster_positions(CaptureRenderer::Run const& run)
{
    std::vector<uint32_t> result(run.glyphs.size(), 0);
    if (run.cluster_map.empty()) {
        // No map: each glyph its own cluster, in order.
        for (uint32_t i = 0; i < result.size(); ++i)
            result[i] = i;
        return result;
    }
    struct Start {
        uint16_t glyph;
        uint32_t position;
    };
    std::vector<Start> starts;
    for (uint32_t k = 0; k < run.cluster_map.size(); ++k)
        if (k == 0 || run.cluster_map[k] != run.cluster_map[k - 1])
            starts.push_back({ run.cluster_map[k], k });
    std::stable_sort(starts.begin(), starts.end(), [](Start a, Start b) { return a.glyph < b.glyph; });
    for (uint32_t g = 0; g < result.size(); ++g) {
        auto const it = std::upper_bound(
            starts.begin(), starts.end(), g, [](uint32_t value, Start const& s) { return value < s.glyph; });
        result[g] = it == starts.begin() ? starts.front().position : std::prev(it)->position;
    }
    return result;
}

// Code points of units [from, to) with the unit each starts at.
std::vector<std::pair<char32_t, uint32_t>> code_points(std::wstring const& units, uint32_t from, uint32_t to)
{
    std::vector<std::pair<char32_t, uint32_t>> out;
    for (uint32_t i = from; i < to;) {
        char32_t c = units[i];
        uint32_t const start = i++;
        if (c >= 0xD800 && c < 0xDC00 && i < to && units[i] >= 0xDC00 && units[i] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        out.emplace_back(c, start);
    }
    return out;
}

// Some DirectWrite builds put a letter with an accent into the cluster of the letter before it
// ("ca" + "fé"), each keeping its own glyph, so no caret could stand between them. A cluster of a
// left-to-right run that holds as many user-perceived characters as glyphs, each glyph with an
// advance, is split back into one cluster per character.
void split_merged_clusters(CaptureRenderer::Run const& run, std::wstring const& units, std::vector<uint32_t>& positions)
{
    if (run.bidi_level % 2 == 1)
        return;
    size_t first = 0;
    while (first < positions.size()) {
        size_t last = first;
        while (last < positions.size() && positions[last] == positions[first])
            ++last;
        uint32_t const from = run.text_position + positions[first];
        uint32_t const to = run.text_position
            + (last < positions.size() ? positions[last] : static_cast<uint32_t>(run.cluster_map.size()));
        size_t const glyphs = last - first;
        if (glyphs > 1 && to > from + 1 && to <= units.size()) {
            auto const points = code_points(units, from, to);
            std::vector<uint32_t> starts { points.front().second };
            utf8proc_int32_t state = 0;
            for (size_t i = 1; i < points.size(); ++i)
                if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(points[i - 1].first),
                        static_cast<utf8proc_int32_t>(points[i].first), &state))
                    starts.push_back(points[i].second);
            bool advancing = true;
            for (size_t g = first; g < last; ++g)
                advancing = advancing && run.advances[g] > 0;
            if (starts.size() == glyphs && advancing)
                for (size_t g = first; g < last; ++g)
                    positions[g] = starts[g - first] - run.text_position;
        }
        first = last;
    }
}

struct FaceMetrics {
    float ascent = 0.8f; // per em
    float descent = 0.2f;
};

FaceMetrics face_metrics(IDWriteFontFace& face)
{
    FaceMetrics result;
    DWRITE_FONT_METRICS m {};
    face.GetMetrics(&m);
    if (m.designUnitsPerEm > 0) {
        result.ascent = static_cast<float>(m.ascent) / m.designUnitsPerEm;
        result.descent = static_cast<float>(m.descent) / m.designUnitsPerEm;
    }
    return result;
}

// One line of left-to-right text for the text analyzer's script analysis, and the script runs it
// reports. Both live on the stack of one call, so reference counts are not kept.
class ScriptAnalysis final : public IDWriteTextAnalysisSource, public IDWriteTextAnalysisSink {
public:
    struct Run {
        uint32_t start;
        uint32_t length;
        DWRITE_SCRIPT_ANALYSIS script;
    };

    ScriptAnalysis(std::wstring const& units, wchar_t const* locale)
        : m_units(units)
        , m_locale(locale)
    {
    }
    std::vector<Run> runs;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDWriteTextAnalysisSource)) {
            *out = static_cast<IDWriteTextAnalysisSource*>(this);
            return S_OK;
        }
        if (riid == __uuidof(IDWriteTextAnalysisSink)) {
            *out = static_cast<IDWriteTextAnalysisSink*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, WCHAR const** text, UINT32* length) override
    {
        bool const inside = position < m_units.size();
        *text = inside ? m_units.data() + position : nullptr;
        *length = inside ? static_cast<UINT32>(m_units.size() - position) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, WCHAR const** text, UINT32* length) override
    {
        bool const inside = position > 0 && position <= m_units.size();
        *text = inside ? m_units.data() : nullptr;
        *length = inside ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override
    {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length, WCHAR const** locale) override
    {
        *length = static_cast<UINT32>(m_units.size() - std::min<size_t>(position, m_units.size()));
        *locale = m_locale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(
        UINT32 position, UINT32* length, IDWriteNumberSubstitution** substitution) override
    {
        *length = static_cast<UINT32>(m_units.size() - std::min<size_t>(position, m_units.size()));
        *substitution = nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetScriptAnalysis(
        UINT32 position, UINT32 length, DWRITE_SCRIPT_ANALYSIS const* script) override
    {
        runs.push_back({ position, length, *script });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLineBreakpoints(UINT32, UINT32, DWRITE_LINE_BREAKPOINT const*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBidiLevel(UINT32, UINT32, UINT8, UINT8) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override
    {
        return S_OK;
    }

private:
    std::wstring const& m_units;
    wchar_t const* m_locale;
};

// Characters that make a line more than a plain left-to-right run of glyphs: controls (tabs and
// line feeds take a layout's rules) and right-to-left letters and marks, which need bidi levels.
bool needs_layout(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return true;
    return (c >= 0x0590 && c < 0x0900) || (c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE70 && c < 0xFF00)
        || (c >= 0x10800 && c < 0x11000) || (c >= 0x1E800 && c < 0x1F000) || c == 0x200E || c == 0x200F
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

struct DWriteTextSystem::Impl {
    ComPtr<IDWriteFactory> factory;
    // Null until the system collection is built and adopted (see ensure_fonts).
    ComPtr<IDWriteFontCollection> fonts;
    std::wstring locale = L"en-us";
    std::wstring ui_font;

    // The system collection built on the thread "font-collection": `built` says the thread has
    // written `built_fonts` and `built_result`, which only the UI thread reads after that.
    std::optional<Thread> fonts_thread;
    std::atomic<bool> built { false };
    ComPtr<IDWriteFontCollection> built_fonts;
    HRESULT built_result = S_OK;
    uint64_t generation = 0;
    // Shaping before the collection is there: faces GDI names, and the analyzer that shapes with them.
    std::optional<GdiFaces> gdi_faces;
    bool gdi_faces_tried = false;
    ComPtr<IDWriteTextAnalyzer> analyzer;
    std::unordered_map<std::string, std::optional<std::wstring>> early_families;

    // The thread writes members declared above and below its own: it ends before any goes.
    ~Impl()
    {
        if (fonts_thread)
            fonts_thread->join();
    }

    // Adopts the system collection once it is built, waiting for it when asked; false while it is
    // not there (or could not be built, which is logged once).
    bool ensure_fonts(bool wait)
    {
        if (fonts)
            return true;
        if (!fonts_thread)
            return false;
        if (!wait && !built.load(std::memory_order_acquire))
            return false;
        fonts_thread->join();
        fonts_thread.reset();
        if (FAILED(built_result)) {
            VUMO_LOG_ERROR(log_target, "{}", Error::from_hresult(built_result, "GetSystemFontCollection"));
            return false;
        }
        fonts = std::move(built_fonts);
        resolved.clear();
        metrics.clear();
        formats.clear();
        ++generation;
        return true;
    }

    // The family a style's request comes to before the collection is there, as resolve_family
    // will resolve it: the family itself when GDI has it, else the first of the UI font and the
    // fallbacks that GDI has. None when GDI has none of them.
    std::optional<std::wstring> early_family(SharedString const& requested);
    std::optional<ShapedLine> shape_early(std::string_view text, float font_size, ShapedLine line);
    void add_runs(ShapedLine& line, std::vector<CaptureRenderer::Run>& runs, Utf16Text const& utf16);
    static uint32_t style_index(ShapedLine const& line, uint32_t byte);

    std::unordered_map<std::string, SharedString> resolved;
    std::unordered_map<std::string, FaceMetrics> metrics;

    std::vector<ComPtr<IDWriteFontFace>> faces;
    std::unordered_map<IDWriteFontFace*, FontId> face_ids;
    std::unordered_map<std::string, FontId> identity_ids;

    bool has_family(std::wstring const& name)
    {
        if (!ensure_fonts(true))
            return false;
        UINT32 index = 0;
        BOOL exists = FALSE;
        return SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists;
    }

    SharedString resolve_family(SharedString const& requested)
    {
        std::string const key(requested.view());
        if (auto it = resolved.find(key); it != resolved.end())
            return it->second;
        SharedString result;
        if (!requested.view().empty() && has_family(wide(requested.view()))) {
            result = requested;
        } else if (!ui_font.empty() && has_family(ui_font)) {
            result = SharedString(to_utf8(ui_font));
        } else {
            for (wchar_t const* name : fallback_families)
                if (has_family(name)) {
                    result = SharedString(to_utf8(name));
                    break;
                }
            if (result.view().empty() && fonts && fonts->GetFontFamilyCount() > 0) {
                auto const names = family_names();
                if (!names.empty())
                    result = names.front();
            }
        }
        if (!requested.view().empty() && result.view() != requested.view())
            VUMO_LOG_INFO(
                log_target, "font family \"{}\" is not installed: using \"{}\"", requested.view(), result.view());
        resolved.emplace(key, result);
        return result;
    }

    std::vector<SharedString> family_names()
    {
        std::vector<SharedString> names;
        if (!ensure_fonts(true))
            return names;
        UINT32 const count = fonts->GetFontFamilyCount();
        for (UINT32 i = 0; i < count; ++i) {
            ComPtr<IDWriteFontFamily> family;
            ComPtr<IDWriteLocalizedStrings> strings;
            if (FAILED(fonts->GetFontFamily(i, family.put())) || FAILED(family->GetFamilyNames(strings.put())))
                continue;
            UINT32 index = 0;
            BOOL exists = FALSE;
            if (FAILED(strings->FindLocaleName(L"en-us", &index, &exists)) || !exists)
                index = 0;
            UINT32 length = 0;
            if (FAILED(strings->GetStringLength(index, &length)))
                continue;
            std::wstring name(length + 1, L'\0');
            if (FAILED(strings->GetString(index, name.data(), length + 1)))
                continue;
            name.resize(length);
            names.emplace_back(to_utf8(name));
        }
        std::sort(names.begin(), names.end(),
            [](SharedString const& a, SharedString const& b) { return a.view() < b.view(); });
        names.erase(std::unique(names.begin(), names.end(),
                        [](SharedString const& a, SharedString const& b) { return a.view() == b.view(); }),
            names.end());
        return names;
    }

    // Ascent and descent of the face a resolved spec picks, per em.
    FaceMetrics metrics_of(FontSpec const& spec)
    {
        std::string key(spec.family.view());
        key += '/';
        key += std::to_string(static_cast<int>(spec.weight));
        key += spec.italic ? "i" : "n";
        if (auto it = metrics.find(key); it != metrics.end())
            return it->second;
        FaceMetrics result;
        UINT32 index = 0;
        BOOL exists = FALSE;
        ComPtr<IDWriteFontFamily> family;
        ComPtr<IDWriteFont> font;
        if (ensure_fonts(true) && SUCCEEDED(fonts->FindFamilyName(wide(spec.family.view()).c_str(), &index, &exists)) && exists
            && SUCCEEDED(fonts->GetFontFamily(index, family.put()))
            && SUCCEEDED(family->GetFirstMatchingFont(
                to_dwrite(spec.weight), DWRITE_FONT_STRETCH_NORMAL, to_dwrite_style(spec.italic), font.put()))) {
            DWRITE_FONT_METRICS m {};
            font->GetMetrics(&m);
            if (m.designUnitsPerEm > 0) {
                result.ascent = static_cast<float>(m.ascent) / m.designUnitsPerEm;
                result.descent = static_cast<float>(m.descent) / m.designUnitsPerEm;
            }
        }
        metrics.emplace(std::move(key), result);
        return result;
    }

    // One id per face: the same file, index and simulations give the same id even when
    // DirectWrite hands out a new face object for them.
    FontId id_of(IDWriteFontFace* face)
    {
        if (auto it = face_ids.find(face); it != face_ids.end())
            return it->second;
        std::string identity;
        UINT32 count = 0;
        if (SUCCEEDED(face->GetFiles(&count, nullptr)) && count > 0) {
            std::vector<IDWriteFontFile*> raw(count, nullptr);
            if (SUCCEEDED(face->GetFiles(&count, raw.data()))) {
                // GetFiles hands out a reference to each file.
                for (auto* file : raw) {
                    auto const owned = ComPtr<IDWriteFontFile>::adopt(file);
                    void const* key = nullptr;
                    UINT32 size = 0;
                    if (owned && SUCCEEDED(owned->GetReferenceKey(&key, &size)) && key)
                        identity.append(static_cast<char const*>(key), size);
                    identity += '\0';
                }
            }
        }
        identity += std::to_string(face->GetIndex());
        identity += '/';
        identity += std::to_string(static_cast<int>(face->GetSimulations()));

        face->AddRef();
        auto owned = ComPtr<IDWriteFontFace>::adopt(face);
        FontId id;
        if (auto it = identity_ids.find(identity); it != identity_ids.end()) {
            id = it->second;
        } else {
            id = FontId { static_cast<uint32_t>(faces.size()) };
            faces.push_back(owned);
            identity_ids.emplace(std::move(identity), id);
        }
        face_ids.emplace(face, id);
        // The map is keyed by the pointer: keep the object alive so the address is not reused.
        if (faces[id.value].get() != face)
            extra_faces.push_back(std::move(owned));
        return id;
    }
    std::vector<ComPtr<IDWriteFontFace>> extra_faces;

    // Formats are immutable once made, so one serves every layout of its font, size and locale.
    ComPtr<IDWriteTextFormat> format_for(FontSpec const& primary, float font_size)
    {
        std::string key = fmt::format("{}/{}/{}/{}", primary.family.view(), static_cast<int>(primary.weight),
            primary.italic ? 1 : 0, std::bit_cast<uint32_t>(font_size));
        if (auto it = formats.find(key); it != formats.end())
            return it->second;
        if (!ensure_fonts(true))
            return {};
        ComPtr<IDWriteTextFormat> format;
        HRESULT const hr
            = factory->CreateTextFormat(wide(primary.family.view()).c_str(), fonts.get(), to_dwrite(primary.weight),
                to_dwrite_style(primary.italic), DWRITE_FONT_STRETCH_NORMAL, font_size, locale.c_str(), format.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(log_target, "CreateTextFormat: {}", Error::from_hresult(hr, "CreateTextFormat"));
            return {};
        }
        if (formats.size() >= max_formats)
            formats.clear();
        formats.emplace(std::move(key), format);
        return format;
    }
    std::unordered_map<std::string, ComPtr<IDWriteTextFormat>> formats;
    static constexpr size_t max_formats = 256;

    ComPtr<IDWriteTextLayout> make_layout(Utf16Text const& text, float font_size, std::span<TextRun const> styles,
        FontSpec const& primary, float max_width);

    ShapedLine shape(std::string_view text, float font_size, std::span<TextRun const> runs);
    template<class StyleOf>
    void add_undrawn_trailing_clusters(
        ShapedLine& line, IDWriteTextLayout& layout, Utf16Text const& utf16, StyleOf const& style_of);
};

ComPtr<IDWriteTextLayout> DWriteTextSystem::Impl::make_layout(
    Utf16Text const& text, float font_size, std::span<TextRun const> styles, FontSpec const& primary, float max_width)
{
    auto format = format_for(primary, font_size);
    if (!format)
        return {};
    ComPtr<IDWriteTextLayout> layout;
    HRESULT hr = factory->CreateTextLayout(
        text.units.data(), static_cast<UINT32>(text.units.size()), format.get(), max_width, unbounded, layout.put());
    if (FAILED(hr)) {
        VUMO_LOG_WARN(log_target, "CreateTextLayout: {}", Error::from_hresult(hr, "CreateTextLayout"));
        return {};
    }

    size_t offset = 0;
    for (auto const& style : styles) {
        DWRITE_TEXT_RANGE const range { text.unit_of_byte(offset),
            text.unit_of_byte(offset + style.len_bytes) - text.unit_of_byte(offset) };
        offset += style.len_bytes;
        if (range.length == 0)
            continue;
        FontSpec spec = style.font;
        spec.family = resolve_family(spec.family);
        if (spec.family.view() != primary.family.view())
            layout->SetFontFamilyName(wide(spec.family.view()).c_str(), range);
        if (spec.weight != primary.weight)
            layout->SetFontWeight(to_dwrite(spec.weight), range);
        if (spec.italic != primary.italic)
            layout->SetFontStyle(to_dwrite_style(spec.italic), range);
        if (!spec.features.empty()) {
            ComPtr<IDWriteTypography> typography;
            if (SUCCEEDED(factory->CreateTypography(typography.put()))) {
                for (auto const& feature : spec.features) {
                    auto const& t = feature.tag;
                    auto const tag
                        = static_cast<DWRITE_FONT_FEATURE_TAG>(DWRITE_MAKE_OPENTYPE_TAG(t[0], t[1], t[2], t[3]));
                    typography->AddFontFeature(DWRITE_FONT_FEATURE { tag, feature.value });
                }
                layout->SetTypography(typography.get(), range);
            }
        }
    }
    return layout;
}

ShapedLine DWriteTextSystem::Impl::shape(std::string_view text, float font_size, std::span<TextRun const> runs)
{
    ShapedLine line;
    line.text = SharedString(text);
    line.font_size = font_size;
    if (text.empty())
        line.styles.assign(runs.begin(), runs.end());
    else
        line.styles = slice_runs(runs, 0, text.size());

    // Until the system collection is there, plain text is shaped with the faces GDI names; other
    // text waits for the collection.
    if (!ensure_fonts(false)) {
        if (auto early = shape_early(text, font_size, line))
            return std::move(*early);
    }

    FontSpec primary = line.styles.empty() ? FontSpec {} : line.styles.front().font;
    primary.family = resolve_family(primary.family);
    FaceMetrics const m = metrics_of(primary);
    line.ascent = m.ascent * font_size;
    line.descent = m.descent * font_size;
    if (text.empty())
        return line;

    Utf16Text const utf16 = to_utf16_text(text);
    auto layout = make_layout(utf16, font_size, line.styles, primary, unbounded);
    if (!layout)
        return line;
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);

    CaptureRenderer capture;
    if (HRESULT const hr = layout->Draw(nullptr, &capture, 0, 0); FAILED(hr)) {
        VUMO_LOG_WARN(log_target, "IDWriteTextLayout::Draw: {}", Error::from_hresult(hr, "Draw"));
        return line;
    }
    DWRITE_TEXT_METRICS metrics {};
    if (SUCCEEDED(layout->GetMetrics(&metrics)))
        line.width = metrics.widthIncludingTrailingWhitespace;
    add_runs(line, capture.runs, utf16);
    add_undrawn_trailing_clusters(line, *layout, utf16, [&](uint32_t byte) { return style_index(line, byte); });
    return line;
}

uint32_t DWriteTextSystem::Impl::style_index(ShapedLine const& line, uint32_t byte)
{
    size_t end = 0;
    for (size_t i = 0; i < line.styles.size(); ++i) {
        end += line.styles[i].len_bytes;
        if (byte < end)
            return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(line.styles.empty() ? 0 : line.styles.size() - 1);
}

// Glyph runs of a layout (in visual order) or of the early shaping, into the line's runs in
// logical order, split where the line's styles change.
void DWriteTextSystem::Impl::add_runs(ShapedLine& line, std::vector<CaptureRenderer::Run>& runs, Utf16Text const& utf16)
{
    std::stable_sort(runs.begin(), runs.end(),
        [](CaptureRenderer::Run const& a, CaptureRenderer::Run const& b) { return a.text_position < b.text_position; });
    for (auto const& run : runs) {
        FontId const font = id_of(run.face.get());
        auto positions = cluster_positions(run);
        if (!run.cluster_map.empty())
            split_merged_clusters(run, utf16.units, positions);
        bool const rtl = run.bidi_level % 2 == 1;
        float pen = run.origin_x;
        ShapedRun current;
        for (size_t g = 0; g < run.glyphs.size(); ++g) {
            ShapedGlyph glyph;
            glyph.glyph = run.glyphs[g];
            glyph.advance = run.advances[g];
            glyph.byte = utf16.byte_at(run.text_position + positions[g]);
            if (rtl) {
                pen -= glyph.advance;
                glyph.x = pen;
                glyph.offset_x = -run.offsets[g].advanceOffset;
            } else {
                glyph.x = pen;
                pen += glyph.advance;
                glyph.offset_x = run.offsets[g].advanceOffset;
            }
            glyph.offset_y = -run.offsets[g].ascenderOffset;
            uint32_t const style = style_index(line, glyph.byte);
            if (!current.glyphs.empty() && current.run_index != style) {
                line.runs.push_back(std::move(current));
                current = ShapedRun {};
            }
            if (current.glyphs.empty()) {
                current.font = font;
                current.run_index = style;
                current.bidi_level = run.bidi_level;
            }
            current.glyphs.push_back(glyph);
        }
        if (!current.glyphs.empty())
            line.runs.push_back(std::move(current));
    }
}

std::optional<std::wstring> DWriteTextSystem::Impl::early_family(SharedString const& requested)
{
    std::string const key(requested.view());
    if (auto it = early_families.find(key); it != early_families.end())
        return it->second;
    if (!gdi_faces_tried) {
        gdi_faces_tried = true;
        gdi_faces = GdiFaces::open(*factory);
    }
    std::optional<std::wstring> result;
    if (gdi_faces) {
        std::wstring const asked = wide(requested.view());
        if (!asked.empty() && gdi_faces->has_family(asked)) {
            result = asked;
        } else if (!ui_font.empty() && gdi_faces->has_family(ui_font)) {
            result = ui_font;
        } else {
            for (wchar_t const* name : fallback_families)
                if (gdi_faces->has_family(name)) {
                    result = name;
                    break;
                }
        }
    }
    early_families.emplace(key, result);
    return result;
}

std::optional<ShapedLine> DWriteTextSystem::Impl::shape_early(std::string_view text, float font_size, ShapedLine line)
{
    // Each style's face, as the collection will resolve it.
    std::vector<IDWriteFontFace*> faces;
    for (auto const& style : line.styles) {
        auto const family = early_family(style.font.family);
        IDWriteFontFace* const face = family ? gdi_faces->face(*family, style.font.weight, style.font.italic) : nullptr;
        if (!face)
            return std::nullopt;
        faces.push_back(face);
    }
    IDWriteFontFace* primary = nullptr;
    if (!faces.empty()) {
        primary = faces.front();
    } else if (auto const family = early_family(SharedString())) {
        primary = gdi_faces->face(*family, FontWeight::Normal, false);
    }
    if (!primary)
        return std::nullopt;
    FaceMetrics const m = face_metrics(*primary);
    line.ascent = m.ascent * font_size;
    line.descent = m.descent * font_size;
    if (text.empty())
        return line;

    // Only plain text, every character of it in its style's face: anything else takes a layout.
    Utf16Text const utf16 = to_utf16_text(text);
    uint32_t const length = static_cast<uint32_t>(utf16.units.size());
    std::vector<uint32_t> style_starts; // in units
    size_t byte = 0;
    for (auto const& style : line.styles) {
        style_starts.push_back(utf16.unit_of_byte(byte));
        byte += style.len_bytes;
    }
    for (auto const& [c, unit] : code_points(utf16.units, 0, length)) {
        if (needs_layout(c))
            return std::nullopt;
        auto const style = static_cast<size_t>(
            std::upper_bound(style_starts.begin(), style_starts.end(), unit) - style_starts.begin() - 1);
        UINT32 const code_point = c;
        UINT16 glyph = 0;
        if (FAILED(faces[style]->GetGlyphIndices(&code_point, 1, &glyph)) || glyph == 0)
            return std::nullopt;
    }

    if (!analyzer && FAILED(factory->CreateTextAnalyzer(analyzer.put())))
        return std::nullopt;
    ScriptAnalysis analysis(utf16.units, locale.c_str());
    if (FAILED(analyzer->AnalyzeScript(&analysis, 0, length, &analysis)) || analysis.runs.empty())
        return std::nullopt;
    std::sort(analysis.runs.begin(), analysis.runs.end(),
        [](ScriptAnalysis::Run const& a, ScriptAnalysis::Run const& b) { return a.start < b.start; });

    // One glyph run for each stretch of one style and one script.
    std::vector<CaptureRenderer::Run> runs;
    float pen = 0;
    size_t script = 0;
    for (size_t style = 0; style < line.styles.size(); ++style) {
        uint32_t const style_end = style + 1 < style_starts.size() ? style_starts[style + 1] : length;
        std::vector<DWRITE_FONT_FEATURE> features;
        for (auto const& feature : line.styles[style].font.features) {
            auto const& t = feature.tag;
            features.push_back({ static_cast<DWRITE_FONT_FEATURE_TAG>(DWRITE_MAKE_OPENTYPE_TAG(t[0], t[1], t[2], t[3])),
                feature.value });
        }
        DWRITE_TYPOGRAPHIC_FEATURES typographic { features.data(), static_cast<UINT32>(features.size()) };
        DWRITE_TYPOGRAPHIC_FEATURES const* feature_list = &typographic;
        for (uint32_t start = style_starts[style]; start < style_end;) {
            while (script + 1 < analysis.runs.size() && analysis.runs[script].start + analysis.runs[script].length <= start)
                ++script;
            auto const& script_run = analysis.runs[script];
            uint32_t const end = std::min(style_end, std::max(start + 1, script_run.start + script_run.length));
            UINT32 const count = end - start;
            CaptureRenderer::Run run;
            faces[style]->AddRef();
            run.face = ComPtr<IDWriteFontFace>::adopt(faces[style]);
            run.origin_x = pen;
            run.origin_y = 0;
            run.em_size = font_size;
            run.bidi_level = 0;
            run.text_position = start;
            run.cluster_map.resize(count);
            std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> text_properties(count);
            std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyph_properties;
            UINT32 glyphs = 0;
            HRESULT hr = E_NOT_SUFFICIENT_BUFFER;
            UINT32 const feature_count = features.empty() ? 0 : 1;
            for (UINT32 room = count * 3 / 2 + 16; hr == E_NOT_SUFFICIENT_BUFFER && room < 8 * count + 64; room *= 2) {
                run.glyphs.resize(room);
                glyph_properties.resize(room);
                hr = analyzer->GetGlyphs(utf16.units.data() + start, count, faces[style], FALSE, FALSE,
                    &script_run.script, locale.c_str(), nullptr, feature_count ? &feature_list : nullptr,
                    feature_count ? &count : nullptr, feature_count, room, run.cluster_map.data(),
                    text_properties.data(), run.glyphs.data(), glyph_properties.data(), &glyphs);
            }
            if (FAILED(hr))
                return std::nullopt;
            run.glyphs.resize(glyphs);
            run.advances.resize(glyphs);
            run.offsets.resize(glyphs);
            hr = analyzer->GetGlyphPlacements(utf16.units.data() + start, run.cluster_map.data(),
                text_properties.data(), count, run.glyphs.data(), glyph_properties.data(), glyphs, faces[style],
                font_size, FALSE, FALSE, &script_run.script, locale.c_str(), feature_count ? &feature_list : nullptr,
                feature_count ? &count : nullptr, feature_count, run.advances.data(), run.offsets.data());
            if (FAILED(hr))
                return std::nullopt;
            for (float advance : run.advances)
                pen += advance;
            runs.push_back(std::move(run));
            start = end;
        }
    }
    line.width = pen;
    add_runs(line, runs, utf16);
    return line;
}

// Some DirectWrite builds draw no glyphs for whitespace at the end of a line, though the line's
// width counts it. Carets and hits need a record for every cluster, so the missing ones are
// added after the last drawn glyph with the widths the layout's cluster metrics give.
template<class StyleOf>
void DWriteTextSystem::Impl::add_undrawn_trailing_clusters(
    ShapedLine& line, IDWriteTextLayout& layout, Utf16Text const& utf16, StyleOf const& style_of)
{
    if (line.runs.empty())
        return;
    uint32_t last_byte = 0;
    float right = 0;
    for (auto const& run : line.runs)
        for (auto const& glyph : run.glyphs) {
            last_byte = std::max(last_byte, glyph.byte);
            right = std::max(right, glyph.x + glyph.advance);
        }
    // Drawn glyphs that reach the line's end leave nothing out.
    if (right >= line.width - 0.01f)
        return;
    UINT32 count = 0;
    if (layout.GetClusterMetrics(nullptr, 0, &count) != E_NOT_SUFFICIENT_BUFFER || count == 0)
        return;
    std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
    if (FAILED(layout.GetClusterMetrics(clusters.data(), count, &count)))
        return;
    uint32_t unit = 0;
    for (UINT32 i = 0; i < count; ++i) {
        uint32_t const start = unit;
        unit += clusters[i].length;
        uint32_t const byte = utf16.byte_at(start);
        if (byte <= last_byte || start >= utf16.units.size())
            continue;
        ShapedRun& last = line.runs.back();
        IDWriteFontFace* face = faces[last.font.value].get();
        UINT32 code_point = utf16.units[start];
        if (code_point >= 0xD800 && code_point < 0xDC00 && start + 1 < utf16.units.size())
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (utf16.units[start + 1] - 0xDC00);
        UINT16 glyph_index = 0;
        face->GetGlyphIndices(&code_point, 1, &glyph_index);
        ShapedGlyph glyph;
        glyph.glyph = glyph_index;
        glyph.x = right;
        glyph.advance = clusters[i].width;
        glyph.byte = byte;
        right += glyph.advance;
        uint32_t const style = style_of(byte);
        if (last.run_index == style && last.bidi_level % 2 == 0) {
            last.glyphs.push_back(glyph);
        } else {
            ShapedRun run;
            run.font = last.font;
            run.run_index = style;
            run.glyphs.push_back(glyph);
            line.runs.push_back(std::move(run));
        }
    }
}

Result<std::unique_ptr<DWriteTextSystem>> DWriteTextSystem::create() { return create(std::nullopt); }

Result<std::unique_ptr<DWriteTextSystem>> DWriteTextSystem::create(std::optional<BackgroundFonts> background)
{
    auto impl = std::make_unique<Impl>();
    HRESULT hr = DWriteCreateFactory(
        DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(impl->factory.put()));
    if (FAILED(hr))
        return Error::from_hresult(hr, "DWriteCreateFactory");
    if (!background) {
        hr = impl->factory->GetSystemFontCollection(impl->fonts.put(), FALSE);
        if (FAILED(hr))
            return Error::from_hresult(hr, "GetSystemFontCollection");
    } else {
        // The factory is shared and free-threaded; the thread writes only its own results.
        Impl* const state = impl.get();
        auto thread = Thread::spawn("font-collection", [state, fonts = std::move(*background)](std::stop_token) {
            if (fonts.before_build_for_testing)
                fonts.before_build_for_testing();
            state->built_result = state->factory->GetSystemFontCollection(state->built_fonts.put(), FALSE);
            state->built.store(true, std::memory_order_release);
            if (fonts.on_ready)
                fonts.on_ready();
        });
        if (!thread)
            return thread.error();
        impl->fonts_thread = std::move(*thread);
    }

    wchar_t locale[LOCALE_NAME_MAX_LENGTH] {};
    if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0)
        impl->locale = locale;
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        impl->ui_font = metrics.lfMessageFont.lfFaceName;
    return std::unique_ptr<DWriteTextSystem>(new DWriteTextSystem(std::move(impl)));
}

DWriteTextSystem::DWriteTextSystem(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

DWriteTextSystem::~DWriteTextSystem() = default;

ShapedLine DWriteTextSystem::shape_line(std::string_view text, float font_size, std::span<TextRun const> runs)
{
    return m_impl->shape(text, font_size, runs);
}

WrappedText DWriteTextSystem::layout(std::string_view text, float font_size, std::span<TextRun const> runs,
    std::optional<float> wrap_width, float line_height)
{
    if (!wrap_width || text.empty())
        return TextSystem::layout(text, font_size, runs, wrap_width, line_height);

    auto const styles = slice_runs(runs, 0, text.size());
    FontSpec primary = styles.front().font;
    primary.family = m_impl->resolve_family(primary.family);
    Utf16Text const utf16 = to_utf16_text(text);
    auto layout = m_impl->make_layout(utf16, font_size, styles, primary, std::max(0.0f, *wrap_width));
    UINT32 count = 0;
    std::vector<DWRITE_LINE_METRICS> metrics;
    if (layout) {
        // A word wider than the line is broken inside rather than left sticking out.
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_EMERGENCY_BREAK);
        if (layout->GetLineMetrics(nullptr, 0, &count) == E_NOT_SUFFICIENT_BUFFER && count > 0) {
            metrics.resize(count);
            if (FAILED(layout->GetLineMetrics(metrics.data(), count, &count)))
                metrics.clear();
        }
    }
    if (metrics.empty())
        return TextSystem::layout(text, font_size, runs, wrap_width, line_height);

    WrappedText out;
    out.text = SharedString(text);
    out.line_height = line_height;
    uint32_t unit = 0;
    for (auto const& m : metrics) {
        uint32_t const from = utf16.byte_at(unit);
        uint32_t const to = utf16.byte_at(unit + m.length - std::min(m.length, m.newlineLength));
        unit += m.length;
        WrappedLine line;
        auto const line_styles = slice_runs(styles, from, to);
        line.line = shape_line(text.substr(from, to - from), font_size, line_styles);
        line.start = from;
        line.top = line_height * static_cast<float>(out.lines.size());
        std::string_view const shown = line.line.text.view();
        size_t const content = shown.find_last_not_of(" \t");
        if (content != std::string_view::npos)
            out.width = std::max(out.width, line.line.x_for_index(content + 1));
        out.lines.push_back(std::move(line));
    }
    // Text ending in a line feed has an empty last line, which DirectWrite may not report.
    if (unit < utf16.units.size() || (!text.empty() && text.back() == '\n' && metrics.back().newlineLength > 0)) {
        WrappedLine line;
        auto const from = utf16.byte_at(unit);
        line.line
            = shape_line(text.substr(from), font_size, slice_runs(styles, from, std::max<size_t>(from, text.size())));
        line.start = from;
        line.top = line_height * static_cast<float>(out.lines.size());
        out.lines.push_back(std::move(line));
    }
    return out;
}

FontSpec DWriteTextSystem::resolve(FontSpec const& spec)
{
    FontSpec result = spec;
    if (!m_impl->ensure_fonts(false)) {
        if (auto const family = m_impl->early_family(spec.family)) {
            result.family = SharedString(to_utf8(*family));
            return result;
        }
    }
    result.family = m_impl->resolve_family(spec.family);
    return result;
}

uint64_t DWriteTextSystem::generation()
{
    m_impl->ensure_fonts(false);
    return m_impl->generation;
}

std::vector<SharedString> DWriteTextSystem::font_families() { return m_impl->family_names(); }

void DWriteTextSystem::set_font_locale(std::string locale)
{
    if (locale.empty())
        return;
    m_impl->locale = wide(locale);
    m_impl->formats.clear();
}

IDWriteFontFace* DWriteTextSystem::face(FontId id) const
{
    return id.value < m_impl->faces.size() ? m_impl->faces[id.value].get() : nullptr;
}

IDWriteFactory* DWriteTextSystem::factory() const { return m_impl->factory.get(); }

} // namespace vumo::gui
