// The game option file, its controls and the room-information dialog: the
// file's grammar as a table of small files, the configuration text built
// from the pages and read back, the page buttons, the modes, and what a
// person sees of a two-page sheet (goldens).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "Limner/VoControls.h"
#include "LobbyTestSupport.h"
#include "Brasswick/StringScrambler.h"
#include "Mirrendel/DialogRoomInfo.h"
#include "Mirrendel/OptionControls.h"
#include "Mirrendel/OptionFile.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace optiontest {

using mirrendel::COptionFile;
using mirrendel::COptionPage;
namespace fs = std::filesystem;

const std::string kFixtures = std::string(MIRRENDEL_SOURCE_DIR) + "/tests/fixtures/";
const std::string kGolden = MIRRENDEL_GOLDEN_DIR;

std::string Sample()
{
    std::ifstream in(kFixtures + "SAMPLE.gsc");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OptionFileTest, TokensCommentsNumbersAndTexts)
{
    COptionFile f;
    f.OpenText("[A] one ;a comment line\n two|words +5 5a 42 ; x\n[L]\nen=Hello|there\nde=Hallo\n[E]\nen=Only English\n",
               "de");
    ASSERT_TRUE(f.FindSection("A"));
    EXPECT_EQ(f.NextToken(), "one");
    EXPECT_EQ(f.NextToken(), "two words");
    EXPECT_EQ(f.NextNumber(), 0); // a sign
    EXPECT_EQ(f.NextNumber(), 0); // letters
    EXPECT_EQ(f.NextNumber(), 42);
    EXPECT_EQ(f.LookUpText("L"), "Hallo");
    EXPECT_EQ(f.LookUpText("E"), "Only English"); // the "en" fallback
    EXPECT_EQ(f.LookUpText("NOSUCH"), "");        // not the token itself
    EXPECT_FALSE(f.FindSection("B"));
    EXPECT_EQ(f.NextToken(), "");
    COptionFile r;
    r.OpenText("[R] -4 10 9000 20", "en");
    r.FindSection("R");
    const RECT rect = r.NextRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, mirrendel::kOptionCoordinateLimit); // clamped
}

// A file opened as scrambled reads as its plain form; the same bytes opened
// plainly are no option file.
TEST(OptionFileTest, AScrambledFileReadsAsThePlainOne)
{
    std::string bytes = Sample();
    ASSERT_FALSE(bytes.empty());
    scrambler::ScrambleBytes(bytes);
    const std::string path = lobbytest::SharedHome() + "/SCRAMBLED.gsc";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    COptionFile plain, scrambled, unread;
    plain.OpenText(Sample(), "de");
    ASSERT_TRUE(scrambled.Open(path, "de", true));
    // Opened plainly it holds bytes no text holds: refused.
    EXPECT_FALSE(unread.Open(path, "de", false));
    ASSERT_TRUE(plain.FindSection("PAGE_INFO"));
    ASSERT_TRUE(scrambled.FindSection("PAGE_INFO"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(scrambled.NextToken(), plain.NextToken()) << i;
    COptionPage page, other;
    ASSERT_TRUE(other.Read(plain, 0));
    ASSERT_TRUE(page.Read(scrambled, 0));
    EXPECT_EQ(page.Controls().size(), other.Controls().size());
    EXPECT_EQ(page.Height(), other.Height());
}

struct GrammarCase {
    const char* what;
    std::string page; // the body of [PAGE_0]
    bool reads;
    size_t controls;
};
class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTest, ReadsOrRefuses)
{
    COptionFile f;
    f.OpenText("[PAGE_INFO] 1 0\n[PAGE_0]\n" + GetParam().page + "\n[X]\nen=x\n", "en");
    COptionPage page;
    EXPECT_EQ(page.Read(f, 0), GetParam().reads);
    if (GetParam().reads) {
        EXPECT_EQ(page.Controls().size(), GetParam().controls);
    }
}

std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "OPTION 0 0 10 10 0 0 0 1 1 0 ";
    return s + "TEXT 0 0 10 10 0 X";
}

