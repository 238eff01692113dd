// md4c, which the changelog reader parses Markdown with, as linked into Vumo and run under Windows.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <md4c.h>

#include <string>
#include <string_view>

namespace vumo {
namespace {

// The document's structure as one line: each block and span is "name(...)" around what it holds.
std::string outline(std::string_view markdown)
{
    std::string out;
    MD_PARSER parser {};
    parser.flags = MD_DIALECT_COMMONMARK;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* data) {
        auto& out = *static_cast<std::string*>(data);
        switch (type) {
        case MD_BLOCK_DOC:
            out += "doc(";
            break;
        case MD_BLOCK_H:
            out += fmt::format("h{}(", static_cast<MD_BLOCK_H_DETAIL const*>(detail)->level);
            break;
        case MD_BLOCK_UL:
            out += "ul(";
            break;
        case MD_BLOCK_LI:
            out += "li(";
            break;
        case MD_BLOCK_P:
            out += "p(";
            break;
        default:
            out += fmt::format("block{}(", static_cast<int>(type));
            break;
        }
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void* data) {
        *static_cast<std::string*>(data) += ")";
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* data) {
        auto& out = *static_cast<std::string*>(data);
        switch (type) {
        case MD_SPAN_CODE:
            out += "code(";
            break;
        case MD_SPAN_A: {
            MD_ATTRIBUTE const& href = static_cast<MD_SPAN_A_DETAIL const*>(detail)->href;
            out += fmt::format("a[{}](", std::string_view(href.text, href.size));
            break;
        }
        case MD_SPAN_EM:
            out += "em(";
            break;
        default:
            out += fmt::format("span{}(", static_cast<int>(type));
            break;
        }
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void* data) {
        *static_cast<std::string*>(data) += ")";
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, MD_CHAR const* text, MD_SIZE size, void* data) {
        auto& out = *static_cast<std::string*>(data);
        std::string_view const chunk(text, size);
        switch (type) {
        case MD_TEXT_SOFTBR:
            out += "\n";
            break;
        // Entities come through undecoded: the reader has to turn "&amp;" into "&" itself.
        case MD_TEXT_ENTITY:
            out += fmt::format("entity({})", chunk);
            break;
        default:
            out += chunk;
            break;
        }
        return 0;
    };
    int const rc = md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &out);
    EXPECT_EQ(rc, 0) << "md_parse";
    return out;
}

std::string with_crlf(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(Markdown, ChangelogStructure)
{
    std::string_view const changelog = R"(# Vumo changes

## 1.2.0 — 2024-06-01

- Faster `dir /s` listing
- Read [the notes](https://vumo.example/notes/1.2) first
- Tabs *remember* their folder

## 1.1.0

Fixes &amp; small
improvements.
)";
    std::string_view const expect = "doc("
                                    "h1(Vumo changes)"
                                    "h2(1.2.0 — 2024-06-01)"
                                    "ul("
                                    "li(Faster code(dir /s) listing)"
                                    "li(Read a[https://vumo.example/notes/1.2](the notes) first)"
                                    "li(Tabs em(remember) their folder))"
                                    "h2(1.1.0)"
                                    "p(Fixes entity(&amp;) small\nimprovements.))";
    // A changelog checked out on Windows may well have CRLF line ends; the structure is the same.
    std::string const inputs[] = { std::string(changelog), with_crlf(changelog) };
    for (std::string const& input : inputs) {
        SCOPED_TRACE(input.find('\r') == std::string::npos ? "LF" : "CRLF");
        EXPECT_EQ(outline(input), expect);
    }
}

} // namespace
} // namespace vumo
