#include "platform/windows/winrt_iid.h"

#include <string>

namespace vumo::windows {

namespace {

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

std::array<uint8_t, 20> sha1(std::string_view bytes)
{
    uint32_t h[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };
    std::string message(bytes);
    uint64_t const bit_length = uint64_t { bytes.size() } * 8;
    message += static_cast<char>(0x80);
    while (message.size() % 64 != 56)
        message += '\0';
    for (int i = 7; i >= 0; --i)
        message += static_cast<char>(bit_length >> (i * 8));
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            auto const b = [&](int k) { return uint32_t { static_cast<uint8_t>(message[block + i * 4 + k]) }; };
            w[i] = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
        }
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t const t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> out {};
    for (int i = 0; i < 20; ++i)
        out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - (i % 4) * 8));
    return out;
}

GuidParts parameterized_interface_id(std::string_view signature)
{
    // The namespace id of parameterized interfaces, 11f47ad5-7b73-42c0-abae-878b1e16adee, in
    // network byte order.
    static constexpr uint8_t namespace_id[16]
        = { 0x11, 0xF4, 0x7A, 0xD5, 0x7B, 0x73, 0x42, 0xC0, 0xAB, 0xAE, 0x87, 0x8B, 0x1E, 0x16, 0xAD, 0xEE };
    std::string input(reinterpret_cast<char const*>(namespace_id), sizeof namespace_id);
    input += signature;
    auto hash = sha1(input);
    hash[6] = static_cast<uint8_t>((hash[6] & 0x0F) | 0x50); // version 5: name-based, SHA-1
    hash[8] = static_cast<uint8_t>((hash[8] & 0x3F) | 0x80);
    GuidParts id;
    id.data1 = uint32_t { hash[0] } << 24 | uint32_t { hash[1] } << 16 | uint32_t { hash[2] } << 8 | hash[3];
    id.data2 = static_cast<uint16_t>(hash[4] << 8 | hash[5]);
    id.data3 = static_cast<uint16_t>(hash[6] << 8 | hash[7]);
    for (int i = 0; i < 8; ++i)
        id.data4[i] = hash[8 + i];
    return id;
}

} // namespace vumo::windows
