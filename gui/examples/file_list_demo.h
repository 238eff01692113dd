#pragma once

// The demonstration window of the framework: a caption row holding a strip of three tabs and the
// window's buttons, over a list of many file names, each with an icon, its name cut with "…" where
// its column is too narrow. The window test shows it on screen and the window benchmark scrolls it.

#include "gui/element/scroll_handle.h"
#include "gui/svg/svg_document.h"
#include "gui/window/window.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vumo::gui::examples {

class FileListDemo {
public:
    // `names` repeat until the list holds `rows` rows.
    FileListDemo(std::vector<std::string> names, size_t rows);

    AnyElement render(Window& window, App& app);

    ScrollHandle const& scroll() const { return m_scroll; }
    size_t row_count() const { return m_rows; }
    // The height of a row, in logical pixels.
    static constexpr float row_height = 28;
    // The height of the caption row with the tabs.
    static constexpr float caption_height = 40;

private:
    AnyElement caption_row();
    AnyElement row(size_t index);

    std::vector<std::string> m_names;
    size_t m_rows;
    size_t m_selected_tab = 1;
    ScrollHandle m_scroll;
    std::shared_ptr<svg::Document const> m_file_icon;
    std::shared_ptr<svg::Document const> m_folder_icon;
    std::shared_ptr<svg::Document const> m_minimize_icon;
    std::shared_ptr<svg::Document const> m_maximize_icon;
    std::shared_ptr<svg::Document const> m_close_icon;
};

// The names of the files in the Windows system folder, sorted; empty when it cannot be read.
std::vector<std::string> system_folder_names();

} // namespace vumo::gui::examples
