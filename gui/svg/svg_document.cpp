#include "gui/svg/svg_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace vumo::gui::svg {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads numbers the way path data and attribute lists write them: separated by white space or a
// comma, or by nothing where a sign or a second decimal point starts the next one ("1-2.5.5").
class NumberReader {
public:
    explicit NumberReader(std::string_view text)
        : m_text(text)
    {
    }

    void skip_separators()
    {
        while (m_pos < m_text.size() && is_space(m_text[m_pos]))
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == ',') {
            ++m_pos;
            while (m_pos < m_text.size() && is_space(m_text[m_pos]))
                ++m_pos;
        }
    }

    bool at_end()
    {
        skip_spaces();
        return m_pos >= m_text.size();
    }
    char peek()
    {
        skip_spaces();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }
    void advance() { ++m_pos; }

    bool starts_number()
    {
        char const c = peek();
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    std::optional<float> number()
    {
        skip_spaces();
        size_t const start = m_pos;
        size_t p = m_pos;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        size_t digits = 0;
        while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9')
            ++p, ++digits;
        if (p < m_text.size() && m_text[p] == '.') {
            ++p;
            while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9')
                ++p, ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            size_t q = p + 1;
            if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-'))
                ++q;
            size_t exponent_digits = 0;
            while (q < m_text.size() && m_text[q] >= '0' && m_text[q] <= '9')
                ++q, ++exponent_digits;
            if (exponent_digits > 0)
                p = q;
        }
        // from_chars takes no leading '+'.
        size_t const parse_from = m_text[start] == '+' ? start + 1 : start;
        float value = 0;
        auto const result = std::from_chars(m_text.data() + parse_from, m_text.data() + p, value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return std::nullopt;
        m_pos = p;
        skip_separators();
        return value;
    }

    // An arc flag: a lone 0 or 1, which needs no separator after it ("a1 1 0 01.5 2").
    std::optional<bool> flag()
    {
        skip_spaces();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '0' && m_text[m_pos] != '1'))
            return std::nullopt;
        bool const value = m_text[m_pos] == '1';
        ++m_pos;
        skip_separators();
        return value;
    }

private:
    void skip_spaces()
    {
        while (m_pos < m_text.size() && is_space(m_text[m_pos]))
            ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// The number of arguments each path command takes, 0 for an unknown letter (and for Z).
int argument_count(char upper)
{
    switch (upper) {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'A':
        return 7;
    default:
        return 0;
    }
}

} // namespace

