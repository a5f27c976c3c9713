// Sequences of UI messages, keys, characters and clicks into the five
// in-game panels (action menu, save dialog, orders panel, chat bar,
// console) on the sample layout, headless. Each input byte pair is one step
// (open or close a panel, a key down or up, a typed character, a click on a
// named child of the top panel, an order key, the question's YES). After
// every step: with no panel shown, no pause (unless the action menu left it
// for the options screen) and no menu binding is left on; every list and
// history index lies within its table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/PathMapper.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/UIActionMenu.h"
#include "screens/UIChatBar.h"
#include "screens/UICommandMode.h"
#include "screens/UIConsole.h"
#include "screens/UISaveGame.h"
#include "testing/SampleUi.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvPager.h"

// The do-while makes the macro a single statement, so it can stand under an if without braces, as
// Check does. Unlike assert it does not depend on NDEBUG.
#define PANEL_CHECK(c)                                                         \
    do {                                                                       \
        if (!(c)) {                                                            \
            std::fprintf(stderr, "PanelInput: %s fails\n", #c);               \
            __builtin_trap();                                                  \
        }                                                                      \
    } while (0)

namespace {

// Pause and menu-input calls only set flags here, and Check compares those flags with the panels
// on show. multiplayer is chosen by the input before the first step and stays the same for the
// whole run.
class FuzzServices : public OrlScreenServices {
public:
    uint32_t GetState() const override { return 0x06010000u; }
    void PushState() override {}
    void SetMenuInput(bool menu) override { menuInput = menu; }
    void PauseGame() override { paused = true; }
    void ResumeGame() override { paused = false; }
    bool IsMultiplayer() const override { return multiplayer; }
    bool IsHosting() const override { return false; }
    std::string CurrentSaveFolder() const override { return folder; }
    std::string DefaultSaveFolder() const override { return folder; }
    // Reports a living soldier with the same three numbers at every call. Together with the fixed
    // answers of GetFireTeamRules and IsLocalPlatoonLeader, this keeps the orders panel's
    // surroundings constant, so its behaviour varies with the steps alone.
    bool GetLocalSoldier(int32_t& c, int32_t& p, int32_t& t, bool& dead) const override
    {
        c = 1;
        p = t = 0;
        dead = false;
        return true;
    }
    bool GetFireTeamRules(int32_t& f, int32_t& m, int32_t& c) const override
    {
        f = 0;
        m = 1;
        c = 1;
        return true;
    }
    bool IsLocalPlatoonLeader(int32_t, int32_t) const override { return true; }
    int32_t LookedAtObject(float) const override { return -1; }
    std::string folder;
    bool paused = false, menuInput = false, multiplayer = false;
};

struct Router : HvGameMessageMgr {
    Router() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
};

// The step loop picks from these three tables with the moduli 5, 20 and 7 written out by hand, so
// a change in a table's length needs the matching change there.
const char* const kPanels[] = {"ACTION_MENU", "SAVE_MENU", "COMMAND_MODE", "CHATBAR", "CONSOLE"};
// The names belong to different panels. One that the top panel does not have is simply not found,
// and that step does nothing.
const char* const kChildren[] = {"CONTINUE",    "QUIT",      "SAVE_GAME",     "END_MISSION", "OPTIONS",
                                 "REPICK_TEAM", "RESTART_ACTION", "NEW_SAVE_GAME", "DELETE",  "CANCEL",
                                 "FORMATION_C", "FORMATION_S", "MOVEMENT_H",  "MOVEMENT_A",  "ROE_R",
                                 "ROE_A",       "CLEAR",     "FRAG",          "GAME_NAME",   "EDIT"};
// Shared by the two key cases of the step loop, so the same argument byte can press a key in one
// step and release it in a later one.
const uint32_t kKeys[] = {13, 27, 33, 34, 38, 40, 65};

struct World {
    World()
    {
        static const testsupport::TempFolder folder{"kelvra-fuzz-panels"}; // goes at exit; the world stays
        services.folder = folder.path;
        OrlScreens::Register();
        OrlScreenServices::Install(&services);
        const std::vector<uint8_t> layout = uires::Write(sample::UiLayout());
        PANEL_CHECK(root.LoadFromBytes(layout.data(), layout.size(), false));
        root.Initialize();
        HvConsole::GetInstance()->DisableScrollback();
    }
    Router router;
    FuzzServices services;
    HvRootContainer root;
};

// The parameters depend on the id: 181 takes an empty string, the screen and false, while the
// others take the screen alone. So 181 for the console carries ("", "CONSOLE", false) and 182
// carries ("CONSOLE").
void Navigate(HvRootContainer& root, uint16_t id, const char* screen)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (id == 181) m->AddParam(HvUIStr::Create(HvWString("")));
    m->AddParam(HvUIStr::Create(HvWString(screen)));
    if (id == 181) m->AddParam(HvBool::Create(false));
    root.HandleGameMessage(m);
    m->Release();
}

// Goes through the message manager, not straight to the root as in Navigate. PostAndRelease also
// gives up the reference, so m must not be touched or released afterwards.
void PostBool(uint16_t id, bool value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvBool::Create(value));
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
}

