// The compression codecs that archives are read and written with, and the regular expressions
// content search runs on, as linked into Vumo and run under Windows.

#include "platform/error.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#define ZLIB_CONST
#define PCRE2_CODE_UNIT_WIDTH 0
#include <bzlib.h>
#include <lzma.h>
#include <pcre2.h>
#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vumo {
namespace {

template<class F> struct [[nodiscard]] ScopeExit {
    F on_exit;
    ~ScopeExit() { on_exit(); }
};

Error codec_error(std::string_view call, long long code)
{
    return Error::from_kind(ErrorKind::InvalidInput, fmt::format("{}: {}", call, code));
}

// The decoders are fed the whole stream at once, as an archive member read into memory would be.
// Each must tell a stream that ended from input that ran out first: most of the libraries report
// the latter as a pause ("give me more"), not as an error.
constexpr size_t output_step = 64 * 1024;

Result<std::string> deflate_compress(std::string_view data)
{
    std::string packed(compressBound(static_cast<uLong>(data.size())), '\0');
    auto packed_size = static_cast<uLongf>(packed.size());
    int const rc = compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
        reinterpret_cast<Bytef const*>(data.data()), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return codec_error("compress2", rc);
    packed.resize(packed_size);
    return packed;
}

Result<std::string> deflate_decompress(std::string_view packed)
{
    z_stream stream {};
    if (int const rc = inflateInit(&stream); rc != Z_OK)
        return codec_error("inflateInit", rc);
    ScopeExit end { [&] { inflateEnd(&stream); } };
    stream.next_in = reinterpret_cast<Bytef const*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string data;
    for (;;) {
        size_t const done = data.size();
        data.resize(done + output_step);
        stream.next_out = reinterpret_cast<Bytef*>(data.data() + done);
        stream.avail_out = output_step;
        int const rc = inflate(&stream, Z_NO_FLUSH);
        data.resize(done + output_step - stream.avail_out);
        if (rc == Z_STREAM_END)
            return data;
        // Z_BUF_ERROR: no progress is possible, which with all input given means it ran out.
        if (rc != Z_OK)
            return codec_error("inflate", rc);
    }
}

Result<std::string> bzip2_compress(std::string_view data)
{
    std::string packed(data.size() + data.size() / 100 + 600, '\0');
    auto packed_size = static_cast<unsigned>(packed.size());
    // bzip2 takes its input as char* but only reads it.
    int const rc = BZ2_bzBuffToBuffCompress(
        packed.data(), &packed_size, const_cast<char*>(data.data()), static_cast<unsigned>(data.size()), 9, 0, 0);
    if (rc != BZ_OK)
        return codec_error("BZ2_bzBuffToBuffCompress", rc);
    packed.resize(packed_size);
    return packed;
}

Result<std::string> bzip2_decompress(std::string_view packed)
{
    bz_stream stream {};
    if (int const rc = BZ2_bzDecompressInit(&stream, 0, 0); rc != BZ_OK)
        return codec_error("BZ2_bzDecompressInit", rc);
    ScopeExit end { [&] { BZ2_bzDecompressEnd(&stream); } };
    stream.next_in = const_cast<char*>(packed.data());
    stream.avail_in = static_cast<unsigned>(packed.size());
    std::string data;
    for (;;) {
        size_t const done = data.size();
        data.resize(done + output_step);
        stream.next_out = data.data() + done;
        stream.avail_out = output_step;
        int const rc = BZ2_bzDecompress(&stream);
        data.resize(done + output_step - stream.avail_out);
        if (rc == BZ_STREAM_END)
            return data;
        if (rc != BZ_OK)
            return codec_error("BZ2_bzDecompress", rc);
        // Room left over and nothing left to read, yet no end: the stream was cut short.
        if (stream.avail_in == 0 && stream.avail_out != 0)
            return codec_error("BZ2_bzDecompress: truncated", rc);
    }
}

Result<std::string> zstd_compress(std::string_view data)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    // A zstd frame carries no checksum unless asked to, and without one a damaged literal or raw
    // block decodes to wrong bytes that nothing notices.
    if (size_t const rc = ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1); ZSTD_isError(rc))
        return codec_error(ZSTD_getErrorName(rc), static_cast<long long>(rc));
    std::string packed(ZSTD_compressBound(data.size()), '\0');
    size_t const rc = ZSTD_compress2(context.get(), packed.data(), packed.size(), data.data(), data.size());
    if (ZSTD_isError(rc))
        return codec_error(ZSTD_getErrorName(rc), static_cast<long long>(rc));
    packed.resize(rc);
    return packed;
}

Result<std::string> zstd_decompress(std::string_view packed)
{
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    ZSTD_inBuffer input { packed.data(), packed.size(), 0 };
    std::string data;
    for (;;) {
        size_t const done = data.size();
        data.resize(done + output_step);
        ZSTD_outBuffer output { data.data() + done, output_step, 0 };
        size_t const rc = ZSTD_decompressStream(context.get(), &output, &input);
        data.resize(done + output.pos);
        if (ZSTD_isError(rc))
            return codec_error(ZSTD_getErrorName(rc), static_cast<long long>(rc));
        bool const input_used = input.pos == input.size;
        // 0 ends a frame; another frame may follow it.
        if (rc == 0 && input_used)
            return data;
        if (rc != 0 && input_used && output.pos < output.size)
            return codec_error("ZSTD_decompressStream: truncated", static_cast<long long>(rc));
    }
}

