#pragma once

// The real Win32 platform as tests make it: the fixed text system, so that text measures the
// same on every machine, the CPU renderer, and no quit when a test closes its last window; and a
// fixture holding it with its App, skipped where there is no display.

#include "gui/app/app.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/text/fixed_text_system.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

// Fixtures that open real windows derive from it; their SetUp calls this one first and stops
// when `app` is empty (skipped or failed).
class Win32AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!environment_variable("DISPLAY"))
            GTEST_SKIP() << "no display";
        auto created = create_test_win32_platform();
        ASSERT_TRUE(created) << created.error().to_string();
        platform = created->get();
        app = std::make_unique<App>(std::move(*created));
    }
    void TearDown() override { app.reset(); }

    // Opens a window drawn by `render`: its native window, or null (with a test failure) when it
    // could not be opened.
    NativeWindow* open_window(WindowOptions const& options, RootBuilder render)
    {
        auto id = app->open_window(options, std::move(render));
        if (!id) {
            ADD_FAILURE() << id.error().to_string();
            return nullptr;
        }
        NativeWindow* native = platform->window(*id);
        EXPECT_TRUE(native);
        return native;
    }

    void settle() { platform->run_once(*app, std::chrono::milliseconds(0)); }
    bool run_until(std::move_only_function<bool()> done)
    {
        return platform->run_until(*app, std::move(done), std::chrono::seconds(5));
    }

    Win32Platform* platform = nullptr;
    std::unique_ptr<App> app;
};

} // namespace vumo::gui::test
