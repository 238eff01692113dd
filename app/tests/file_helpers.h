#pragma once

// Small file checks for the application's tests.

#include "platform/utf.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app::test {

inline std::filesystem::path fs_path(std::string_view path)
{
    auto wide = to_wide_nul(path);
    return std::filesystem::path(wide.c_str());
}

// The whole file, or none when it cannot be opened.
inline std::optional<std::string> read_text(std::string_view path)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(std::string_view path, std::string_view text)
{
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline bool exists(std::string_view path)
{
    std::error_code ignored;
    return std::filesystem::exists(fs_path(path), ignored);
}

} // namespace vumo::app::test