std::vector<PathCommand> parse_path_data(std::string_view d)
{
    std::vector<PathCommand> out;
    NumberReader reader(d);
    Point current;
    Point subpath_start;
    // The control point a following S or T reflects: the last cubic's or quadratic's second one.
    std::optional<Point> last_cubic_control;
    std::optional<Point> last_quad_control;
    char command = 0;
    bool has_subpath = false;

    while (!reader.at_end()) {
        if (!reader.starts_number()) {
            command = reader.peek();
            reader.advance();
            char const upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
            if (upper == 'Z') {
                if (has_subpath) {
                    out.push_back(ClosePath {});
                    current = subpath_start;
                }
                last_cubic_control.reset();
                last_quad_control.reset();
                reader.skip_separators();
                command = 0;
                continue;
            }
            if (argument_count(upper) == 0)
                return out;
            // A path must begin with a move.
            if (!has_subpath && upper != 'M')
                return out;
        } else if (command == 0) {
            return out; // numbers with no command before them
        }

        char const upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        bool const relative = command != upper;
        Point const base = relative ? current : Point {};
        auto read_point = [&]() -> std::optional<Point> {
            auto x = reader.number();
            if (!x)
                return std::nullopt;
            auto y = reader.number();
            if (!y)
                return std::nullopt;
            return Point { *x + base.x, *y + base.y };
        };

        std::optional<Point> cubic_control;
        std::optional<Point> quad_control;
        switch (upper) {
        case 'M': {
            auto p = read_point();
            if (!p)
                return out;
            out.push_back(MoveTo { *p });
            current = subpath_start = *p;
            has_subpath = true;
            // Further pairs after a move are lines.
            command = relative ? 'l' : 'L';
            break;
        }
        case 'L': {
            auto p = read_point();
            if (!p)
                return out;
            out.push_back(LineTo { *p });
            current = *p;
            break;
        }
        case 'H': {
            auto x = reader.number();
            if (!x)
                return out;
            current = { *x + base.x, current.y };
            out.push_back(LineTo { current });
            break;
        }
        case 'V': {
            auto y = reader.number();
            if (!y)
                return out;
            current = { current.x, *y + base.y };
            out.push_back(LineTo { current });
            break;
        }
        case 'C': {
            auto c1 = read_point();
            auto c2 = c1 ? read_point() : std::nullopt;
            auto p = c2 ? read_point() : std::nullopt;
            if (!p)
                return out;
            out.push_back(CubicTo { *c1, *c2, *p });
            cubic_control = *c2;
            current = *p;
            break;
        }
        case 'S': {
            auto c2 = read_point();
            auto p = c2 ? read_point() : std::nullopt;
            if (!p)
                return out;
            Point const c1 = last_cubic_control
                ? Point { 2 * current.x - last_cubic_control->x, 2 * current.y - last_cubic_control->y }
                : current;
            out.push_back(CubicTo { c1, *c2, *p });
            cubic_control = *c2;
            current = *p;
            break;
        }
        case 'Q': {
            auto c = read_point();
            auto p = c ? read_point() : std::nullopt;
            if (!p)
                return out;
            out.push_back(QuadTo { *c, *p });
            quad_control = *c;
            current = *p;
            break;
        }
        case 'T': {
            auto p = read_point();
            if (!p)
                return out;
            Point const c = last_quad_control
                ? Point { 2 * current.x - last_quad_control->x, 2 * current.y - last_quad_control->y }
                : current;
            out.push_back(QuadTo { c, *p });
            quad_control = c;
            current = *p;
            break;
        }
        case 'A': {
            auto rx = reader.number();
            auto ry = rx ? reader.number() : std::nullopt;
            auto rotation = ry ? reader.number() : std::nullopt;
            auto large = rotation ? reader.flag() : std::nullopt;
            auto sweep = large ? reader.flag() : std::nullopt;
            auto p = sweep ? read_point() : std::nullopt;
            if (!p)
                return out;
            out.push_back(ArcTo { { std::fabs(*rx), std::fabs(*ry) }, *rotation, *large, *sweep, *p });
            current = *p;
            break;
        }
        default:
            return out;
        }
        last_cubic_control = cubic_control;
        last_quad_control = quad_control;
    }
    return out;
}

