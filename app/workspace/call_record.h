#pragma once

// What the window asked of a neighbour whose own feature does not exist yet: each call's name and
// arguments as one line of text, in order. The neighbour keeps the record instead of doing the
// work, so that what the window asks of it can be checked until the neighbour does the work
// itself. UI thread.

#include <string>
#include <vector>

namespace vumo::app {

struct CallRecord {
    std::vector<std::string> calls;

    void note(std::string call) { calls.push_back(std::move(call)); }
};

} // namespace vumo::app
