#include "app/app_error.h"

namespace vumo::app {

std::string AppError::message() const
{
    if (auto const* net = std::get_if<Net>(&m_case))
        return net->to_string();
    return std::get<Os>(m_case).to_string();
}

} // namespace vumo::app
