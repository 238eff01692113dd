#pragma once

// JPEG through libjpeg-turbo: a baseline encoder with a quality setting and no chroma
// subsampling, and a decoder that reads the headers first and then decodes at full size or at
// 1/2, 1/4 or 1/8 of it in the DCT domain, so a large photo shown small never exists at its full
// size in memory. Any thread; one decoder per call.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::core {

// A baseline JFIF 1.02 file (no density unit, density 1 × 1) of three components each sampled
// 1 × 1, the standard tables scaled to `quality` and the standard Huffman tables. `rgb` holds
// width × height × 3 bytes. None when the encoder refuses.
std::optional<std::vector<uint8_t>> encode_jpeg(
    std::span<uint8_t const> rgb, uint32_t width, uint32_t height, int quality);

struct JpegFailure {
    std::string message;
    bool resource_limit = false; // the decoder's memory limit was reached
};

struct JpegPixels {
    std::vector<uint8_t> pixels; // rows from the top, `channels` bytes a pixel
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t channels = 3; // 1 gray, 3 RGB
};

class JpegDecoder {
public:
    // Reads the headers; `memory_limit` bounds what the decoder may allocate for itself. The
    // bytes must outlive the decoder.
    static std::optional<JpegDecoder> open(std::span<uint8_t const> bytes, uint64_t memory_limit, JpegFailure& failure);

    JpegDecoder(JpegDecoder&&) noexcept;
    JpegDecoder& operator=(JpegDecoder&&) noexcept;
    ~JpegDecoder();

    uint32_t width() const;
    uint32_t height() const;
    uint8_t components() const;
    uint8_t precision() const; // bits a sample
    // Whether the stored colours are CMYK (or YCCK), which decode to RGB.
    bool is_cmyk() const;

    // Decodes at `eighths`/8 of the full size (1, 2, 4 or 8): gray for one component, RGB else.
    // A decoder decodes once.
    std::optional<JpegPixels> decode(int eighths, JpegFailure& failure);

    struct State;

private:
    explicit JpegDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace vumo::core
