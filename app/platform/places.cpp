#include "app/platform/places.h"

#include "core/model/lower_case.h"

#include <algorithm>

namespace vumo::app {

void sort_places_by_name(std::vector<PlaceEntry>& places)
{
    std::vector<std::pair<std::string, PlaceEntry>> keyed;
    keyed.reserve(places.size());
    for (auto& place : places)
        keyed.emplace_back(core::to_lower(place.name), std::move(place));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = std::move(keyed[i].second);
}

} // namespace vumo::app
