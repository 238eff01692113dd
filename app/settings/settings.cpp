#include "app/settings/settings.h"

namespace vumo::app {

Settings default_settings() { return Settings {}; }

} // namespace vumo::app
