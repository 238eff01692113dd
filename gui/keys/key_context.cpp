#include "gui/keys/key_context.h"

#include "gui/app/fatal.h"

#include <fmt/format.h>

#include <algorithm>

namespace vumo::gui {

namespace {

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

KeyContext::KeyContext(std::string_view description)
{
    auto parsed = parse(description);
    if (!parsed)
        fatal(parsed.error().context());
    *this = std::move(*parsed);
}

Result<KeyContext> KeyContext::parse(std::string_view description)
{
    KeyContext context;
    size_t at = 0;
    while (at < description.size()) {
        if (is_blank(description[at])) {
            ++at;
            continue;
        }
        size_t const start = at;
        if (!is_name_start(description[at]))
            return Error::from_kind(ErrorKind::InvalidInput,
                fmt::format("\"{}\" is not a key context: \"{}\" is not a name", description, description.substr(at)));
        while (at < description.size() && is_name_char(description[at]))
            ++at;
        if (at < description.size() && !is_blank(description[at]))
            return Error::from_kind(ErrorKind::InvalidInput,
                fmt::format(
                    "\"{}\" is not a key context: \"{}\" is not a name", description, description.substr(start)));
        context.add(SharedString(description.substr(start, at - start)));
    }
    if (context.empty())
        return Error::from_kind(ErrorKind::InvalidInput, "a key context needs a name");
    return context;
}

void KeyContext::add(SharedString name)
{
    if (!contains(name))
        m_names.push_back(std::move(name));
}

bool KeyContext::contains(std::string_view name) const
{
    return std::ranges::any_of(m_names, [&](SharedString const& n) { return n == name; });
}

// Recursive descent, one function per precedence level; the result is built bottom-up into the
// predicate's node list. Both the descent and the later walks of the tree recurse, so the nesting
// of parentheses and "!" and the number of nodes are bounded: a predicate past them is refused
// rather than allowed to exhaust the stack. Real predicates stay far below either bound.
class PredicateParser {
public:
    explicit PredicateParser(std::string_view text)
        : m_text(text)
    {
    }

    Result<ContextPredicate> run()
    {
        int32_t const root = VUMO_TRY(descendant());
        skip_blanks();
        if (m_at != m_text.size())
            return fail(fmt::format("unexpected \"{}\"", m_text.substr(m_at)));
        if (m_result.m_nodes.size() > max_nodes)
            return fail(fmt::format("it has more than {} names and operators", max_nodes));
        (void)root;
        return std::move(m_result);
    }

private:
    using Kind = ContextPredicate::Kind;

    static constexpr size_t max_nesting = 64;
    static constexpr size_t max_nodes = 1024;

    Result<int32_t> descendant()
    {
        int32_t left = VUMO_TRY(either());
        while (take(">"))
            left = add(Kind::Descendant, {}, left, VUMO_TRY(either()));
        return left;
    }

    Result<int32_t> either()
    {
        int32_t left = VUMO_TRY(both());
        while (take("||"))
            left = add(Kind::Or, {}, left, VUMO_TRY(both()));
        return left;
    }

    Result<int32_t> both()
    {
        int32_t left = VUMO_TRY(unary());
        while (take("&&"))
            left = add(Kind::And, {}, left, VUMO_TRY(unary()));
        return left;
    }

    Result<int32_t> unary()
    {
        if (take("!")) {
            if (++m_nesting > max_nesting)
                return fail("its \"!\" and parentheses are nested too deeply");
            int32_t const operand = VUMO_TRY(unary());
            --m_nesting;
            return add(Kind::Not, {}, operand, -1);
        }
        if (take("(")) {
            if (++m_nesting > max_nesting)
                return fail("its \"!\" and parentheses are nested too deeply");
            int32_t const inner = VUMO_TRY(descendant());
            --m_nesting;
            if (!take(")"))
                return fail("a \")\" is missing");
            return inner;
        }
        skip_blanks();
        size_t const start = m_at;
        if (m_at < m_text.size() && is_name_start(m_text[m_at])) {
            while (m_at < m_text.size() && is_name_char(m_text[m_at]))
                ++m_at;
            return add(Kind::Name, SharedString(m_text.substr(start, m_at - start)), -1, -1);
        }
        if (m_at == m_text.size())
            return fail("it ends where a context name should follow");
        return fail(fmt::format("a context name should come before \"{}\"", m_text.substr(m_at)));
    }

