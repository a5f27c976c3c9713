/*
 * Checks the skin layout reader, the translators and skins kept per module, and the dialogs,
 * snapped windows and list control built on them. The dialog tests share a fixture that writes one
 * layout to a temporary folder, loads it for one module number and registers a template under that
 * same module; a dialog needs both before it is created. A modal test hands the window driver a
 * callback first, because DoModal does not return until that callback has closed the dialog.
 * Places are checked in both directions: what a closing dialog writes to the registry, and what a
 * new dialog makes of a value found there.
 */
#include "Limner/Limner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Limner/VoSnappableDialog.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "win/EventPump.h"
#include "LimnerBmp.h"

namespace {

// Turns a plain number into a module handle. The tests use it just to tell modules apart, so
// different numbers are enough.
HINSTANCE Module(uintptr_t n) { return reinterpret_cast<HINSTANCE>(n); }

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// file is complete on return and can be loaded at once; binary mode keeps picture bytes unchanged.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const char* kLayout = R"(<limner>
  <dialog id="300">
    <entry key="layout.11" x="20" y="30" cx="90" cy="20"/>
    <entry key="color.background">#102030</entry>
    <entry key="private.font">DejaVu Sans,10,bold</entry>
    <entry key="private.count">42</entry>
    <entry key="private.bad">4x2</entry>
    <entry key="private.count">7</entry>
    <entry key="tiling.button" source="buttons.bmp" column="2" row="1" cx="16" cy="14"/>
    <entry key="tiling.broken" source="buttons.bmp" column="2"/>
  </dialog>
  <list id="300"><entry key="color.header">00FF00</entry></list>
  <dialog id="301"><entry key="image.background">missing.bmp</entry></dialog>
  <dialog id="302"><entry key="image.background">shaped.bmp</entry></dialog>
</limner>)";

TEST(CXMLControlTest, SectionsAndEntries)
{
    testsupport::TempFolder folder;
    const std::string path = folder.path + "/layout.xml";
    Write(path, kLayout);
    CXMLControl skin;
    EXPECT_EQ(skin.GetSafeElementText("color.background"), CString()); // nothing loaded
    ASSERT_TRUE(skin.LoadLayout(path.c_str()));
    EXPECT_FALSE(skin.InitControl(300)); // no type picked yet
    skin.SetCtrlType(CXMLControl::kDialog);
    ASSERT_TRUE(skin.InitControl(300));
    EXPECT_EQ(skin.GetCtrlPosition("layout.11").x, 20);
    EXPECT_EQ(skin.GetCtrlPosition("layout.11").y, 30);
    EXPECT_EQ(skin.GetCtrlSize("layout.11"), CSize(90, 20));
    // A key that is not in the section gives -1 for a coordinate, so 0 stays usable as a real
    // position.
    EXPECT_EQ(skin.GetCtrlPosition("layout.12").x, -1);
    EXPECT_EQ(skin.GetCtrlSize("color.background"), CSize(-1, -1)); // present, but no size
    EXPECT_EQ(skin.GetRGBColor("color.background"), 0x102030u);
    EXPECT_EQ(skin.GetRGBColor("private.count"), 0u); // not a colour
    EXPECT_EQ(skin.GetSafeElementNumber("private.count"), 42); // the first entry of a key counts
    // The text 4x2 is refused as a whole; it is not read as 4. A bad number and a missing one both
    // give 0.
    EXPECT_EQ(skin.GetSafeElementNumber("private.bad"), 0);
    EXPECT_EQ(skin.GetSafeElementNumber("private.none"), 0);
    EXPECT_EQ(skin.GetSafeElementText("private.none"), CString());
    EXPECT_EQ(skin.GetElement("private.none"), nullptr);
    POINT tile{};
    CString source;
    CSize size;
    ASSERT_TRUE(skin.GetTileInfo("tiling.button", tile, source, size));
    EXPECT_EQ(tile.x, 2);
    EXPECT_EQ(tile.y, 1);
    EXPECT_EQ(source, CString("buttons.bmp"));
    EXPECT_EQ(size, CSize(16, 14));
    // A tile needs its full set of attributes; this entry has a source and a column but no row, cx
    // or cy.
    EXPECT_FALSE(skin.GetTileInfo("tiling.broken", tile, source, size));

    skin.SetCtrlType(CXMLControl::kList); // the same id in another type is another section
    ASSERT_TRUE(skin.InitControl(300));
    // The colour is written without the leading # here, and both spellings are read as hexadecimal
    // RRGGBB.
    EXPECT_EQ(skin.GetRGBColor("color.header"), 0x00FF00u);
    EXPECT_EQ(skin.GetElement("color.background"), nullptr);
    EXPECT_FALSE(skin.InitControl(999));
    EXPECT_EQ(skin.GetElement("color.header"), nullptr); // a failed pick leaves no section

    // Well-formed XML with another root element is refused, and the failed load also drops the
    // layout that was loaded before, as IsLoaded shows.
    Write(path, "<other/>");
    EXPECT_FALSE(skin.LoadLayout(path.c_str()));
    EXPECT_FALSE(skin.IsLoaded());
    // The text breaks off inside a tag, so this one fails as XML and not for its root element.
    Write(path, "<limner><dialog id=");
    EXPECT_FALSE(skin.LoadLayout(path.c_str()));
    EXPECT_FALSE(skin.LoadLayout((folder.path + "/none.xml").c_str()));
}

