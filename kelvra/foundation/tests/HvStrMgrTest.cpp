#include "foundation/HvStrMgr.h"

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvStringTable.h"

#include "core/ByteStream.h"

#include "GameFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::u16string W(const HvWString& s) { return s.GetBuffer() ? s.GetBuffer() : u""; }

void Wide(core::ByteWriter& w, const std::string& text)
{
    w.I32(int32_t(text.size()));
    w.Bytes(text.data(), text.size());
}

// "strings.res" built field by field: table count; per table the entry count,
// entries (text, u16 value), the extra count and extras; then the keyed texts.
std::string StringsRes()
{
    core::ByteWriter w;
    w.U32(4); // tables 0..3
    for (int t = 0; t < 3; ++t) {
        w.U32(1);
        Wide(w, "table" + std::to_string(t));
        w.U16(uint16_t(t));
        w.U32(0);
    }
    w.U32(6); // table 3: six entries
    const char* texts[6] = {"zero", "one", "%1 killed %0", "100%% sure", "%x and %", "five"};
    for (int i = 0; i < 6; ++i) {
        Wide(w, texts[i]);
        w.U16(uint16_t(0x100 + i));
    }
    w.U32(1);
    Wide(w, "extra text");
    w.U32(3); // keyed texts
    Wide(w, "Hello");
    Wide(w, "Hallo");
    Wide(w, "Quit");
    Wide(w, "Beenden");
    Wide(w, "Hello");
    Wide(w, "second Hello is ignored");
    return std::string(w.Data().begin(), w.Data().end());
}

class StrMgrTest : public ::testing::Test {
protected:
    StrMgrTest() : game_("str")
    {
        game_.Write("strings.res", StringsRes());
        mgr_.Load("strings.res");
    }
    GameFolder game_;
    HvStrMgr mgr_;
};

TEST_F(StrMgrTest, LooksUpTextsByIdAndKey)
{
    EXPECT_EQ(HvStrMgr::Get(), &mgr_);
    ASSERT_EQ(mgr_.GetTableCount(), 4);
    uint32_t id = (3u << 20) | 5;
    EXPECT_EQ(W(mgr_.GetText(id)), u"five");
    EXPECT_EQ(W(mgr_.GetText(1u << 20)), u"table1");
    EXPECT_EQ(mgr_.GetTable(3)->GetEntry(5).value, 0x105);
    EXPECT_EQ(W(mgr_.GetTable(3)->GetExtra(0)), u"extra text");
    EXPECT_TRUE(mgr_.IsValidId(id));
    EXPECT_FALSE(mgr_.IsValidId((3u << 20) | 6));
    EXPECT_FALSE(mgr_.IsValidId(4u << 20));
    EXPECT_EQ(W(mgr_.GetText((3u << 20) | 0xFFFFF)), u"NULL table=String, idx=1048575");
    EXPECT_EQ(W(mgr_.GetText(0xFFF00000u)), u"NULL table=String, idx=0"); // no such table
    EXPECT_EQ(W(mgr_.GetTextByKey("Hello")), u"Hallo"); // the first text of a key stays
    EXPECT_TRUE(mgr_.HasKey("Quit"));
    EXPECT_EQ(W(mgr_.GetTextByKey("Nope")), u"!find key [Nope]");
    // The stand-in is recognised wherever it stands, and only it.
    EXPECT_TRUE(HvStringTable::HoldsMissingText(mgr_.GetText(0xFFF00000u).GetBuffer()));
    EXPECT_TRUE(HvStringTable::HoldsMissingText(u"Respawn: NULL table=String, idx=315 (3)"));
    EXPECT_FALSE(HvStringTable::HoldsMissingText(mgr_.GetText(id).GetBuffer()));
    EXPECT_FALSE(HvStringTable::HoldsMissingText(u"NULL table"));
    EXPECT_FALSE(HvStringTable::HoldsMissingText(nullptr));
}