    void skip_blanks()
    {
        while (m_at < m_text.size() && is_blank(m_text[m_at]))
            ++m_at;
    }

    bool take(std::string_view token)
    {
        skip_blanks();
        if (!m_text.substr(m_at).starts_with(token))
            return false;
        m_at += token.size();
        return true;
    }

    int32_t add(Kind kind, SharedString name, int32_t left, int32_t right)
    {
        m_result.m_nodes.push_back({ kind, std::move(name), left, right });
        return static_cast<int32_t>(m_result.m_nodes.size() - 1);
    }

    Error fail(std::string_view why) const
    {
        return Error::from_kind(
            ErrorKind::InvalidInput, fmt::format("\"{}\" is not a key context predicate: {}", m_text, why));
    }

    std::string_view m_text;
    size_t m_at = 0;
    size_t m_nesting = 0;
    ContextPredicate m_result;
};

Result<ContextPredicate> ContextPredicate::parse(std::string_view text) { return PredicateParser(text).run(); }

bool ContextPredicate::holds(int32_t index, std::span<KeyContext const> path, size_t level) const
{
    Node const& node = m_nodes[static_cast<size_t>(index)];
    switch (node.kind) {
    case Kind::Name:
        return path[level].contains(node.name);
    case Kind::Not:
        return !holds(node.left, path, level);
    case Kind::And:
        return holds(node.left, path, level) && holds(node.right, path, level);
    case Kind::Or:
        return holds(node.left, path, level) || holds(node.right, path, level);
    case Kind::Descendant:
        if (!holds(node.right, path, level))
            return false;
        for (size_t outer = 0; outer < level; ++outer) {
            if (holds(node.left, path, outer))
                return true;
        }
        return false;
    }
    return false;
}

std::optional<int> ContextPredicate::match_depth(std::span<KeyContext const> path) const
{
    if (m_nodes.empty())
        return std::nullopt;
    auto const root = static_cast<int32_t>(m_nodes.size() - 1);
    for (size_t level = path.size(); level-- > 0;) {
        if (holds(root, path, level))
            return static_cast<int>(level + 1);
    }
    return std::nullopt;
}

namespace {

int precedence(auto kind)
{
    using Kind = decltype(kind);
    switch (kind) {
    case Kind::Descendant:
        return 1;
    case Kind::Or:
        return 2;
    case Kind::And:
        return 3;
    case Kind::Not:
        return 4;
    case Kind::Name:
        return 5;
    }
    return 5;
}

} // namespace

void ContextPredicate::write(int32_t index, int parent_precedence, std::string& out) const
{
    Node const& node = m_nodes[static_cast<size_t>(index)];
    int const own = precedence(node.kind);
    bool const wrap = own < parent_precedence;
    if (wrap)
        out += '(';
    switch (node.kind) {
    case Kind::Name:
        out += node.name.view();
        break;
    case Kind::Not:
        out += '!';
        write(node.left, own, out);
        break;
    case Kind::And:
    case Kind::Or:
    case Kind::Descendant:
        // Operators group to the left, so a right operand of the same level needs parentheses.
        write(node.left, own, out);
        out += node.kind == Kind::And ? " && " : node.kind == Kind::Or ? " || " : " > ";
        write(node.right, own + 1, out);
        break;
    }
    if (wrap)
        out += ')';
}

std::string ContextPredicate::to_string() const
{
    std::string out;
    if (!m_nodes.empty())
        write(static_cast<int32_t>(m_nodes.size() - 1), 0, out);
    return out;
}

} // namespace vumo::gui
