#include "platform/windows/winrt_iid.h"

#include <gtest/gtest.h>

namespace vumo::windows {
namespace {

TEST(WinrtIid, GenericInterfaceIdsFollowFromTheirSignatures)
{
    // Ids the system's headers declare for two instances, derived here from their signatures.
    EXPECT_EQ(parameterized_interface_id("pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)"),
        (GuidParts { 0xCDB5EFB3, 0x5788, 0x509D, { 0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A } }));
    EXPECT_EQ(parameterized_interface_id("pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};b1)"),
        (GuidParts { 0xC1D3D1A2, 0xAE17, 0x5A5F, { 0xB5, 0xA2, 0xBD, 0xCC, 0x88, 0x44, 0x88, 0x9A } }));
    auto const digest = sha1("abc");
    EXPECT_EQ(digest[0], 0xA9);
    EXPECT_EQ(digest[19], 0x9D);
    EXPECT_EQ(sha1(std::string(1000, 'a'))[0], 0x29); // more than one block
}

} // namespace
} // namespace vumo::windows
