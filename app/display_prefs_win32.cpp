#include "app/display_prefs.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

namespace vumo::app {

namespace {

std::optional<uint32_t> windows_build()
{
    auto const version = windows_version();
    if (!version)
        return std::nullopt;
    return version->build;
}

std::optional<uint32_t> dynamic_scrollbars_value()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility", L"DynamicScrollbars", RRF_RT_REG_DWORD,
            nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<uint32_t> read_dynamic_scrollbars()
{
    DisplayFacts facts;
    BOOL animation = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animation, 0))
        facts.client_area_animation = animation != FALSE;
    facts.windows_build = windows_build();
    facts.dynamic_scrollbars = dynamic_scrollbars_value();
    set_display_prefs(display_prefs_from(facts));
    return facts.dynamic_scrollbars;
}

} // namespace vumo::app
