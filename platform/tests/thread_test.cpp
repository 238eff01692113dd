#include <gtest/gtest.h>
TEST(Placeholder_thread, Builds) { SUCCEED(); }
