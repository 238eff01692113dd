#include "platform/current_locale.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace vumo {

namespace {

// Every code ever made current is kept, so that a reader holding the previous one never sees it
// freed. The codes are a handful of short texts (one per language the user picked), so the set
// stays tiny.
struct LocaleSlot {
    std::mutex mutex;
    std::set<std::string, std::less<>> codes;
    std::atomic<std::string const*> current { nullptr };
};

LocaleSlot& slot()
{
    static LocaleSlot s;
    return s;
}

} // namespace

std::string_view current_locale()
{
    std::string const* code = slot().current.load(std::memory_order_acquire);
    return code ? std::string_view(*code) : std::string_view("en");
}

void set_current_locale(std::string_view code)
{
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    auto it = s.codes.find(code);
    if (it == s.codes.end())
        it = s.codes.emplace(code).first;
    s.current.store(&*it, std::memory_order_release);
}

} // namespace vumo
