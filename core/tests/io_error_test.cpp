#include "core/fs/io_error.h"

#include <gtest/gtest.h>

using namespace vumo::core;

TEST(IoError, CodesInEitherFormReadAlike)
{
    struct Case {
        int32_t code;
        uint32_t win32;
        IoErrorKind kind;
    } const cases[] = {
        { 3, 3, IoErrorKind::NotFound },
        { static_cast<int32_t>(0x80070003u), 3, IoErrorKind::NotFound },
        { 2, 2, IoErrorKind::NotFound },
        { 15, 15, IoErrorKind::NotFound },
        { 53, 53, IoErrorKind::NotFound },
        { static_cast<int32_t>(0x80070043u), 67, IoErrorKind::NotFound },
        { 5, 5, IoErrorKind::PermissionDenied },
        { static_cast<int32_t>(0x80070005u), 5, IoErrorKind::PermissionDenied },
        { 10013, 10013, IoErrorKind::PermissionDenied },
        { static_cast<int32_t>(0x8007010Bu), 267, IoErrorKind::NotADirectory },
        { 32, 32, IoErrorKind::Uncategorized },
        // Another facility is not a Windows code in disguise.
        { static_cast<int32_t>(0x80040154u), 0x80040154u, IoErrorKind::Uncategorized },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        auto const e = IoError::from_os_code(c.code);
        EXPECT_EQ(e.os_code(), c.code);
        EXPECT_EQ(e.win32_code(), c.win32);
        EXPECT_EQ(e.kind(), c.kind);
    }
}

TEST(IoError, TextForms)
{
    auto const made = IoError::from_kind(IoErrorKind::InvalidInput, "path contains a NUL character");
    EXPECT_EQ(made.kind(), IoErrorKind::InvalidInput);
    EXPECT_FALSE(made.os_code());
    EXPECT_FALSE(made.win32_code());
    EXPECT_EQ(made.to_string(), "path contains a NUL character");

    // The system's message with the code as stored; the message itself depends on the system.
    auto const text = IoError::from_os_code(32).to_string();
    EXPECT_TRUE(text.ends_with(" (os error 32)")) << text;
    EXPECT_GT(text.size(), std::string_view(" (os error 32)").size()) << text;

    auto const carried = IoError::carrying(nullptr, "Can't open the archive");
    EXPECT_EQ(carried.kind(), IoErrorKind::Other);
    EXPECT_EQ(carried.to_string(), "Can't open the archive");
}
