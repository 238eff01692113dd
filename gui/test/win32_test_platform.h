#pragma once

// The real Win32 platform as tests make it: the fixed text system, so that text measures the
// same on every machine, the CPU renderer, and no quit when a test closes its last window.

#include "gui/platform/win32/win32_platform.h"
#include "gui/text/fixed_text_system.h"

#include <memory>

namespace vumo::gui::test {

inline Result<std::unique_ptr<Win32Platform>> create_test_win32_platform()
{
    Win32PlatformOptions options;
    options.text_system = std::make_unique<FixedTextSystem>();
    options.renderer = RendererKind::Cpu;
    options.quit_when_last_window_closes = false;
    return Win32Platform::create(std::move(options));
}

} // namespace vumo::gui::test