// Holds after each step whatever came before, so it may rely only on rules that are true in every
// state the panels can reach. It looks the panels up by name each time and stops if one is missing
// or of another type.
void Check(World& w)
{
    HvRootContainer& root = w.root;
    auto* menu = dynamic_cast<UIActionMenu*>(root.FindComponent("ACTION_MENU"));
    auto* save = dynamic_cast<UISaveGame*>(root.FindComponent("SAVE_MENU"));
    auto* orders = dynamic_cast<UICommandMode*>(root.FindComponent("COMMAND_MODE"));
    auto* chat = dynamic_cast<UIChatBar*>(root.FindComponent("CHATBAR"));
    auto* console = dynamic_cast<UIConsole*>(root.FindComponent("CONSOLE"));
    PANEL_CHECK(menu && save && orders && chat && console);
    const HvComponent* options = root.FindComponent("OPTIONS");
    // The chat bar and the console are left out: with only those open, menu input must still be
    // off.
    const bool shown = menu->IsVisible() || save->IsVisible() || orders->IsVisible();
    // The options screen is exempt because the action menu may hand over to it with the game still
    // paused.
    if (!shown && !(options && options->IsVisible())) {
        PANEL_CHECK(!w.services.menuInput);
        // A pause may remain only when resumeOnHide is false, that is, when the menu is not due to
        // resume the game on hiding.
        PANEL_CHECK(!w.services.paused || !menu->resumeOnHide);
    }
    // In multiplayer the same rule holds even while a panel is shown.
    if (w.services.multiplayer) PANEL_CHECK(!w.services.paused || !menu->resumeOnHide);
    auto* list = dynamic_cast<HvPager*>(save->FindNestedComponent(HvWString("BOX"), HvWString("SAVE_LIST")));
    if (list && !save->GetSaves().empty()) {
        // The chosen save is the first visible row plus the row within the page: firstVisible 1
        // and selectedRow 2 mean index 3, which needs at least four saves. An empty list has no
        // valid index and is skipped above.
        const int32_t i = list->firstVisible + list->selectedRow;
        PANEL_CHECK(i >= 0 && size_t(i) < save->GetSaves().size());
    }
    PANEL_CHECK(chat->GetHistory().size() <= UIChatBar::kHistoryLines);
    // A cursor equal to the size, one past the last line, is valid; with an empty history 0 is the
    // only value allowed.
    PANEL_CHECK(chat->GetCursor() >= 0 && size_t(chat->GetCursor()) <= chat->GetHistory().size());
    PANEL_CHECK(console->GetHistory().size() <= UIConsole::kHistoryLines);
    PANEL_CHECK(console->GetCursor() >= 0 && size_t(console->GetCursor()) <= console->GetHistory().size());
    const int32_t n = HvConsole::GetInstance()->GetScrollbackCount();
    // With 5 lines the offset may run from -1 to 4. With none, n - 1 would be -1, so the upper
    // bound is held at 0.
    PANEL_CHECK(console->GetScrollOffset() >= -1 && console->GetScrollOffset() <= std::max(0, n - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    World& w = *world;
    HvRootContainer& root = w.root;
    // Three saves at every run, so that choosing, overwriting and deleting find some.
    for (const char* name : {"save0000.sav", "save0001.sav", "save0002.sav"}) {
        // Written anew because the folder outlives each run and earlier steps may have deleted or
        // overwritten a save. The stream closes at the end of each turn, so the files are complete
        // before a panel reads them.
        OrlSaveGameHeader h;
        h.title = HvWString(name);
        std::ofstream out(w.services.folder + "/" + name, std::ios::binary);
        h.Write(out);
    }
    // The top bit of the first byte is the mode, and the loop masks it off the step. A first byte
    // of 0x85 means multiplayer and step 5, a click.
    w.services.multiplayer = size > 0 && (data[0] & 0x80) != 0;
    // Takes whole pairs only: an odd last byte is ignored, and i + 1 keeps the test right for an
    // empty input.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i] & 0x7F, arg = data[i + 1];
        // Null when no child is visible, which the click case has to allow for. It is fetched
        // again at each step, as the one before may have changed the top panel.
        HvComponent* top = root.GetTopVisibleChild();
        switch (op % 9) {
        case 0: Navigate(root, 181, kPanels[arg % 5]); break;
        case 1: Navigate(root, 182, kPanels[arg % 5]); break;
        case 2: root.HandleKeyEvent(nullptr, 257, kKeys[arg % 7], 0); break;
        case 3: root.HandleKeyEvent(nullptr, 256, kKeys[arg % 7], 0); break;
        case 4: root.HandleKeyEvent(nullptr, 258, arg, 0); break;
        case 5:
            if (HvContainer* c = top ? top->AsContainer() : nullptr)
                if (HvComponent* child = c->FindComponent(kChildren[arg % 20])) c->SendClick(child);
            break;
        // One byte gives both the id and the value: 0x81 is 129, whose remainder by 3 is 0, so it
        // posts 510 with true.
        case 6: PostBool(uint16_t(510 + arg % 3), (arg & 0x80) != 0); break;
        case 7:
            if (auto* ask = dynamic_cast<HvContainer*>(root.FindComponent("DIALOG_YESNO_ACTION")))
                if (ask->IsVisible()) ask->SendClick(ask->FindComponent(arg & 1 ? "YES" : "NO"));
            break;
        case 8: Navigate(root, 183, ""); break;
        }
        // Messages deferred during the step are run first, so that Check sees its finished effect
        // and not a state halfway through.
        HvContainer::RunDeferredMessages();
        Check(w);
    }
    // The world is kept for the next input, so the panels are closed and the pause flag cleared by
    // hand, since a pause left for the options screen would otherwise carry over.
    Navigate(root, 183, "");
    w.services.paused = false;
    return 0;
}
