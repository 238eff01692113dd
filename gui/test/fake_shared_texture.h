#pragma once

// A shared texture for tests, behind the interface the Direct3D one has: the test plays the
// producer, holding the texture or giving it back under a key, or dying while holding it, and
// sees each acquire and release the consumer made.

#include "gui/video/shared_texture.h"

#include <string>
#include <vector>

namespace vumo::gui::test {

class FakeSharedTexture final : public SharedTexture {
public:
    enum class Producer : uint8_t {
        // Gave the texture back under `key`.
        Released,
        // Writes into it: an acquire waits its whole time out.
        Holding,
        // Went away holding it: the next acquire gets it.
        Abandoned,
    };

    explicit FakeSharedTexture(RasterImage picture)
        : m_picture(std::move(picture))
    {
    }

    void set_producer(Producer producer, uint64_t key = 0)
    {
        m_producer = producer;
        m_key = key;
    }
    void set_picture(RasterImage picture) { m_picture = std::move(picture); }
    // The next read fails, as a lost device would make it.
    void fail_next_read() { m_fail_read = true; }
    bool held() const { return m_held; }
    // "acquire K T" (key, time out in ms) and "release K", in order.
    std::vector<std::string> const& calls() const { return m_calls; }

    uint32_t width() const override { return m_picture.width; }
    uint32_t height() const override { return m_picture.height; }
    Result<bool> acquire(uint64_t key, std::chrono::milliseconds timeout) override;
    Result<RasterImage> read() override;
    Result<void> release(uint64_t key) override;

private:
    RasterImage m_picture;
    Producer m_producer = Producer::Released;
    uint64_t m_key = 0;
    bool m_held = false;
    bool m_fail_read = false;
    std::vector<std::string> m_calls;
};

} // namespace vumo::gui::test