Result<std::string> xz_compress(std::string_view data)
{
    std::string packed(lzma_stream_buffer_bound(data.size()), '\0');
    size_t packed_size = 0;
    lzma_ret const rc
        = lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<uint8_t const*>(data.data()),
            data.size(), reinterpret_cast<uint8_t*>(packed.data()), &packed_size, packed.size());
    if (rc != LZMA_OK)
        return codec_error("lzma_easy_buffer_encode", rc);
    packed.resize(packed_size);
    return packed;
}

Result<std::string> xz_decompress(std::string_view packed)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_ret const rc = lzma_stream_decoder(&stream, UINT64_MAX, 0); rc != LZMA_OK)
        return codec_error("lzma_stream_decoder", rc);
    ScopeExit end { [&] { lzma_end(&stream); } };
    stream.next_in = reinterpret_cast<uint8_t const*>(packed.data());
    stream.avail_in = packed.size();
    std::string data;
    for (;;) {
        size_t const done = data.size();
        data.resize(done + output_step);
        stream.next_out = reinterpret_cast<uint8_t*>(data.data() + done);
        stream.avail_out = output_step;
        // LZMA_FINISH says no more input will come, so a cut stream ends in LZMA_BUF_ERROR.
        lzma_ret const rc = lzma_code(&stream, LZMA_FINISH);
        data.resize(done + output_step - stream.avail_out);
        if (rc == LZMA_STREAM_END)
            return data;
        if (rc != LZMA_OK)
            return codec_error("lzma_code", rc);
    }
}

struct Codec {
    std::string_view name;
    Result<std::string> (*compress)(std::string_view);
    Result<std::string> (*decompress)(std::string_view);
};

constexpr Codec codecs[] = {
    { "deflate", deflate_compress, deflate_decompress },
    { "bzip2", bzip2_compress, bzip2_decompress },
    { "zstd", zstd_compress, zstd_decompress },
    { "xz", xz_compress, xz_decompress },
};

struct Input {
    std::string name;
    std::string data;
    bool compressible;
};

std::vector<Input> const& inputs()
{
    static std::vector<Input> const s_inputs = [] {
        std::string text;
        for (int line = 0; text.size() < 1024 * 1024; ++line)
            text += fmt::format("{:06}\tC:\\Users\\Public\\Documents\\report-{}.docx\t{} bytes\r\n", line, line % 97,
                line * 37 % 100000);
        text.resize(1024 * 1024);

        std::mt19937 generator(20240611);
        std::string noise(256 * 1024, '\0');
        for (char& c : noise)
            c = static_cast<char>(generator());

        return std::vector<Input> {
            { "empty", "", false },
            { "short text", "Vumo: Größe, 名前 and size\n", false },
            { "1 MiB listing", std::move(text), true },
            { "random bytes", std::move(noise), false },
        };
    }();
    return s_inputs;
}

TEST(Codecs, RoundTrip)
{
    for (Codec const& codec : codecs) {
        for (Input const& input : inputs()) {
            SCOPED_TRACE(fmt::format("{}, {}", codec.name, input.name));
            auto const packed = codec.compress(input.data);
            ASSERT_TRUE(packed) << packed.error().to_string();
            if (input.compressible) {
                EXPECT_LT(packed->size(), input.data.size() / 4);
            }
            auto const unpacked = codec.decompress(*packed);
            ASSERT_TRUE(unpacked) << unpacked.error().to_string();
            EXPECT_EQ(unpacked->size(), input.data.size());
            // Not EXPECT_EQ: a megabyte printed on failure helps nobody.
            EXPECT_TRUE(*unpacked == input.data);
        }
    }
}

TEST(Codecs, RejectDamagedAndTruncatedStreams)
{
    struct {
        std::string_view name;
        std::string (*damage)(std::string);
    } const damages[] = {
        { "first byte flipped",
            [](std::string s) {
                s.front() ^= '\xFF';
                return s;
            } },
        { "middle byte flipped",
            [](std::string s) {
                s[s.size() / 2] ^= '\xFF';
                return s;
            } },
        { "last byte flipped",
            [](std::string s) {
                s.back() ^= '\xFF';
                return s;
            } },
        { "cut in half", [](std::string s) { return s.substr(0, s.size() / 2); } },
        { "last byte missing", [](std::string s) { return s.substr(0, s.size() - 1); } },
    };
    for (Codec const& codec : codecs) {
        for (Input const& input : inputs()) {
            auto const packed = codec.compress(input.data);
            ASSERT_TRUE(packed) << packed.error().to_string();
            for (auto const& damage : damages) {
                SCOPED_TRACE(fmt::format("{}, {}, {}", codec.name, input.name, damage.name));
                auto const unpacked = codec.decompress(damage.damage(*packed));
                EXPECT_FALSE(unpacked) << "decoded " << unpacked->size() << " bytes";
            }
        }
    }
}

