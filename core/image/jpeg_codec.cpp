#include "core/image/jpeg_codec.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vumo::core {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp of the phase that called into the library. Each phase keeps only plain values alive
// across its setjmp, so the jump skips no destructor.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
};

void on_error(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->code = errors->manager.msg_code;
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data the decoder steps over) are not reported.
void on_message(j_common_ptr, int) { }

void install(ErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    errors.message[0] = 0;
    errors.code = 0;
}

struct EncodeState {
    jpeg_compress_struct info;
    ErrorManager errors;
    unsigned char* output = nullptr;
    unsigned long output_size = 0;
    bool created = false;

    ~EncodeState()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(output);
    }
};

// Runs the whole compression; false after a library error.
bool compress(EncodeState& state, uint8_t const* rgb, uint32_t width, uint32_t height, int quality)
{
    install(state.errors);
    state.info.err = &state.errors.manager;
    if (setjmp(state.errors.jump))
        return false;
    jpeg_create_compress(&state.info);
    state.created = true;
    jpeg_mem_dest(&state.info, &state.output, &state.output_size);
    state.info.image_width = width;
    state.info.image_height = height;
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, quality, TRUE);
    for (int i = 0; i < state.info.num_components; ++i) {
        state.info.comp_info[i].h_samp_factor = 1;
        state.info.comp_info[i].v_samp_factor = 1;
    }
    state.info.write_JFIF_header = TRUE;
    state.info.JFIF_major_version = 1;
    state.info.JFIF_minor_version = 2;
    state.info.density_unit = 0;
    state.info.X_density = 1;
    state.info.Y_density = 1;
    state.info.optimize_coding = FALSE;
    jpeg_start_compress(&state.info, TRUE);
    size_t const stride = size_t { width } * 3;
    while (state.info.next_scanline < state.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * state.info.next_scanline);
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> encode_jpeg(
    std::span<uint8_t const> rgb, uint32_t width, uint32_t height, int quality)
{
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || rgb.size() != size_t { width } * height * 3)
        return std::nullopt;
    EncodeState state;
    if (!compress(state, rgb.data(), width, height, quality) || !state.output)
        return std::nullopt;
    return std::vector<uint8_t>(state.output, state.output + state.output_size);
}

struct JpegDecoder::State {
    jpeg_decompress_struct info;
    ErrorManager errors;
    bool created = false;
    bool started = false;

    ~State()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

namespace {

bool read_headers(JpegDecoder::State& state, std::span<uint8_t const> bytes, uint64_t memory_limit)
{
    install(state.errors);
    state.info.err = &state.errors.manager;
    if (setjmp(state.errors.jump))
        return false;
    jpeg_create_decompress(&state.info);
    state.created = true;
    state.info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(memory_limit, 0x7FFFFFFF));
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
    return true;
}

// Sets the scale and colour space and starts the decompression; the output size is known after.
bool start(JpegDecoder::State& state, int eighths)
{
    if (setjmp(state.errors.jump))
        return false;
    state.info.scale_num = static_cast<unsigned>(eighths);
    state.info.scale_denom = 8;
    if (state.info.num_components == 1)
        state.info.out_color_space = JCS_GRAYSCALE;
    else if (state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK)
        state.info.out_color_space = JCS_CMYK;
    else
        state.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&state.info);
    state.started = true;
    return true;
}

bool read_rows(JpegDecoder::State& state, uint8_t* out, size_t stride)
{
    if (setjmp(state.errors.jump))
        return false;
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW row = out + stride * state.info.output_scanline;
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

JpegFailure failure_of(JpegDecoder::State const& state)
{
    return { state.errors.message, state.errors.code == JERR_OUT_OF_MEMORY };
}

} // namespace

JpegDecoder::JpegDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}
JpegDecoder::JpegDecoder(JpegDecoder&&) noexcept = default;
JpegDecoder& JpegDecoder::operator=(JpegDecoder&&) noexcept = default;
JpegDecoder::~JpegDecoder() = default;

std::optional<JpegDecoder> JpegDecoder::open(
    std::span<uint8_t const> bytes, uint64_t memory_limit, JpegFailure& failure)
{
    auto state = std::make_unique<State>();
    if (!read_headers(*state, bytes, memory_limit)) {
        failure = failure_of(*state);
        return std::nullopt;
    }
    return JpegDecoder(std::move(state));
}

uint32_t JpegDecoder::width() const { return m_state->info.image_width; }
uint32_t JpegDecoder::height() const { return m_state->info.image_height; }
uint8_t JpegDecoder::components() const { return static_cast<uint8_t>(m_state->info.num_components); }
uint8_t JpegDecoder::precision() const { return static_cast<uint8_t>(m_state->info.data_precision); }
bool JpegDecoder::is_cmyk() const
{
    return m_state->info.jpeg_color_space == JCS_CMYK || m_state->info.jpeg_color_space == JCS_YCCK;
}

std::optional<JpegPixels> JpegDecoder::decode(int eighths, JpegFailure& failure)
{
    if (m_state->started) {
        failure = { "the decoder has already decoded", false };
        return std::nullopt;
    }
    if (!start(*m_state, eighths)) {
        failure = failure_of(*m_state);
        return std::nullopt;
    }
    auto const& info = m_state->info;
    uint32_t const width = info.output_width;
    uint32_t const height = info.output_height;
    int const components = info.output_components;
    if (width == 0 || height == 0 || (components != 1 && components != 3 && components != 4)) {
        failure = { "unexpected output of the JPEG decoder", false };
        return std::nullopt;
    }
    std::vector<uint8_t> pixels(size_t { width } * height * static_cast<size_t>(components));
    if (!read_rows(*m_state, pixels.data(), size_t { width } * static_cast<size_t>(components))) {
        failure = failure_of(*m_state);
        return std::nullopt;
    }
    if (components != 4)
        return JpegPixels { std::move(pixels), width, height, static_cast<uint8_t>(components) };

    // CMYK to RGB. Files written by Adobe's software store the inks inverted.
    bool const inverted = info.saw_Adobe_marker;
    std::vector<uint8_t> rgb(size_t { width } * height * 3);
    for (size_t i = 0, o = 0; i < pixels.size(); i += 4, o += 3) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[o] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[o + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[o + 2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
    return JpegPixels { std::move(rgb), width, height, 3 };
}

} // namespace vumo::core
