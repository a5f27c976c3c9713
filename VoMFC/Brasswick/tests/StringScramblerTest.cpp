#include "Brasswick/StringScrambler.h"

#include <gtest/gtest.h>

#include "Brasswick/CRegistry.h"
#include "TempHome.h"

namespace {
char Mask(int i) { return static_cast<char>(scrambler::kDefaultKey1[i % 57] ^ scrambler::kDefaultKey2[i % 36]); }
} // namespace

TEST(StringScrambler, KeysRepeatAtTheirLengths)
{
    TempHome home;
    EXPECT_EQ(DecodeString(CString()), "");
    // Key bytes are below 0x80, so a text of 0x80 bytes never hits a zero;
    // positions 57, 36 and 72 start the keys again.
    std::string plain(100, '\x80');
    CString scrambled = DecodeString(CString(plain));
    ASSERT_EQ(scrambled.GetLength(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(scrambled[i], static_cast<char>(0x80 ^ Mask(i))) << i;
    EXPECT_EQ((scrambled[57] ^ 0x80) & 0xFF, scrambler::kDefaultKey1[0] ^ scrambler::kDefaultKey2[21]);
    EXPECT_EQ((scrambled[72] ^ 0x80) & 0xFF, scrambler::kDefaultKey1[15] ^ scrambler::kDefaultKey2[0]);
    EXPECT_EQ(DecodeString(scrambled), CString(plain));
}

TEST(StringScrambler, BytesKeepTheirZerosAndComeBackWhenScrambledTwice)
{
    TempHome home;
    std::string bytes;
    for (int i = 0; i < 130; ++i) bytes += static_cast<char>(i % 3 ? Mask(i) : 0); // zeros in and out
    const std::string plain = bytes;
    scrambler::ScrambleBytes(bytes);
    ASSERT_EQ(bytes.size(), plain.size());
    for (int i = 0; i < 130; ++i) EXPECT_EQ(bytes[i], static_cast<char>(plain[i] ^ Mask(i))) << i;
    scrambler::ScrambleBytes(bytes);
    EXPECT_EQ(bytes, plain);
}

TEST(StringScrambler, CharacterEqualToTheMaskEndsTheText)
{
    TempHome home;
    std::string text = "ab";
    text += Mask(2);
    text += "cd";
    EXPECT_EQ(DecodeString(CString(text)).GetLength(), 2);
}

TEST(StringScrambler, KeysComeFromTheSettingWhenWellFormed)
{
    TempHome home;
    CString k1, k2;
    scrambler::CurrentKeys(k1, k2);
    EXPECT_EQ(k1, scrambler::kDefaultKey1);
    CRegistry reg(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\Scrambler", true, KEY_ALL_ACCESS);
    std::string other(57, 'q');
    ASSERT_TRUE(reg.WriteString("Key1", other.c_str()));
    ASSERT_TRUE(reg.WriteString("Key2", "TOO-SHORT"));
    scrambler::CurrentKeys(k1, k2);
    EXPECT_EQ(k1, CString(other));
    EXPECT_EQ(k2, scrambler::kDefaultKey2);
    CString once = DecodeString(CString("secret"));
    EXPECT_EQ(once[0], static_cast<char>('s' ^ 'q' ^ scrambler::kDefaultKey2[0]));
    EXPECT_EQ(DecodeString(once), "secret");
}
