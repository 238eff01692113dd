#include "ui/tests/gallery.h"

#include "gui/element/div.h"
#include "gui/keys/keystroke.h"
#include "gui/render/wic_image.h"
#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/utf.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace vumo::ui::test {

namespace {

constexpr Look looks[] = {
    { "light-100", false, false, 100 },
    { "light-125", false, false, 125 },
    { "dark-100", true, false, 100 },
    { "dark-125", true, false, 125 },
    { "darkgray-100", true, true, 100 },
    { "darkgray-125", true, true, 125 },
};

// One text system for every gallery window: making a DirectWrite factory costs more than a picture.
struct SharedText {
    std::unique_ptr<gui::DWriteTextSystem> text;
    std::unique_ptr<gui::DWriteGlyphRasterizer> rasterizer;
};

SharedText& shared_text()
{
    static SharedText shared = [] {
        SharedText made;
        auto created = gui::DWriteTextSystem::create();
        if (!created) {
            ADD_FAILURE() << "no text system for the gallery: " << created.error().to_string();
            return made;
        }
        made.text = std::move(*created);
        made.rasterizer = std::make_unique<gui::DWriteGlyphRasterizer>(*made.text);
        return made;
    }();
    return shared;
}

// $VUMO_ARTIFACTS, else the build tree's artifacts folder (the harness maps the build tree as drive
// V:), else the current folder; then "gallery" inside it.
std::wstring gallery_dir()
{
    wchar_t value[1024];
    DWORD const n = GetEnvironmentVariableW(L"VUMO_ARTIFACTS", value, 1024);
    std::wstring dir;
    if (n > 0 && n < 1024)
        dir.assign(value, n);
    else if (GetFileAttributesW(L"V:\\CMakeCache.txt") != INVALID_FILE_ATTRIBUTES)
        dir = L"V:\\artifacts";
    else
        dir = L"artifacts";
    CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\gallery";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

} // namespace

std::span<Look const> gallery_looks() { return looks; }

LookGuard::LookGuard(Look const& look)
{
    ThemeState& state = theme_state();
    state.reset();
    state.set_dark(look.dark);
    state.set_gray(look.gray);
    state.set_ui_scale(look.ui_scale);
}

LookGuard::LookGuard() { theme_state().reset(); }

LookGuard::~LookGuard() { theme_state().reset(); }

GalleryWindow::GalleryWindow(gui::test::TestApp& app, ViewBuilder view, gui::Size viewport)
    : m_app(app)
{
    SharedText& text = shared_text();
    m_renderer.set_glyph_rasterizer(text.rasterizer.get());
    gui::WindowOptions options;
    options.viewport = viewport;
    options.show = false;
    // The page behind the view is the window background of the look in force when it draws, with
    // its text colour.
    auto root = [view = std::move(view)](gui::Window& window, gui::App& app) -> gui::AnyElement {
        return gui::into_any_element(gui::div()
                                         .size_full()
                                         .bg(to_hsla(window_background_color()))
                                         .text_color(to_hsla(text_color()))
                                         .child(view(window, app)));
    };
    m_window = std::make_unique<gui::Window>(app, *text.text, options, std::move(root), &m_renderer);
    m_window->set_reduced_motion(true);
    redraw();
}

GalleryWindow::~GalleryWindow() = default;

void GalleryWindow::redraw()
{
    m_app.run_until_parked();
    m_window->refresh();
    m_window->draw_until_clean();
}

bool GalleryWindow::send(gui::PlatformInput const& input)
{
    bool const used = m_window->dispatch_input(input);
    m_app.run_until_parked();
    m_window->draw_until_clean();
    return used;
}

void GalleryWindow::move_mouse(gui::Point position) { send(gui::MouseMoveEvent { position, {}, std::nullopt }); }

void GalleryWindow::press(gui::Point position)
{
    move_mouse(position);
    send(gui::MouseDownEvent { gui::MouseButton::Left, position, {}, 1 });
}

void GalleryWindow::release(gui::Point position)
{
    send(gui::MouseUpEvent { gui::MouseButton::Left, position, {}, 1 });
}

void GalleryWindow::click(gui::Point position)
{
    press(position);
    release(position);
}

Result<void> GalleryWindow::keystrokes(std::string_view text)
{
    auto const keys = VUMO_TRY(gui::parse_keystrokes(text));
    for (auto const& key : keys) {
        send(gui::KeyDownEvent { key, false });
        if (key.key_char)
            send(gui::TextInputEvent { *key.key_char });
        send(gui::KeyUpEvent { key });
    }
    return {};
}

Result<gui::Bounds> GalleryWindow::bounds_of(std::string_view id) const
{
    std::optional<gui::Bounds> found;
    for (auto const& [global, record] : m_window->elements()) {
        if (record.id.to_string() != id)
            continue;
        if (found)
            return Error::from_kind(ErrorKind::InvalidInput, fmt::format("more than one element is {}", id));
        found = record.bounds;
    }
    if (!found)
        return Error::from_kind(ErrorKind::NotFound, fmt::format("no element is {}", id));
    return *found;
}

uint32_t GalleryWindow::rgb_at(int x, int y) const { return frame().at(x, y) & 0xFFFFFF; }

std::string GalleryWindow::save(std::string_view name) const
{
    gui::PixelBuffer const& pixels = frame();
    gui::RasterImage image;
    image.width = uint32_t(pixels.width());
    image.height = uint32_t(pixels.height());
    image.pixels.resize(image.stride() * image.height);
    if (!image.pixels.empty())
        std::memcpy(image.pixels.data(), pixels.data(), image.pixels.size());
    std::string const path = to_utf8(gallery_dir()) + "\\" + std::string(name) + ".png";
    auto const written = gui::write_png(image, path);
    return written ? path : "(not saved: " + written.error().to_string() + ")";
}

void shoot_all(std::string_view name, gui::Size viewport, ViewBuilder const& view, Pose const& pose,
    std::function<void(GalleryWindow&, Look const&)> const& check)
{
    for (Look const& look : gallery_looks()) {
        SCOPED_TRACE(look.name);
        LookGuard guard(look);
        gui::test::TestApp app;
        GalleryWindow window(app, view, viewport);
        if (pose)
            pose(window);
        std::string const path = window.save(fmt::format("{}-{}", name, look.name));
        EXPECT_FALSE(path.starts_with("(not saved")) << path;
        if (check)
            check(window, look);
    }
}

} // namespace vumo::ui::test
