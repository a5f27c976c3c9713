/*
 * The tests check how CJournal picks and cuts log file names, counts its instances and builds the
 * prefix of a line. The global file name and the instance count are static and outlive each test,
 * so the tests that change the name leave the default behind. Prefix texts are fetched through
 * CJournalAccess and taken apart by DateTimeLength, since the time and the thread number differ
 * from run to run.
 */
#include "Brasswick/CJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

struct CJournalAccess {
    static std::string Prefix(const char* file, int line, int level, bool compact, unsigned options, int length = 512)
    {
        // FormatOptions writes into this zero-filled buffer; returning through c_str drops the
        // unused tail, so size() is the length of the text.
        std::string out(static_cast<size_t>(length), '\0');
        CJournal::FormatOptions(out.data(), file, line, level, compact, options, length);
        return out.c_str();
    }
};

// Read while the test program starts: the library has loaded, nothing has
// asked for its journal yet.
const int g_instancesAtStart = CJournal::GetInstanceCount();

TEST(CJournal, TheLibrarysJournalExistsFromLoad)
{
    // The count is compared as captured at start-up, because other tests construct and destroy
    // journals and shift it.
    EXPECT_EQ(g_instancesAtStart, 1);
    EXPECT_EQ(TheJournal().GetLogOptions(), 15u);
    EXPECT_EQ(TheJournal().GetLogDisplaySeverity(), 3);
}

TEST(CJournal, ShortGlobalNamesAreResetByTheRightConstructor)
{
    // The two constructors have different limits: the one with a name replaces a global name of
    // one character but keeps two, while the default one still replaces three.
    CJournal::SetGlobalLogFileName("ab");
    CJournal withName("x.log", 1, 2);
    EXPECT_STREQ(CJournal::GetGlobalLogFileName(), "ab"); // two characters stay for this one
    EXPECT_STREQ(withName.GetLogFileName(), "x.log");
    CJournal plain;
    EXPECT_STREQ(CJournal::GetGlobalLogFileName(), CJournal::kDefaultFileName);
    EXPECT_STREQ(plain.GetLogFileName(), CJournal::kDefaultFileName);
    EXPECT_EQ(plain.GetLogOptions(), 15u);
    EXPECT_EQ(plain.GetLogDisplaySeverity(), 3);
    EXPECT_FALSE(plain.IsCompactLog());
    CJournal::SetGlobalLogFileName("a");
    CJournal another("y.log", 1, 2);
    EXPECT_STREQ(CJournal::GetGlobalLogFileName(), CJournal::kDefaultFileName);
    CJournal::SetGlobalLogFileName("abc");
    CJournal third;
    EXPECT_STREQ(CJournal::GetGlobalLogFileName(), CJournal::kDefaultFileName); // at most 3 characters
}

TEST(CJournal, NamesAreCutTo254AndCountsNeverGoBelowZero)
{
    std::string longName(300, 'n');
    CJournal j(longName.c_str(), 1, 0);
    EXPECT_EQ(std::string(j.GetLogFileName()), longName.substr(0, 254));
    CJournal::SetGlobalLogFileName(longName.c_str());
    EXPECT_EQ(std::string(CJournal::GetGlobalLogFileName()).size(), 254u);
    j.SetLogFileName(longName.c_str());
    EXPECT_EQ(std::string(j.GetLogFileName()).size(), 254u);
    {
        // Copies are not counted, so destroying them destroys more objects
        // than were constructed; the count stops at 0.
        int before = CJournal::GetInstanceCount();
        auto* original = new CJournal;
        auto* copy1 = new CJournal(*original);
        auto* copy2 = new CJournal(*original);
        // With a count of 3 before, the original makes it 4 and the three deletes leave 1. With 1
        // before, it would reach -1 and is held at 0.
        EXPECT_EQ(CJournal::GetInstanceCount(), before + 1);
        delete original;
        delete copy1;
        delete copy2;
        EXPECT_EQ(CJournal::GetInstanceCount(), std::max(0, before - 2));
    }
    // Nothing is asserted for these two calls; they only have to return.
    CJournal::GlobalLog(2, "Lobby.cpp", 10, "password %s", "secret"); // writes nothing
    j.Log("%d", 1);
    CJournal::SetGlobalLogFileName(CJournal::kDefaultFileName);
}

// Length of the date and time part at the start, 0 when it is not there.
static size_t DateTimeLength(const std::string& s)
{
    int d, mo, y, h, mi, se, ms, n = 0;
    // %n is stored only when everything up to the last bar matched, and it is not part of the
    // seven. The date part takes 16 characters and the time part 18, so fields that are too short
    // miss the 34.
    if (std::sscanf(s.c_str(), "DATE:%2d-%2d-%4d|TIME:%2d-%2d-%2d-%3d|%n", &d, &mo, &y, &h, &mi, &se, &ms, &n) != 7)
        return 0;
    return n == 34 ? static_cast<size_t>(n) : 0;
}

TEST(CJournal, LinePrefix)
{
    std::string full = CJournalAccess::Prefix("c:\\src\\Lobby.cpp", 42, 2, false, 12);
    size_t dt = DateTimeLength(full);
    ASSERT_EQ(dt, 34u) << full;
    std::string rest = full.substr(dt);
    const std::string filePart = "FILE:Lobby.cpp|LINE:42|THREADID:";
    ASSERT_EQ(rest.compare(0, filePart.size(), filePart), 0) << rest;
    char* end = nullptr;
    // The thread number is unknown, so strtoul steps over its digits and the rest must be exactly
    // the level.
    std::strtoul(rest.c_str() + filePart.size(), &end, 10);
    EXPECT_STREQ(end, "|LVL:2|");

    std::string compact = CJournalAccess::Prefix("c:\\src\\Lobby.cpp", 42, 2, true, 12);
    EXPECT_EQ(DateTimeLength(compact), compact.size()) << compact;
    std::string noFile = CJournalAccess::Prefix(nullptr, 42, -1, false, 8);
    EXPECT_EQ(DateTimeLength(noFile), noFile.size()) << noFile;
    // The whole prefix does not fit into 40 characters. A size below 40 shows that the terminating
    // zero was written inside the buffer.
    std::string cut = CJournalAccess::Prefix("Lobby.cpp", 1, 1, false, 12, 40);
    EXPECT_LT(cut.size(), 40u);
}