INSTANTIATE_TEST_SUITE_P(
    Files, GrammarTest,
    ::testing::Values(GrammarCase{"every_kind",
                                  "5 100 TEXT 0 0 9 9 0 X EDIT 0 0 9 9 0 1 X 1 X CHECKBOX 0 0 9 9 0 0 1 0 "
                                  "COMBOBOX 0 0 9 9 0 0 2 X X 0 OPTION 0 0 9 9 0 0 1 3 0 0",
                                  true, 5},
                      GrammarCase{"bad_kind", "1 100 SLIDER 0 0 9 9 0", false, 0},
                      GrammarCase{"lower_case_kind", "1 100 text 0 0 9 9 0 X", false, 0},
                      GrammarCase{"comment_between", "1 100\n; a comment\nTEXT 0 0 9 9 0 X", true, 1},
                      GrammarCase{"eight_deep", "1 100 " + Nested(7), true, 1},
                      GrammarCase{"nine_deep", "1 100 " + Nested(9), false, 0},
                      GrammarCase{"too_many_controls", "300 100", false, 0},
                      GrammarCase{"short_file", "2 100 TEXT 0 0 9 9 0 X", false, 0},
                      GrammarCase{"combo_ends_with_file", "1 100 COMBOBOX 0 0 9 9 0 0 200 X", true, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(OptionFileTest, AbsentPageSectionFailsTheRead)
{
    COptionFile f;
    f.OpenText("[PAGE_INFO] 1 0", "en");
    COptionPage page;
    EXPECT_FALSE(page.Read(f, 0));
}

// Values without windows: the stored defaults, '|' for spaces, the local
// control only in the full text, and the text read back.
TEST(OptionValuesTest, PagesRoundTripWithoutWindows)
{
    COptionFile f;
    f.OpenText(Sample(), "de");
    COptionPage first, second;
    ASSERT_TRUE(first.Read(f, 0));
    ASSERT_TRUE(second.Read(f, 1));
    EXPECT_EQ(first.ValueText(false), "Night|Raid 1 1 1 0 ");
    EXPECT_EQ(first.ValueText(true), "Night|Raid 1 1 | 1 0 ");
    EXPECT_EQ(second.ValueText(false), "0 1 1 no|retreat ");
    auto* combo = dynamic_cast<mirrendel::COptionComboBox*>(first.Controls()[3].get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Items(), (std::vector<std::string>{"Hof", "Hafen", "Turm"}));
    // Read back: the local edit takes no token, an empty edit's "|" is a space.
    std::string text = "Two|words 0 2 0 1 1 0 4 |";
    first.Apply(text);
    second.Apply(text);
    EXPECT_EQ(first.ValueText(false), "Two|words 0 2 0 1 ");
    EXPECT_EQ(second.ValueText(false), "1 0 1 | "); // index 4 is not in the list
    EXPECT_EQ(dynamic_cast<mirrendel::COptionEdit*>(second.Controls()[0].get()), nullptr);
    // An index the list does not have is ignored; an empty token changes nothing.
    std::string bad = "x 1 7";
    first.Apply(bad);
    EXPECT_EQ(combo->Selection(), 2);
    EXPECT_EQ(first.Description(false), "Servername: x\nEigenbeschuss\nKarte: Turm\n");
}

class RoomInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("gwen", &app_, &config_));
        dir_ = lobbytest::SharedHome() + "/options/";
        fs::create_directories(dir_);
        fs::copy_file(kFixtures + "SAMPLE.gsc", dir_ + "SAMPLE.gsc", fs::copy_options::overwrite_existing);
        parent_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, 220, 240, nullptr, nullptr, nullptr,
                                  nullptr);
        host_.Attach(parent_);
        pages_ = std::make_unique<CDialogRoomInfo>();
        pages_->SetLanguageCode("en");
        ASSERT_TRUE(pages_->Create(IDD_ROOM_INFO, &host_));
        MoveWindow(pages_->GetSafeHwnd(), 0, 0, 220, 240, TRUE);
        ShowWindow(pages_->GetSafeHwnd(), SW_SHOW);
    }
    void TearDown() override
    {
        if (pages_ && pages_->GetSafeHwnd()) pages_->DestroyWindow();
        pages_.reset();
        DestroyWindow(parent_);
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + name + ".gsc") << text; }
    std::string Dir() const { return dir_; }
    bool Enabled(int page, size_t control)
    {
        return IsWindowEnabled(pages_->Page(page)->Controls()[control]->Window()) != FALSE;
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    HWND parent_ = nullptr;
    VoControl host_;
    std::unique_ptr<CDialogRoomInfo> pages_;
    std::string dir_;
};

