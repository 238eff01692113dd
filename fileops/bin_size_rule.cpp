#include "fileops/bin_size_rule.h"

#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "fileops/path_join.h"
#include "platform/locked.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vumo::fileops {

namespace {

uint64_t saturating_add(uint64_t a, uint64_t b)
{
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// "C:\" of "C:\…" or "\\?\C:\…"; none for any other path.
std::optional<std::string> drive_root(std::string_view path)
{
    if (path.starts_with("\\\\?\\"))
        path.remove_prefix(4);
    if (path.size() < 2 || path[1] != ':')
        return std::nullopt;
    char const letter = path[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return std::nullopt;
    return std::string { letter, ':', '\\' };
}

Locked<std::optional<BinSizeRule::FactsSource>>& facts_for_testing()
{
    static Locked<std::optional<BinSizeRule::FactsSource>> facts;
    return facts;
}

} // namespace

std::optional<uint64_t> bin_maximum(BinVolumeFacts const& facts)
{
    if (!facts.fixed)
        return std::nullopt;
    if (facts.settings && facts.settings->nuke_on_delete)
        return std::nullopt;
    if (facts.size_policy_percent) {
        if (!facts.total_bytes || *facts.total_bytes == 0)
            return std::nullopt;
        return *facts.total_bytes / 100 * std::min<uint32_t>(*facts.size_policy_percent, 100);
    }
    if (facts.settings)
        return facts.settings->capacity_bytes();
    return std::nullopt;
}

ContentSize folder_content_size(core::FileSystem const& files, std::string_view folder, uint64_t limit)
{
    ContentSize size { true, 0 };
    std::vector<std::string> pending { std::string(folder) };
    while (!pending.empty()) {
        std::string const current = std::move(pending.back());
        pending.pop_back();
        auto reader = files.read_dir(current);
        if (!reader)
            return { false, size.bytes };
        while (auto next = (*reader)->next()) {
            if (!*next)
                return { false, size.bytes };
            core::Entry const& entry = **next;
            if (entry.kind.is_folder()) {
                pending.push_back(path_join(current, entry.name));
            } else if (entry.kind.is_file()) {
                size.bytes = saturating_add(size.bytes, entry.size);
                if (size.bytes > limit)
                    return size;
            }
        }
    }
    return size;
}

BinSizeRule::BinSizeRule(FactsSource facts, core::SharedFileSystem files)
    : m_facts(std::move(facts))
    , m_files(files ? std::move(files) : core::local_file_system())
{
    if (!m_facts) {
        m_facts = facts_for_testing().with_locked(
            [](std::optional<FactsSource> const& set) { return set.value_or(FactsSource(system_bin_volume_facts)); });
    }
}

void BinSizeRule::set_facts_for_testing(std::optional<FactsSource> facts)
{
    facts_for_testing().with_locked([&](std::optional<FactsSource>& slot) { slot = std::move(facts); });
}

bool BinSizeRule::is_too_big(std::string_view path)
{
    auto const root = drive_root(path);
    if (!root)
        return false;
    auto found = m_maximum.find(*root);
    if (found == m_maximum.end())
        found = m_maximum.emplace(*root, bin_maximum(m_facts(*root))).first;
    if (!found->second)
        return false;
    uint64_t const maximum = *found->second;
    constexpr uint32_t reparse_point = 0x400;
    auto const facts = m_files->stat(path);
    if (!facts || facts->kind.which() == core::EntryKind::Case::Link || (facts->attributes & reparse_point))
        return false;
    if (facts->kind.is_folder()) {
        auto const content = folder_content_size(*m_files, path, maximum);
        return content.complete && content.bytes > maximum;
    }
    return facts->size > maximum;
}

} // namespace vumo::fileops
