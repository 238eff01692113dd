#include "gui/element/element_id.h"

#include <fmt/format.h>

namespace vumo::gui {
namespace {

// FNV-1a over the bytes, then a final mix so that nearby inputs spread over all 64 bits.
uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

uint64_t hash_bytes(std::string_view bytes, uint64_t h)
{
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace

std::string ElementId::to_string() const
{
    if (index)
        return fmt::format("{}#{}", name.view(), *index);
    return name.to_string();
}

uint64_t ElementId::hash() const
{
    uint64_t h = hash_bytes(name.view(), 0xcbf29ce484222325ull);
    // A plain name and a name with a number never hash alike, nor do "a#1" and ("a", 1).
    h = hash_bytes(index ? std::string_view("\x01", 1) : std::string_view("\x00", 1), h);
    if (index)
        h ^= mix(*index + 1);
    return mix(h);
}

GlobalElementId GlobalElementId::child(ElementId const& id) const
{
    return { mix(value * 0x9e3779b97f4a7c15ull ^ id.hash()) };
}

GlobalElementId GlobalElementId::from_path(std::initializer_list<ElementId> path)
{
    GlobalElementId id = root();
    for (auto const& element : path)
        id = id.child(element);
    return id;
}

} // namespace vumo::gui
