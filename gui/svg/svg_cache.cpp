#include "gui/svg/svg_cache.h"

#include "platform/log.h"

#include <fmt/format.h>

namespace vumo::gui::svg {

std::shared_ptr<Document const> DocumentCache::get(std::string_view path)
{
    if (auto it = m_documents.find(path); it != m_documents.end())
        return it->second;
    std::shared_ptr<Document const> document;
    if (auto bytes = m_loader ? m_loader(path) : std::nullopt) {
        auto parsed = parse_document(*bytes);
        if (parsed)
            document = std::make_shared<Document const>(std::move(*parsed));
        else
            VUMO_LOG_WARN("gui.svg", "{}: {}", path, parsed.error());
    } else {
        VUMO_LOG_WARN("gui.svg", "{}: no such asset", path);
    }
    m_documents.emplace(std::string(path), document);
    return document;
}

void DocumentCache::forget(std::string_view path)
{
    if (auto it = m_documents.find(path); it != m_documents.end())
        m_documents.erase(it);
}

} // namespace vumo::gui::svg
