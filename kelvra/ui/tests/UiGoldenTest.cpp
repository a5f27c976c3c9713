// The sample screens drawn on the OpenGL device, headless, as a person sees
// them: the gallery (a textured component, a text in its five states with
// shadows, a toggle group, list rows, a wrapped and a scrolled box, an edit
// field with its caret, a spinner and tagged text) and the main menu.
#include <gtest/gtest.h>

#include "SampleScreenTypes.h"

#include <functional>
#include <optional>
#include <sstream>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "UiTestEnv.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvStrMgr.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "testsupport/ReadFile.h"
#include "testsupport/TempFolder.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvUIDraw.h"
#include "ui/widgets/HvChatBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvIconRow.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"
#include "render/images/HvImage.h"
#include "ui/widgets/HvStatsGraph.h"

namespace {

// Renders sample screens and a picture widget on the OpenGL device, reads the pixels back and
// compares them with golden PNG files. DrawScreen loads a layout, opens a screen by message, lets
// the caller fill it and draws one frame; DrawPicture writes its own texture and steps two widgets
// through time. Both probe for the back end first and skip without one, then build the environment
// before the display. The chat source, the picture finder and the HvUIDraw installation are shared
// state, set before drawing and cleared after it. The pixels are read after EndFrame, while the
// display is still alive.
class GoldenDisplay : public OrlDisplayMgr {
public:
    GoldenDisplay() : OrlDisplayMgr(0) {}
};

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// Opens the screen of the sample file, lets the caller fill it, and draws
// one frame of it: each surface with its own put-back, or all of them in one
// UI frame as the UI manager draws them.
void DrawScreen(const char16_t* screen, const char* golden, const std::function<void(HvContainer&)>& fill = {},
                bool inOneUiFrame = false)
{
    std::string error;
    // Asks for the back end before anything else is set up, so a machine without OpenGL skips
    // early. The skip returns from this helper only; the calling test carries on after the call,
    // which is how Widgets still clears its chat source.
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    // The probe only answers whether creation works. The display makes its own object through the
    // factory given to it below.
    probe->Release();
    // The set-up objects are declared outside the inner scope, so they are destroyed after the
    // display and the root, in the reverse of this order.
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvStrMgr strings;
    std::ifstream in(kData + "/strings.res", std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((kData + "/font.res").c_str()));
    {
        GoldenDisplay display;
        // Has to come before Initialize, so that the device is the OpenGL one that
        // ReadRenderTarget reads from further down.
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        // The background is part of the compared picture, so it is a fixed colour and not whatever
        // the device starts with.
        device.clearColor = 0xFF203040u;
        // A frame rate reading changes from run to run and would spoil the comparison.
        device.showFrameRate = false;
        // Stays installed until the root's scope has closed; the matching Uninstall runs while the
        // display still exists.
        HvUIDraw::Install(kData);
        {
            // Declared before the root, so it is in place when the layout is read and outlives the
            // components made from it.
            SampleScreenTypes screenTypes;
            HvRootContainer root;
            ASSERT_TRUE(root.LoadFromFile((kData + "/orl.res").c_str(), false)) << root.LastError();
            root.Initialize();
            // Message 181 carries the name of the screen to open as its second argument. The next
            // line relies on that screen then being the top visible child.
            UiHand(&root, 181, {HvUIStr::Create(u""), HvUIStr::Create(screen), HvBool::Create(false)});
            HvContainer* top = root.GetTopVisibleChild()->AsContainer();
            ASSERT_NE(top, nullptr);
            // One helper serves all the screens: a screen without a component of this name, or of
            // the one below, gets no typing target or focus.
            if (HvComponent* edit = top->FindComponent("EDIT")) top->SetTypingTarget(edit);
            if (HvComponent* button = top->FindComponent("CAMPAIGN")) top->SetFocus(button);
            // Runs once the screen is open but before time moves on, so the caller's changes are
            // in the drawn frame. A failed ASSERT inside the callback leaves the callback alone;
            // the frame is still drawn, and the test still fails.
            if (fill) fill(*top);
            UiFrame(0, 2.5f); // past the slide-in
            HvClock::GetInstance()->gameTime = 0.25f; // the caret's visible half second
            display.BeginFrame();
            {
                // The optional keeps one code path for both modes: the Frame object exists only
                // when asked for. The braces end its life before the check on lent states and
                // before EndFrame.
                std::optional<HvUIDraw::Frame> uiFrame;
                if (inOneUiFrame) uiFrame.emplace();
                root.Run();
                // Text is flushed while the UI frame, if there is one, is still open, and before
                // the device's frame ends.
                fonts->FlushText();
            }
            // Holds in both modes: each surface has put its states back, or the UI frame has done
            // so on leaving the scope above.
            EXPECT_FALSE(HvRenderDevice::StatesLent());
            display.EndFrame();
        }
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        // Pins the size first, so a wrong target size shows up as such and not as a picture
        // mismatch.
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        HvUIDraw::Uninstall();
        // EXPECT and not ASSERT, so a mismatch still reaches the clean-up below.
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                               std::string(CORVANE_UI_GOLDEN_DIR) + "/" + golden, 3));
    }
    // The font manager is deleted by hand, after the inner scope has destroyed the root and the
    // display.
    delete fonts;
}