TEST_F(RoomInfoTest, SameGameTwiceLoadsOnce)
{
    ASSERT_TRUE(pages_->LoadGame("SAMPLE", Dir()));
    pages_->ShowPage(1);
    EXPECT_FALSE(pages_->LoadGame("SAMPLE", Dir()));
    EXPECT_EQ(pages_->CurrentPage(), 1);
    EXPECT_EQ(pages_->BuildConfig(false), "Night|Raid 1 1 1 0 0 1 1 no|retreat");
    EXPECT_EQ(pages_->BuildConfig(true), "Night|Raid 1 1 | 1 0 0 1 1 no|retreat");
}

TEST_F(RoomInfoTest, PageButtons)
{
    Write("ONE", "[PAGE_INFO] 1 0 [BUTTON] 0 0 10 10 20 0 30 10 [PAGE_0] 1 50 TEXT 0 0 9 9 0 X");
    ASSERT_TRUE(pages_->LoadGame("ONE", Dir()));
    EXPECT_EQ(pages_->PreviousButton(), nullptr);
    EXPECT_EQ(pages_->NextButton(), nullptr);
    Write("THREE", "[PAGE_INFO] 3 0 [BUTTON] 0 0 10 10 20 0 30 10 [PAGE_0] 0 50 [PAGE_1] 0 50 [PAGE_2] 0 50");
    ASSERT_TRUE(pages_->LoadGame("THREE", Dir()));
    EXPECT_FALSE(IsWindowVisible(pages_->PreviousButton()));
    EXPECT_TRUE(IsWindowVisible(pages_->NextButton()));
    SendMessageA(pages_->GetSafeHwnd(), WM_COMMAND, IDC_ROOM_INFO_NEXT, 0);
    SendMessageA(pages_->GetSafeHwnd(), WM_COMMAND, IDC_ROOM_INFO_NEXT, 0);
    EXPECT_EQ(pages_->CurrentPage(), 2);
    EXPECT_TRUE(IsWindowVisible(pages_->PreviousButton()));
    EXPECT_FALSE(IsWindowVisible(pages_->NextButton()));
}

TEST_F(RoomInfoTest, ModesAndTheSharedText)
{
    ASSERT_TRUE(pages_->LoadGame("SAMPLE", Dir()));
    pages_->SetMode(1);
    ASSERT_TRUE(pages_->ApplyConfig("SAMPLE", "Two|words 0 2 0 1 1 0 4 |"));
    EXPECT_FALSE(Enabled(0, 1));
    EXPECT_TRUE(Enabled(0, 4)); // the local control keeps its state
    EXPECT_EQ(pages_->BuildConfig(false), "Two|words 0 2 0 1 1 0 1 |");
    pages_->SetMode(0);
    pages_->ApplyConfig("SAMPLE", "ignored");
    EXPECT_TRUE(Enabled(0, 1));
    pages_->SetMode(2);
    pages_->ApplyConfig("SAMPLE", "x");
    EXPECT_FALSE(Enabled(0, 4));
    // An empty text changes no control and still shows the current page.
    pages_->SetMode(0);
    pages_->ApplyConfig("SAMPLE", "");
    EXPECT_FALSE(Enabled(0, 1));
    EXPECT_TRUE(IsWindowVisible(pages_->Page(0)->Controls()[1]->Window()));
}

