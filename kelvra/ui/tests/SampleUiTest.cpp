// The committed sample UI content: the generator writes the same bytes, and
// the files make the screens the shell names.
#include <gtest/gtest.h>

#include "SampleScreenTypes.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "CorvaneBuildPaths.h"
#include "UiTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "testing/SampleUi.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace {

// Reads the whole file as raw bytes; binary mode keeps line endings as they are on disk. A file
// that can't be opened gives an empty string, not an error, so the caller's own check has to catch
// it.
std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleUi, CommittedFilesMatchTheGenerator)
{
    // The walk goes over the generator's list, so an extra file in the data folder goes unnoticed.
    // Comparing inside EXPECT_TRUE keeps the files' bytes out of the failure text, and the loop
    // runs on to report each file that differs.
    for (const sample::ContentFile& f : sample::UiFiles())
        EXPECT_TRUE(ReadData(f.path) == f.bytes) << f.path << ": run script/make-sample-content";
}

TEST(SampleUi, MainMenuAndGalleryLoadWithTheirFontsAndTexts)
{
    UiRouter router;
    LogCapture log;
    HvStrMgr strings;
    std::istringstream in(ReadData("strings.res"), std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/font.res").c_str()));
    EXPECT_EQ(fonts->GetTextureFile(), "font.hvb");
    ASSERT_EQ(fonts->GetFontCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const HvFont* f = fonts->GetFont(i);
        // Fatal, because the next line reads through the page.
        ASSERT_NE(f->page, nullptr) << i;
        EXPECT_EQ(f->page->GlyphCount(), 224);
        EXPECT_GT(f->GetTextWidth(u"Kelvra"), 0);
    }
    EXPECT_LT(fonts->FindFont(u"small")->GetHeight(), fonts->FindFont(u"figures")->GetHeight());
    {
        SampleScreenTypes screenTypes;
        HvRootContainer root;
        ASSERT_TRUE(root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false))
            << root.LastError();
        HvContainer* main = root.FindComponent("MAIN")->AsContainer();
        ASSERT_NE(main, nullptr);
        for (const char* name : {"TRAINING", "CAMPAIGN", "CUSTOM_MISSION", "MULTI_PLAYER", "REPLAYS", "OPTIONS",
                                 "CREDITS", "QUIT", "VERSION"}) {
            // The cast gives null both for a name that isn't found and for a component that isn't
            // a text, so the one check below covers both.
            auto* t = dynamic_cast<HvTextComponent*>(main->FindComponent(name));
            ASSERT_NE(t, nullptr) << name;
            EXPECT_GT(t->label.Length(), 0u) << name;
        }
        EXPECT_EQ(dynamic_cast<HvTextComponent*>(main->FindComponent("QUIT"))->label, HvWString("Quit"));
        // Down from TRAINING walks the column and wraps from QUIT.
        main->SetFocus(main->FindComponent("TRAINING"));
        UiHand(main, 184, {HvInt::Create(1), HvInt::Create(1)});
        EXPECT_EQ(main->GetFocus(), main->FindComponent("CAMPAIGN"));
        // Focus is set straight to the last entry, so the wrap is tested without stepping through
        // the entries between.
        main->SetFocus(main->FindComponent("QUIT"));
        UiHand(main, 184, {HvInt::Create(1), HvInt::Create(1)});
        EXPECT_EQ(main->GetFocus(), main->FindComponent("TRAINING"));
        HvContainer* gallery = root.FindComponent("GALLERY")->AsContainer();
        ASSERT_NE(gallery, nullptr);
        EXPECT_NE(dynamic_cast<HvTextBox6*>(gallery->FindComponent("EDIT")), nullptr);
        EXPECT_GT(dynamic_cast<HvTextBox*>(gallery->FindComponent("WRAPPED"))->LineCount(), 2);
        // The group is asked of the root, although the selected choice sits two levels down, in
        // TOGGLES inside GALLERY.
        EXPECT_EQ(root.GetSelectionGroup(0)->selected,
                  gallery->FindNestedComponent(u"TOGGLES", u"CHOICE0"));
        UiHand(&root, 181, {HvUIStr::Create(u""), HvUIStr::Create(u"MAIN"), HvBool::Create(false)});
        root.Initialize();
        UiFrame(0, 2.5f); // past the slide-in
        root.Run();
        EXPECT_GT(fonts->GetUsedQuads(), 40); // the menu's texts
    }
    // Comes after the inner block, so the root and its components are already gone when the fonts
    // are deleted.
    delete fonts;
    HvColorTableMgr::Destroy();
}

} // namespace
