#include "gui/test/fake_shared_texture.h"

namespace vumo::gui::test {

Result<bool> FakeSharedTexture::acquire(uint64_t key, std::chrono::milliseconds timeout)
{
    m_calls.push_back("acquire " + std::to_string(key) + " " + std::to_string(timeout.count()));
    if (m_held)
        return Error::from_kind(ErrorKind::InvalidInput, "the shared texture is taken already");
    bool const free = m_producer == Producer::Abandoned || (m_producer == Producer::Released && m_key == key);
    if (!free)
        return false;
    m_held = true;
    return true;
}

Result<RasterImage> FakeSharedTexture::read()
{
    if (!m_held)
        return Error::from_kind(ErrorKind::InvalidInput, "a shared texture is read only while it is taken");
    if (std::exchange(m_fail_read, false))
        return Error::from_kind(ErrorKind::Other, "the device was lost");
    return m_picture;
}

Result<void> FakeSharedTexture::release(uint64_t key)
{
    m_calls.push_back("release " + std::to_string(key));
    if (!m_held)
        return Error::from_kind(ErrorKind::InvalidInput, "the shared texture was not taken");
    m_held = false;
    m_producer = Producer::Released;
    m_key = key;
    return {};
}

} // namespace vumo::gui::test
