#include <gtest/gtest.h>
TEST(Placeholder_log, Builds) { SUCCEED(); }
