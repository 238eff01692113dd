#include "gui/examples/file_list_demo.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/element/uniform_list.h"
#include "platform/panic.h"

#include <fmt/format.h>

#include <utility>

namespace vumo::gui::examples {
namespace {

std::shared_ptr<svg::Document const> icon(std::string_view source)
{
    auto document = svg::parse_document(source);
    VUMO_VERIFY(document.has_value());
    return std::make_shared<svg::Document const>(std::move(*document));
}

constexpr std::string_view g_file_svg = R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="1.2"
    stroke-linejoin="round"><path d="M3.5 1.5h6l3 3v10h-9z"/><path d="M9.5 1.5v3h3"/></svg>)";
constexpr std::string_view g_folder_svg
    = R"(<svg viewBox="0 0 16 16"><path d="M1 3.5a1 1 0 0 1 1-1h4l1.5 1.5H14a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H2a1 1 0 0 1-1-1z"/></svg>)";
constexpr std::string_view g_minimize_svg
    = R"(<svg viewBox="0 0 10 10"><rect x="0" y="4.5" width="10" height="1"/></svg>)";
constexpr std::string_view g_maximize_svg
    = R"(<svg viewBox="0 0 10 10"><rect x="0.5" y="0.5" width="9" height="9" fill="none" stroke="#000"/></svg>)";
constexpr std::string_view g_close_svg
    = R"(<svg viewBox="0 0 10 10" stroke="#000" stroke-width="1.1"><path d="M0 0L10 10M10 0L0 10"/></svg>)";

constexpr std::string_view g_tabs[] = { "Downloads", "System32 on the local disk (C:)", "Projects" };

} // namespace

FileListDemo::FileListDemo(std::vector<std::string> names, size_t rows)
    : m_names(std::move(names))
    , m_rows(rows)
    , m_file_icon(icon(g_file_svg))
    , m_folder_icon(icon(g_folder_svg))
    , m_minimize_icon(icon(g_minimize_svg))
    , m_maximize_icon(icon(g_maximize_svg))
    , m_close_icon(icon(g_close_svg))
{
    if (m_names.empty())
        m_names.push_back("unnamed");
}

AnyElement FileListDemo::caption_row()
{
    std::vector<AnyElement> tabs;
    for (size_t i = 0; i < std::size(g_tabs); ++i) {
        bool const selected = i == m_selected_tab;
        tabs.push_back(
            into_any_element(div()
                                 .id({ "tab", i })
                                 .flex()
                                 .items_center()
                                 .gap(px(8))
                                 .w(px(200))
                                 .h(px(32))
                                 .p_x(px(10))
                                 .rounded_tl(8)
                                 .rounded_tr(8)
                                 .bg(selected ? rgb(0xFFFFFF) : rgb(0xE6E8EB))
                                 .hover([selected](StyleBuilder& s) {
                                     if (!selected)
                                         s.bg(rgb(0xF0F1F3));
                                 })
                                 .on_click([this, i](ClickEvent const&, Window& w, App&) {
                                     m_selected_tab = i;
                                     w.refresh();
                                 })
                                 .child(svg_icon(m_folder_icon).size(px(16)).flex_none().text_color(rgb(0xD9A520)))
                                 .child(div().flex_1().min_w(px(0)).truncate().child(std::string(g_tabs[i])))));
    }
    auto button
        = [](char const* id, WindowControl control, std::shared_ptr<svg::Document const> const& glyph, Hsla hover) {
              return div()
                  .id(id)
                  .flex()
                  .items_center()
                  .justify_center()
                  .w(px(46))
                  .h_full()
                  .flex_none()
                  .window_control_area(control)
                  .hover([hover](StyleBuilder& s) { s.bg(hover); })
                  .child(svg_icon(glyph).size(px(10)).text_color(rgb(0x202020)));
          };
    return into_any_element(div()
                                .id("caption")
                                .flex()
                                .h(px(caption_height))
                                .flex_none()
                                .bg(rgb(0xE6E8EB))
                                .window_control_area(WindowControl::Drag)
                                .child(div()
                                           .id("tab-strip")
                                           .window_control_area(WindowControl::Drag)
                                           .flex()
                                           .items_end()
                                           .h_full()
                                           .p_x(px(8))
                                           .gap(px(2))
                                           .flex_1()
                                           .min_w(px(0))
                                           .children(std::move(tabs)))
                                .child(button("minimize", WindowControl::Minimize, m_minimize_icon, rgb(0xD5D7DA)))
                                .child(button("maximize", WindowControl::Maximize, m_maximize_icon, rgb(0xD5D7DA)))
                                .child(button("close", WindowControl::Close, m_close_icon, rgb(0xE81123))));
}

AnyElement FileListDemo::row(size_t index)
{
    std::string const& name = m_names[index % m_names.size()];
    // Every seventh row is a folder, for variety.
    bool const folder = index % 7 == 0;
    return into_any_element(
        div()
            .id({ "row", index })
            .flex()
            .items_center()
            .gap(px(8))
            .h(px(row_height))
            .p_x(px(12))
            .bg(index % 2 ? rgb(0xFFFFFF) : rgb(0xF7F8FA))
            .hover([](StyleBuilder& s) { s.bg(rgb(0xE5F1FB)); })
            .child(svg_icon(folder ? m_folder_icon : m_file_icon)
                       .size(px(16))
                       .flex_none()
                       .text_color(folder ? rgb(0xD9A520) : rgb(0x5F6B7A)))
            .child(div().w(px(140)).flex_none().truncate().child(name))
            .child(div().w(px(160)).flex_none().truncate().text_color(rgb(0x6B7280)).child("2026-12-08 14:03"))
            .child(div()
                       .w(px(90))
                       .flex_none()
                       .truncate()
                       .text_color(rgb(0x6B7280))
                       .child(fmt::format("{} KB", (index * 37) % 977 + 1)))
            .child(div()
                       .flex_1()
                       .min_w(px(0))
                       .truncate()
                       .text_color(rgb(0x6B7280))
                       .child(fmt::format("C:\\Windows\\System32\\{}", name))));
}

AnyElement FileListDemo::render(Window&, App&)
{
    return into_any_element(div()
                                .size_full()
                                .flex_col()
                                .bg(rgb(0xFFFFFF))
                                .text_size(px(13))
                                .text_color(rgb(0x1F2328))
                                .child(caption_row())
                                .child(uniform_list("files", m_rows,
                                    [this](size_t begin, size_t end, Window&, App&) {
                                        std::vector<AnyElement> rows;
                                        rows.reserve(end - begin);
                                        for (size_t i = begin; i < end; ++i)
                                            rows.push_back(row(i));
                                        return rows;
                                    })
                                           .track_scroll(m_scroll)
                                           .flex_1()
                                           .min_h(px(0))));
}

} // namespace vumo::gui::examples
