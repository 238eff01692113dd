#include <gtest/gtest.h>
TEST(Placeholder_utf, Builds) { SUCCEED(); }
