#include "app/bench/fixture_entries.h"

#include <fmt/core.h>

namespace vumo::app {

std::string fixture_entry_name(uint64_t i, uint64_t existing)
{
    // The product wraps modulo 2^64 on purpose: it scatters the numbers like a hash.
    uint64_t const n = (i * 2654435761u) % 1'000'000u;
    switch (i % 4) {
    case 0:
        return fmt::format("Report {} final.txt.{}-{}", n, existing, i);
    case 1:
        return fmt::format("img_{:06}.JPG.{}-{}", n, existing, i);
    case 2:
        return fmt::format("notes-{}.md.{}-{}", n, existing, i);
    default:
        return fmt::format("Data{}.{}-{}", n, existing, i);
    }
}

} // namespace vumo::app
