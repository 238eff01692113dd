#pragma once

// The names of the core's types, for headers that only pass them by reference or pointer.

namespace vumo::core {

class FileSystem;
class IoError;

struct Entry;
struct LocationError;
struct WatchReport;

} // namespace vumo::core

namespace vumo::core::index {

class PreviousIndexView;

} // namespace vumo::core::index
