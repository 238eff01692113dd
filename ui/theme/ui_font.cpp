#include "ui/theme/ui_font.h"

#include <mutex>
#include <shared_mutex>

namespace vumo::ui {

namespace {

struct FontCell {
    std::shared_mutex lock;
    std::optional<SharedString> name;
};

FontCell& cell()
{
    static FontCell s_cell;
    return s_cell;
}

} // namespace

void set_ui_font_name(std::optional<std::string> name)
{
    std::optional<SharedString> value;
    if (name && name->find_first_not_of(" \t\r\n\f\v") != std::string::npos)
        value = SharedString(std::move(*name));
    std::unique_lock guard(cell().lock);
    cell().name = std::move(value);
}

SharedString ui_font_name()
{
    static SharedString const s_default(g_default_ui_font);
    std::shared_lock guard(cell().lock);
    return cell().name ? *cell().name : s_default;
}

std::vector<gui::FontFeature> const& ui_font_features()
{
    static std::vector<gui::FontFeature> const s_features { gui::FontFeature::on("tnum") };
    return s_features;
}

} // namespace vumo::ui
