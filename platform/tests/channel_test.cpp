#include <gtest/gtest.h>
TEST(Placeholder_channel, Builds) { SUCCEED(); }
