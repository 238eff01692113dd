#include "core/watch/watch_registry.h"

#include "core/fs/local_paths.h"
#include "core/model/lower_case.h"
#include "platform/log.h"

#include <unordered_set>

namespace vumo::core {

namespace {

constexpr std::string_view log_target = "vumo_core::watches";

// Process-wide, made on first use and never destroyed (watches may be dropped while the process
// exits).
Locked<std::unordered_set<std::string>>& released_volumes()
{
    static auto* volumes = new Locked<std::unordered_set<std::string>>();
    return *volumes;
}

Locked<std::vector<std::weak_ptr<RegisteredWatch>>>& registry_list()
{
    static auto* list = new Locked<std::vector<std::weak_ptr<RegisteredWatch>>>();
    return *list;
}

// What a WatchGuard owns: dropping it closes the watch for good, even while the device-notice
// thread holds the watch for a moment.
class RegistryGuard {
public:
    explicit RegistryGuard(std::shared_ptr<RegisteredWatch> watch)
        : m_watch(std::move(watch))
    {
    }
    ~RegistryGuard()
    {
        // A port watch's handle only posts its removal when dropped, so holding the slot is brief.
        m_watch->slot.with_locked([](RegisteredWatch::Slot& slot) {
            slot.ended = true;
            slot.handle.reset();
        });
    }
    RegistryGuard(RegistryGuard const&) = delete;
    RegistryGuard& operator=(RegistryGuard const&) = delete;

private:
    std::shared_ptr<RegisteredWatch> m_watch;
};

std::string ascii_upper(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

std::optional<std::string> registry_volume_key(std::string_view path)
{
    using Kind = PathPrefix::Kind;
    auto const prefix = parse_path_prefix(path);
    auto const text = path.substr(0, prefix.length);
    switch (prefix.kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Disk:
        return ascii_upper(text);
    case Kind::VerbatimDisk:
        return ascii_upper(text.substr(4));
    case Kind::Unc:
    case Kind::VerbatimUnc: {
        auto server_and_share = std::string(text.substr(prefix.kind == Kind::Unc ? 2 : 8));
        for (auto& c : server_and_share)
            if (c == '/')
                c = '\\';
        return "\\\\" + to_lower(server_and_share);
    }
    case Kind::Verbatim:
        return to_lower(text.substr(4));
    case Kind::Device:
        return ascii_upper(text.substr(4));
    }
    return std::nullopt;
}

IoResult<WatchGuard> add_registered_watch(std::string_view path, WatchFactory factory, OverflowNotifier notifier)
{
    auto volume = registry_volume_key(path);
    bool released = false;
    if (volume)
        released = released_volumes().with_locked(
            [&](auto const& volumes) { return !volumes.empty() && volumes.contains(*volume); });

    OwnedWatchHandle handle;
    if (!released) {
        auto opened = factory();
        if (!opened)
            return opened.error();
        handle = std::move(*opened);
    }

    auto watch = std::make_shared<RegisteredWatch>();
    watch->volume = std::move(volume);
    watch->factory = std::move(factory);
    watch->notifier = std::move(notifier);
    watch->slot.with_locked([&](RegisteredWatch::Slot& slot) { slot.handle = std::move(handle); });

    registry_list().with_locked([&](auto& list) {
        std::erase_if(list, [](auto const& weak) { return weak.expired(); });
        list.push_back(watch);
    });
    return WatchGuard(std::make_shared<RegistryGuard>(std::move(watch)));
}

std::vector<std::shared_ptr<RegisteredWatch>> watches_on_volume(std::string_view volume)
{
    return registry_list().with_locked([&](auto const& list) {
        std::vector<std::shared_ptr<RegisteredWatch>> found;
        for (auto const& weak : list)
            if (auto watch = weak.lock(); watch && watch->volume && *watch->volume == volume)
                found.push_back(std::move(watch));
        return found;
    });
}

bool unmark_released_volume(std::string_view volume)
{
    return released_volumes().with_locked([&](auto& volumes) { return volumes.erase(std::string(volume)) > 0; });
}

size_t release_volume_watches(std::string_view root)
{
    auto const volume = registry_volume_key(root);
    if (!volume)
        return 0;
    released_volumes().with_locked([&](auto& volumes) { volumes.insert(*volume); });
    size_t closed = 0;
    for (auto const& watch : watches_on_volume(*volume)) {
        auto handle = watch->slot.with_locked([](RegisteredWatch::Slot& slot) { return std::move(slot.handle); });
        if (!handle)
            continue;
        // Outside the slot's lock: stopping waits for the port thread.
        stop_watch(std::move(handle));
        ++closed;
    }
    return closed;
}

size_t reopen_volume_watches(std::string_view root)
{
    auto const volume = registry_volume_key(root);
    if (!volume || !unmark_released_volume(*volume))
        return 0;
    size_t opened = 0;
    for (auto const& watch : watches_on_volume(*volume)) {
        bool const reopened = watch->slot.with_locked([&](RegisteredWatch::Slot& slot) {
            if (slot.handle || slot.ended)
                return false;
            auto handle = watch->factory();
            if (!handle) {
                VUMO_LOG_INFO(log_target, "watch on {} not reopened: {}", *volume, handle.error().to_string());
                return false;
            }
            slot.handle = std::move(*handle);
            return true;
        });
        if (reopened) {
            watch->notifier();
            ++opened;
        }
    }
    return opened;
}

void forget_released_volume(std::string_view root)
{
    if (auto const volume = registry_volume_key(root))
        unmark_released_volume(*volume);
}

} // namespace vumo::core
