#pragma once

#include "platform/current_locale.h"

#include <string>
#include <string_view>

namespace vumo::test {

// Makes a language current for the test's lifetime and brings the previous one back.
class LocaleGuard {
public:
    explicit LocaleGuard(std::string_view code)
        : m_previous(current_locale())
    {
        set_current_locale(code);
    }
    ~LocaleGuard() { set_current_locale(m_previous); }
    LocaleGuard(LocaleGuard const&) = delete;
    LocaleGuard& operator=(LocaleGuard const&) = delete;

private:
    std::string m_previous;
};

} // namespace vumo::test
