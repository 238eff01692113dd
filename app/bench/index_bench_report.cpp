#include "app/bench/index_bench_report.h"

#include "core/internal/decimal.h"

#include <fmt/core.h>

#include <algorithm>

namespace vumo::app {

namespace {

size_t code_points(std::string_view text)
{
    return static_cast<size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::string IndexMethod::text() const
{
    switch (kind) {
    case Kind::ServiceMft:
        return "NTFS master file table (search service)";
    case Kind::WalkNoService:
        return "directory walk (search service not installed)";
    case Kind::WalkNoAnswer:
        return "directory walk (not NTFS, or the search service didn't answer)";
    case Kind::WalkMftFailed:
        break;
    }
    return fmt::format("directory walk (master file table read failed: {})", failure);
}

std::string group_thousands(uint64_t value)
{
    auto const digits = fmt::format("{}", value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

uint64_t nearest_mebibytes(uint64_t bytes) { return (bytes + 524'288) / 1'048'576; }

std::string index_bench_text(IndexBenchReport const& report)
{
    std::string text;
    size_t width = 0;
    for (auto const& volume : report.volumes)
        width = std::max(width, volume.root.size());
    bool walked_without_service = false;
    for (auto const& volume : report.volumes) {
        // Roots are padded to the longest root's byte length, so that the methods line up for
        // the drive letters this is made for.
        auto const padding = width - std::min(width, code_points(volume.root));
        text += fmt::format("  {}{}  {}\n", volume.root, std::string(padding, ' '), volume.method.text());
        walked_without_service |= volume.method.kind == IndexMethod::Kind::WalkNoService;
    }
    text += fmt::format("  items      {}\n", group_thousands(report.items));
    text += fmt::format("  time       {:.1f} s\n", std::chrono::duration<double>(report.elapsed).count());
    text += fmt::format("  memory     peak {} MB, after {} MB (working set)\n",
        nearest_mebibytes(report.peak_working_set), nearest_mebibytes(report.working_set));
    text += fmt::format("  private    peak {} MB, after {} MB\n", nearest_mebibytes(report.peak_private),
        nearest_mebibytes(report.private_bytes));
    if (report.index_file_bytes)
        text += fmt::format("  index file {} MB\n", nearest_mebibytes(*report.index_file_bytes));
    else
        text += "  index file not saved\n";
    if (walked_without_service)
        text += "Settings \u203a Search \u203a Live updates installs the search service, which reads NTFS volumes from "
                "the master file table instead of walking them.\n";
    return text;
}

std::optional<uint32_t> index_bench_folder_process(std::string_view name)
{
    if (!name.starts_with(index_bench_folder_prefix))
        return std::nullopt;
    auto const digits = name.substr(index_bench_folder_prefix.size());
    auto const value = core::internal::parse_decimal(digits, UINT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

} // namespace vumo::app
