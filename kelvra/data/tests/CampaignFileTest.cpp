/*
 * Covers a campaign's mission list in its XML and binary forms. The XML test loads a file with a
 * repeated Filename and an empty mission, then checks what saving writes. The binary test builds
 * the bytes by hand with Put32 and PutString, so the layout is checked independently of the
 * class's own writer.
 */
#include "data/CampaignFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "DataTestFolder.h"

namespace {

void Put32(std::string& s, uint32_t v)
{
    // Lowest byte first on any host: 2 becomes 2, 0, 0, 0.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

void PutString(std::string& s, const std::string& text)
{
    // The length counts the terminator, so "T1" is stored as 3 followed by 'T', '1' and a zero
    // byte.
    Put32(s, static_cast<uint32_t>(text.size() + 1));
    s += text;
    s.push_back('\0');
}

TEST(CampaignFile, EmptyMissionStillCountsAndSavesAnEmptyFilename)
{
    DataTestFolder f;
    CampaignFile c;
    ASSERT_TRUE(c.LoadFromFile(f.Put("c.xml",
                                     "<Campaign>\n"
                                     "<Mission><Filename>first.mis</Filename><Filename>M1.mis</Filename>\n"
                                     "<IntelEntry Bitmap = \"a.bmp\" NameToken = \"T1\"/>\n"
                                     "</Mission>\n"
                                     "<Mission/>\n"
                                     "</Campaign>\n")));
    ASSERT_EQ(c.missions.Count(), 2);
    EXPECT_EQ(c.missions[0].file, "M1.mis") << "the last Filename wins";
    ASSERT_EQ(c.missions[0].intel.Count(), 1);
    EXPECT_EQ(c.missions[0].intel[0].nameToken, "T1");
    EXPECT_EQ(c.missions[0].intel[0].descriptionToken, "");
    EXPECT_EQ(c.missions[1].file.Length(), 0u);
    EXPECT_EQ(c.missions[1].intel.Count(), 0);

    ASSERT_TRUE(c.SaveToFile(f.Index("c.xml")));
    const std::string text = f.Read("c.xml");
    EXPECT_NE(text.find("<IntelEntry Bitmap = \"a.bmp\" NameToken = \"T1\" DescriptionToken = \"\"/>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("<Filename>first.mis"), std::string::npos);
    // Starting after the first closing tag finds the second mission, so the Filename of the first
    // cannot satisfy the check.
    const size_t second = text.find("<Mission", text.find("</Mission>"));
    EXPECT_NE(text.find("<Filename", second), std::string::npos) << "the empty mission writes its Filename";
}

TEST(CampaignFile, BinaryFormFieldByField)
{
    std::string bytes;
    Put32(bytes, 2);
    PutString(bytes, "m1.mis");
    Put32(bytes, 1);
    PutString(bytes, "a.bmp");
    PutString(bytes, "T1");
    PutString(bytes, "D1");
    PutString(bytes, "m2.mis");
    Put32(bytes, 0);

    CampaignFile c;
    std::istringstream in(bytes);
    c.Read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(c.missions.Count(), 2);
    EXPECT_EQ(c.missions[0].intel[0].descriptionToken, "D1");
    EXPECT_EQ(c.missions[1].file, "m2.mis");
    std::ostringstream out;
    c.Write(out);
    EXPECT_EQ(out.str(), bytes);

    // Short streams and impossible counts are refused, leaving no missions.
    std::string huge;
    Put32(huge, 0x7FFFFFFF);
    // The first input loses half of the last intel count, the second claims more missions than any
    // bytes follow for, and the third is too short for a count. Its explicit length keeps the zero
    // byte in the string.
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 2), huge, std::string("\x01\x00", 2)}) {
        CampaignFile d;
        std::istringstream s(bad);
        d.Read(s);
        EXPECT_TRUE(s.fail());
        EXPECT_EQ(d.missions.Count(), 0);
    }
}

} // namespace
