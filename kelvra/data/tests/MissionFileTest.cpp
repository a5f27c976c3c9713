#include "data/MissionFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(MissionFile, TheHeaderReadStopsAtTheEngineSection)
{
    DataTestFolder f;
    const int32_t index = f.Put("m.mis", "<MissionFile><Shell/><Engine><VersionNumber>9</VersionNumber></Engine>"
                                         "<VersionNumber>3</VersionNumber></MissionFile>");
    MissionFile m;
    ASSERT_TRUE(m.LoadHeader(index));
    EXPECT_TRUE(m.loaded);
    EXPECT_FLOAT_EQ(m.version, 2.0f) << "nothing after the first Engine element is read";
    ASSERT_TRUE(m.LoadFromFile(index));
    EXPECT_FLOAT_EQ(m.version, 3.0f);
    EXPECT_FALSE(m.LoadHeader(f.Put("m.mis", "<Mission/>")));
    EXPECT_FALSE(m.loaded);
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "MissionFile: Invalid XML root node"));
    EXPECT_EQ(m.GetTypeId(), 151);
}

} // namespace
