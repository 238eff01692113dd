// The libraries the format readers stand on, as linked into Vumo and run under Windows: expat
// for Office XML, libwebp for images, utf8proc for Unicode text, nlohmann_json and fmt.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <expat.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

namespace vumo {
namespace {

// Element and attribute names come out as "URI|local" with namespace processing on.
constexpr char namespace_separator = '|';

struct XmlRecord {
    std::vector<std::string> events;
};

std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> make_recording_parser(XmlRecord& record)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", namespace_separator), XML_ParserFree);
    XML_SetUserData(parser.get(), &record);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, XML_Char const* name, XML_Char const** attributes) {
            std::string event = fmt::format("<{}", name);
            for (; *attributes; attributes += 2)
                event += fmt::format(" {}={}", attributes[0], attributes[1]);
            static_cast<XmlRecord*>(data)->events.push_back(event + ">");
        },
        [](void* data, XML_Char const* name) {
            static_cast<XmlRecord*>(data)->events.push_back(fmt::format("</{}>", name));
        });
    // Character data may come in several calls; they are joined here.
    XML_SetCharacterDataHandler(parser.get(), [](void* data, XML_Char const* text, int length) {
        auto& events = static_cast<XmlRecord*>(data)->events;
        if (events.empty() || !events.back().starts_with("text "))
            events.emplace_back("text ");
        events.back().append(text, static_cast<size_t>(length));
    });
    return parser;
}

TEST(Expat, ResolvesNamespacesWhateverThePrefix)
{
    // A reader must go by namespace URI: the same document may spell its prefixes any way.
    std::string_view const documents[] = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t xml:space="preserve">Größe &amp; 名前 </w:t></w:r></w:p></w:body></w:document>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<document xmlns="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><body><p><r><t xml:space="preserve">Größe &amp; 名前 </t></r></p></body></document>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><x:body><x:p><x:r><x:t xml:space="preserve">Größe &amp; <![CDATA[名前]]> </x:t></x:r></x:p></x:body></x:document>)",
    };
    std::string const w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main|";
    std::vector<std::string> const expect = {
        "<" + w + "document>",
        "<" + w + "body>",
        "<" + w + "p>",
        "<" + w + "r>",
        "<" + w + "t http://www.w3.org/XML/1998/namespace|space=preserve>",
        "text Größe & 名前 ",
        "</" + w + "t>",
        "</" + w + "r>",
        "</" + w + "p>",
        "</" + w + "body>",
        "</" + w + "document>",
    };
    for (std::string_view document : documents) {
        SCOPED_TRACE(document);
        XmlRecord record;
        auto parser = make_recording_parser(record);
        ASSERT_EQ(XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE), XML_STATUS_OK)
            << XML_ErrorString(XML_GetErrorCode(parser.get()));
        EXPECT_EQ(record.events, expect);
    }
}

TEST(Expat, ReportsMalformedDocumentsWithTheirLine)
{
    struct {
        std::string_view document;
        XML_Error error;
        XML_Size line;
    } const cases[] = {
        { "<a>\n<b>\n</a>", XML_ERROR_TAG_MISMATCH, 3 },
        { "<a>\n  <w:b/>\n</a>", XML_ERROR_UNBOUND_PREFIX, 2 },
        { "<a>\r\n\r\n<b>&nbsp;</b></a>", XML_ERROR_UNDEFINED_ENTITY, 3 },
        { "<a>\n<b>\n", XML_ERROR_NO_ELEMENTS, 3 },
        { "", XML_ERROR_NO_ELEMENTS, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        XmlRecord record;
        auto parser = make_recording_parser(record);
        EXPECT_EQ(XML_Parse(parser.get(), c.document.data(), static_cast<int>(c.document.size()), XML_TRUE),
            XML_STATUS_ERROR);
        EXPECT_EQ(XML_GetErrorCode(parser.get()), c.error) << XML_ErrorString(XML_GetErrorCode(parser.get()));
        EXPECT_EQ(XML_GetCurrentLineNumber(parser.get()), c.line);
    }
}

struct WebPMemory {
    WebPMemoryWriter writer;
    WebPMemory() { WebPMemoryWriterInit(&writer); }
    ~WebPMemory() { WebPMemoryWriterClear(&writer); }
    WebPMemory(WebPMemory const&) = delete;
    WebPMemory& operator=(WebPMemory const&) = delete;
    std::string_view bytes() const { return { reinterpret_cast<char const*>(writer.mem), writer.size }; }
};

// The encoder may rewrite the colour under fully transparent pixels to whatever compresses best,
// and the one-call WebPEncodeLosslessRGBA lets it: only `exact` keeps every pixel as it was.
bool encode_lossless_exact(std::vector<uint8_t> const& rgba, int width, int height, WebPMemory& out)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return false;
    config.lossless = 1;
    config.exact = 1;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return false;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &out.writer;
    bool const ok = WebPPictureImportRGBA(&picture, rgba.data(), width * 4) && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    return ok;
}

