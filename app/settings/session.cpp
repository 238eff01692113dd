#include "app/settings/session.h"

namespace vumo::app {

void merge_table_time(std::map<std::string, TableTime>& map, std::string const& key, TableTime record)
{
    auto stored = map.find(key);
    if (stored == map.end()) {
        map.emplace(key, std::move(record));
        return;
    }
    bool const replaces = record.done || (!stored->second.done && record.ms > stored->second.ms);
    if (!replaces)
        return;
    for (auto const& member : stored->second.rest) {
        if (!record.rest.contains(member.key))
            record.rest.insert(member.key, member.value);
    }
    stored->second = std::move(record);
}

} // namespace vumo::app