// Shares its golden file with GalleryInOneUiFrame, so a new picture has to suit both ways of
// drawing.
TEST(UiGolden, Gallery) { DrawScreen(u"GALLERY", "ui_gallery.png"); }
TEST(UiGolden, MainMenu) { DrawScreen(u"MAIN", "ui_main_menu.png"); }
// Surfaces that share their states for the frame draw the same pixels.
TEST(UiGolden, GalleryInOneUiFrame) { DrawScreen(u"GALLERY", "ui_gallery.png", {}, true); }
// Compared with the same file as FramedStylesInEachState, which draws without the shared frame.
TEST(UiGolden, FramedStylesInOneUiFrame) { DrawScreen(u"FRAMES", "ui_frames.png", {}, true); }

// Six chat lines, one of them a notice and one spread over two lines.
struct GoldenChat : HvChatSource {
    // Must equal the number of rows in the table below, since Entry uses it as its only bound.
    int32_t Count() const override { return 5; }
    bool Entry(int32_t i, std::u16string& name, std::u16string& text, int8_t& kind) const override
    {
        static const struct {
            const char16_t *name, *text;
            int8_t kind;
        } entries[] = {{u"Ann", u"Ready when you are.", 1},
                       {u"Bob", u"Second squad takes the east gate, first squad holds the yard until the trucks arrive.", 3},
                       {u"", u"Map changes in 30 seconds", 0},
                       {u"Cid", u"ok", 1},
                       {u"Ann", u"Who has the radio?", 1}};
        // An index outside 0 to 4 returns false and leaves the three outputs as they were.
        if (i < 0 || i >= Count()) return false;
        name = entries[i].name;
        text = entries[i].text;
        kind = entries[i].kind;
        return true;
    }
};

TEST(UiGolden, Widgets)
{
    GoldenChat chat;
    // The chat is a local object, so the source is set back to null at the end of the test, before
    // the object goes away. It is set ahead of DrawScreen because the callback's Rebuild needs it.
    HvChatBox::SetChatSource(&chat);
    DrawScreen(u"WIDGETS", "ui_widgets.png", [](HvContainer& top) {
        auto* pager = dynamic_cast<HvPager*>(top.FindComponent("PAGER"));
        // The pager is required, whereas the graph, icons and chat box below are skipped if absent
        // and would then show up as a difference in the picture.
        ASSERT_NE(pager, nullptr);
        pager->firstRowName = HvWString("ROW0");
        pager->SetItemCount(6);
        // Labels count from one: item 0 is "Entry 1" and item 5 is "Entry 6".
        for (int i = 0; i < 6; ++i) pager->SetItem(i, HvWString(("Entry " + std::to_string(i + 1)).c_str()));
        // Called once all six items are in place, with the buttons brought up to date last.
        pager->Fill();
        pager->UpdateButtons();
        if (auto* graph = dynamic_cast<HvStatsGraph*>(top.FindComponent("GRAPH"))) graph->boxX = 8;
        if (auto* icons = dynamic_cast<HvTexturedRect*>(top.FindComponent("ICONS"))) icons->counts = {3, 1, 0, 0};
        if (auto* box = dynamic_cast<HvChatBox*>(top.FindComponent("CHAT"))) box->Rebuild();
    });
    HvChatBox::SetChatSource(nullptr);
}

TEST(UiGolden, FramedStylesInEachState) { DrawScreen(u"FRAMES", "ui_frames.png"); }

TEST(UiGolden, DialogYesNo)
{
    DrawScreen(u"DIALOG_YESNO", "ui_dialog_yesno.png", [](HvContainer& top) {
        // The opened screen is itself the dialog, so the cast is on the top container and not on a
        // child.
        auto* d = dynamic_cast<HvDialog*>(&top);
        ASSERT_NE(d, nullptr);
        d->SetTexts(HvWString("Leave the mission?"), HvWString("The squad's progress is lost."), HvWString(""));
    });
}

// The action pop-up as the root fills it for message 505 with a second line.
TEST(UiGolden, ActionInfoWithTwoLines)
{
    DrawScreen(u"ACTION_INFO", "ui_action_info.png", [](HvContainer& top) {
        auto* d = dynamic_cast<HvDialog*>(&top);
        ASSERT_NE(d, nullptr);
        d->SetTexts(HvWString("Objective complete"), HvWString("Move to the extraction point."), HvWString(""));
    });
}

