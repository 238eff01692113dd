#include "platform/platform_error.h"

namespace vumo {

std::string PlatformError::to_string() const
{
    switch (kind()) {
    case Kind::Os:
        return os_error()->to_string();
    case Kind::Io:
        return io_error()->to_string();
    case Kind::Unsupported:
        break;
    }
    return "not supported";
}

} // namespace vumo
