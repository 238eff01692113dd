#pragma once

// The probe workers that keep file types current while views show them: the type-name worker of
// the file model, the icon probe and the thumbnail-handler probe of the media side. Each has a
// process-wide queue of extensions, installed once; the first start-up that installs a queue
// starts its worker ("type-names", "icon-probe", "thumb-handler-probe"), which answers into its
// cache and signals the probe channel, on which the start-up redraws every window.

#include "platform/channel.h"
#include "platform/locked.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace vumo::app {

using ProbeNotice = std::monostate;

// The icons registered for file types: the "DefaultIcon" value of each type ("path,index"), or
// none when the type names none.
struct IconCache {
    std::unordered_map<std::string, std::optional<std::string>> answers; // extension without the dot
    std::unordered_set<std::string> asked;
};
Locked<IconCache>& type_icon_cache();

// Reads the default value of a key below HKEY_CLASSES_ROOT; none when the key or value is missing.
using ClassesRootText = std::function<std::optional<std::wstring>(std::wstring const& key)>;
std::optional<std::wstring> classes_root_text(std::wstring const& key);

// The icon a type names: the DefaultIcon of the type's class ("HKCR\.ext" names it), else one the
// extension's own key holds.
std::optional<std::string> registered_type_icon(std::string_view extension, ClassesRootText const& read);

// The body of "icon-probe": answers each extension until every sender has gone, and signals each
// icon it found.
void probe_type_icons(Receiver<std::string> requests, Sender<ProbeNotice> notices,
    Locked<IconCache>& cache = type_icon_cache(), ClassesRootText const& read = classes_root_text);

// The process-wide queues; empty until a start-up installs them.
Sender<std::string> const* icon_probe_requests();
Sender<std::string> const* thumbnail_handler_requests();

// Installs the icon and thumbnail-handler queues when none is installed yet and starts each one's
// worker with a sender of the probe channel. A worker that cannot start is logged; its queue stays
// without worker and its requests unanswered.
void start_media_probes(Sender<ProbeNotice> const& notices);

} // namespace vumo::app
