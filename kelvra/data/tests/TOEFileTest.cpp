/*
 * Loads organisation files with and without a version element, saves one back, and checks that a
 * failed load leaves an empty object.
 */
#include "data/TOEFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(TOEFile, TheOrganisationIsReadOnlyBesideAVersion)
{
    DataTestFolder f;
    TOEFile t;
    ASSERT_TRUE(t.LoadFromFile(f.Put("a.toe", "<TOEFile><Company VaskId=\"1\"/></TOEFile>")));
    EXPECT_TRUE(t.loaded);
    EXPECT_EQ(t.GetOrganisation().companies.Count(), 0) << "no VersionNumber, no organisation";

    // The company stands before the version here, so the order of the two elements does not
    // matter, only that both are present.
    ASSERT_TRUE(t.LoadFromFile(f.Put("b.toe", "<TOEFile><Company VaskId=\"1\"><Platoon VaskId=\"2\"/></Company>"
                                              "<VersionNumber>1.0</VersionNumber></TOEFile>")));
    EXPECT_EQ(t.GetOrganisation().companies.Count(), 1) << "companies before the version count";
    EXPECT_EQ(t.GetOrganisation().platoons.Count(), 1);
    EXPECT_FLOAT_EQ(t.version, 1.0f);
    EXPECT_EQ(t.name.Length(), 0u);

    const std::string text = SavedText(t, f, "out.toe");
    // The file was loaded with version 1.0; saving writes 2.000000 and does not repeat the loaded
    // number.
    EXPECT_TRUE(Contains(text, "2.000000")) << text;
    EXPECT_TRUE(Contains(text, "<Platoon"));

    // A name is set first so that the failed load has something to clear.
    t.name = "x.toe";
    EXPECT_FALSE(t.LoadFromFile(f.Index("missing.toe")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "TOEFile: Could not find/parse "));
    EXPECT_EQ(t.GetOrganisation().companies.Count(), 0);
    EXPECT_EQ(t.name.Length(), 0u) << "reset clears the name";
}

} // namespace
