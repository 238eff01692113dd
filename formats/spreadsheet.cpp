#include "formats/office_documents.h"
#include "core/internal/decimal.h"
#include "platform/os_error.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace vumo::formats {

namespace {

using Kind = XmlEvent::Kind;

constexpr uint32_t max_rows = 200;
constexpr uint32_t max_columns = 40;
constexpr size_t max_cell = 500;

std::optional<uint64_t> parse_u64(std::string_view text)
{
    return core::internal::parse_decimal(text);
}

std::optional<uint32_t> parse_u32(std::string_view text)
{
    auto const value = core::internal::parse_decimal(text, UINT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

struct PendingCell {
    std::optional<std::string> type;
    uint64_t style = 0;
    uint32_t row = 0;
    uint32_t column = 0;
    std::string value;
    std::string inline_text;
};

std::optional<SheetCell> finish_cell(PendingCell cell)
{
    std::string_view const type = cell.type ? std::string_view(*cell.type) : std::string_view {};
    std::optional<CellValue> value;
    if (type == "b") {
        value = CellText { trim_unicode_whitespace(cell.value) == "1" ? "TRUE" : "FALSE" };
    } else if (type == "d") {
        std::string text = cell.value;
        while (text.ends_with("T00:00:00"))
            text.resize(text.size() - 9);
        if (!text.empty())
            value = CellText { std::move(text) };
    } else if (type == "e" || type == "str") {
        if (!cell.value.empty())
            value = CellText { cell.value };
    } else if (type == "s") {
        if (auto const index = parse_u64(trim_unicode_whitespace(cell.value)))
            value = CellSharedString { *index };
    } else if (type == "inlineStr") {
        if (!cell.inline_text.empty())
            value = CellText { cell.inline_text };
    } else if (!trim_unicode_whitespace(cell.value).empty()) {
        value = CellNumber { cell.value };
    }
    if (!value)
        return std::nullopt;
    return SheetCell { std::move(*value), cell.style, cell.row, cell.column };
}

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    int64_t const era = (y >= 0 ? y : y - 399) / 400;
    unsigned const yoe = static_cast<unsigned>(y - era * 400);
    unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    int64_t const era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned const doe = static_cast<unsigned>(z - era * 146097);
    unsigned const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    unsigned const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned const mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

} // namespace

CellReference parse_cell_reference(std::string_view text)
{
    CellReference reference;
    size_t i = 0;
    while (i < text.size() && text[i] == '$')
        ++i;
    size_t const letters_start = i;
    uint32_t column = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
        char const c = static_cast<char>(text[i] >= 'a' ? text[i] - 'a' + 'A' : text[i]);
        column = column * 26 + static_cast<uint32_t>(c - 'A' + 1);
        ++i;
    }
    size_t const letters = i - letters_start;
    if (letters >= 1 && letters <= 3)
        reference.column = column;
    while (i < text.size() && text[i] == '$')
        ++i;
    reference.row = parse_u32(text.substr(i));
    return reference;
}

Result<Sheet, OfficeError> read_xlsx_sheet(PartData const& part)
{
    Sheet sheet;
    uint32_t current_row = 0;
    uint32_t last_column = 0;
    std::optional<PendingCell> pending;
    bool in_v = false;
    bool in_is = false;
    bool in_t = false;
    auto cell_start = [&](XmlEvent const& event, bool empty) {
        auto const reference = parse_cell_reference(xml_attribute_value(event, "r").value_or(""));
        uint32_t const column = reference.column.value_or(last_column + 1);
        uint32_t const row = reference.row.value_or(current_row);
        last_column = column;
        if (column > max_columns) {
            sheet.extent.columns_truncated = true;
            pending.reset();
            return;
        }
        if (row == 0 || row > max_rows)
            return;
        PendingCell cell { xml_attribute_value(event, "t"), 0, row, column, {}, {} };
        if (auto const style = xml_attribute_value(event, "s"))
            cell.style = parse_u64(*style).value_or(0);
        if (empty) {
            if (auto done = finish_cell(std::move(cell)))
                sheet.cells.push_back(std::move(*done));
            return;
        }
        pending = std::move(cell);
    };
    OfficeXml xml(part);
    for (;;) {
        auto next = xml.next();
        if (!next)
            return std::unexpected(next.error());
        if (!*next)
            return sheet;
        XmlEvent const& event = **next;
        std::string_view const name = local_name(event.name);
        bool const start = event.kind == Kind::Start;
        bool const opening = start || event.kind == Kind::Empty;
        if (opening && name == "row") {
            auto const number = parse_u32(xml_attribute_value(event, "r").value_or(""));
            uint32_t const row = number.value_or(current_row + 1);
            if (row > max_rows) {
                sheet.extent.rows_truncated = true;
                return sheet;
            }
            current_row = row;
            last_column = 0;
        } else if (opening && name == "c") {
            cell_start(event, !start);
        } else if (start && name == "v") {
            in_v = pending.has_value();
        } else if (start && name == "is") {
            in_is = pending.has_value();
        } else if (start && name == "t") {
            in_t = in_is;
        } else if (start && name == "rPh") {
            xml.skip_subtree();
        } else if (opening && name == "dimension") {
            std::string const ref = xml_attribute_value(event, "ref").value_or("");
            size_t const colon = ref.find(':');
            sheet.extent.last_row = parse_cell_reference(colon == std::string::npos ? ref : ref.substr(colon + 1)).row;
        } else if (event.kind == Kind::End && name == "c") {
            if (pending) {
                if (auto done = finish_cell(std::move(*pending)))
                    sheet.cells.push_back(std::move(*done));
                pending.reset();
            }
        } else if (event.kind == Kind::End && name == "v") {
            in_v = false;
        } else if (event.kind == Kind::End && name == "t") {
            in_t = false;
        } else if (event.kind == Kind::End && name == "is") {
            in_is = false;
        } else if (event.kind == Kind::End && name == "sheetData") {
            return sheet;
        } else if (pending && (in_t || in_v)) {
            if (auto text = event_text(event))
                append_capped(in_t ? pending->inline_text : pending->value, *text, max_cell);
        }
    }
}

Result<std::map<uint64_t, std::string>, OfficeError> read_shared_strings(
    PartData const& part, std::set<uint64_t> const& wanted)
{
    std::map<uint64_t, std::string> strings;
    if (wanted.empty())
        return strings;
    uint64_t const last = *wanted.rbegin();
    uint64_t index = 0;
    std::optional<std::string> current;
    bool in_t = false;
    OfficeXml xml(part);
    for (;;) {
        auto next = xml.next();
        if (!next)
            return std::unexpected(next.error());
        if (!*next)
            return strings;
        XmlEvent const& event = **next;
        std::string_view const name = local_name(event.name);
        if (event.kind == Kind::Start && name == "si") {
            current.emplace();
        } else if (event.kind == Kind::Empty && name == "si") {
            ++index;
        } else if (event.kind == Kind::Start && name == "t") {
            in_t = current.has_value();
        } else if (event.kind == Kind::End && name == "t") {
            in_t = false;
        } else if (event.kind == Kind::Start && name == "rPh") {
            xml.skip_subtree();
        } else if (event.kind == Kind::End && name == "si") {
            if (current && wanted.contains(index))
                strings[index] = std::move(*current);
            current.reset();
            if (index == last)
                return strings;
            ++index;
        } else if (in_t && current) {
            if (auto text = event_text(event))
                append_capped(*current, *text, max_cell);
        }
    }
}

std::string format_cell_value(std::string_view stored, NumberFormat const& format, bool date1904)
{
    std::string const trimmed(trim_unicode_whitespace(stored));
    char* end = nullptr;
    double const value = std::strtod(trimmed.c_str(), &end);
    bool const number = !trimmed.empty() && end == trimmed.c_str() + trimmed.size();
    if (!number || format.kind == 0)
        return std::string(stored);
    if (format.kind == 1) {
        // More decimals than a double holds change nothing a person could read.
        int const decimals = static_cast<int>(std::min<uint64_t>(format.decimals, 30));
        return fmt::format("{:.{}f}%", value * 100, decimals);
    }
    if (!std::isfinite(value) || value < 0 || value >= 2'958'466)
        return std::string(stored);
    int64_t days = static_cast<int64_t>(std::floor(value));
    double const fraction = (value - static_cast<double>(days)) * 86'400;
    int64_t seconds = static_cast<int64_t>(std::floor(fraction + 0.5));
    if (seconds >= 86'400) {
        seconds -= 86'400;
        ++days;
    }
    std::string out;
    if (format.date) {
        int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        if (date1904) {
            civil_from_days(days_from_civil(1904, 1, 1) + days, year, month, day);
        } else if (days == 0) {
            year = 1900;
            month = 1;
            day = 0;
        } else if (days == 60) {
            year = 1900;
            month = 2;
            day = 29;
        } else if (days < 60) {
            civil_from_days(days_from_civil(1899, 12, 31) + days, year, month, day);
        } else {
            civil_from_days(days_from_civil(1899, 12, 30) + days, year, month, day);
        }
        out = fmt::format("{:04}-{:02}-{:02}", year, month, day);
    }
    if (format.time) {
        if (!out.empty())
            out += ' ';
        out += fmt::format("{:02}:{:02}", seconds / 3600, (seconds / 60) % 60);
        if (format.seconds)
            out += fmt::format(":{:02}", seconds % 60);
    }
    return out;
}

std::optional<std::string> read_epub_cover_href(std::span<uint8_t const> package)
{
    struct Item {
        std::string id;
        std::string href;
        bool cover = false;
    };
    std::vector<Item> items;
    std::optional<std::string> cover_id;
    XmlReader reader(package);
    for (;;) {
        auto next = reader.next();
        // A syntax error ends the reading: the decision is made on what was read.
        if (!next || !*next)
            break;
        XmlEvent const& event = **next;
        if (event.kind != Kind::Start && event.kind != Kind::Empty)
            continue;
        std::string_view const name = local_name(event.name);
        if (name == "item") {
            auto href = xml_attribute_value(event, "href");
            auto const type = xml_attribute_value(event, "media-type");
            if (!href || !type || !type->starts_with("image/"))
                continue;
            bool cover = false;
            std::string const properties = xml_attribute_value(event, "properties").value_or("");
            size_t at = 0;
            while (at < properties.size()) {
                size_t const gap = properties.find_first_of(" \t\n\f\r", at);
                std::string_view const token
                    = std::string_view(properties).substr(at, gap == std::string::npos ? std::string::npos : gap - at);
                if (token == "cover-image")
                    cover = true;
                if (gap == std::string::npos)
                    break;
                at = gap + 1;
            }
            items.push_back({ xml_attribute_value(event, "id").value_or(""), std::move(*href), cover });
        } else if (name == "meta") {
            if (xml_attribute_value(event, "name") == "cover")
                cover_id = xml_attribute_value(event, "content");
        }
    }
    for (auto const& item : items) {
        if (item.cover)
            return item.href;
    }
    if (cover_id) {
        for (auto const& item : items) {
            if (item.id == *cover_id)
                return item.href;
        }
    }
    return std::nullopt;
}

} // namespace vumo::formats
