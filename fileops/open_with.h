#pragma once

// The programs Windows recommends for a file's type (the Open with list), and opening a file with
// one of them, through the shell's association handlers.

#include "platform/platform_error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

struct AssocApp {
    std::string path; // the program, as the handler names it
    std::string name; // shown
    std::optional<std::pair<std::string, int>> icon; // icon file and index

    friend bool operator==(AssocApp const&, AssocApp const&) = default;
};

// ".pdf" for report.pdf, ".gz" for archive.tar.gz, ".gitignore" for .gitignore; none for a name
// without a period after its first character, a name ending in a period, "..", or no name.
std::optional<std::string> open_with_type_key(std::string_view path);

// One recommended handler as the shell gives it; each call may fail (none).
class AssocHandler {
public:
    virtual ~AssocHandler() = default;
    virtual std::optional<std::string> name() const = 0;
    virtual std::optional<std::string> ui_name() const = 0;
    virtual std::optional<std::pair<std::string, int>> icon_location() const = 0;
    // Opens the file (by its path) with this handler; an HRESULT.
    virtual int32_t invoke(std::string_view path) const = 0;
};

// The handlers recommended for a type key, at most 16, or the error of the enumeration.
using AssocHandlerSource = std::function<std::optional<std::vector<std::unique_ptr<AssocHandler>>>(
    std::string_view type_key, int32_t& error)>;
AssocHandlerSource system_assoc_handlers();

struct OpenWithResult {
    std::vector<AssocApp> apps;
    std::optional<PlatformError> error;
};
OpenWithResult list_open_with_apps(std::string_view path, AssocHandlerSource const& source = system_assoc_handlers());

// True when a handler whose program matches (ASCII letter case aside) opened the file; false when
// there is no type key or no such handler.
struct OpenedWith {
    bool opened = false;
    std::optional<PlatformError> error;
};
OpenedWith open_with_app(
    std::string_view path, std::string_view program, AssocHandlerSource const& source = system_assoc_handlers());

} // namespace vumo::fileops
