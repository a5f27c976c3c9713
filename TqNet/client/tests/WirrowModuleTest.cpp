// The network library's version record and its module list text.
#include "client/WirrowModule.h"

#include "com/Com.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The list text as the version page shows it, written out line by line.
const std::string kListText = "--- Begin Module Version Output ---\r\n\r\n"
                              " - library: libtqclient  -> version: 1024\r\n"
                              " - library: libtqconnect  -> version: 1023\r\n"
                              " - library: libtqproxyclient  -> version: 1022\r\n"
                              " - library: libtqresult  -> version: 1023\r\n"
                              " - library: libtqsocket  -> version: 1023\r\n"
                              " - library: libtqutility  -> version: 1022\r\n"
                              "\r\n--- End Module Version Output ---\r\n";

} // namespace

TEST(WirrowModule, TheRecordCarriesTheLibrarysIdentificationAndTheModuleList)
{
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo)); // its real size, pointer field included
    EXPECT_STREQ(info->szFileName, "Wirrow.dll");
    EXPECT_STREQ(info->szInternalName, "Wirrow.dll");
    EXPECT_STREQ(info->szProductName, "Wirrow.dll");
    EXPECT_STREQ(info->szComment, "No comment");
    EXPECT_STREQ(info->szDescription, "No description");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.5");
    EXPECT_STREQ(info->szProductVersion, "0.0.0.0");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_EQ(info->iValue1, 2);
    EXPECT_EQ(info->dwBuildCounter, 1u);
    EXPECT_EQ(info->iValue3, 0);
    EXPECT_EQ(info->iValue4, 0);
    ASSERT_TRUE(info->pszExtendedInfo);
    EXPECT_EQ(std::string(info->pszExtendedInfo), "\r\n\r\n" + kListText);
    EXPECT_EQ(kListText.size(), 341u);
    DllReleaseVersionInfo(info);
}

TEST(WirrowModule, FieldsKeepTheirOrderAndThePointerIsPointerSized)
{
    using R = ModuleVersionInfo;
    const size_t offsets[] = {offsetof(R, dwSize),         offsetof(R, szFileName),      offsetof(R, szInternalName),
                              offsetof(R, szProductName),  offsetof(R, szComment),       offsetof(R, szDescription),
                              offsetof(R, szFileVersion),  offsetof(R, szProductVersion), offsetof(R, szCompanyName),
                              offsetof(R, szLegalCopyright), offsetof(R, pszExtendedInfo), offsetof(R, iValue1),
                              offsetof(R, dwBuildCounter), offsetof(R, iValue3),         offsetof(R, iValue4)};
    for (size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << i;
    EXPECT_EQ(offsetof(R, szFileName), 4u);
    EXPECT_EQ(offsetof(R, szLegalCopyright) + 255, offsetof(R, szLegalCopyright) + sizeof(R::szLegalCopyright));
    EXPECT_EQ(sizeof(R::pszExtendedInfo), sizeof(void*));
}

TEST(WirrowModule, NullAddressAndNullRecord)
{
    EXPECT_EQ(DllGetVersionInfo(nullptr), E_POINTER);
    DllReleaseVersionInfo(nullptr);
    // A record without extended text frees only the record.
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    std::free(info->pszExtendedInfo);
    info->pszExtendedInfo = nullptr;
    DllReleaseVersionInfo(info);
}

TEST(WirrowModule, TheListOutputsFourWays)
{
    CModuleVersionList list;
    WirrowModuleVersions(list);
    ASSERT_EQ(list.Count(), 6u);
    EXPECT_STREQ(list.First()->name, "libtqclient");
    EXPECT_EQ(list.First()->version, 1024u);
    EXPECT_STREQ(list.Last()->name, "libtqutility");

    uint32_t size = 0;
    EXPECT_TRUE(OutputModuleVersions(list, nullptr, &size));
    EXPECT_EQ(size, 570u);

    char buffer[600];
    size = sizeof buffer;
    EXPECT_TRUE(OutputModuleVersions(list, buffer, &size));
    EXPECT_EQ(std::string(buffer), kListText);

    // Too small: what fits, terminated, and false.
    std::memset(buffer, 'x', sizeof buffer);
    size = 40;
    EXPECT_FALSE(OutputModuleVersions(list, buffer, &size));
    EXPECT_EQ(std::string(buffer), kListText.substr(0, 39));
    EXPECT_EQ(buffer[40], 'x');
    // Room for the whole text is not enough: the needed size is what counts.
    size = 400;
    EXPECT_FALSE(OutputModuleVersions(list, buffer, &size));
    EXPECT_EQ(std::string(buffer), kListText);

    EXPECT_TRUE(OutputModuleVersions(list, buffer, nullptr));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(OutputModuleVersions(list, nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + kListText + "\r\n");
}

TEST(WirrowModule, AnEmptyListAndALongOneStayWithinTheirTexts)
{
    CModuleVersionList empty;
    uint32_t size = 0;
    EXPECT_TRUE(OutputModuleVersions(empty, nullptr, &size));
    EXPECT_EQ(size, 180u);
    char buffer[1100];
    size = 180;
    EXPECT_TRUE(OutputModuleVersions(empty, buffer, &size));
    EXPECT_EQ(std::string(buffer), "--- Begin Module Version Output ---\r\n\r\n - no linked tq library. \r\n"
                                   "\r\n--- End Module Version Output ---\r\n");

    // Forty entries need more than the 1024-character work text: cut there.
    CModuleVersionList many;
    for (int i = 0; i < 40; ++i) many.Add("a-name-longer-than-thirty-one-characters", uint32_t(i));
    EXPECT_EQ(many.Count(), 40u);
    EXPECT_EQ(std::strlen(many.First()->name), 31u);
    size = sizeof buffer;
    EXPECT_FALSE(OutputModuleVersions(many, buffer, &size)); // needs 70 * 40 + 150
    EXPECT_EQ(std::strlen(buffer), 1023u);
}