TEST(WebP, LosslessImageDecodesToTheSamePixels)
{
    // Odd sizes, so that a stride or row-padding mistake shows, and alpha from opaque down to
    // fully transparent.
    int const width = 7;
    int const height = 5;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(x * 36));
            pixels.push_back(static_cast<uint8_t>(y * 60));
            pixels.push_back(static_cast<uint8_t>((x * 31 + y * 17) % 256));
            pixels.push_back(static_cast<uint8_t>(255 - (x + y * width) * 255 / (width * height - 1)));
        }
    }

    WebPMemory encoded;
    ASSERT_TRUE(encode_lossless_exact(pixels, width, height, encoded));
    std::string_view const file = encoded.bytes();
    ASSERT_GT(file.size(), 16u);
    EXPECT_TRUE(file.starts_with("RIFF"));
    // The lossless bitstream, not the lossy VP8 one.
    EXPECT_EQ(file.substr(8, 8), "WEBPVP8L");

    WebPBitstreamFeatures features {};
    ASSERT_EQ(WebPGetFeatures(encoded.writer.mem, encoded.writer.size, &features), VP8_STATUS_OK);
    EXPECT_EQ(features.width, width);
    EXPECT_EQ(features.height, height);
    EXPECT_TRUE(features.has_alpha);

    int decoded_width = 0;
    int decoded_height = 0;
    std::unique_ptr<uint8_t, decltype(&WebPFree)> decoded(
        WebPDecodeRGBA(encoded.writer.mem, encoded.writer.size, &decoded_width, &decoded_height), WebPFree);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded_width, width);
    ASSERT_EQ(decoded_height, height);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        SCOPED_TRACE(fmt::format("pixel {}", i / 4));
        EXPECT_EQ(std::vector<uint8_t>(decoded.get() + i, decoded.get() + i + 4),
            std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4));
    }

    std::unique_ptr<uint8_t, decltype(&WebPFree)> truncated(
        WebPDecodeRGBA(encoded.writer.mem, encoded.writer.size / 2, &decoded_width, &decoded_height), WebPFree);
    EXPECT_FALSE(truncated);
}

std::optional<std::string> utf8proc_transform(std::string_view text, int options)
{
    utf8proc_uint8_t* result = nullptr;
    utf8proc_ssize_t const length = utf8proc_map(reinterpret_cast<utf8proc_uint8_t const*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &result, static_cast<utf8proc_option_t>(options));
    if (length < 0)
        return std::nullopt;
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(result, std::free);
    return std::string(reinterpret_cast<char const*>(result), static_cast<size_t>(length));
}

TEST(Utf8proc, NormalisesAndFoldsCase)
{
    int const nfc = UTF8PROC_STABLE | UTF8PROC_COMPOSE;
    int const nfd = UTF8PROC_STABLE | UTF8PROC_DECOMPOSE;
    int const fold = nfc | UTF8PROC_CASEFOLD;
    struct {
        std::string_view input;
        int options;
        std::optional<std::string_view> expect;
    } const cases[] = {
        // macOS and some archives store names decomposed; Windows names are usually composed.
        { "Cafe\u0301", nfc, "Café" },
        { "Café", nfc, "Café" },
        { "Café", nfd, "Cafe\u0301" },
        // Marks are put in canonical order: dot below (class 220) before circumflex (class 230).
        { "a\u0302\u0323", nfd, "a\u0323\u0302" },
        { "Straße", fold, "strasse" },
        { "ÉCOLE", fold, "école" },
        { "E\u0301COLE", fold, "école" },
        { "ΣΟΦΟΣ", fold, "σοφοσ" },
        // Invalid UTF-8 is refused, not passed through.
        { "bad \xC3", nfc, std::nullopt },
        { "bad \xED\xA0\x80", fold, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(utf8proc_transform(c.input, c.options), c.expect);
    }

    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> composed(
        utf8proc_NFC(reinterpret_cast<utf8proc_uint8_t const*>("e\u0301")), std::free);
    ASSERT_TRUE(composed);
    EXPECT_STREQ(reinterpret_cast<char const*>(composed.get()), "\u00E9");
}

TEST(Json, ParsesAndDumpsWithTwoSpaceIndent)
{
    // Sizes beyond 2^53 must survive: a double would round them.
    auto const document = nlohmann::json::parse(R"({"name":"Größe.txt","size":9007199254740993,)"
                                                R"("tags":["a","名前"],"hidden":false,"parent":null})");
    EXPECT_EQ(document["size"].get<uint64_t>(), 9007199254740993u);
    EXPECT_EQ(document["name"].get<std::string>(), "Größe.txt");
    // Keys come out sorted; text stays UTF-8 rather than \u escapes.
    EXPECT_EQ(document.dump(2), R"({
  "hidden": false,
  "name": "Größe.txt",
  "parent": null,
  "size": 9007199254740993,
  "tags": [
    "a",
    "名前"
  ]
})");
}

TEST(Json, MalformedInputCanBeRefusedWithoutExceptions)
{
    std::string_view const inputs[] = { "", "{", R"({"a":1,})", R"({"a":"\xC3"})", "[1] 2" };
    for (std::string_view input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_TRUE(nlohmann::json::parse(input, nullptr, false).is_discarded());
    }
}

TEST(Fmt, FormatsRangesAndUtf8Text)
{
    EXPECT_EQ(fmt::format("{}", std::vector<int> { 1, 2, 3 }), "[1, 2, 3]");
    EXPECT_EQ(fmt::format("{}", std::vector<std::string> { "a", "b\"c" }), R"(["a", "b\"c"])");
    EXPECT_EQ(fmt::format("{}", fmt::join(std::vector<std::string_view> { "C:", "Users", "Öffentlich" }, "\\")),
        "C:\\Users\\Öffentlich");
    // Widths count columns, not bytes: an accented letter takes one, a CJK ideograph two.
    EXPECT_EQ(fmt::format("[{:<6}]", "Größe"), "[Größe ]");
    EXPECT_EQ(fmt::format("[{:>6}]", "名前"), "[  名前]");
    EXPECT_EQ(fmt::format("[{:^7}]", "né"), "[  né   ]");
}

} // namespace
} // namespace vumo