TEST(UiGolden, DialogEditShowsTheTypedText)
{
    DrawScreen(u"DIALOG_EDIT", "ui_dialog_edit.png", [](HvContainer& top) {
        auto* d = dynamic_cast<HvEditDialog*>(&top);
        ASSERT_NE(d, nullptr);
        d->SetTexts(HvWString("Save the game as"), HvWString(""), HvWString(""));
        d->StartEditing();
        // Sends each character as its own message 187 with its code as a number, so 'Y' goes out
        // as 89. The twelve messages follow StartEditing, so the text takes the typing path and is
        // not simply assigned.
        for (char16_t c : std::u16string(u"Yard at dawn")) UiHand(&top, 187, {HvLong::Create(c), HvBool::Create(false)});
    });
}

// A picture strip of five frames (red, green, blue, yellow, white, each with
// a dark two-texel border) in a folder of its own, shown 185 wide and 120
// wide, at 0 s and half-way through the first cross-fade (4.75 s).
bool FindStrip(const std::string& name, std::string& found)
{
    // The output is written for every name; only the return value tells whether the picture was
    // found.
    found = name;
    return name == "strip.hvb";
}

void DrawPicture(float seconds, const char* golden)
{
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    testsupport::TempHome home;
    testsupport::TempFolder textures;
    {
        // Four bits a channel, alpha in the top four: 0xFF00 is opaque red and 0xFFF0 opaque
        // yellow.
        static const uint16_t kFrame[5] = {0xFF00, 0xF0F0, 0xF00F, 0xFFF0, 0xFFFF};
        HvImage image;
        // Five frames of 185 take 925 columns; the other 99, and the rows from 140 down, are
        // written as zero.
        image.width = 1024;
        image.height = 256;
        image.SetFormat(4, 4, 4, 4);
        // Needs the size and the format set first. The loop below then writes two bytes for each
        // texel.
        image.AllocateBuffers();
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 1024; ++x) {
                // Splits the column into a frame number and a place within the frame: x = 371
                // gives frame 2, column 1, which is border.
                const uint32_t n = x / 185, fx = x % 185;
                uint16_t word = 0;
                // Columns 0, 1, 183 and 184 and rows 0, 1, 138 and 139 form the border. The test n
                // < 5 also keeps the index inside kFrame, as x = 925 would give 5.
                if (n < 5 && y < 140) word = fx < 2 || fx > 182 || y < 2 || y > 137 ? 0xF222 : kFrame[n];
                // Low byte first, so the border word 0xF222 is stored as 0x22, 0xF2.
                image.pixels[(size_t(y) * 1024 + x) * 2] = uint8_t(word & 0xFF);
                image.pixels[(size_t(y) * 1024 + x) * 2 + 1] = uint8_t(word >> 8);
            }
        // The stream is local to this block, so the file is closed and complete before a picture
        // loads it.
        std::ofstream out(textures.path + "/strip.hvb", std::ios::binary);
        ASSERT_TRUE(image.Write(out));
    }
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    // Has to be in place before SetImage asks for "strip.hvb" below.
    HvPicture::SetFinder(&FindStrip);
    {
        GoldenDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF203040u;
        device.showFrameRate = false;
        HvUIDraw::Install(textures.path);
        {
            HvPicture whole, inset;
            // One picture has the frame's own size of 185 by 140, the other a smaller 120 by 90,
            // so scaling is covered too.
            for (auto [p, x, w] : {std::tuple{&whole, 40, 185}, {&inset, 260, 120}}) {
                p->screenX = x;
                p->screenY = 60;
                p->width = w;
                p->height = w == 185 ? 140 : 90;
                // No root loads these widgets, so the test places, activates and restores them
                // itself before giving them an image.
                p->drawsSurface = 1;
                p->Activate();
                p->RestoreSurface();
                p->SetImage("strip.hvb");
            }
            // Steps of 0.25 s up to the time asked for.
            UiFrame(0.25f, 0.25f);
            // Each pass lets both widgets take one step: 4.75 s gives 19 passes and 0 s gives
            // none. The small tolerance keeps the last step from being lost to rounding.
            for (float t = 0.25f; t <= seconds + 1e-3f; t += 0.25f) {
                whole.Render();
                inset.Render();
            }
            // A zero step, so the frame that is compared does not move the fade on any further.
            UiFrame(0, 0);
            display.BeginFrame();
            whole.Render();
            inset.Render();
            display.EndFrame();
        }
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        HvUIDraw::Uninstall();
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                               std::string(CORVANE_UI_GOLDEN_DIR) + "/" + golden, 3));
    }
    HvPicture::SetFinder(nullptr);
}

TEST(UiGolden, PictureAtTheStart) { DrawPicture(0, "ui_picture_0s.png"); }
TEST(UiGolden, PictureHalfWayThroughTheFade) { DrawPicture(4.75f, "ui_picture_4_75s.png"); }

} // namespace
