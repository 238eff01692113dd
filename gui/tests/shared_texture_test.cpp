// Shared video textures: a frame's turn on a texture against a fake producer, and textures shared
// through Direct3D 11 (which need a display under Wine).

#include "gui/test/fake_shared_texture.h"
#include "gui/video/d3d11_shared_texture.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/windows/graphics_dlls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using Producer = test::FakeSharedTexture::Producer;

RasterImage picture(uint32_t width, uint32_t height, uint8_t blue)
{
    RasterImage image { width, height, {} };
    image.pixels.assign(image.stride() * height, 0xFF);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        image.pixels[i] = blue;
    return image;
}

TEST(SharedFrame, TakesTheTextureOnlyWhenTheProducerGaveItBack)
{
    struct Case {
        char const* name;
        Producer producer;
        uint64_t key;
        bool failing_read;
        bool frame;
        bool error;
        std::vector<std::string> calls;
    } const cases[] = {
        { "given back", Producer::Released, 0, false, true, false, { "acquire 0 8", "release 0" } },
        { "held by the producer", Producer::Holding, 0, false, false, false, { "acquire 0 8" } },
        { "given back under another key", Producer::Released, 1, false, false, false, { "acquire 0 8" } },
        { "producer died holding it", Producer::Abandoned, 0, false, true, false, { "acquire 0 8", "release 0" } },
        // The texture goes back even when its picture cannot be read.
        { "read fails", Producer::Released, 0, true, false, true, { "acquire 0 8", "release 0" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeSharedTexture texture(picture(4, 2, 0x40));
        texture.set_producer(c.producer, c.key);
        if (c.failing_read)
            texture.fail_next_read();
        auto const frame = take_shared_frame(texture);
        ASSERT_EQ(frame.has_value(), !c.error);
        if (frame) {
            ASSERT_EQ(frame->has_value(), c.frame);
            if (*frame) {
                EXPECT_EQ((*frame)->pixels, picture(4, 2, 0x40).pixels);
            }
        }
        EXPECT_FALSE(texture.held());
        EXPECT_EQ(texture.calls(), c.calls);
    }
}

// A producer in this process: a device of its own and one texture it shares.
class D3D11SharedTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!environment_variable("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(SUCCEEDED(windows::create_d3d11_device(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
            D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION, device.put(), nullptr, context.put())));
        auto made = make_d3d11_shared_texture_opener();
        ASSERT_TRUE(made.has_value()) << made.error().to_string();
        opener = std::move(*made);
    }

    // A 16 × 8 BGRA texture shared with `misc`, filled with `blue`; null when the system refuses.
    ComPtr<ID3D11Texture2D> make_texture(UINT misc, uint8_t blue)
    {
        D3D11_TEXTURE2D_DESC description {};
        description.Width = 16;
        description.Height = 8;
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        description.SampleDesc = { 1, 0 };
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        description.MiscFlags = misc;
        RasterImage const pixels = picture(16, 8, blue);
        D3D11_SUBRESOURCE_DATA data { pixels.pixels.data(), static_cast<UINT>(pixels.stride()), 0 };
        ComPtr<ID3D11Texture2D> texture;
        if (FAILED(device->CreateTexture2D(&description, &data, texture.put())))
            return {};
        return texture;
    }

    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    std::unique_ptr<SharedTextureOpener> opener;
};

TEST_F(D3D11SharedTexture, HandlesWithoutAUsableTextureAreRefused)
{
    // A handle that names nothing.
    EXPECT_FALSE(opener->open(0x7FF0).has_value());
    // A texture shared without a keyed mutex: the two sides could not take turns on it.
    auto const texture = make_texture(D3D11_RESOURCE_MISC_SHARED, 0x20);
    ASSERT_TRUE(texture.get());
    auto resource = texture.as<IDXGIResource>();
    ASSERT_TRUE(resource.has_value());
    HANDLE handle = nullptr;
    if (FAILED((*resource)->GetSharedHandle(&handle)))
        GTEST_SKIP() << "this system gives no shared handles of the older kind";
    auto const opened = opener->open(reinterpret_cast<uintptr_t>(handle));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), ErrorKind::Unsupported) << opened.error().to_string();
}

TEST_F(D3D11SharedTexture, FramesPassByTurnsThroughTheKeyedMutex)
{
    auto const texture
        = make_texture(D3D11_RESOURCE_MISC_SHARED_NTHANDLE | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX, 0x60);
    if (!texture.get())
        GTEST_SKIP() << "this system makes no textures shared with keyed mutexes";
    auto resource = texture.as<IDXGIResource1>();
    HANDLE handle = nullptr;
    if (!resource || FAILED((*resource)->CreateSharedHandle(nullptr, DXGI_SHARED_RESOURCE_READ, nullptr, &handle)))
        GTEST_SKIP() << "this system shares no textures through NT handles";
    auto opened = opener->open(reinterpret_cast<uintptr_t>(handle));
    CloseHandle(handle);
    auto producer_mutex = texture.as<IDXGIKeyedMutex>();
    if (!producer_mutex) {
        // The texture is shared, but it has no keyed mutex to take turns by (so under Wine):
        // opening refuses it, and no frame is ever read half written.
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().kind(), ErrorKind::Unsupported) << opened.error().to_string();
        return;
    }
    ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
    SharedTexture& shared = **opened;
    EXPECT_EQ(shared.width(), 16u);
    EXPECT_EQ(shared.height(), 8u);

    // While the producer holds the texture the frame is skipped.
    ASSERT_TRUE(SUCCEEDED((*producer_mutex)->AcquireSync(0, 1000)));
    auto skipped = take_shared_frame(shared);
    ASSERT_TRUE(skipped.has_value()) << skipped.error().to_string();
    EXPECT_FALSE(skipped->has_value());
    ASSERT_TRUE(SUCCEEDED((*producer_mutex)->ReleaseSync(0)));

    auto frame = take_shared_frame(shared);
    ASSERT_TRUE(frame.has_value()) << frame.error().to_string();
    ASSERT_TRUE(frame->has_value());
    EXPECT_EQ((*frame)->pixels, picture(16, 8, 0x60).pixels);
    // Given back: the producer takes it again at once.
    EXPECT_EQ((*producer_mutex)->AcquireSync(0, 0), S_OK);
    (*producer_mutex)->ReleaseSync(0);
}

} // namespace
} // namespace vumo::gui
