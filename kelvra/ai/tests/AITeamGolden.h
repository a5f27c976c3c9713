// The golden-file comparison of the AI's traces.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace aiskirmish {

// Compares a trace with its golden file, naming the first differing line and
// keeping the actual trace beside the test; CORVANE_UPDATE_GOLDEN=1 writes
// the golden file instead.
inline void ExpectGolden(const std::string& actual, const std::string& path, const char* actualName)
{
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "golden written";
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == actual) return;
    std::istringstream a(actual), g(golden.str());
    std::string la, lg;
    int line = 1;
    while (std::getline(a, la) && std::getline(g, lg) && la == lg) ++line;
    std::ofstream(actualName, std::ios::binary) << actual;
    FAIL() << "line " << line << ": golden \"" << lg << "\", actual \"" << la << "\" (" << actualName << ")";
}

} // namespace aiskirmish
