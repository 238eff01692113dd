#include "core/net/network_path.h"

#include <gtest/gtest.h>

using namespace vumo::core;

TEST(NetworkPath, WhatThePathTextTells)
{
    using C = NetworkPathClass;
    struct Case {
        char const* path;
        C kind;
    } const cases[] = {
        { "\\\\server\\share\\x", C::Network },
        { "\\\\?\\UNC\\server\\share", C::Network },
        { "\\\\s", C::Network },
        { "\\\\", C::Network },
        { "\\\\?\\C:\\x", C::Local },
        { "\\\\.\\PhysicalDrive0", C::Local },
        { "C:\\x", C::AskDrive },
        { "z:", C::AskDrive },
        { "relative", C::Local },
        { "", C::Local },
        { "\\x", C::Local },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(network_path_class(c.path), c.kind);
    }
    // The drives of the test prefix are local ones.
    EXPECT_FALSE(is_network_path("C:\\"));
}
