// SPDX-License-Identifier: MIT

// The main of every test executable: Qt and the layer set up for in-process
// tests, then GoogleTest.
#include <gtest/gtest.h>

#include "win16/testing/win16test.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    win16test::InitForTests(&argc, argv);
    return RUN_ALL_TESTS();
}
