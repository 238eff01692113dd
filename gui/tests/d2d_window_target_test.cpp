// The swap-chain target on a real window: frames reach the back buffer, a resize resizes it, and
// after a lost device the renderer starts again on a new one.

#include "gui/render/d2d/window_target.h"
#include "gui/tests/d2d_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace vumo::gui {
namespace {

using test::pixel;
using test::Rgba8;
using test::to_rgba;

LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcW(window, message, w, l);
}

// A plain top-level window, destroyed with the value.
class TestWindow {
public:
    TestWindow()
    {
        WNDCLASSW window_class {};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"VumoD2dTargetTest";
        RegisterClassW(&window_class);
        m_window = CreateWindowExW(0, L"VumoD2dTargetTest", L"target test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (m_window)
            ShowWindow(m_window, SW_SHOWNOACTIVATE);
    }
    ~TestWindow()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    TestWindow(TestWindow const&) = delete;
    TestWindow& operator=(TestWindow const&) = delete;

    HWND handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

TEST(D2dWindowTarget, FramesReachTheBackBufferThroughResizesAndALostDevice)
{
    // Under Wine, windows and Direct3D both need the X display.
    if (test::display_missing())
        GTEST_SKIP() << "no X display for a window under Wine";
    ComApartment com;
    TestWindow window;
    ASSERT_TRUE(window.handle());
    auto created = WindowTarget::create(window.handle());
    ASSERT_TRUE(created) << created.error().to_string();
    WindowTarget* target = created->get();
    target->set_capture(true);

    auto store = std::make_shared<ImageStore>();
    RasterImage dot;
    dot.width = 1;
    dot.height = 1;
    dot.pixels = { 0, 0, 255, 255 };
    ImageId const red = store->add(dot);
    D2dRenderer renderer(std::move(*created), { .images = store });
    EXPECT_NE(render_adapter_luid(), 0u);

    auto scene_for = [&](Size viewport) {
        Scene scene;
        ContentMask const whole { { { 0, 0 }, viewport } };
        Quad ground;
        ground.bounds = whole.bounds;
        ground.background = to_rgba({ 20, 120, 220, 255 });
        scene.push(ground, whole);
        scene.push(Image { { { 10, 10 }, { 20, 20 } }, red, {}, 1 }, whole);
        return scene;
    };
    struct {
        char const* step;
        Size viewport;
        float scale;
        bool lose_device;
    } const frames[] = {
        { "first frame", { 200, 100 }, 1, false },
        { "larger", { 260, 150 }, 1, false },
        { "scaled", { 130, 75 }, 2, false },
        { "after a lost device", { 130, 75 }, 2, true },
    };
    uint64_t generation = target->device_generation();
    for (auto const& f : frames) {
        SCOPED_TRACE(f.step);
        if (f.lose_device)
            target->drop_device();
        renderer.draw(scene_for(f.viewport), f.viewport, f.scale);
        ASSERT_TRUE(renderer.last_result()) << renderer.last_result().error().to_string();
        ASSERT_TRUE(target->captured());
        auto const& image = *target->captured();
        EXPECT_EQ(image.width, uint32_t(f.viewport.width * f.scale));
        EXPECT_EQ(image.height, uint32_t(f.viewport.height * f.scale));
        EXPECT_TRUE(test::near_colour(pixel(image, image.width - 2, image.height - 2), { 20, 120, 220, 255 }, 1));
        uint32_t const inside_image = uint32_t(20 * f.scale);
        EXPECT_TRUE(test::near_colour(pixel(image, inside_image, inside_image), { 255, 0, 0, 255 }, 1));
        EXPECT_EQ(renderer.cached_images(), 1u);
        if (f.lose_device) {
            EXPECT_GT(target->device_generation(), generation);
        }
        generation = target->device_generation();
    }
}

} // namespace
} // namespace vumo::gui
