#include <gtest/gtest.h>
TEST(Placeholder_shared_string, Builds) { SUCCEED(); }
