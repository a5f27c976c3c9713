// The data-file base form, through one of the XML data files that keeps it.
#include "render/HvDataFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/EnvironmentFile.h"

namespace {

TEST(HvDataFile, BaseFormIsVersionThenName)
{
    // 1.5f, then the name "a.env" with its zero (capacity 6).
    const std::string bytes("\x00\x00\xC0\x3F\x06\x00\x00\x00" "a.env\0", 14);
    EnvironmentFile e;
    std::istringstream in(bytes);
    e.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_FLOAT_EQ(e.version, 1.5f);
    EXPECT_EQ(e.name, "a.env");
    EXPECT_EQ(e.GetStreamSize(), 14u);
    EXPECT_EQ(e.GetTypeId(), 0);
    std::ostringstream out;
    e.Write(out);
    EXPECT_EQ(out.str(), bytes);

    EnvironmentFile kept;
    std::istringstream shortStream(bytes.substr(0, 10));
    kept.Read(shortStream);
    EXPECT_TRUE(shortStream.fail());
    EXPECT_FLOAT_EQ(kept.version, 1.0f) << "a short stream changes nothing";
}

} // namespace
