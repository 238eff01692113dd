#include "formats/markdown_images.h"

#include "platform/utf.h"

#include <algorithm>

namespace vumo::formats {

namespace {

void collect_text(RichText const& text, std::vector<std::string>& sources)
{
    for (auto const& image : text.images) {
        if (local_image_path(image.src) && std::ranges::find(sources, image.src) == sources.end())
            sources.push_back(image.src);
    }
}

void collect_blocks(std::vector<MarkdownBlock> const& blocks, std::vector<std::string>& sources)
{
    for (auto const& block : blocks) {
        if (auto const* heading = std::get_if<MarkdownHeading>(&block.value)) {
            collect_text(heading->text, sources);
        } else if (auto const* paragraph = std::get_if<MarkdownParagraph>(&block.value)) {
            collect_text(paragraph->text, sources);
        } else if (auto const* quote = std::get_if<MarkdownQuote>(&block.value)) {
            collect_blocks(quote->blocks, sources);
        } else if (auto const* list = std::get_if<MarkdownList>(&block.value)) {
            for (auto const& item : list->items)
                collect_blocks(item.blocks, sources);
        } else if (auto const* table = std::get_if<MarkdownTable>(&block.value)) {
            for (auto const& cell : table->head)
                collect_text(cell, sources);
            for (auto const& row : table->rows) {
                for (auto const& cell : row)
                    collect_text(cell, sources);
            }
        }
    }
}

std::string upper_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool is_device_name(std::string_view component)
{
    std::string const base = upper_ascii(component.substr(0, component.find('.')));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

bool refused_component(std::string_view component)
{
    if (component == "..")
        return true;
    for (size_t i = 0; i < component.size();) {
        size_t next = i;
        auto const c = decode_utf8(component, next, Surrogates::Reject);
        if (!c)
            return true;
        if (*c == '?' || *c == '*' || *c == ':' || *c == '"' || *c == '<' || *c == '>' || *c == '|' || *c <= 0x1F
            || (*c >= 0x7F && *c <= 0x9F))
            return true;
        i = next;
    }
    if (component.ends_with(' ') || component.ends_with('.'))
        return true;
    return is_device_name(component);
}

} // namespace

std::vector<std::string> collect_image_sources(std::vector<MarkdownBlock> const& blocks)
{
    std::vector<std::string> sources;
    collect_blocks(blocks, sources);
    return sources;
}

std::optional<std::string> local_image_path(std::string_view src)
{
    std::string text(src.substr(0, src.find_first_of("?#")));
    if (text.find('%') != std::string::npos) {
        std::string decoded;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                // The two characters after it read as a hexadecimal byte; "+F" reads as F.
                char const first = text[i + 1];
                char const second = text[i + 2];
                int value = -1;
                if (first == '+' && hex_digit_value(second) >= 0)
                    value = hex_digit_value(second);
                else if (hex_digit_value(first) >= 0 && hex_digit_value(second) >= 0)
                    value = hex_digit_value(first) * 16 + hex_digit_value(second);
                if (value >= 0) {
                    decoded.push_back(static_cast<char>(value));
                    i += 2;
                    continue;
                }
            }
            decoded.push_back(text[i]);
        }
        if (!is_valid_utf8(decoded))
            return std::nullopt;
        text = std::move(decoded);
    }
    std::ranges::replace(text, '\\', '/');
    if (text.starts_with('/'))
        return std::nullopt;
    std::string path;
    size_t at = 0;
    while (at <= text.size()) {
        size_t const slash = text.find('/', at);
        size_t const end = slash == std::string::npos ? text.size() : slash;
        std::string_view const component = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (refused_component(component))
            return std::nullopt;
        if (!path.empty())
            path += '\\';
        path += component;
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

} // namespace vumo::formats