TEST(LimnerTest, ModulesHaveTheirOwnTranslatorAndSkin)
{
    testsupport::TempFolder folder;
    const std::string lang = folder.path + "/core_english.xml";
    Write(lang, R"(<languagefile><enumlang><lang code="en">English</lang></enumlang>
<stringtable><section id="General"><entry id="AppName"><en>Vantor</en></entry></section></stringtable></languagefile>)");
    const std::string layout = folder.path + "/layout.xml";
    Write(layout, kLayout);
    EXPECT_NE(GetTranslator(Module(0x7001)), nullptr); // never none, even before initialising
    // A failed load returns 0 and leaves the module free to be initialised again, which the next
    // line does with a real file.
    EXPECT_EQ(LimnerStringTableInit((folder.path + "/none.xml").c_str(), Module(0x7001)), 0);
    EXPECT_NE(LimnerStringTableInit(lang.c_str(), Module(0x7001)), 0);
    VoTranslator* t = GetTranslator(Module(0x7001));
    t->SetLanguage("English");
    EXPECT_EQ(t->Lookup("General.AppName"), CString("Vantor"));
    // Module 0x7002 was never given a string table: it gets a translator of its own, not
    // initialised, and sees nothing of what 0x7001 loaded.
    EXPECT_NE(GetTranslator(Module(0x7002)), t);
    EXPECT_FALSE(GetTranslator(Module(0x7002))->IsInitialised());

    EXPECT_NE(LimnerInit(layout.c_str(), folder.path.c_str(), Module(0x7001)), 0);
    EXPECT_TRUE(GetXMLParser(Module(0x7001))->IsLoaded());
    EXPECT_FALSE(GetXMLParser(Module(0x7002))->IsLoaded());
    // The image broker takes no module argument; repeated calls give the same object, unlike the
    // translator and the parser.
    EXPECT_EQ(GetImgBroker(), GetImgBroker());
    LimnerCleanup(Module(0x7001));
    EXPECT_FALSE(GetXMLParser(Module(0x7001))->IsLoaded());
    // Cleanup has to accept a second call for the same module, and a module for which LimnerInit
    // was never called.
    LimnerCleanup(Module(0x7001));
    LimnerCleanup(Module(0x7002));
}

// A dialog with an edit for a name, an edit for a number, a check box and OK/Cancel.
constexpr WORD kDialogId = 300;
// Positions and sizes are in dialog units, not pixels. The tests below find this dialog at 15, 16
// with 240 by 163 pixels, which fits 1.5 pixels per unit across and 1.625 down: 160 * 1.5 = 240
// and 100 * 1.625 = 162.5, rounded to 163.
void RegisterTestDialog(HINSTANCE module)
{
    ui::DialogTemplate t;
    t.id = kDialogId;
    t.style = WS_POPUP | WS_VISIBLE;
    t.x = 10;
    t.y = 10;
    t.cx = 160;
    t.cy = 100;
    t.caption = "Settings";
    // Each item gives class, text, id, style, then x, y, width and height. The ids 11, 12 and 13
    // are the ones DoDataExchange binds, and 11 is also the number in the skin's layout.11.
    t.items = {{"Edit", "", 11, WS_VISIBLE | WS_TABSTOP, 4, 4, 80, 12},
               {"Edit", "", 12, WS_VISIBLE | WS_TABSTOP, 4, 20, 40, 12},
               {"Button", "Remember", 13, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 36, 80, 12},
               {"Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 80, 40, 14},
               {"Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 110, 80, 40, 14}};
    ui::RegisterDialogTemplate(module, t);
}

// Binds three members to the controls and logs its callbacks in calls, so a test can check both
// the exchanged values and the order in which create, init and destroy came.
class SettingsDialog : public VoDialog {
public:
    using VoDialog::VoDialog;
    CString name = "alice";
    int count = 3;
    int remember = 1;
    std::vector<std::string> calls;

protected:
    int OnCreate(CREATESTRUCTA* cs) override
    {
        // Logged before the base class runs, so the entry is there even if the base refuses the
        // window.
        calls.push_back("create");
        return VoDialog::OnCreate(cs);
    }
    BOOL OnInitDialog() override
    {
        VoDialog::OnInitDialog();
        calls.push_back("init");
        return TRUE;
    }
    // One function serves both directions: dx decides whether the members fill the controls or are
    // read back from them. The int overload also checks its text, so a value such as 12a in
    // control 12 stops OK from closing the dialog.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 11, name);
        DDX_Text(dx, 12, count);
        DDX_Check(dx, 13, remember);
    }
    void OnDestroy() override { calls.push_back("destroy"); }
};

// Gives each test a folder of its own with the layout in it, a loaded skin and the registered
// template 300. Tests add further pictures or templates as they need them.
class LimnerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write(folder_.path + "/layout.xml", kLayout);
        // The second argument is the folder in which the skin's pictures are looked for, so a test
        // that needs shaped.bmp writes it there. If loading fails, the assertion keeps the test
        // body from running.
        ASSERT_NE(LimnerInit((folder_.path + "/layout.xml").c_str(), folder_.path.c_str(), module_), 0);
        RegisterTestDialog(module_);
    }
    // All tests of the fixture use the same module number, so the skin has to go before the next
    // SetUp loads its own.
    void TearDown() override { LimnerCleanup(module_); }

    // The place a dialog saved under `folder` as `name`, "" when none.
    static std::string SavedPlace(const char* folder, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, folder, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
        // The buffer is zeroed and the size passed is one byte less, so the text ends in a zero
        // even if the stored value has none. A value longer than 63 bytes makes the query fail and
        // gives "".
        char text[64] = {};
        DWORD size = sizeof text - 1;
        const LONG read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS ? std::string(text) : std::string();
    }

    // Declared first and therefore destroyed last, after the driver.
    testsupport::TempHome folder_;
    HINSTANCE module_ = Module(0x7100);
    testsupport::WindowDriver driver_;
};

