// The data-file base form, through one of the XML data files that keeps it.
#include "data/HvDataFile.h"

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

namespace {

TEST(HvDataFile, SlackBytesOfTheNameTravelAndTheAccessorGivesTheName)
{
    EnvironmentFile e;
    e.name.SetPath("a-long-file-name.env");
    e.name.SetPath("b.env"); // the buffer is kept: capacity 21 for a 5-letter name
    ASSERT_EQ(e.name.Capacity(), 21u);
    std::ostringstream out;
    e.Write(out);
    EXPECT_EQ(out.str().size(), e.GetStreamSize());
    EnvironmentFile back;
    std::istringstream in(out.str());
    back.Read(in);
    EXPECT_EQ(back.name.Capacity(), 21u) << "the capacity written is the count read";
    EXPECT_EQ(back.GetFileName(), "b.env");
    EXPECT_FALSE(back.loaded);
}

// The name is read by the engine string's rule: a buffer larger than the
// stored one is kept (and so is its stream size), a stored one larger than
// the buffer replaces it, and a stored size of 0 empties the text.
TEST(HvDataFile, TheNameIsReadByTheEngineStringsRule)
{
    const std::string xy("\x00\x00\x80\x3F\x03\x00\x00\x00" "xy\0", 11);
    EnvironmentFile e;
    e.name.SetPath("twelve-chars"); // a 13-byte buffer
    ASSERT_EQ(e.name.Capacity(), 13u);
    std::istringstream in(xy);
    e.Read(in);
    EXPECT_EQ(e.name, "xy");
    EXPECT_EQ(e.name.Capacity(), 13u);
    EXPECT_EQ(e.GetStreamSize(), 21u);
    std::ostringstream out;
    e.Write(out);
    EXPECT_EQ(out.str().size(), 21u);
    EXPECT_EQ(out.str().substr(4, 4), std::string("\x0D\x00\x00\x00", 4));

    EnvironmentFile small;
    small.name.SetPath("ab");
    std::string wide("\x00\x00\x80\x3F\x09\x00\x00\x00" "xy\0\0\0\0\0\0\0", 17);
    std::istringstream in2(wide);
    small.Read(in2);
    EXPECT_EQ(small.name.Capacity(), 9u);
    EXPECT_EQ(small.GetStreamSize(), 17u);

    EnvironmentFile emptied;
    emptied.name.SetPath("held.env");
    std::istringstream in3(std::string("\x00\x00\x80\x3F\x00\x00\x00\x00", 8));
    emptied.Read(in3);
    EXPECT_EQ(emptied.name, "");
    EXPECT_EQ(emptied.name.Capacity(), 9u);
}

} // namespace
