// The native build's versions of the application's calls into Windows that the settings reader
// reaches: the probe for retired tools finds none, and documents are not written (the parsers
// under test never write). Never part of the program.

#include "app/settings/atomic_write.h"
#include "app/settings/legacy_tools.h"

namespace vumo::app {

namespace {

class NoLegacyTools final : public LegacyToolProbe {
public:
    std::optional<std::string> environment(std::string_view) const override { return std::nullopt; }
    bool is_file(std::string_view) const override { return false; }
    std::optional<std::string> registry_string(RegistryRoot, std::string_view, std::string_view) const override
    {
        return std::nullopt;
    }
    std::optional<ShortcutTarget> shortcut(std::string_view) const override { return std::nullopt; }
};

} // namespace

LegacyToolProbe const& system_legacy_tool_probe()
{
    static NoLegacyTools const probe;
    return probe;
}

core::IoResult<void> write_json_atomically(std::string_view, std::string_view, std::string)
{
    return core::IoError::from_kind(core::IoErrorKind::Unsupported, "no files are written in the native build");
}

} // namespace vumo::app
