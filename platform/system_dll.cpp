#include "platform/system_dll.h"

#include "platform/log.h"

namespace vumo {

DllAvailability::DllAvailability(Loader loader)
    : m_loader(std::move(loader))
{
}

bool DllAvailability::available(std::string_view name)
{
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return m_known.with_locked([&](auto& known) {
        if (auto const it = known.find(key); it != known.end())
            return it->second;
        bool const loaded = m_loader(name);
        if (!loaded)
            VUMO_LOG_INFO("vumo_platform::windows::dll",
                "{} is missing from this Windows; the features that need it are off", name);
        known.emplace(std::move(key), loaded);
        return loaded;
    });
}

} // namespace vumo
