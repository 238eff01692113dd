#include <gtest/gtest.h>
TEST(Placeholder_handle, Builds) { SUCCEED(); }
