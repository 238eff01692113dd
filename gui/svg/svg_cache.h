#pragma once

// Icon documents by asset path ("icons/close.svg"), read through the application's asset source
// once and kept: views name their icons by path on every frame, and renderers key their own
// caches by the document, so one path must give the same document each time.
//
// UI thread only.

#include "gui/svg/svg_document.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vumo::gui::svg {

class DocumentCache {
public:
    // The bytes of the asset at a path, or nothing when there is none.
    using Loader = std::function<std::optional<std::string>(std::string_view path)>;

    explicit DocumentCache(Loader loader)
        : m_loader(std::move(loader))
    {
    }

    // The document at `path`; nullptr when there is no such asset or it is not a document we can
    // read (logged once; the path is not asked for again until `forget`).
    std::shared_ptr<Document const> get(std::string_view path);
    // Drops what is kept for `path`, so the next get reads it again.
    void forget(std::string_view path);
    size_t size() const { return m_documents.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    Loader m_loader;
    std::unordered_map<std::string, std::shared_ptr<Document const>, Hash, std::equal_to<>> m_documents;
};

} // namespace vumo::gui::svg
