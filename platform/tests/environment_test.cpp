#include "platform/environment.h"

#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace vumo;

TEST(Environment, MissingEmptyAndUnicodeValues)
{
    {
        test::EnvVarGuard missing("VUMO_TEST_VARIABLE", std::nullopt);
        EXPECT_EQ(environment_variable("VUMO_TEST_VARIABLE"), std::nullopt);
    }
    {
        test::EnvVarGuard empty("VUMO_TEST_VARIABLE", "");
        EXPECT_EQ(environment_variable("VUMO_TEST_VARIABLE"), std::string());
    }
    // Longer than the first buffer, and not ASCII.
    std::string const long_value = std::string(100, 'x') + "Ünïcødé 日本";
    test::EnvVarGuard set("VUMO_TEST_VARIABLE", long_value);
    EXPECT_EQ(environment_variable("VUMO_TEST_VARIABLE"), long_value);
}

TEST(Environment, ExecutablePathNamesThisProgram)
{
    auto const path = executable_path();
    EXPECT_TRUE(path.ends_with("platform_tests.exe")) << path;
    EXPECT_EQ(path[1], ':') << path;
}
