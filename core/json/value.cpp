#include "core/json/value.h"

namespace vumo::core::json {

namespace {
// Below this many members a search walks the members; above it a hash index pays for itself.
constexpr size_t index_threshold = 16;
} // namespace

Object::Object() = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;
Object::~Object() = default;

Object::Object(Object const& other)
    : m_members(other.m_members)
{
}

Object& Object::operator=(Object const& other)
{
    if (this != &other) {
        m_members = other.m_members;
        drop_index();
    }
    return *this;
}

size_t Object::size() const { return m_members.size(); }
bool Object::empty() const { return m_members.empty(); }
std::vector<Member> const& Object::members() const { return m_members; }

void Object::drop_index() { m_index.reset(); }

size_t Object::index_of(std::string_view key) const
{
    if (m_members.size() < index_threshold) {
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (m_members[i].key == key)
                return i;
        }
        return m_members.size();
    }
    if (!m_index) {
        m_index = std::make_unique<std::unordered_map<std::string, size_t>>();
        m_index->reserve(m_members.size() * 2);
        for (size_t i = 0; i < m_members.size(); ++i)
            m_index->emplace(m_members[i].key, i);
    }
    // FIXME: a heterogeneous lookup would spare this copy of the key.
    auto found = m_index->find(std::string(key));
    return found == m_index->end() ? m_members.size() : found->second;
}

bool Object::contains(std::string_view key) const { return index_of(key) < m_members.size(); }

Value const* Object::find(std::string_view key) const
{
    auto i = index_of(key);
    return i < m_members.size() ? &m_members[i].value : nullptr;
}

Value* Object::find(std::string_view key)
{
    auto i = index_of(key);
    return i < m_members.size() ? &m_members[i].value : nullptr;
}

void Object::insert(std::string key, Value value)
{
    auto i = index_of(key);
    if (i < m_members.size()) {
        m_members[i].value = std::move(value);
        return;
    }
    if (m_index)
        m_index->emplace(key, m_members.size());
    m_members.push_back({ std::move(key), std::move(value) });
}

void Object::append(std::string key, Value value)
{
    if (m_index)
        m_index->emplace(key, m_members.size());
    m_members.push_back({ std::move(key), std::move(value) });
}

void Object::reserve(size_t count) { m_members.reserve(count); }

bool Object::erase(std::string_view key)
{
    auto i = index_of(key);
    if (i == m_members.size())
        return false;
    m_members.erase(m_members.begin() + static_cast<ptrdiff_t>(i));
    drop_index();
    return true;
}

bool operator==(Object const& a, Object const& b) { return a.m_members == b.m_members; }

Value::Value(int64_t n)
{
    if (n < 0)
        m_data = n;
    else
        m_data = uint64_t(n);
}

double Value::as_double() const
{
    switch (kind()) {
    case Kind::Unsigned:
        return double(as_unsigned());
    case Kind::Signed:
        return double(as_signed());
    case Kind::Float:
        return as_float();
    default:
        return 0.0;
    }
}

} // namespace vumo::core::json
