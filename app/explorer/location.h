#pragma once

// A location as views hand it to one another: a folder path or a remote address, with a mark set
// for a remote address so that nobody has to parse the text again to know which it is. Places are
// compared through their lookup keys (core/remote_address.h), which fold the letter case of local
// paths: two spellings of one folder are one place for the window. A pane's own history compares
// paths exactly instead (core::same_place in core/history.h); the two never mix.
//
// Pure: any thread may call these.

#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

struct Location {
    std::string text;
    bool remote = false;

    // The text with its mark worked out: set when it begins like a remote address.
    static Location of(std::string text);
    // A local path: every location the window makes up itself.
    static Location local(std::string text) { return { std::move(text), false }; }

    friend bool operator==(Location const&, Location const&) = default;
};

// Two paths or addresses name one place when their lookup keys are equal, byte for byte.
bool same_place(std::string_view a, std::string_view b);

// The folder named by USERPROFILE, else "C:\": where a tab starts when nothing else is at hand.
Location home_folder_location();

// The last component of a location as a name for people: the folder's name, the share of a share's
// root, the drive ("C:") of a drive root, the whole text when it has no component.
std::string location_label(std::string_view text);

} // namespace vumo::app
