#include "platform/platform_error.h"

namespace vumo {

namespace {

std::string failures_text(std::vector<ItemFailure> const& failures)
{
    std::string text;
    for (auto const& failure : failures) {
        if (!text.empty())
            text += "; ";
        text += failure.path;
        if (!failure.detail.empty())
            text += ": " + failure.detail;
    }
    return text;
}

} // namespace

std::string PlatformError::to_string() const
{
    switch (kind()) {
    case Kind::Os:
        return os_error()->to_string();
    case Kind::Io:
        return io_error()->to_string();
    case Kind::Unsupported:
        break;
    case Kind::Path:
        return path_error()->path + ": " + path_error()->error.to_string();
    case Kind::Items:
        return failures_text(items_error()->failed);
    case Kind::Missing:
        return "missing: " + missing_error()->name;
    case Kind::Stopped: {
        std::string text = "stopped";
        if (stopped_error()->partial)
            text += " in " + *stopped_error()->partial;
        if (!stopped_error()->failed.empty())
            text += "; " + failures_text(stopped_error()->failed);
        return text;
    }
    }
    return "not supported";
}

} // namespace vumo
