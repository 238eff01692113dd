#pragma once

// The names of the application's types, for headers that only pass them by reference or name
// them in a template argument, so that they need not include the settings headers.

namespace vumo::app {

struct Settings;
struct SettingsStore;

} // namespace vumo::app