// The 8-bit and 16-bit libraries have the same calls under different names.
template<class Char> struct Pcre2;

template<> struct Pcre2<char> {
    using Unit = PCRE2_UCHAR8;
    static constexpr auto compile = pcre2_compile_8;
    static constexpr auto code_free = pcre2_code_free_8;
    static constexpr auto jit_compile = pcre2_jit_compile_8;
    static constexpr auto pattern_info = pcre2_pattern_info_8;
    static constexpr auto match_data_create = pcre2_match_data_create_from_pattern_8;
    static constexpr auto match_data_free = pcre2_match_data_free_8;
    static constexpr auto jit_match = pcre2_jit_match_8;
    static constexpr auto ovector = pcre2_get_ovector_pointer_8;
};

// Windows text is UTF-16 in wchar_t, which the 16-bit library reads as uint16_t units.
template<> struct Pcre2<wchar_t> {
    using Unit = PCRE2_UCHAR16;
    static constexpr auto compile = pcre2_compile_16;
    static constexpr auto code_free = pcre2_code_free_16;
    static constexpr auto jit_compile = pcre2_jit_compile_16;
    static constexpr auto pattern_info = pcre2_pattern_info_16;
    static constexpr auto match_data_create = pcre2_match_data_create_from_pattern_16;
    static constexpr auto match_data_free = pcre2_match_data_free_16;
    static constexpr auto jit_match = pcre2_jit_match_16;
    static constexpr auto ovector = pcre2_get_ovector_pointer_16;
};

// The first match of a Unicode-aware caseless pattern, found by the JIT-compiled code alone:
// pcre2_jit_match never falls back to the interpreter, so a pattern the JIT did not take fails
// here instead of quietly running slower.
template<class Char>
std::optional<std::basic_string<Char>> jit_find(
    std::basic_string_view<Char> pattern, std::basic_string_view<Char> subject)
{
    using Api = Pcre2<Char>;
    using Unit = typename Api::Unit;
    static_assert(sizeof(Char) == sizeof(Unit));
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    auto* code = Api::compile(reinterpret_cast<Unit const*>(pattern.data()), pattern.size(),
        PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &error_offset, nullptr);
    if (!code) {
        ADD_FAILURE() << "pcre2_compile: error " << error << " at " << error_offset;
        return std::nullopt;
    }
    ScopeExit free_code { [&] { Api::code_free(code); } };
    EXPECT_EQ(Api::jit_compile(code, PCRE2_JIT_COMPLETE), 0) << "pcre2_jit_compile";
    size_t jit_size = 0;
    EXPECT_EQ(Api::pattern_info(code, PCRE2_INFO_JITSIZE, &jit_size), 0);
    EXPECT_GT(jit_size, 0u) << "no JIT code for the pattern";

    auto* match = Api::match_data_create(code, nullptr);
    ScopeExit free_match { [&] { Api::match_data_free(match); } };
    int const rc
        = Api::jit_match(code, reinterpret_cast<Unit const*>(subject.data()), subject.size(), 0, 0, match, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc <= 0) {
        ADD_FAILURE() << "pcre2_jit_match: " << rc;
        return std::nullopt;
    }
    PCRE2_SIZE const* offsets = Api::ovector(match);
    return std::basic_string<Char>(subject.substr(offsets[0], offsets[1] - offsets[0]));
}

TEST(Pcre2, Utf8CaselessMatchesWithJit)
{
    struct {
        std::string_view pattern;
        std::string_view subject;
        std::optional<std::string_view> expect;
    } const cases[] = {
        { "ärger", "KEIN ÄRGER HIER", "ÄRGER" },
        { "привет", "Привет, мир", "Привет" },
        // Final sigma folds together with the other two forms.
        { "ΟΔΟΣ", "στην οδος", "οδος" },
        { "^.$", "é", "é" },
        { "\\w+", "«naïve» text", "naïve" },
        // Caseless matching is letter for letter: ß does not stand for ss, so a search must not
        // promise that it finds "Strasse" for "Straße".
        { "strasse", "Straße", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(jit_find<char>(c.pattern, c.subject), c.expect);
    }
}

TEST(Pcre2, Utf16CaselessMatchesWithJit)
{
    struct {
        std::wstring_view pattern;
        std::wstring_view subject;
        std::optional<std::wstring_view> expect;
    } const cases[] = {
        { L"größe", L"GRÖSSE, GRÖßE", L"GRÖßE" },
        // One code point in two UTF-16 units.
        { L"^.$", L"\U0001F600", L"\U0001F600" },
        // Deseret capital and small long I: a case pair outside the basic plane.
        { L"\U00010400", L"x\U00010428y", L"\U00010428" },
        { L"\\w+\\.txt", L"Отчёт.TXT", L"Отчёт.TXT" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pattern)));
        auto const found = jit_find<wchar_t>(c.pattern, c.subject);
        EXPECT_EQ(found, c.expect);
    }
}

} // namespace
} // namespace vumo
