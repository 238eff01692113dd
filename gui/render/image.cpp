#include "gui/render/image.h"

namespace vumo::gui {

ImageId ImageStore::add(RasterImage image)
{
    auto shared = std::make_shared<RasterImage const>(std::move(image));
    std::lock_guard lock(m_mutex);
    ImageId const id { ++m_last_id };
    m_images.emplace(id, std::move(shared));
    return id;
}

std::shared_ptr<RasterImage const> ImageStore::get(ImageId id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_images.find(id);
    return it == m_images.end() ? nullptr : it->second;
}

bool ImageStore::remove(ImageId id)
{
    std::lock_guard lock(m_mutex);
    return m_images.erase(id) > 0;
}

size_t ImageStore::size() const
{
    std::lock_guard lock(m_mutex);
    return m_images.size();
}

} // namespace vumo::gui
