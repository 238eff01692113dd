#pragma once

// Whether an item is larger than its volume's recycle bin may hold, by the rule Windows applies:
// only fixed drives have a maximum; a volume set to delete at once has none; a size policy gives
// a share of the volume's size; otherwise the volume's own capacity, where it has one. An item
// too big for its bin would be deleted for good by Windows' own recycle, so such items are taken
// out beforehand and the user is asked.
//
// A rule lives for one operation: each volume is asked once.

#include "core/fs/file_system.h"
#include "fileops/recycle_settings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::fileops {

// What the maximum of one volume's bin is made from.
struct BinVolumeFacts {
    bool fixed = false;
    std::optional<VolumeBinSettings> settings;
    std::optional<uint32_t> size_policy_percent; // "RecycleBinSize" of the user's, else the machine's policies
    std::optional<uint64_t> total_bytes; // the volume's size
};

// The most bytes the bin may hold; none when there is no maximum.
std::optional<uint64_t> bin_maximum(BinVolumeFacts const& facts);

// The bytes of the files below a folder, links neither entered nor counted. `complete` is false
// when a folder could not be listed; the walk stops as soon as the sum passes `limit`.
struct ContentSize {
    bool complete = false;
    uint64_t bytes = 0;
};
ContentSize folder_content_size(core::FileSystem const& files, std::string_view folder, uint64_t limit);

class BinSizeRule {
public:
    // The volume facts of a root ("C:\"); the system's by default.
    using FactsSource = std::function<BinVolumeFacts(std::string_view root)>;

    // Without a source: the system's facts, or those a test set.
    explicit BinSizeRule(FactsSource facts = nullptr, core::SharedFileSystem files = nullptr);

    // Only for a path with a drive letter ("C:\…", also behind "\\?\"); a link, a reparse point
    // or an item whose facts cannot be read is never too big.
    bool is_too_big(std::string_view path);

    static BinVolumeFacts system_bin_volume_facts(std::string_view root);

    static void set_facts_for_testing(std::optional<FactsSource> facts);

private:
    FactsSource m_facts;
    core::SharedFileSystem m_files;
    std::map<std::string, std::optional<uint64_t>> m_maximum; // by root, asked once
};

} // namespace vumo::fileops
