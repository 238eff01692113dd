#pragma once

// A JSON value as read: numbers keep their kind (an integer without sign reads as unsigned, one
// with a minus sign as signed, one with a fraction or exponent as floating point), and objects
// keep their members in the order they were first inserted, so a document that passes through
// the program unchanged is written back the way it came.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vumo::core::json {

class Value;
struct Member;

using Array = std::vector<Value>;

// An insertion-ordered map of JSON values. Inserting a key that is already there replaces its
// value and keeps its first position. Small objects are searched in place; a large one builds a
// hash index on the first search so that reading a huge object stays linear.
class Object {
public:
    Object();
    Object(Object const&);
    Object(Object&&) noexcept;
    Object& operator=(Object const&);
    Object& operator=(Object&&) noexcept;
    ~Object();

    size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const;
    Value const* find(std::string_view key) const;
    Value* find(std::string_view key);

    // Inserts at the end, or replaces the value in place when the key is there.
    void insert(std::string key, Value value);
    // Appends without looking for the key: only for a key known to be absent, such as a
    // record's own keys written in order into a new object.
    void append(std::string key, Value value);
    void reserve(size_t count);
    // Removes the member and closes the gap; false when there was none.
    bool erase(std::string_view key);

    std::vector<Member> const& members() const;
    auto begin() const { return members().begin(); }
    auto end() const { return members().end(); }

    // Equal members in equal order.
    friend bool operator==(Object const&, Object const&);

private:
    size_t index_of(std::string_view key) const; // size() when absent
    void drop_index();

    std::vector<Member> m_members;
    // Built on demand past a few members; maps a key to its position.
    mutable std::unique_ptr<std::unordered_map<std::string, size_t>> m_index;
};

class Value {
public:
    enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : m_data(b)
    {
    }
    Value(uint64_t n)
        : m_data(n)
    {
    }
    Value(uint32_t n)
        : m_data(uint64_t(n))
    {
    }
    Value(int n)
        : Value(int64_t(n))
    {
    }
    // A negative integer; zero and above are kept as unsigned, as a reader gives them.
    Value(int64_t n);
    Value(double n)
        : m_data(n)
    {
    }
    Value(std::string s)
        : m_data(std::move(s))
    {
    }
    Value(std::string_view s)
        : m_data(std::string(s))
    {
    }
    Value(char const* s)
        : m_data(std::string(s))
    {
    }
    Value(Array a)
        : m_data(std::move(a))
    {
    }
    Value(Object o)
        : m_data(std::move(o))
    {
    }

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_number() const { return kind() == Kind::Unsigned || kind() == Kind::Signed || kind() == Kind::Float; }

    // Accessors of the kind the value has; asking for another kind is a broken invariant.
    bool as_bool() const { return std::get<bool>(m_data); }
    uint64_t as_unsigned() const { return std::get<uint64_t>(m_data); }
    int64_t as_signed() const { return std::get<int64_t>(m_data); }
    double as_float() const { return std::get<double>(m_data); }
    // Any number as a double.
    double as_double() const;
    std::string const& as_string() const { return std::get<std::string>(m_data); }
    Array const& as_array() const { return std::get<Array>(m_data); }
    Array& as_array() { return std::get<Array>(m_data); }
    Object const& as_object() const { return std::get<Object>(m_data); }
    Object& as_object() { return std::get<Object>(m_data); }

    friend bool operator==(Value const&, Value const&) = default;

private:
    std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object> m_data;
};

struct Member {
    std::string key;
    Value value;

    friend bool operator==(Member const&, Member const&) = default;
};

} // namespace vumo::core::json