namespace {

struct Attribute {
    std::string_view name;
    std::string_view value;
};

struct Tag {
    std::string_view name;
    std::vector<Attribute> attributes;
    bool closing = false; // </name>
    bool self_closing = false; // <name/>
};

// The few presentation properties icons use, as inherited down the element tree.
struct Paint {
    bool fill = true;
    FillRule fill_rule = FillRule::NonZero;
    float fill_opacity = 1;
    bool stroke = false;
    float stroke_width = 1;
    LineCap line_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
    float miter_limit = 4;
    float stroke_opacity = 1;
    float opacity = 1;
    bool hidden = false;
};

std::optional<float> parse_length(std::string_view value)
{
    value = trim(value);
    if (value.ends_with("px"))
        value.remove_suffix(2);
    NumberReader reader(value);
    auto number = reader.number();
    if (!number || !reader.at_end())
        return std::nullopt;
    return number;
}

std::optional<float> parse_opacity(std::string_view value)
{
    value = trim(value);
    bool const percent = value.ends_with('%');
    if (percent)
        value.remove_suffix(1);
    auto number = parse_length(value);
    if (!number)
        return std::nullopt;
    return std::clamp(percent ? *number / 100 : *number, 0.0f, 1.0f);
}

void apply_property(Paint& paint, std::string_view name, std::string_view value)
{
    value = trim(value);
    if (name == "fill") {
        paint.fill = value != "none" && value != "transparent";
    } else if (name == "stroke") {
        paint.stroke = value != "none" && value != "transparent";
    } else if (name == "fill-rule") {
        paint.fill_rule = value == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
    } else if (name == "stroke-width") {
        if (auto w = parse_length(value); w && *w >= 0)
            paint.stroke_width = *w;
    } else if (name == "stroke-linecap") {
        paint.line_cap = value == "round" ? LineCap::Round : value == "square" ? LineCap::Square : LineCap::Butt;
    } else if (name == "stroke-linejoin") {
        paint.line_join = value == "round" ? LineJoin::Round : value == "bevel" ? LineJoin::Bevel : LineJoin::Miter;
    } else if (name == "stroke-miterlimit") {
        if (auto m = parse_length(value); m && *m >= 1)
            paint.miter_limit = *m;
    } else if (name == "fill-opacity") {
        if (auto o = parse_opacity(value))
            paint.fill_opacity = *o;
    } else if (name == "stroke-opacity") {
        if (auto o = parse_opacity(value))
            paint.stroke_opacity = *o;
    } else if (name == "opacity") {
        // Opacity belongs to the element, not to its children: it multiplies into whatever the
        // element and its subtree draw.
        if (auto o = parse_opacity(value))
            paint.opacity *= *o;
    } else if (name == "display") {
        paint.hidden = paint.hidden || value == "none";
    }
}

void apply_attributes(Paint& paint, std::vector<Attribute> const& attributes)
{
    for (auto const& a : attributes)
        if (a.name != "style")
            apply_property(paint, a.name, a.value);
    // Declarations in `style` beat presentation attributes.
    for (auto const& a : attributes) {
        if (a.name != "style")
            continue;
        std::string_view rest = a.value;
        while (!rest.empty()) {
            size_t const end = rest.find(';');
            std::string_view declaration = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
            size_t const colon = declaration.find(':');
            if (colon != std::string_view::npos)
                apply_property(paint, trim(declaration.substr(0, colon)), declaration.substr(colon + 1));
        }
    }
}

std::optional<std::string_view> find_attribute(Tag const& tag, std::string_view name)
{
    for (auto const& a : tag.attributes)
        if (a.name == name)
            return a.value;
    return std::nullopt;
}

float attribute_number(Tag const& tag, std::string_view name, float fallback = 0)
{
    if (auto value = find_attribute(tag, name))
        if (auto number = parse_length(*value))
            return *number;
    return fallback;
}

std::vector<PathCommand> rect_commands(Tag const& tag)
{
    float const x = attribute_number(tag, "x");
    float const y = attribute_number(tag, "y");
    float const w = attribute_number(tag, "width");
    float const h = attribute_number(tag, "height");
    if (!(w > 0) || !(h > 0))
        return {};
    auto rx_attr = find_attribute(tag, "rx");
    auto ry_attr = find_attribute(tag, "ry");
    float rx = rx_attr ? attribute_number(tag, "rx") : -1;
    float ry = ry_attr ? attribute_number(tag, "ry") : -1;
    // A missing or negative radius takes the other one.
    if (rx < 0)
        rx = ry;
    if (ry < 0)
        ry = rx;
    rx = std::clamp(rx, 0.0f, w / 2);
    ry = std::clamp(ry, 0.0f, h / 2);
    if (rx <= 0 || ry <= 0) {
        return { MoveTo { { x, y } }, LineTo { { x + w, y } }, LineTo { { x + w, y + h } }, LineTo { { x, y + h } },
            ClosePath {} };
    }
    Size const r { rx, ry };
    return {
        MoveTo { { x + rx, y } },
        LineTo { { x + w - rx, y } },
        ArcTo { r, 0, false, true, { x + w, y + ry } },
        LineTo { { x + w, y + h - ry } },
        ArcTo { r, 0, false, true, { x + w - rx, y + h } },
        LineTo { { x + rx, y + h } },
        ArcTo { r, 0, false, true, { x, y + h - ry } },
        LineTo { { x, y + ry } },
        ArcTo { r, 0, false, true, { x + rx, y } },
        ClosePath {},
    };
}

std::vector<PathCommand> circle_commands(Tag const& tag)
{
    float const cx = attribute_number(tag, "cx");
    float const cy = attribute_number(tag, "cy");
    float const r = attribute_number(tag, "r");
    if (!(r > 0))
        return {};
    Size const radii { r, r };
    // From the rightmost point, clockwise on screen, in quarter turns.
    return {
        MoveTo { { cx + r, cy } },
        ArcTo { radii, 0, false, true, { cx, cy + r } },
        ArcTo { radii, 0, false, true, { cx - r, cy } },
        ArcTo { radii, 0, false, true, { cx, cy - r } },
        ArcTo { radii, 0, false, true, { cx + r, cy } },
        ClosePath {},
    };
}

class TagReader {
public:
    explicit TagReader(std::string_view text)
        : m_text(text)
    {
    }