TEST_F(LimnerDialogTest, ModalRunExchangesDataAndDisablesItsParent)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateHeadless());
    SettingsDialog dialog(kDialogId, &parent, module_);
    std::vector<std::string> seen;
    // Set before DoModal, which blocks: the lambda runs while the dialog is open and has to end
    // it, or the test would hang.
    driver_.OnModal([&](HWND h) {
        EXPECT_FALSE(IsWindowEnabled(parent));
        char text[32];
        GetWindowTextA(GetDlgItem(h, 11), text, sizeof text);
        seen.push_back(text); // filled from the object
        GetWindowTextA(GetDlgItem(h, 12), text, sizeof text);
        seen.push_back(text);
        EXPECT_EQ(SendMessageA(GetDlgItem(h, 13), BM_GETCHECK, 0, 0), BST_CHECKED);
        // The skin placed control 11.
        RECT r, d;
        GetWindowRect(GetDlgItem(h, 11), &r);
        GetWindowRect(h, &d);
        // The skin's layout.11 is in pixels and overrides the template: x is 20 and the width 90,
        // where the template's 80 units would come to 120 pixels.
        EXPECT_EQ(r.left - d.left, 20);
        EXPECT_EQ(r.right - r.left, 90);

        SetWindowTextA(GetDlgItem(h, 11), "bob");
        SetWindowTextA(GetDlgItem(h, 12), "12a");
        driver_.Click(GetDlgItem(h, IDOK)); // not a number: the dialog stays
        EXPECT_TRUE(IsWindow(h));
        // After the refused OK the focus is on the field at fault, so the user can correct it
        // directly.
        EXPECT_EQ(GetFocus(), GetDlgItem(h, 12));
        // Blanks around a number are accepted, unlike the letter above.
        SetWindowTextA(GetDlgItem(h, 12), " 17 ");
        // The box starts checked because remember is 1; this click clears it, so 0 is expected
        // after OK.
        driver_.Click(GetDlgItem(h, 13));
        driver_.Click(GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"alice", "3"}));
    EXPECT_EQ(dialog.name, CString("bob"));
    EXPECT_EQ(dialog.count, 17);
    EXPECT_EQ(dialog.remember, 0);
    EXPECT_TRUE(IsWindowEnabled(parent));
    // The refused OK leaves no trace here: the dialog is created, initialised and destroyed just
    // once.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"create", "init", "destroy"}));
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    parent.DestroyWindow();
}

