// Compiles the tests' precompiled header (GoogleTest and GoogleMock).
#include <gtest/gtest.h>

TEST(TestHeader, Builds) { SUCCEED(); }