    // The next tag, skipping text, comments, declarations and processing instructions; nullopt at
    // the end; an error for a tag that does not close.
    Result<std::optional<Tag>> next()
    {
        while (true) {
            size_t const open = m_text.find('<', m_pos);
            if (open == std::string_view::npos)
                return std::optional<Tag> {};
            m_pos = open;
            std::string_view const rest = m_text.substr(m_pos);
            if (rest.starts_with("<!--")) {
                if (!skip_past("-->"))
                    return invalid("a comment does not end");
                continue;
            }
            if (rest.starts_with("<![CDATA[")) {
                if (!skip_past("]]>"))
                    return invalid("a character data section does not end");
                continue;
            }
            if (rest.starts_with("<?")) {
                if (!skip_past("?>"))
                    return invalid("a processing instruction does not end");
                continue;
            }
            if (rest.starts_with("<!")) {
                if (!skip_past(">"))
                    return invalid("a declaration does not end");
                continue;
            }
            return read_tag();
        }
    }

private:
    static Error invalid(std::string_view what) { return Error::from_kind(ErrorKind::InvalidInput, what); }

    bool skip_past(std::string_view end)
    {
        size_t const at = m_text.find(end, m_pos);
        if (at == std::string_view::npos)
            return false;
        m_pos = at + end.size();
        return true;
    }

    static bool is_name_char(char c) { return !is_space(c) && c != '/' && c != '>' && c != '=' && c != '<'; }

