#include <gtest/gtest.h>
TEST(Placeholder_error, Builds) { SUCCEED(); }
