#include "fileops/recycle_bin.h"

#include "platform/utf.h"

#include <unordered_map>

namespace vumo::fileops {

std::vector<BinPair> pair_bin_entries(std::vector<BinFolderEntry> const& entries, size_t& records)
{
    std::unordered_map<std::string, bool> data; // suffix → is a folder
    std::vector<std::string> suffixes;
    for (auto const& entry : entries) {
        if (entry.name.size() < 2 || !is_valid_utf8(entry.name))
            continue;
        std::string suffix = entry.name.substr(2);
        if (entry.name.starts_with("$R"))
            data[std::move(suffix)] = entry.is_folder && !entry.is_link;
        else if (entry.name.starts_with("$I") && !entry.is_folder && !entry.is_link)
            suffixes.push_back(std::move(suffix));
    }
    records = suffixes.size();
    std::vector<BinPair> pairs;
    for (auto& suffix : suffixes) {
        auto const found = data.find(suffix);
        if (found != data.end())
            pairs.push_back({ std::move(suffix), found->second });
    }
    return pairs;
}

} // namespace vumo::fileops