TEST_F(StrMgrTest, FormatsNumberedArguments)
{
    struct Case {
        uint32_t index;
        std::u16string expected;
    } cases[] = {
        {2, u"Al killed Bob"}, {3, u"100% sure"}, {4, u"%x and "}, {0, u"zero"}, {9, u"NULL table=String, idx=9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(mgr_.FormatText((3u << 20) | c.index, u"Bob", u"Al")), c.expected) << c.index;
    EXPECT_EQ(W(mgr_.FormatText((3u << 20) | 2)), u" killed "); // null arguments add nothing
}

TEST_F(StrMgrTest, KeyTextFileReplacesAndAdds)
{
    std::string longText(3000, 'w'); // lines are read whole, however long
    game_.Write("strings.txt", "// comment line\r\nHello \"Guten Tag\"\r\nOnlyKey\r\n\r\nLong " + longText +
                                   "\r\nNew text\r\nHello Servus\n");
    mgr_.LoadKeyText("strings.txt");
    EXPECT_EQ(mgr_.GetTextByKey("Long").Length(), 3000u);
    EXPECT_EQ(W(mgr_.GetTextByKey("Hello")), u"Servus"); // a later line replaces the text
    EXPECT_EQ(W(mgr_.GetTextByKey("New")), u"text");
    EXPECT_FALSE(mgr_.HasKey("OnlyKey"));
    EXPECT_FALSE(mgr_.HasKey("//"));
    mgr_.ClearKeys();
    EXPECT_FALSE(mgr_.HasKey("Quit"));
}

TEST_F(StrMgrTest, MissingFilesAreLoggedAndChangeNothing)
{
    std::string logged;
    HvLog::CreateGlobal();
    static std::string* sink;
    sink = &logged;
    HvLog::Get()->SetEcho(false);
    HvLog::Get()->SetCallback([](const char* t) { *sink += t; });
    mgr_.Load("missing.res");
    mgr_.LoadKeyText("missing.txt");
    HvLog::DestroyGlobal();
    EXPECT_EQ(logged, "ERROR: cannot open missing.res for read.\nERROR: cannot open missing.txt for read.\n");
    EXPECT_EQ(mgr_.GetTableCount(), 4);
}

TEST_F(StrMgrTest, AMissingKeyIsLoggedOnceAndStillShown)
{
    std::string logged;
    HvLog::CreateGlobal();
    static std::string* sink;
    sink = &logged;
    HvLog::Get()->SetEcho(false);
    HvLog::Get()->SetCallback([](const char* t) { *sink += t; });
    EXPECT_EQ(W(mgr_.GetTextByKey("GUN_X_DESC")), u"!find key [GUN_X_DESC]");
    EXPECT_EQ(W(mgr_.GetTextByKey("GUN_X_DESC")), u"!find key [GUN_X_DESC]");
    EXPECT_EQ(W(mgr_.GetTextByKey("Hello")), u"Hallo");
    EXPECT_EQ(W(mgr_.GetTextByKey("Nope")), u"!find key [Nope]");
    HvLog::DestroyGlobal();
    EXPECT_EQ(logged, "HvStrMgr: no text for key [GUN_X_DESC]\nHvStrMgr: no text for key [Nope]\n");
}

TEST(HvStrMgr, EveryCutOfTheResourceFileIsRefusedCleanly)
{
    GameFolder game("strcut");
    std::string full = StringsRes();
    for (size_t n = 0; n < full.size(); ++n) {
        game.Write("cut.res", full.substr(0, n));
        HvStrMgr mgr;
        mgr.Load("cut.res"); // never reads past the end
        EXPECT_LE(mgr.GetTableCount(), 4);
    }
    // A count far beyond the file is refused before anything is allocated.
    core::ByteWriter w;
    w.U32(0xFFFFFFFFu);
    game.Write("huge.res", std::string(w.Data().begin(), w.Data().end()));
    HvStrMgr mgr;
    mgr.Load("huge.res");
    EXPECT_EQ(mgr.GetTableCount(), 0);
}

// A table whose stream ends inside its entries keeps the entries read whole,
// in order, after those it held; a second read adds to them.
TEST(HvStringTable, AStreamEndingInsideTheEntriesKeepsThoseReadWhole)
{
    core::ByteWriter w;
    w.U32(3);
    Wide(w, "first");
    w.U16(7);
    Wide(w, "second");
    w.U16(8);
    Wide(w, "third");
    const std::string bytes(w.Data().begin(), w.Data().end());
    HvStringTable table;
    const int32_t before = table.GetEntryCount();
    std::istringstream in(bytes, std::ios::binary);
    EXPECT_FALSE(table.Read(in));
    ASSERT_EQ(table.GetEntryCount(), before + 2);
    EXPECT_EQ(W(table.GetEntry(before).text), u"first");
    EXPECT_EQ(table.GetEntry(before).value, 7);
    EXPECT_EQ(W(table.GetEntry(before + 1).text), u"second");
    EXPECT_EQ(table.GetEntry(before + 1).value, 8);

    core::ByteWriter whole;
    whole.U32(1);
    Wide(whole, "fourth");
    whole.U16(9);
    whole.U32(0);
    std::istringstream again(std::string(whole.Data().begin(), whole.Data().end()), std::ios::binary);
    EXPECT_TRUE(table.Read(again));
    ASSERT_EQ(table.GetEntryCount(), before + 3);
    EXPECT_EQ(W(table.GetEntry(before + 2).text), u"fourth");
}

// The rest of a stream comes back whole from its read position, over several
// blocks, whether the stream can tell its length or not.
TEST(HvStreamIO, TheRestOfAStreamComesBackWholeSeekableOrNot)
{
    std::string bytes(40000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
    std::istringstream seekable(bytes, std::ios::binary);
    seekable.ignore(5);
    EXPECT_EQ(HvReadRest<std::string>(seekable), bytes.substr(5));
    EXPECT_TRUE(HvReadRest<std::vector<char>>(seekable).empty()) << "nothing after the end";

    // A stream buffer that cannot seek hands out what it holds a byte at a time.
    struct OneWay : std::streambuf {
        explicit OneWay(std::string s) : text(std::move(s)) {}
        int_type underflow() override
        {
            if (at >= text.size()) return traits_type::eof();
            current = text[at++];
            setg(&current, &current, &current + 1);
            return traits_type::to_int_type(current);
        }
        std::string text;
        size_t at = 0;
        char current = 0;
    } oneWay(bytes);
    std::istream unseekable(&oneWay);
    EXPECT_EQ(HvStreamBytesLeft(unseekable), -1);
    const std::vector<uint8_t> got = HvReadRest<std::vector<uint8_t>>(unseekable);
    EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
}

} // namespace
