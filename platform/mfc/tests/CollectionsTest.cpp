/*
 * Checks the string, list, map, memory file and time classes on small values, mostly at their
 * edges: counts past the end, missing keys, short reads and writes that do not fit. Each test
 * builds its own objects, so they can run in any order.
 */
#include "mfc/Collections.h"

#include <gtest/gtest.h>

#include "mfc/CFile.h"
#include "mfc/CString.h"
#include "mfc/CTime.h"

TEST(CString, EditingAndSearching)
{
    CString s("Hello, World");
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find("World"), 7);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Right(5), "World");
    // A count past the end is cut to what is left, and a start past the end gives an empty string.
    EXPECT_EQ(s.Mid(7, 100), "World");
    EXPECT_EQ(s.Mid(100), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.CompareNoCase("hello, world"), 0);
    CString f;
    f.Format("%d-%s", 42, "x");
    EXPECT_EQ(f, "42-x");
    CString t("  a b  ");
    t.Trim();
    EXPECT_EQ(t, "a b");
    CString nullText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(nullText.IsEmpty());
    EXPECT_EQ(s.GetAt(100), 0);
}

TEST(CList, PositionsWalkAndRemove)
{
    CList<int, int> list;
    list.AddTail(2);
    list.AddHead(1);
    list.AddTail(3);
    std::vector<int> seen;
    // GetNext returns the element at p and moves p on; p becomes null after the tail, which ends
    // the loop.
    for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    POSITION two = list.Find(2);
    ASSERT_NE(two, nullptr);
    // The list goes from 1, 2, 3 to 1, 9, 2, 3, and then to 1, 9, 3.
    list.InsertBefore(two, 9);
    list.RemoveAt(two);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.RemoveHead(), 1);
    EXPECT_EQ(list.RemoveHead(), 9);
    EXPECT_EQ(list.RemoveTail(), 3);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CMap, LookupAndOrderedIteration)
{
    CMap<CString, const CString&, int, int> map;
    map.SetAt("b", 2);
    map.SetAt("a", 1);
    map["c"] = 3;
    int v = 0;
    EXPECT_TRUE(map.Lookup("a", v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(map.Lookup("z", v));
    std::string keys;
    for (POSITION p = map.GetStartPosition(); p;) {
        CString k;
        map.GetNextAssoc(p, k, v);
        keys += k.Str();
    }
    // The keys were added as b, a, c but are walked in sorted order.
    EXPECT_EQ(keys, "abc");
    EXPECT_TRUE(map.RemoveKey("b"));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(CMemFile, GrowsReadsAndSeeks)
{
    CMemFile f(16);
    BYTE data[40];
    for (int i = 0; i < 40; ++i) data[i] = static_cast<BYTE>(i);
    f.Write(data, 40);
    EXPECT_EQ(f.GetLength(), 40u);
    f.Seek(38, CFile::begin);
    BYTE out[8] = {};
    // Of 40 bytes only those at 38 and 39 remain, so a request for 8 returns 2.
    EXPECT_EQ(f.Read(out, 8), 2u);
    EXPECT_EQ(out[1], 39);
    // The read left the position at 40, so this would land at -60.
    EXPECT_THROW(f.Seek(-100, CFile::current), CFileException);
}

TEST(CMemFile, FixedBufferRefusesToGrow)
{
    BYTE buffer[4] = {};
    CMemFile f(buffer, 4);
    f.Seek(0, CFile::begin);
    BYTE five[5] = {};
    EXPECT_THROW(f.Write(five, 5), CMemoryException);
}

TEST(CTime, HoldsThirtyTwoBitSecondsAndLocalParts)
{
    CTime t(2020, 2, 29, 13, 45, 10);
    EXPECT_EQ(t.GetYear(), 2020);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetSecond(), 10);
    CTime later = t + CTimeSpan(0, 1, 0, 0);
    // The span's arguments are days, hours, minutes and seconds, so one hour comes back as 3600.
    EXPECT_EQ((later - t).GetTotalSeconds(), 3600);
    EXPECT_LT(t, later);
}
