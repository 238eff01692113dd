#include "core/json/printer.h"
#include "core/json/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::core::json {
namespace {

ReadResult<Value> read_document(std::string_view text)
{
    Reader reader(text);
    auto value = VUMO_TRY(reader.read_value());
    VUMO_TRY(reader.expect_end());
    return value;
}

TEST(JsonValue, ObjectKeepsFirstPositionAndLastValue)
{
    Object object;
    object.insert("b", 1);
    object.insert("a", 2);
    object.insert("b", 3);
    ASSERT_EQ(object.size(), 2u);
    EXPECT_EQ(object.members()[0].key, "b");
    EXPECT_EQ(object.members()[0].value, Value(3));
    EXPECT_EQ(object.members()[1].key, "a");
    EXPECT_TRUE(object.erase("b"));
    EXPECT_FALSE(object.contains("b"));
    EXPECT_EQ(*object.find("a"), Value(2));
}

TEST(JsonValue, LargeObjectIndexFollowsInsertsAndErases)
{
    // Past the size at which an index is built, lookups must still see every change.
    Object object;
    for (int i = 0; i < 100; ++i)
        object.insert(std::to_string(i), i);
    EXPECT_EQ(*object.find("57"), Value(57));
    object.insert("57", "again");
    object.insert("new", true);
    EXPECT_EQ(object.size(), 101u);
    EXPECT_EQ(object.members()[57].value, Value("again"));
    object.append("appended", 5);
    EXPECT_EQ(*object.find("appended"), Value(5));
    EXPECT_TRUE(object.erase("3"));
    EXPECT_EQ(*object.find("new"), Value(true));
    EXPECT_EQ(*object.find("99"), Value(99));
    EXPECT_EQ(object.find("3"), nullptr);
    Object copy = object;
    EXPECT_EQ(copy, object);
    copy.insert("99", 0);
    EXPECT_NE(copy, object);
}

TEST(JsonReader, ValuesOfEveryKindRoundTrip)
{
    struct {
        char const* text;
        Value::Kind kind;
        char const* compact;
    } const cases[] = {
        { "null", Value::Kind::Null, "null" },
        { " true ", Value::Kind::Bool, "true" },
        { "18446744073709551615", Value::Kind::Unsigned, "18446744073709551615" },
        { "-9223372036854775808", Value::Kind::Signed, "-9223372036854775808" },
        { "18446744073709551616", Value::Kind::Float, "1.8446744073709552e+19" },
        { "250.0", Value::Kind::Float, "250.0" },
        { "1e2", Value::Kind::Float, "100.0" },
        { "-0.5E-1", Value::Kind::Float, "-0.05" },
        { "1e-400", Value::Kind::Float, "0.0" },
        { R"("a\"\\\/\b\f\n\r\t\u0001\u00e9\ud83d\ude00")", Value::Kind::String,
            "\"a\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\xC3\xA9\xF0\x9F\x98\x80\"" },
        // Plain runs and unescaped UTF-8 between escapes, in strings read one after another.
        { "[\"C:\\\\Users\\\\Zo\xC3\xAB\\\\a\", \"\\tx\\u00e9y\", \"plain\"]", Value::Kind::Array,
            "[\"C:\\\\Users\\\\Zo\xC3\xAB\\\\a\",\"\\tx\xC3\xA9y\",\"plain\"]" },
        { R"([1, [], {}, "x"])", Value::Kind::Array, R"([1,[],{},"x"])" },
        { R"({"z": 1, "a": {"k": null}, "z": 2})", Value::Kind::Object, R"({"z":2,"a":{"k":null}})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = read_document(c.text);
        ASSERT_TRUE(value) << value.error().to_string();
        EXPECT_EQ(value->kind(), c.kind);
        EXPECT_EQ(to_compact_string(*value), c.compact);
        auto again = read_document(to_pretty_string(*value));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *value);
    }
}

