#pragma once

// Shaped lines kept for two frames. Views rebuild their text every frame, but mostly the same
// text: a line shaped in this frame or the one before comes from the cache, and lines unused for
// a whole frame are dropped. Truncated forms are cached beside their lines, by width. A new
// generation of the text system drops them all.
//
// UI thread only.

#include "gui/text/text_system.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::gui {

class LineCache {
public:
    explicit LineCache(TextSystem& text_system)
        : m_text_system(text_system)
    {
    }

    TextSystem& text_system() { return m_text_system; }

    std::shared_ptr<ShapedLine const> shape(std::string_view text, float font_size, std::span<TextRun const> runs);
    // The line cut to `max_width` with an ellipsis (the line itself when it fits).
    std::shared_ptr<ShapedLine const> truncate(
        std::string_view text, float font_size, std::span<TextRun const> runs, float max_width);

    // Drops what was not used in the frame now ending nor in the one before it.
    void end_frame();
    size_t size() const { return m_current.size() + m_previous.size(); }

private:
    struct Key {
        std::string text;
        float font_size;
        std::vector<TextRun> runs;
        float max_width; // negative: not truncated
    };
    struct KeyView {
        std::string_view text;
        float font_size;
        std::span<TextRun const> runs;
        float max_width;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(Key const& key) const { return (*this)(view(key)); }
        size_t operator()(KeyView const& key) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(Key const& a, Key const& b) const { return (*this)(view(a), view(b)); }
        bool operator()(Key const& a, KeyView const& b) const { return (*this)(view(a), b); }
        bool operator()(KeyView const& a, Key const& b) const { return (*this)(a, view(b)); }
        bool operator()(KeyView const& a, KeyView const& b) const;
    };
    using Map = std::unordered_map<Key, std::shared_ptr<ShapedLine const>, Hash, Equal>;

    static KeyView view(Key const& key) { return { key.text, key.font_size, key.runs, key.max_width }; }
    std::shared_ptr<ShapedLine const> lookup(KeyView const& key);
    void follow_generation();
    void store(KeyView const& key, std::shared_ptr<ShapedLine const> line);

    TextSystem& m_text_system;
    uint64_t m_generation = 0;
    Map m_current;
    Map m_previous;
};

} // namespace vumo::gui
