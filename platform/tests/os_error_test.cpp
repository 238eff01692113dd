#include <gtest/gtest.h>
TEST(Placeholder_os_error, Builds) { SUCCEED(); }