TEST(JsonReader, BrokenTextGivesMessageLineAndColumn)
{
    struct {
        std::string text;
        char const* message;
        uint32_t line;
        uint32_t column;
    } const cases[] = {
        { "", "EOF while parsing a value", 1, 1 },
        { "  \n ", "EOF while parsing a value", 2, 2 },
        { "{\"a\": 1,}", "trailing comma", 1, 9 },
        { "[1,]", "trailing comma", 1, 4 },
        { "{\"a\" 1}", "expected `:`", 1, 6 },
        { "{\"a\": 1\n \"b\": 2}", "expected `,` or `}`", 2, 2 },
        { "[1 2]", "expected `,` or `]`", 1, 4 },
        { "{1: 2}", "key must be a string", 1, 2 },
        { "{\"a\": 1", "EOF while parsing an object", 1, 8 },
        { "[1", "EOF while parsing a list", 1, 3 },
        { "\"abc", "EOF while parsing a string", 1, 5 },
        { "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3 },
        { R"("\x")", "invalid escape", 1, 3 },
        { R"("\u12g4")", "invalid escape", 1, 6 },
        { R"("\ud800")", "lone leading surrogate in hex escape", 1, 8 },
        { R"("\udc00")", "lone trailing surrogate in hex escape", 1, 8 },
        { "\"\xC3\x28\"", "invalid UTF-8 in string", 1, 2 },
        { "\"\xED\xA0\x80\"", "invalid UTF-8 in string", 1, 2 },
        { "\xEF\xBB\xBF{}", "expected value", 1, 1 },
        { "01", "invalid number", 1, 2 },
        { "-", "EOF while parsing a value", 1, 2 },
        { "1.e5", "invalid number", 1, 3 },
        { "1e400", "number out of range", 1, 1 },
        { "tru", "EOF while parsing a value", 1, 4 },
        { "nul!", "expected ident", 1, 4 },
        { "{} x", "trailing characters", 1, 4 },
        { "@", "expected value", 1, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = read_document(c.text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message, c.message);
        EXPECT_EQ(value.error().line, c.line);
        EXPECT_EQ(value.error().column, c.column);
    }
}

TEST(JsonReader, NestingIsLimitedAndNeverRecursesWithoutBound)
{
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(read_document(nested(Reader::max_depth)));
    auto too_deep = read_document(nested(Reader::max_depth + 1));
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
    // Far deeper than any stack would take when recursing.
    auto hostile = read_document(std::string(1'000'000, '['));
    ASSERT_FALSE(hostile);
    EXPECT_EQ(hostile.error().message, "recursion limit exceeded");
}

TEST(JsonReader, TypedReadsRefuseOtherKindsAndRanges)
{
    struct {
        char const* text;
        char const* message; // empty: accepted
    } const cases[] = {
        { "255", "" },
        { "256", "invalid value: integer `256`, expected u8" },
        { "-1", "invalid value: integer `-1`, expected u8" },
        { "1.0", "invalid type: floating point `1.0`, expected u8" },
        { "\"2\"", "invalid type: string \"2\", expected u8" },
        { "null", "invalid type: null, expected u8" },
        { "[1]", "invalid type: sequence, expected u8" },
        { "{\"a\":1}", "invalid type: map, expected u8" },
        { "[1,", "EOF while parsing a value" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        auto n = reader.read_unsigned(255, "u8");
        if (*c.message == '\0') {
            EXPECT_TRUE(n);
        } else {
            ASSERT_FALSE(n);
            EXPECT_EQ(n.error().message, c.message);
        }
    }
}

TEST(JsonReader, EscapedKeysAreResolved)
{
    Reader reader(R"({"\u0074heme": 1, "plain": 2})");
    ASSERT_TRUE(reader.begin_object("map"));
    auto first = reader.next_key();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, "theme");
    ASSERT_TRUE(reader.read_value());
    auto second = reader.next_key();
    ASSERT_TRUE(second && *second);
    EXPECT_EQ(**second, "plain");
    ASSERT_TRUE(reader.read_value());
    auto end = reader.next_key();
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
    EXPECT_TRUE(reader.expect_end());
}

TEST(JsonPrinter, PrettyFormHasTwoSpaceIndentAndNoFinalNewline)
{
    Object inner;
    inner.insert("list", Array { Value(1), Value("x") });
    inner.insert("empty", Array {});
    Object outer;
    outer.insert("a", std::move(inner));
    outer.insert("b", Object {});
    outer.insert("f", double(0.1f));
    EXPECT_EQ(to_pretty_string(Value(std::move(outer))),
        "{\n"
        "  \"a\": {\n"
        "    \"list\": [\n"
        "      1,\n"
        "      \"x\"\n"
        "    ],\n"
        "    \"empty\": []\n"
        "  },\n"
        "  \"b\": {},\n"
        "  \"f\": 0.10000000149011612\n"
        "}");
}

} // namespace
} // namespace vumo::core::json