TEST_F(LimnerDialogTest, EscapeCancelsAndAMissingTemplateOrPictureFails)
{
    SettingsDialog dialog(kDialogId, nullptr, module_);
    // The text is changed before Escape, so an unchanged name afterwards proves that nothing was
    // copied back.
    driver_.OnModal([&](HWND h) {
        SetWindowTextA(GetDlgItem(h, 11), "changed");
        driver_.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.name, CString("alice")); // a cancel reads nothing back

    SettingsDialog unknown(999, nullptr, module_);
    // A missing template shows as -1 from DoModal, distinct from IDOK and IDCANCEL, and as FALSE
    // from Create.
    EXPECT_EQ(unknown.DoModal(), -1);
    EXPECT_FALSE(unknown.Create());

    // Template 301's skin names a picture that is not there.
    ui::DialogTemplate t;
    t.id = 301;
    t.cx = t.cy = 40;
    ui::RegisterDialogTemplate(module_, t);
    VoDialog pictureless(301, nullptr, module_);
    EXPECT_FALSE(pictureless.Create());
    // A Create that fails over a missing picture must also leave no window of the dialog class
    // behind.
    EXPECT_EQ(FindWindowA(VoDialog::kWindowClass, nullptr), nullptr);
}

TEST_F(LimnerDialogTest, TemplatesOfTheResourceChain)
{
    const HINSTANCE other = Module(0x7200);
    ui::DialogTemplate t;
    t.id = 310;
    t.cx = t.cy = 40;
    ui::RegisterDialogTemplate(other, t);
    VoDialog dialog(310, nullptr, module_);
    EXPECT_FALSE(dialog.Create()); // another module's template
    // Null for both paths initialises the module without a layout or picture folder. This comes
    // before the chain call, which takes no module of its own to attach.
    LimnerInit(nullptr, nullptr, other);
    LimnerAttachToResourceChain();
    EXPECT_TRUE(dialog.Create());
    // The same object creates its window twice in this test, so the first window has to be
    // destroyed before the next Create.
    dialog.DestroyWindow();
    LimnerCleanup(other);
    EXPECT_FALSE(dialog.Create()); // off the chain again
}

// The skin's picture (60 by 40, its top-left 10 by 10 magenta) shapes the
// window: a click there reaches nobody; what lies beyond the picture when
// the window is larger stays in. The opacity a level gives is set on the
// window, headless too, where nobody sees it.
TEST_F(LimnerDialogTest, TheSkinsMagentaIsCutFromTheWindowAndTheLevelSetsItsOpacity)
{
    // Written before Create, because a skin picture that cannot be found makes Create fail. Only
    // the 10 by 10 corner has the colour that gets cut out.
    Write(folder_.path + "/shaped.bmp", limnertest::Bmp(60, 40, [](int x, int y) -> uint32_t {
              return x < 10 && y < 10 ? 0xFF00FFu : 0x336699u;
          }));
    ui::DialogTemplate t;
    t.id = 302;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 60;
    t.cy = 40;
    ui::RegisterDialogTemplate(module_, t);
    VoDialog dialog(302, nullptr, module_);
    ASSERT_TRUE(dialog.Create());
    HWND h = dialog.GetSafeHwnd();
    // No rectangle is asked for; the result alone tells that the window has a region.
    EXPECT_TRUE(win::GetWindowRegion(h, nullptr));
    RECT r{};
    GetClientRect(h, &r);
    struct Case {
        int x, y;
        bool in;
    } cases[] = {{5, 5, false}, {9, 9, false}, {10, 5, true}, {5, 10, true}, {59, 39, true}};
    // InjectMouse returns the window that received the message, or null when the point fell in the
    // cut. The points sit on both sides of the edge: 9,9 is the last magenta pixel, while 10,5 and
    // 5,10 are the first ones past it.
    for (const Case& c : cases)
        EXPECT_EQ(win::InjectMouse(h, WM_MOUSEMOVE, c.x, c.y) == h, c.in) << c.x << "," << c.y;
    // Makes the window larger than the 60 by 40 picture in both directions. The region has to
    // follow the new size, and the cut corner has to survive it.
    SetWindowPos(h, nullptr, 0, 0, 100, 70, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(win::InjectMouse(h, WM_MOUSEMOVE, 90, 60), h) << "beyond the picture";
    EXPECT_EQ(win::InjectMouse(h, WM_MOUSEMOVE, 20, 60), h);
    EXPECT_EQ(win::InjectMouse(h, WM_MOUSEMOVE, 5, 5), nullptr);

    EXPECT_FALSE(dialog.SupportsTransparency()) << "headless nobody sees it";
    BYTE alpha = 0;
    // The window has no layered attributes at this point, so the query fails; after
    // EnableTransparency and a level it succeeds.
    EXPECT_FALSE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
    dialog.EnableTransparency(TRUE);
    struct Level {
        int level;
        BYTE alpha;
    } levels[] = {{0, 255}, {40, 153}, {90, 26}, {100, 26}, {-5, 255}, {250, 26}};
    // A level is a percentage of transparency, held between 0 and 90, so a window never vanishes.
    // Level 40 gives 255 * 60 / 100 = 153 and level 90 gives 25.5, rounded to 26; 100 and 250 are
    // held at 90 and -5 at 0.
    for (const Level& l : levels) {
        dialog.SetTransparency(l.level);
        ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
        EXPECT_EQ(alpha, l.alpha) << l.level;
    }
    // Sets the level back to 0 and also takes the layered attributes off, which is more than
    // SetTransparency(0) does: that leaves them on with alpha 255.
    dialog.RemoveTransparency();
    EXPECT_EQ(dialog.GetTransparency(), 0);
    EXPECT_FALSE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
    dialog.DestroyWindow();
}

TEST_F(LimnerDialogTest, AnchorsFollowTheSize)
{
    VoDialog dialog(kDialogId, nullptr, module_);
    ASSERT_TRUE(dialog.Create());
    HWND ok = GetDlgItem(dialog, IDOK), edit = GetDlgItem(dialog, 12), check = GetDlgItem(dialog, 13);
    // Measures a control from the dialog's own corner, so that results depend on the size of the
    // dialog and not on where it stands.
    auto place = [&](HWND h) {
        RECT r, d;
        GetWindowRect(h, &r);
        GetWindowRect(dialog, &d);
        return CRect(r.left - d.left, r.top - d.top, r.right - d.left, r.bottom - d.top);
    };
    const CRect okAt = place(ok), editAt = place(edit), checkAt = place(check);
    // An anchor gives, in percent, how much of the dialog's growth a corner of the control
    // follows. One point serves both corners and moves the control; two points can stretch it.
    dialog.AddAnchor(IDOK, POINT{100, 100});                       // moves with the bottom-right corner
    dialog.AddAnchor(12, POINT{0, 0}, POINT{50, 100});              // grows by half the width and all the height
    dialog.AddAnchor(13, POINT{20, 0});
    // Anchors are added by control id but removed by window. The check box must then stay put
    // although it had an anchor.
    dialog.RemoveAnchor(check);
    RECT d;
    GetWindowRect(dialog, &d);
    // Grows the dialog by 100 by 40. The edit's right edge follows half of the width, 50, and its
    // bottom the full 40, while its top left stays.
    SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left + 100, d.bottom - d.top + 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(place(ok), CRect(okAt.left + 100, okAt.top + 40, okAt.right + 100, okAt.bottom + 40));
    EXPECT_EQ(place(edit), CRect(editAt.left, editAt.top, editAt.right + 50, editAt.bottom + 40));
    EXPECT_EQ(place(check), checkAt);
    // The smallest size is the one the dialog was created with, and growing does not raise it.
    EXPECT_EQ(dialog.GetMinTrackSize(), CSize(d.right - d.left, d.bottom - d.top));
    // Anchored now, after the growth: only what comes after moves it.
    const CRect checkNow = place(check);
    dialog.AddAnchor(13, POINT{0, 0}, POINT{100, 100});
    // The sizes count from the first measurement, so this step adds 30 by 10 to the previous
    // growth. The check box, anchored after the first step, stretches by those 30 and 10 alone.
    SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left + 130, d.bottom - d.top + 50, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(place(check), CRect(checkNow.left, checkNow.top, checkNow.right + 30, checkNow.bottom + 10));
    dialog.DestroyWindow();
}

TEST_F(LimnerDialogTest, SaveAndRestoreThePlace)
{
    const char* folder = "Software\\Oberane\\Tessary\\Windows";
    {
        VoDialog dialog(kDialogId, nullptr, module_);
        ASSERT_TRUE(dialog.Create());
        // Does two things: it applies a place already stored under this name, of which there is
        // none yet, and arranges for the place to be saved when the window is destroyed.
        dialog.EnableSaveRestore(folder, "Settings");
        SetWindowPos(dialog, nullptr, 33, 44, 400, 300, SWP_NOZORDER);
        dialog.DestroyWindow();
    }
    // The value holds left, top, right and bottom, not a size: 33 + 400 = 433 and 44 + 300 = 344.
    EXPECT_EQ(SavedPlace(folder, "Settings"), "33,44,433,344");
    // Opens a new dialog on the stored value and reports where it landed. The rectangle is read
    // after EnableSaveRestore, since Create alone leaves it at the template's place.
    auto restoredRect = [&] {
        VoDialog again(kDialogId, nullptr, module_);
        again.Create();
        again.EnableSaveRestore(folder, "Settings");
        RECT r;
        GetWindowRect(again, &r);
        again.DestroyWindow();
        return CRect(r);
    };
    EXPECT_EQ(restoredRect(), CRect(33, 44, 433, 344));
    // Too small a size is held at the size the dialog was made with; a
    // corner alone keeps the size; a damaged value is ignored.
    const std::vector<std::pair<std::string, CRect>> cases = {
        {"5,6,7,8", CRect(5, 6, 5 + 240, 6 + 163)},
        {"70,80", CRect(70, 80, 70 + 240, 80 + 163)},
        {"1,2,3", CRect(15, 16, 15 + 240, 16 + 163)},
        {"1,2,", CRect(15, 16, 15 + 240, 16 + 163)},
        {"1,2,300,400x", CRect(15, 16, 15 + 240, 16 + 163)},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, folder, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    // A damaged value is refused as a whole: 1,2,300,400x does not even give its corner, and the
    // dialog stays at the template's 15, 16. The value 5,6,7,8 is well formed but asks for 2 by 2
    // pixels, so its corner is used with the size 240 by 163.
    for (const auto& [value, expected] : cases) {
        // Written before the dialog is opened, as the value is read in EnableSaveRestore. The
        // length includes the closing zero, as REG_SZ text requires.
        RegSetValueExA(key, "Settings", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        VoDialog again(kDialogId, nullptr, module_);
        again.Create();
        again.EnableSaveRestore(folder, "Settings");
        RECT r;
        GetWindowRect(again, &r);
        EXPECT_EQ(CRect(r), expected) << value;
        again.EnableSaveRestore(nullptr, nullptr); // keeps the value for the next case
        again.DestroyWindow();
    }
    RegCloseKey(key);
}

// On a screen a person sees (Limner.x11: SDL2's x11 driver on a private
// 1024x768 Xvfb), a place saved on a larger screen is restored wholly on the
// work area, at its top left when the dialog is larger; headless nothing moves.
// An X11 suite: the headless shards leave it out.
class LimnerDialogX11 : public LimnerDialogTest {};
TEST_F(LimnerDialogX11, ARestoredPlaceKeepsToTheScreen)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The null check comes first because getenv gives null for an unset variable, which strcmp
    // must not receive.
    if (!driver || std::strcmp(driver, "x11") != 0 || !win::VideoAvailable())
        GTEST_SKIP() << "needs an X server (Limner.x11)";
    const char* folder = "Software\\Oberane\\Tessary\\Screen";
    // A dialog that would stick out is shifted and keeps its size: 240 by 163 ends at the corner
    // of 1024 by 768 with its left at 1024 - 240 = 784 and its top at 768 - 163 = 605. The 1400 by
    // 900 one cannot fit, so its top left is kept visible.
    const std::vector<std::pair<std::string, CRect>> cases = {
        {"900,700,1140,863", CRect(784, 605, 1024, 768)},   // saved below and right of this screen
        {"70,-50", CRect(70, 0, 70 + 240, 163)},             // a corner above it
        {"-300,100,-60,263", CRect(0, 100, 240, 263)},      // wholly left of it
        {"10,20,1410,920", CRect(0, 0, 1400, 900)},         // larger than the screen
        {"33,44,273,207", CRect(33, 44, 273, 207)},         // on the screen: where it was
    };
    HKEY key = nullptr;
    // Creates the key where the other tests open it: no dialog has saved anything under this
    // folder yet.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, folder, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [value, expected] : cases) {
        RegSetValueExA(key, "Place", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        VoDialog again(kDialogId, nullptr, module_);
        again.Create();
        // Raises the largest allowed size above the 1400 by 900 case, and does so before
        // EnableSaveRestore applies the stored place.
        again.SetMaxTrackSize(CSize(2000, 2000));
        again.EnableSaveRestore(folder, "Place");
        RECT r;
        GetWindowRect(again, &r);
        EXPECT_EQ(CRect(r), expected) << value;
        // Switches saving off before the window goes, so that closing does not write over the
        // value.
        again.EnableSaveRestore(nullptr, nullptr);
        again.DestroyWindow();
    }
    RegCloseKey(key);
}

namespace {
// A dialog that maximises itself, as the lobby does: it fills the screen
// and remembers where it came from.
class MaximisingDialog : public VoDialog {
public:
    using VoDialog::VoDialog;
    // While this is set, normal holds the rectangle from before maximising, and GetPlacement
    // reports that one in place of the window's own.
    bool maximized = false;
    RECT normal{};
    int maximisedAgain = 0;

protected:
    // The saved place comes from here. The base class fills the structure first, and a failure
    // there is passed on; a maximised dialog then replaces just the normal rectangle and the show
    // state.
    BOOL GetPlacement(WINDOWPLACEMENT* placement) const override
    {
        if (!VoDialog::GetPlacement(placement)) return FALSE;
        if (maximized) {
            placement->rcNormalPosition = normal;
            placement->showCmd = SW_SHOWMAXIMIZED;
        }
        return TRUE;
    }
    // Called when a stored value says maximised. The window already stands at its normal place by
    // then, so that rectangle can be remembered. It is not enlarged here, which lets the test read
    // the restored place from the window itself.
    void RestoreMaximized() override
    {
        ++maximisedAgain;
        GetWindowRect(m_hWnd, &normal);
        maximized = true;
    }
};
} // namespace

// Closed maximised, a dialog keeps its normal place and reopens there,
// maximised again; never the screen's rectangle as its normal place.
TEST_F(LimnerDialogTest, AMaximisedDialogKeepsItsNormalPlaceAndReopensMaximised)
{
    const char* folder = "Software\\Oberane\\Tessary\\Windows";
    {
        MaximisingDialog dialog(kDialogId, nullptr, module_);
        ASSERT_TRUE(dialog.Create());
        dialog.EnableSaveRestore(folder, "Max");
        SetWindowPos(dialog, nullptr, 33, 44, 250, 170, SWP_NOZORDER);
        // Taken before the window is stretched over the screen; afterwards the window's rectangle
        // no longer tells the normal place.
        GetWindowRect(dialog, &dialog.normal);
        dialog.maximized = true;
        SetWindowPos(dialog, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER);
        dialog.DestroyWindow();
    }
    // The fifth number marks a dialog closed while maximised. The first four are the normal place,
    // 33 + 250 = 283 and 44 + 170 = 214, although the window filled the screen when it was
    // destroyed.
    EXPECT_EQ(SavedPlace(folder, "Max"), "33,44,283,214,1");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, folder, 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    struct Case {
        const char* value;
        CRect place;
        int maximisedAgain;
    };
    // A fifth number must be exactly 1, and leaving it out means not maximised. With 2 or 1x the
    // four good numbers before it are dropped too, and the template's place stands.
    const Case cases[] = {
        {"33,44,283,214,1", CRect(33, 44, 283, 214), 1},
        {"33,44,283,214", CRect(33, 44, 283, 214), 0},
        {"33,44,283,214,2", CRect(15, 16, 15 + 240, 16 + 163), 0}, // damaged: the template's place
        {"33,44,283,214,1x", CRect(15, 16, 15 + 240, 16 + 163), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RegSetValueExA(key, "Max", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                       static_cast<DWORD>(std::strlen(c.value) + 1));
        MaximisingDialog again(kDialogId, nullptr, module_);
        ASSERT_TRUE(again.Create());
        again.EnableSaveRestore(folder, "Max");
        EXPECT_EQ(again.maximisedAgain, c.maximisedAgain);
        // The rectangle stays empty unless RestoreMaximized ran; if it did, it must hold the
        // stored place.
        EXPECT_EQ(CRect(again.normal), c.maximisedAgain ? c.place : CRect());
        RECT r{};
        GetWindowRect(again, &r);
        EXPECT_EQ(CRect(r), c.place);
        again.EnableSaveRestore(nullptr, nullptr);
        again.DestroyWindow();
    }
    RegCloseKey(key);
}

// A dialog with a sizing frame answers its skin's border as the sizing
// borders and corners, is sized by them no smaller than it was made and
// moved by the system menu's Move; without the frame it is all client area.
TEST_F(LimnerDialogTest, ADialogWithASizingFrameIsSizedByItsBorder)
{
    VoDialog dialog(kDialogId, nullptr, module_);
    ASSERT_TRUE(dialog.Create());
    SetWindowPos(dialog, nullptr, 100, 100, 240, 163, SWP_NOZORDER); // 100, 100 to 340, 263
    // Packs a screen position into the message the way Windows does, x in the low 16 bits and y in
    // the high 16 bits.
    const auto hit = [&](int x, int y) {
        return SendMessageA(dialog, WM_NCHITTEST, 0, static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)));
    };
    EXPECT_EQ(hit(101, 101), HTCLIENT) << "no sizing frame";
    // Adds the frame to a window that already exists; the next hit test has to take the new style
    // into account without the dialog being created again.
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
    struct Case {
        int x, y;
        LRESULT want;
    };
    // The border is 4 pixels wide and a corner reaches 12 pixels along it. With the left edge at
    // 100, x 103 is border and 104 client; at the top, 111 still belongs to the corner and 112
    // does not. The right edge is at 340, so 336 is the first border pixel there and 328 the first
    // of the corner.
    const Case cases[] = {
        {100, 100, HTTOPLEFT},     {111, 101, HTTOPLEFT},     {112, 101, HTTOP},        {101, 111, HTTOPLEFT},
        {101, 112, HTLEFT},        {103, 150, HTLEFT},        {104, 150, HTCLIENT},     {339, 100, HTTOPRIGHT},
        {336, 150, HTRIGHT},       {335, 150, HTCLIENT},      {339, 262, HTBOTTOMRIGHT}, {328, 262, HTBOTTOMRIGHT},
        {327, 262, HTBOTTOM},      {100, 262, HTBOTTOMLEFT},  {200, 259, HTBOTTOM},     {200, 200, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.want) << c.x << "," << c.y;

    // The right border dragged out, then in past the size it was made with.
    const auto mouse = [&](UINT message, int x, int y) {
        // The calls below give screen positions, but InjectMouse takes them relative to the
        // window, hence the 100 subtracted. That holds during the drag because the right border
        // moves and the top left does not. Pumping delivers each event before the next.
        win::InjectMouse(dialog, message, x - 100, y - 100, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
        driver_.Pump();
    };
    // Grabs the right border 2 pixels inside the edge. Moving 50 to the right takes the edge from
    // 340 to 390, while the 10 pixels down change nothing, as a side border sizes in one
    // direction.
    mouse(WM_LBUTTONDOWN, 338, 150);
    mouse(WM_MOUSEMOVE, 388, 160);
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_EQ(CRect(r), CRect(100, 100, 390, 263));
    // Following the mouse would leave a width of about 100, so the original 240 holds the edge at
    // 340.
    mouse(WM_MOUSEMOVE, 200, 160);
    mouse(WM_LBUTTONUP, 200, 160);
    GetWindowRect(dialog, &r);
    EXPECT_EQ(CRect(r), CRect(100, 100, 340, 263)) << "no smaller than made";

    // Move, from the system menu, by the keys.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_MOVE, 0);
    // An arrow key moves the window by 8 pixels, which gives 108, 108 with an unchanged size, and
    // Enter ends the move.
    for (UINT key : {0x27u, 0x28u, 0x0Du}) { // right, down, Enter
        win::InjectKey(key, true);
        driver_.Pump();
    }
    GetWindowRect(dialog, &r);
    EXPECT_EQ(CRect(r), CRect(108, 108, 348, 271));
    dialog.DestroyWindow();
}

// A first place written ahead is taken once and never replaces a saved one.
TEST_F(LimnerDialogTest, ASeededPlaceIsAFirstPlaceOnly)
{
    const char* folder = "Software\\Oberane\\Tessary\\Seeded";
    // Removes any value left under this folder, since the first SeedPlace must find none in order
    // to succeed.
    RegDeleteKeyA(HKEY_CURRENT_USER, folder);
    EXPECT_TRUE(VoDialog::SeedPlace(folder, "Friends", POINT{640, 20}));
    // Refused because a value exists, even though it was itself only seeded. The next call is
    // refused for its empty name.
    EXPECT_FALSE(VoDialog::SeedPlace(folder, "Friends", POINT{1, 1}));
    EXPECT_FALSE(VoDialog::SeedPlace(folder, "", POINT{1, 1}));
    // Reports where the dialog opens, then moves it to 90, 91 before closing. Each call therefore
    // also saves a place, which the next one finds.
    auto opened = [&] {
        VoDialog dialog(kDialogId, nullptr, module_);
        dialog.Create();
        dialog.EnableSaveRestore(folder, "Friends");
        RECT r;
        GetWindowRect(dialog, &r);
        SetWindowPos(dialog, nullptr, 90, 91, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dialog.DestroyWindow();
        return CRect(r);
    };
    // The seed gives a corner and the size remains the template's 240 by 163.
    EXPECT_EQ(opened(), CRect(640, 20, 640 + 240, 20 + 163));
    // The first opening has saved a place of its own by now, so seeding must fail and the next
    // opening must show 90, 91.
    EXPECT_FALSE(VoDialog::SeedPlace(folder, "Friends", POINT{640, 20}));
    EXPECT_EQ(opened(), CRect(90, 91, 90 + 240, 91 + 163));
    RegDeleteKeyA(HKEY_CURRENT_USER, folder);
}

TEST_F(LimnerDialogTest, SnappedWindowsMoveWithTheDialog)
{
    VoSnappableMaster master(kDialogId, nullptr, module_);
    ASSERT_TRUE(master.Create());
    CWnd friends;
    ASSERT_TRUE(friends.CreateHeadless());
    SetWindowPos(friends, nullptr, 400, 30, 100, 200, SWP_NOZORDER);
    // From here on the window keeps its distance to the dialog: moving the dialog by 50, 5 takes
    // it from 400, 30 to 450, 35 with its size of 100 by 200 unchanged.
    master.FixedSnap(&friends);
    RECT m;
    GetWindowRect(master, &m);
    SetWindowPos(master, nullptr, m.left + 50, m.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT f;
    GetWindowRect(friends, &f);
    EXPECT_EQ(CRect(f), CRect(450, 35, 550, 235));
    master.RemoveFixedSnap(&friends);
    // Once released, the window stays at 450 while the dialog moves alone.
    SetWindowPos(master, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(friends, &f);
    EXPECT_EQ(f.left, 450);
    master.FixedSnap(&friends);
    // Destroyed while still snapped, so the dialog is left with an entry for a window that is gone
    // until UpdateSnapped drops it.
    friends.DestroyWindow();
    master.UpdateSnapped(); // a window gone is forgotten
    EXPECT_EQ(master.SnappedCount(), 0u);
    master.DestroyWindow();
}

TEST_F(LimnerDialogTest, FontFromTheSkinAndMessageBox)
{
    VoDialog dialog(kDialogId, nullptr, module_);
    ASSERT_TRUE(dialog.Create());
    CWnd edit(GetDlgItem(dialog, 11));
    // Picks the section that holds private.font before the font is asked for, as the parser reads
    // from the section picked last.
    GetXMLParser(module_)->SetCtrlType(CXMLControl::kDialog);
    GetXMLParser(module_)->InitControl(kDialogId);
    HFONT font = nullptr;
    ASSERT_TRUE(dialog.LoadAndCreateFont(&edit, font, "private.font"));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)), font);
    LOGFONTA lf;
    GetObjectA(font, sizeof lf, &lf);
    // The skin asks for 10 points; at 96 dots per inch that is 10 * 96 / 72 = 13.3 pixels. A
    // negative height means the height of the characters without the extra leading.
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    HFONT kept = font;
    // An entry that describes no font and a missing entry both fail and leave the handle as it
    // was, so the caller does not lose the font it holds.
    EXPECT_FALSE(dialog.LoadAndCreateFont(&edit, font, "private.count"));
    EXPECT_FALSE(dialog.LoadAndCreateFont(&edit, font, "private.none"));
    EXPECT_EQ(font, kept);
    // The handle belongs to the caller, which has to delete it.
    DeleteObject(font);

    // Replaces the modal callback. DoMsgBox blocks until it is answered, so the click on Yes has
    // to be arranged beforehand.
    driver_.OnModal([&](HWND h) { driver_.Click(driver_.Find(h, IDYES)); });
    EXPECT_EQ(DoMsgBox("Log off?", "Vantor", 0x24, &dialog), IDYES);
    ASSERT_EQ(driver_.ModalTitles().size(), 1u);
    EXPECT_EQ(driver_.ModalTitles()[0], "Vantor");
    dialog.DestroyWindow();
}

// Orders rows by their user values in the usual negative, zero, positive form. Comparing instead
// of subtracting avoids overflow and narrowing; the third argument, the context, is not needed.
int ByData(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

TEST_F(LimnerDialogTest, ListControlSorts)
{
    ui::DialogTemplate t;
    t.id = 320;
    t.cx = 200;
    t.cy = 100;
    t.items = {{"SysListView32", "", 40, WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100}};
    ui::RegisterDialogTemplate(module_, t);
    VoDialog dialog(320, nullptr, module_);
    ASSERT_TRUE(dialog.Create());
    VoListCtrl list;
    list.Attach(GetDlgItem(dialog, 40));
    list.InsertColumn(0, "Name", 100);
    list.InsertColumn(1, "Ping", 50);
    EXPECT_EQ(list.GetColumnCount(), 2);
    const char* names[] = {"carol", "Alice", "bob"};
    const char* pings[] = {"30", "10", "20"};
    for (int i = 0; i < 3; ++i) {
        // The user values run against the insertion order, carol 102, Alice 101 and bob 100, so a
        // sort by them is distinguishable from a sort by either column.
        list.InsertItem(i, names[i], 100 + (2 - i));
        list.SetItemText(i, 1, pings[i]);
    }
    // Joins one column from top to bottom into a single string with a space after each text, so
    // that one comparison checks the whole row order.
    auto column = [&](int c) {
        std::string all;
        for (int i = 0; i < list.GetItemCount(); ++i) all += std::string(list.GetItemText(i, c)) + " ";
        return all;
    };
    list.SetSortOrder(0, true);
    EXPECT_TRUE(list.VoSortItems());
    EXPECT_EQ(column(0), "Alice bob carol "); // without regard to case
    // The second column has to move along with the first: a sort reorders whole rows.
    EXPECT_EQ(column(1), "10 20 30 ");
    EXPECT_EQ(list.GetItemData(0), 101); // the user values stay with their rows
    // Toggling the column already sorted by reverses its direction; toggling another column, as
    // below with 1, starts it ascending.
    list.ToggleSort(0);
    EXPECT_FALSE(list.IsSortingAscend());
    EXPECT_EQ(column(0), "carol bob Alice ");
    list.ToggleSort(1);
    EXPECT_TRUE(list.IsSortingAscend());
    EXPECT_EQ(list.GetSortCol(), 1);
    EXPECT_EQ(column(1), "10 20 30 ");
    // The callback now compares user values in place of column texts. The direction still applies
    // on top of it, so a descending sort puts 102 first.
    list.SetCompareCB(ByData, 0);
    list.SetSortOrder(0, false);
    list.VoSortItems();
    EXPECT_EQ(column(0), "carol Alice bob "); // data 102, 101, 100 descending
    // Goes back to comparing texts, which the next toggle relies on to give the names in
    // alphabetical order.
    list.SetCompareCBDefault();
    // The sort callbacks run around each sort, with their context.
    std::vector<std::string> calls;
    // The callback is a lambda without captures and reaches the vector through the context
    // pointer, so calls has to outlive the sorts.
    list.SetBeginSortCB([](void* c) { static_cast<std::vector<std::string>*>(c)->push_back("begin"); }, &calls);
    list.SetEndSortCB([](void* c) { static_cast<std::vector<std::string>*>(c)->push_back("end"); }, &calls);
    // Column 0 was last sorted descending, so this toggle makes it ascending again.
    list.ToggleSort(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(column(0), "Alice bob carol ");
    // The texts of the selected rows in row order, and of all rows.
    for (int row : {2, 0}) {
        LVITEMA state;
        // The mask names the bits to change and the state gives their values, so the same flag in
        // both selects the row. Row 2 is selected before row 0 to show that the result follows the
        // row order.
        state.state = state.stateMask = LVIS_SELECTED;
        SendMessageA(list.GetSafeHwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    std::vector<CString> picked;
    EXPECT_EQ(list.GetSelectedStrings(picked, 1), 2);
    EXPECT_EQ(picked, (std::vector<CString>{"10", "30"}));
    // Starts with an entry to show that the texts are appended; the returned 3 counts just the
    // added ones.
    std::vector<CString> all{"kept"};
    EXPECT_EQ(list.GetAllStrings(all), 3);
    EXPECT_EQ(all, (std::vector<CString>{"kept", "Alice", "bob", "carol"}));
    list.RemoveAllColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
    dialog.DestroyWindow();
}

} // namespace
