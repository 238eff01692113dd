#include "gui/text/line_cache.h"

#include <algorithm>
#include <functional>

namespace vumo::gui {

size_t LineCache::Hash::operator()(KeyView const& key) const
{
    size_t h = std::hash<std::string_view>()(key.text);
    auto combine = [&h](size_t value) { h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    combine(std::hash<float>()(key.font_size));
    combine(std::hash<float>()(key.max_width));
    for (auto const& run : key.runs) {
        combine(run.len_bytes);
        combine(std::hash<std::string_view>()(run.font.family.view()));
        combine(static_cast<size_t>(run.font.weight));
    }
    return h;
}

bool LineCache::Equal::operator()(KeyView const& a, KeyView const& b) const
{
    return a.text == b.text && a.font_size == b.font_size && a.max_width == b.max_width
        && std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end());
}

void LineCache::follow_generation()
{
    if (uint64_t const generation = m_text_system.generation(); generation != m_generation) {
        m_generation = generation;
        m_current.clear();
        m_previous.clear();
    }
}

std::shared_ptr<ShapedLine const> LineCache::lookup(KeyView const& key)
{
    follow_generation();
    if (auto hit = m_current.find(key); hit != m_current.end())
        return hit->second;
    if (auto hit = m_previous.find(key); hit != m_previous.end()) {
        auto line = hit->second;
        m_current.insert(m_previous.extract(hit));
        return line;
    }
    return nullptr;
}

void LineCache::store(KeyView const& key, std::shared_ptr<ShapedLine const> line)
{
    m_current.emplace(Key { std::string(key.text), key.font_size, { key.runs.begin(), key.runs.end() }, key.max_width },
        std::move(line));
}

std::shared_ptr<ShapedLine const> LineCache::shape(
    std::string_view text, float font_size, std::span<TextRun const> runs)
{
    KeyView const key { text, font_size, runs, -1 };
    if (auto line = lookup(key))
        return line;
    auto line = std::make_shared<ShapedLine const>(m_text_system.shape_line(text, font_size, runs));
    store(key, line);
    return line;
}

std::shared_ptr<ShapedLine const> LineCache::truncate(
    std::string_view text, float font_size, std::span<TextRun const> runs, float max_width)
{
    auto full = shape(text, font_size, runs);
    if (full->width <= max_width)
        return full;
    KeyView const key { text, font_size, runs, std::max(0.0f, max_width) };
    if (auto line = lookup(key))
        return line;
    auto line = std::make_shared<ShapedLine const>(m_text_system.truncate(*full, key.max_width));
    store(key, line);
    return line;
}

void LineCache::end_frame()
{
    m_previous = std::move(m_current);
    m_current = Map {};
}

} // namespace vumo::gui
