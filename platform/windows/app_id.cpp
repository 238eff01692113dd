#include "platform/windows/app_id.h"

namespace vumo::windows {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The next component of `path` from `i` on, separators skipped.
std::string_view next_component(std::string_view path, size_t& i)
{
    while (i < path.size() && is_separator(path[i]))
        ++i;
    size_t const start = i;
    while (i < path.size() && !is_separator(path[i]))
        ++i;
    return path.substr(start, i - start);
}

} // namespace

bool path_order_less(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    for (;;) {
        std::string_view const x = next_component(a, i);
        std::string_view const y = next_component(b, j);
        if (x.empty() || y.empty())
            return x.empty() && !y.empty();
        // UTF-8 bytes compare in the order of the code points they encode.
        if (int const order = x.compare(y); order != 0)
            return order < 0;
    }
}

} // namespace vumo::windows
