#include "app/app_error.h"

namespace vumo::app {

std::string AppError::message() const
{
    return std::visit([](Os const& os) { return os.to_string(); }, m_case);
}

} // namespace vumo::app
