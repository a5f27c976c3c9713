// The options screen as a person sees it: each of its six tabs drawn on the
// OpenGL device from a fixed record (the machine's graphics preset fixed
// too), opened from the main menu.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "data/KeyMapping.h"
#include "framework/HvInputImpl.h"
#include "screens/ScreenText.h"
#include "screens/UIOptions.h"
#include "testsupport/TempFolder.h"

#include <fstream>

using namespace screentest;

namespace {

// tab names the button to click and also the test case; golden is the picture the result is
// compared with.
struct TabShot {
    const char* tab;
    const char* golden;
};

// The two plain TESTs below share this name but not this class: TEST derives from ::testing::Test,
// and the parameterized cases run under the "Tabs/" prefix.
class OptionsGolden : public ::testing::TestWithParam<TabShot> {};

// The fixed record, modes, addresses and key map of the pictures.
struct GoldenOptions {
    GoldenOptions()
    {
        // Fixed arguments take the place of the machine's own figures. The preset comes first so
        // that the values set below have the last word.
        live.ApplyHardwarePreset(1000, 512ull << 20);
        live.masterVolume = 0.8f;
        live.musicVolume = 0.5f;
        live.iffType = 2;
        live.gamma = 0.5f;
        live.width = 800;
        live.height = 600;
        live.bitDepth = 16;
        live.chatMessages[0].text = "Ready";
        live.chatMessages[1].text = "Moving up";
        live.chatMessages[1].team = 1;
        // The services get pointers to live and keys, not copies, so this object has to outlive
        // the drawing that uses them.
        services.options = &live;
        services.deviceModes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}, {800, 600, 32}};
        services.addresses = {"10.0.0.5", "192.168.0.2"};
        device.Initialize(nullptr);
        keys.BuildNameTables();
        // Gives the twelve rows different mixes of keys. Action 0 gets 16 and 30, action 1 gets 17
        // and -1, and action 3 gets -1 and 33. Only every third action has a second key.
        for (int32_t i = 0; i < 12; ++i)
            keys.AddBinding(i == 3 ? -1 : 16 + i, i % 3 ? -1 : 30 + i, KeyMapping::kActions[i].id);
        services.keyMapping = &keys;
    }
    FakeServices services;
    OrlOptions live;
    HvInputImpl device;
    // Takes the address of device, so it is declared after it; members are constructed in the
    // order of their declaration.
    KeyMapping keys{&device};
};

TEST_P(OptionsGolden, EachTabFromAFixedRecord)
{
    // Kept as a local although nothing below names it: it must stay alive until DrawGolden
    // returns.
    GoldenOptions fixed;
    GoldenShot shot;
    shot.screen = u"OPTIONS";
    shot.opener = u"MAIN";
    shot.golden = GetParam().golden;
    const std::string tab = GetParam().tab;
    // Captures the name by value, so the callback does not depend on a local of the test.
    shot.fill = [tab](HvRootContainer&, HvContainer& screen) {
        if (HvComponent* button = screen.FindComponent(tab.c_str())) screen.SendClick(button);
    };
    DrawGolden(shot);
}

// The key-capture dialog over the input tab, for the third action.
TEST(OptionsGolden, KeyCaptureDialogOverTheInputTab)
{
    GoldenOptions fixed;
    GoldenShot shot;
    shot.screen = u"OPTIONS";
    shot.opener = u"MAIN";
    shot.golden = "options_key_capture.png";
    shot.fill = [](HvRootContainer&, HvContainer& screen) {
        auto* input = screen.FindComponent("INPUT")->AsContainer();
        auto* list = input->FindNestedComponent(HvWString("INPUT_ACTION_BOX"), HvWString("INPUT_ACTION_LIST"));
        // The rows are numbered from 0, so ACTION_KEY2 is the third action. It has to be selected
        // before MAP_KEY is clicked, as the dialog captures a key for the selected row.
        if (auto* pager = list ? list->AsContainer() : nullptr) pager->ClickComponent(HvWString("ACTION_KEY2"));
        input->ClickComponent(HvWString("MAP_KEY"));
    };
    DrawGolden(shot);
}

// The key-map save dialog over the input tab asking before it replaces a
// listed key map typed in other case.
TEST(OptionsGolden, KeyMapSaveDialogWithItsQuestion)
{
    GoldenOptions fixed;
    testsupport::TempFolder folder("kelvra-golden-keys");
    fixed.services.saveFolder = folder.path;
    // Each stream is a temporary, so the file is written and closed before the next one is opened
    // and before the dialog lists the folder.
    for (const char* n : {"alpha.keys", "bravo.keys"}) std::ofstream(folder.path + "/" + n) << "<KeyMapping/>";
    GoldenShot shot;
    shot.screen = u"OPTIONS";
    shot.opener = u"MAIN";
    shot.golden = "options_keymap_save_question.png";
    // Each click opens the next dialog: SAVE_KEYS, then DIALOG_EDIT, then DIALOG_YESNO. They are
    // looked up in the root, as they are not children of the options screen.
    shot.fill = [](HvRootContainer& root, HvContainer& screen) {
        auto* input = screen.FindComponent("INPUT")->AsContainer();
        input->ClickComponent(HvWString("SAVE_KEYS"));
        auto* save = dynamic_cast<HvContainer*>(root.FindComponent("SAVE_KEYS"));
        ASSERT_NE(save, nullptr);
        save->ClickComponent(HvWString("NEW_SAVE"));
        auto* edit = dynamic_cast<HvContainer*>(root.FindComponent("DIALOG_EDIT"));
        ASSERT_NE(edit, nullptr);
        // Equals "alpha" only when case is ignored, so the question appears only if the dialog
        // compares names that way.
        ScreenText::Set(edit->FindComponent("EDIT"), HvWString("ALPHA"));
        edit->ClickComponent(HvWString("OK"));
        auto* ask = root.FindComponent("DIALOG_YESNO");
        // Checked before the picture is compared, so a question that never came up is reported as
        // such. An ASSERT here leaves only the callback, not the test.
        ASSERT_TRUE(ask && ask->IsVisible());
    };
    DrawGolden(shot);
}

INSTANTIATE_TEST_SUITE_P(Tabs, OptionsGolden,
                         ::testing::Values(TabShot{"TAB_GAMEPLAY", "options_gameplay.png"},
                                           TabShot{"TAB_GRAPHICS", "options_graphics.png"},
                                           TabShot{"TAB_SOUND", "options_sound.png"},
                                           TabShot{"TAB_INPUT", "options_input.png"},
                                           TabShot{"TAB_MULTIPLAYER", "options_multiplayer.png"},
                                           TabShot{"TAB2_MODS", "options_mods.png"}),
                         [](const ::testing::TestParamInfo<TabShot>& info) {
                             // The tab's name can serve as the case's name because it is unique
                             // and has only letters, digits and underscores.
                             return std::string(info.param.tab);
                         });

} // namespace