    Result<std::optional<Tag>> read_tag()
    {
        Tag tag;
        ++m_pos; // '<'
        if (m_pos < m_text.size() && m_text[m_pos] == '/') {
            tag.closing = true;
            ++m_pos;
        }
        size_t const name_start = m_pos;
        while (m_pos < m_text.size() && is_name_char(m_text[m_pos]))
            ++m_pos;
        tag.name = m_text.substr(name_start, m_pos - name_start);
        if (tag.name.empty())
            return invalid("a tag has no name");
        while (true) {
            while (m_pos < m_text.size() && is_space(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size())
                return invalid("a tag does not end");
            char const c = m_text[m_pos];
            if (c == '>') {
                ++m_pos;
                return std::optional<Tag> { std::move(tag) };
            }
            if (c == '/') {
                if (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '>')
                    return invalid("a stray '/' in a tag");
                m_pos += 2;
                tag.self_closing = true;
                return std::optional<Tag> { std::move(tag) };
            }
            size_t const attr_start = m_pos;
            while (m_pos < m_text.size() && is_name_char(m_text[m_pos]))
                ++m_pos;
            std::string_view const name = m_text.substr(attr_start, m_pos - attr_start);
            if (name.empty())
                return invalid("a malformed attribute");
            while (m_pos < m_text.size() && is_space(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                return invalid("an attribute has no value");
            ++m_pos;
            while (m_pos < m_text.size() && is_space(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                return invalid("an attribute value is not quoted");
            char const quote = m_text[m_pos++];
            size_t const end = m_text.find(quote, m_pos);
            if (end == std::string_view::npos)
                return invalid("an attribute value does not end");
            tag.attributes.push_back({ name, m_text.substr(m_pos, end - m_pos) });
            m_pos = end + 1;
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

std::optional<Bounds> parse_view_box(std::string_view value)
{
    NumberReader reader(value);
    float v[4];
    for (float& n : v) {
        auto number = reader.number();
        if (!number)
            return std::nullopt;
        n = *number;
    }
    if (!reader.at_end() || !(v[2] > 0) || !(v[3] > 0))
        return std::nullopt;
    return Bounds { { v[0], v[1] }, { v[2], v[3] } };
}

} // namespace

Result<Document> parse_document(std::string_view text)
{
    Document document;
    TagReader reader(text);
    std::vector<Paint> stack; // one per open element, the root's first
    std::vector<std::string_view> open_names;
    bool seen_root = false;
    // Elements we do not draw (defs, clip paths, masks, text, ...) hide their whole subtree.
    size_t skip_depth = 0;

    while (true) {
        auto tag_or_end = VUMO_TRY(reader.next());
        if (!tag_or_end)
            break;
        Tag const& tag = *tag_or_end;
        if (tag.closing) {
            if (open_names.empty() || open_names.back() != tag.name)
                return Error::from_kind(ErrorKind::InvalidInput, "elements are not nested properly");
            open_names.pop_back();
            stack.pop_back();
            if (skip_depth > open_names.size())
                skip_depth = 0;
            if (open_names.empty())
                break;
            continue;
        }

        if (!seen_root) {
            if (tag.name != "svg")
                return Error::from_kind(ErrorKind::InvalidInput, "the document is not an SVG document");
            seen_root = true;
            auto view_box = find_attribute(tag, "viewBox");
            auto width = find_attribute(tag, "width");
            auto height = find_attribute(tag, "height");
            std::optional<Bounds> box = view_box ? parse_view_box(*view_box) : std::nullopt;
            // 0 for a size that is missing or unreadable.
            float const w = std::max(0.0f, width ? parse_length(*width).value_or(0) : 0);
            float const h = std::max(0.0f, height ? parse_length(*height).value_or(0) : 0);
            if (!box && w > 0 && h > 0)
                box = Bounds { {}, { w, h } };
            if (!box)
                return Error::from_kind(ErrorKind::InvalidInput, "the document has neither a view box nor a size");
            document.view_box = *box;
            document.size = { w > 0 ? w : box->width(), h > 0 ? h : box->height() };
        }

        Paint paint = stack.empty() ? Paint {} : stack.back();
        // Opacity is not inherited as a property: the parent's is already in `paint.opacity`,
        // and the child's own multiplies into it in apply_attributes.
        apply_attributes(paint, tag.attributes);

        bool const drawn_kind = tag.name == "path" || tag.name == "rect" || tag.name == "circle";
        bool const container = tag.name == "svg" || tag.name == "g";
        if (skip_depth == 0 && !container && !drawn_kind)
            skip_depth = open_names.size() + 1;

        if (skip_depth == 0 && drawn_kind && !paint.hidden) {
            std::vector<PathCommand> commands;
            if (tag.name == "path") {
                if (auto d = find_attribute(tag, "d"))
                    commands = parse_path_data(*d);
            } else if (tag.name == "rect") {
                commands = rect_commands(tag);
            } else {
                commands = circle_commands(tag);
            }
            bool const stroked = paint.stroke && paint.stroke_width > 0;
            if (!commands.empty() && (paint.fill || stroked)) {
                Shape shape;
                shape.commands = std::move(commands);
                shape.fill = paint.fill;
                shape.fill_rule = paint.fill_rule;
                shape.fill_opacity = paint.fill_opacity * paint.opacity;
                shape.stroke = stroked;
                shape.stroke_width = paint.stroke_width;
                shape.line_cap = paint.line_cap;
                shape.line_join = paint.line_join;
                shape.miter_limit = paint.miter_limit;
                shape.stroke_opacity = paint.stroke_opacity * paint.opacity;
                document.shapes.push_back(std::move(shape));
            }
        }
        if (paint.hidden && skip_depth == 0)
            skip_depth = open_names.size() + 1;

        if (!tag.self_closing) {
            open_names.push_back(tag.name);
            stack.push_back(paint);
        } else if (skip_depth > open_names.size()) {
            skip_depth = 0;
        }
        if (tag.self_closing && open_names.empty())
            break; // <svg/>
    }
    if (!seen_root)
        return Error::from_kind(ErrorKind::InvalidInput, "the document has no svg element");
    if (!open_names.empty())
        return Error::from_kind(ErrorKind::InvalidInput, "the document ends inside an element");
    return document;
}

} // namespace vumo::gui::svg
