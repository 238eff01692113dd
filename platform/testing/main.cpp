// The entry point of every test program.

#include <gtest/gtest.h>

#include <windows.h>

int main(int argc, char** argv)
{
    // A crash must fail the test run at once, not wait for a dialog nobody will answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
