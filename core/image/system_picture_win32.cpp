#include "core/image/system_picture.h"
#include "platform/windows/wic_picture.h"

namespace vumo::core {

namespace {

class WicSystemPicture final : public SystemPicture {
public:
    explicit WicSystemPicture(WicPicture picture)
        : m_picture(std::move(picture))
    {
    }
    SystemPictureFacts facts() const override
    {
        auto const& facts = m_picture.facts();
        return { facts.width, facts.height, facts.bytes_per_pixel };
    }
    Result<RgbaPicture> decode(uint32_t width, uint32_t height) override { return m_picture.decode(width, height); }

private:
    WicPicture m_picture;
};

} // namespace

Result<std::unique_ptr<SystemPicture>> open_system_picture(std::span<uint8_t const> bytes)
{
    auto picture = WicPicture::open(bytes);
    if (!picture)
        return picture.error();
    return std::unique_ptr<SystemPicture>(std::make_unique<WicSystemPicture>(std::move(*picture)));
}

} // namespace vumo::core