TEST_F(RoomInfoTest, ComboWithoutSelectionEmptiesTheText)
{
    Write("NOSEL", "[PAGE_INFO] 1 0 [PAGE_0] 2 50 EDIT 0 0 9 9 0 0 0 COMBOBOX 0 20 9 40 0 0 2 A B 9 [A] en=a [B] en=b");
    ASSERT_TRUE(pages_->LoadGame("NOSEL", Dir()));
    EXPECT_EQ(pages_->BuildConfig(false), "");
    EXPECT_EQ(pages_->Description(true), "");
}

// Damaged copies of the generator's sheet (a table: cut, flip, random,
// oversize, trailing bytes): what cannot be read as an option file, or reads
// without its pages, is named in one line by its path and shows no pages; a
// changed first byte (in a comment) leaves a sheet that reads as it stands.
std::vector<std::string> g_lines;
void KeepLine(const char* text, void*) { g_lines.emplace_back(text); }

TEST_F(RoomInfoTest, ADamagedOptionFileIsNamedAndShowsNoPages)
{
    std::ifstream in(std::string(MIRRENDEL_SOURCE_DIR) + "/clinkc/tests/linkpeer/LINKPEER.gsc", std::ios::binary);
    const std::string whole(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(whole.size(), 1000u);
    std::mt19937 random{std::random_device{}()};
    auto noise = [&](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) c = static_cast<char>(random() & 0xFF);
        return out;
    };
    const struct {
        const char* kind;
        std::string bytes;
        const char* named; // the line's words after the path; none: it loads
    } cases[] = {
        {"cut", whole.substr(0, whole.size() / 2), " is damaged (page "},
        {"flip", static_cast<char>(whole[0] ^ 0xFF) + whole.substr(1), nullptr},
        {"random", noise(whole.size()), " is damaged (a byte no text holds at offset "},
        {"oversize", whole + std::string(30u << 20, ' '), " is larger than 1 MiB; it is not read"},
        {"trailing", whole + noise(20u << 20), " is larger than 1 MiB; it is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string key = std::string("DAMAGED_") + c.kind;
        Write(key, c.bytes);
        g_lines.clear();
        const core::DebugOutputSink before = core::SetDebugOutputSink(&KeepLine, nullptr);
        const bool loaded = pages_->LoadGame(key, Dir());
        core::SetDebugOutputSink(before, nullptr);
        EXPECT_EQ(loaded, c.named == nullptr);
        EXPECT_EQ(pages_->PageCount(), c.named ? 0 : 2);
        if (c.named) {
            ASSERT_EQ(g_lines.size(), 1u);
            const std::string line = "Lobby: option file " + core::ToHostPath(Dir() + key + ".gsc") + c.named;
            EXPECT_EQ(g_lines[0].rfind(line, 0), 0u) << g_lines[0];
        } else {
            EXPECT_TRUE(g_lines.empty()) << g_lines[0];
        }
        // The file itself is left as it was.
        std::ifstream after(Dir() + key + ".gsc", std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == c.bytes);
        pages_->Reset();
    }
}

// The generator's sheet of the fake game (script/make-sample-content).
TEST_F(RoomInfoTest, GeneratedSampleLoads)
{
    const std::string folder = std::string(MIRRENDEL_SOURCE_DIR) + "/clinkc/tests/linkpeer/";
    pages_->SetLanguageCode("de");
    ASSERT_TRUE(pages_->LoadGame("LINKPEER", folder));
    EXPECT_EQ(pages_->PageCount(), 2);
    EXPECT_EQ(pages_->BuildConfig(false), "Peer|Yard 0 0 1 1 0 1 1 1 50");
    EXPECT_EQ(pages_->BuildConfig(true), "Peer|Yard 0 0 | 1 1 0 1 1 1 50");
    EXPECT_NE(pages_->Description(true).find("Karte: Hof\n"), std::string::npos);
}

// A tall page scrolls with the widget library's bar at the right edge: its
// arrows step 10 pixels (stopping at the ends), the track a page, the thumb
// where it is dragged; the page's controls move with the window scroll, the
// bar stays.
TEST_F(RoomInfoTest, TallPageScrolls)
{
    ASSERT_TRUE(pages_->LoadGame("SAMPLE", Dir()));
    EXPECT_EQ(pages_->ScrollRange(), 0);
    pages_->ShowPages(true);
    const HWND bar = pages_->ScrollBar().GetSafeHwnd();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetDlgCtrlID(bar), IDC_ROOM_INFO_SCROLL);
    EXPECT_FALSE(IsWindowVisible(bar)) << "nothing to scroll";
    pages_->ShowPage(1);
    EXPECT_EQ(pages_->ScrollRange(), 320);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT client{}, placed{};
    GetClientRect(pages_->GetSafeHwnd(), &client);
    GetWindowRect(bar, &placed);
    EXPECT_EQ(placed.right - placed.left, VoNCScrollBar::kWidth);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom);
    mirrendel::COptionControl* first = pages_->Page(1)->Controls().front().get();
    ASSERT_NE(first->Window(), nullptr);
    const auto top = [&](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        POINT p{r.left, r.top};
        ScreenToClient(pages_->GetSafeHwnd(), &p);
        return p.y;
    };
    const LONG controlTop = first->Rect().top, barTop = top(bar);
    pages_->ScrollTo(1000);
    EXPECT_EQ(pages_->ScrollOffset(), 320 - 240);
    EXPECT_EQ(pages_->ScrollBar().GetScrollPos(), 80);
    EXPECT_EQ(top(first->Window()), controlTop - 80) << "the control moved with the content";
    EXPECT_EQ(top(bar), barTop) << "the bar stays";
    // Track 16 .. 224, thumb 156 high over 52 pixels of travel.
    auto at = [](int y) { return static_cast<LPARAM>(MAKELPARAM(5, static_cast<WORD>(y))); };
    const struct Click {
        int y, offset;
    } clicks[] = {{30, 0}, {235, 10}, {235, 20}, {5, 10}, {5, 0}, {5, 0}, {200, 80}, {235, 80}};
    for (const Click& c : clicks) {
        SendMessageA(bar, WM_LBUTTONDOWN, 0, at(c.y));
        SendMessageA(bar, WM_LBUTTONUP, 0, at(c.y));
        EXPECT_EQ(pages_->ScrollOffset(), c.offset) << c.y;
    }
    pages_->ScrollTo(0);
    SendMessageA(bar, WM_LBUTTONDOWN, 0, at(100)); // on the thumb (16 .. 172)
    SendMessageA(bar, WM_MOUSEMOVE, 0, at(126));
    EXPECT_EQ(pages_->ScrollOffset(), 40);
    SendMessageA(bar, WM_MOUSEMOVE, 0, at(400));
    SendMessageA(bar, WM_LBUTTONUP, 0, at(400));
    EXPECT_EQ(pages_->ScrollOffset(), 80);
    SendMessageA(bar, WM_MOUSEMOVE, 0, at(0)); // released: nothing follows
    EXPECT_EQ(pages_->ScrollOffset(), 80);
    // Another page starts at its top, the controls back in their places.
    pages_->ShowPage(0);
    pages_->ShowPage(1);
    EXPECT_EQ(pages_->ScrollOffset(), 0);
    EXPECT_EQ(top(first->Window()), controlTop);
}

TEST_F(RoomInfoTest, TwoPageSheetInModesZeroAndOne)
{
    ASSERT_TRUE(pages_->LoadGame("SAMPLE", Dir()));
    pages_->SetMode(0);
    pages_->ApplyConfig("SAMPLE", "x");
    pages_->ShowPages(true);
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(pages_->GetSafeHwnd()), kGolden + "/options_mode0.png", 0));
    pages_->SetMode(1);
    pages_->ApplyConfig("SAMPLE", "Two|words 0 2 0 1 1 1 2 Hold|on");
    pages_->ShowPage(1);
    pages_->ScrollTo(20);
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(pages_->GetSafeHwnd()), kGolden + "/options_mode1.png", 0));
}

} // namespace optiontest
