#include "core/location/name_problem.h"

#include "core/catalogue/catalogue.h"

#include <string_view>

namespace vumo::core {

std::string name_problem_message(NameProblem problem)
{
    std::string_view key;
    switch (problem) {
    case NameProblem::Empty:
        key = "name.empty";
        break;
    case NameProblem::BadChars:
        key = "name.bad_chars";
        break;
    case NameProblem::Trailing:
        key = "name.trailing";
        break;
    case NameProblem::TooLong:
        key = "name.too_long";
        break;
    case NameProblem::Reserved:
        key = "name.reserved";
        break;
    }
    return core_text(key);
}

} // namespace vumo::core
