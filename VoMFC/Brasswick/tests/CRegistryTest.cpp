/*
 * CRegistry is tested by writing through one object and reading back through the same or another
 * one. Each test declares its TempHome before any registry object, so the home outlives them, and
 * the tests count on starting without keys of their own. Many checks look at IsOpen, because the
 * read and write calls must also work on an object whose key is closed.
 */
#include "Brasswick/CRegistry.h"

#include <gtest/gtest.h>

#include "TempHome.h"

TEST(CRegistry, ValuesRoundTripAndTheKeyIsClosedBetweenCalls)
{
    TempHome home;
    CRegistry reg(HKEY_CURRENT_USER, "Software\\Oberane\\Test", true, KEY_ALL_ACCESS);
    EXPECT_TRUE(reg.IsOpen());
    EXPECT_TRUE(reg.CloseKey());
    // The constructor's open key is gone after the first close, so the second has nothing to
    // close. The writes that follow open the key themselves and leave it closed.
    EXPECT_FALSE(reg.CloseKey());
    EXPECT_TRUE(reg.WriteString("Name", "value"));
    // Four different bytes, so that a lost or misplaced one shows.
    EXPECT_TRUE(reg.WriteDWord("Number", 0x01020304));
    const BYTE blob[3] = {9, 8, 7};
    EXPECT_TRUE(reg.WriteBinary("Blob", blob, 3));
    EXPECT_FALSE(reg.IsOpen());
    CString text;
    DWORD number = 0;
    BYTE back[3] = {};
    EXPECT_TRUE(reg.ReadString("Name", &text));
    EXPECT_EQ(text, "value");
    EXPECT_TRUE(reg.ReadDWord("Number", &number));
    EXPECT_EQ(number, 0x01020304u);
    EXPECT_TRUE(reg.ReadBinary("Blob", back, 3));
    EXPECT_EQ(back[2], 7);
    EXPECT_TRUE(reg.DeleteValue("Name"));
    // The text is preset so that a failed read that cleared it would be noticed.
    text = "kept";
    EXPECT_FALSE(reg.ReadString("Name", &text));
    EXPECT_EQ(text, "kept");
}

TEST(CRegistry, EdgeCases)
{
    TempHome home;
    { CRegistry make(HKEY_CURRENT_USER, "Software\\A\\B", true, KEY_ALL_ACCESS); }
    // Doubled and trailing separators open the same key when nothing is created.
    CRegistry odd(HKEY_CURRENT_USER, "Software\\\\A\\B\\", false, KEY_READ);
    EXPECT_TRUE(odd.IsOpen());
    // DoesKeyExist never creates, even with the create flag set.
    CRegistry missing;
    missing.SetRootKey(HKEY_CURRENT_USER);
    missing.SetPath("Software\\Nope");
    EXPECT_FALSE(missing.DoesKeyExist());
    CRegistry check(HKEY_CURRENT_USER, "Software", false, KEY_READ);
    CStringList names;
    EXPECT_TRUE(check.EnumKeys(&names));
    // A count of one also shows that DoesKeyExist did not make "Nope", and that only direct
    // children are listed, not "B".
    EXPECT_EQ(names.GetCount(), 1);
    EXPECT_EQ(names.GetHead(), "A");
    // Never opened: EnumKeys fails.
    CRegistry fresh;
    CStringList none;
    EXPECT_FALSE(fresh.EnumKeys(&none));
    // SetPath with null returns the path and changes nothing.
    EXPECT_EQ(check.SetPath(nullptr), "Software");
    EXPECT_EQ(check.GetPath(), "Software");
}

TEST(CRegistry, LongStringFailsAndKeepsTheCallersText)
{
    TempHome home;
    CRegistry reg(HKEY_CURRENT_USER, "Software\\Long", true, KEY_ALL_ACCESS);
    // 300 characters can be written but are too long for ReadString, which fails rather than
    // handing back a cut text.
    std::string longText(300, 'x');
    ASSERT_TRUE(reg.WriteString("V", longText.c_str()));
    CString text("before");
    EXPECT_FALSE(reg.ReadString("V", &text));
    EXPECT_EQ(text, "before");
}

TEST(CRegistry, DeleteKeyRemovesTheSubtree)
{
    TempHome home;
    {
        // Two branches, one of them two levels deep, with values on several levels, so the delete
        // has to work its way down. The scope ends these objects before it.
        CRegistry a(HKEY_CURRENT_USER, "Software\\Tree\\One\\Deep", true, KEY_ALL_ACCESS);
        a.WriteString("x", "1");
        CRegistry b(HKEY_CURRENT_USER, "Software\\Tree\\Two", true, KEY_ALL_ACCESS);
        b.WriteString("y", "2");
        CRegistry c(HKEY_CURRENT_USER, "Software\\Tree", true, KEY_ALL_ACCESS);
        c.WriteString("z", "3");
    }
    CRegistry tree(HKEY_CURRENT_USER, "Software\\Tree\\", false, KEY_ALL_ACCESS);
    EXPECT_TRUE(tree.DeleteKey());
    // A successful delete empties the object's path, so the object no longer names the key that is
    // gone.
    EXPECT_EQ(tree.GetPath(), "");
    CRegistry gone(HKEY_CURRENT_USER, "Software\\Tree", false, KEY_READ);
    EXPECT_FALSE(gone.DoesKeyExist());
    CRegistry parent(HKEY_CURRENT_USER, "Software", false, KEY_READ);
    EXPECT_TRUE(parent.DoesKeyExist());
}

TEST(CRegistry, CopiesStartClosed)
{
    TempHome home;
    CRegistry a(HKEY_CURRENT_USER, "Software\\Copy", true, KEY_ALL_ACCESS);
    // The copy takes over the root and path but not the open key. Its write opens the key anew,
    // and a sees the value because both name the same key.
    CRegistry b(a);
    EXPECT_TRUE(a.IsOpen());
    EXPECT_FALSE(b.IsOpen());
    EXPECT_TRUE(b.WriteString("v", "1"));
    CString t;
    EXPECT_TRUE(a.ReadString("v", &t));
    EXPECT_EQ(t, "1");
}
