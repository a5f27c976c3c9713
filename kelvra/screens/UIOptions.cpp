/*
 * Lets the player edit a private copy of the options and puts it into effect on ACCEPT. Each show
 * runs LoadControls, where BeginEdit copies the live options, or the defaults during a reset, into
 * working_ and the Load methods set the controls from it. Clicks are routed by the name of the
 * clicked control's parent to one handler per tab, which changes working_. Volumes are the
 * exception: they stay in their text controls until ApplyVolumes. ApplyOptions compares the copy
 * with live_ before overwriting it, so that only changed settings are pushed out; Back drops the
 * copy.
 */
#include "screens/UIOptions.h"

#include <algorithm>
#include <cmath>

#include "data/CampaignStateFile.h"
#include "data/KeyMapping.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "screens/UIKeyCaptureDialog.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvPager.h"

namespace {

// The graphics groups: the first button's name (also the click prefix), the
// box inside "GRAPHICS" that holds the group ("" the panel itself), the
// setting and the number of buttons. Clicks test them in this order.
struct Group {
    const char* first;
    const char* prefix;
    const char* box;
    // A pointer to member, so that one loop can load or store any of the nine settings in any
    // OrlOptions object.
    int32_t OrlOptions::*field;
    int32_t buttons;
};
// Must stay the index of the zBufferBits row. LoadGraphics translates that setting from bits to a
// button and clamps the other groups as plain indices.
constexpr int32_t kDepthGroup = 0;
constexpr Group kGroups[UIOptions::kGroupCount] = {
    {"Z_DETAIL0", "Z_DETAIL", "", &OrlOptions::zBufferBits, 3},
    {"VEH_SHADOWS0", "VEH_SHADOWS", "GRAPHICS_BOX2", &OrlOptions::vehicleShadowDetail, 3},
    {"HUMAN_SHADOWS0", "HUMAN_SHADOWS", "GRAPHICS_BOX2", &OrlOptions::humanShadowDetail, 3},
    {"MAP_DETAIL0", "MAP_DETAIL", "GRAPHICS_BOX3", &OrlOptions::levelTextureDetail, 3},
    {"CHAR_DETAIL0", "CHAR_DETAIL", "GRAPHICS_BOX3", &OrlOptions::characterTextureDetail, 3},
    {"EFF_DETAIL0", "EFF_DETAIL", "GRAPHICS_BOX3", &OrlOptions::effectTextureDetail, 3},
    {"PART_DETAIL0", "PART_DETAIL", "", &OrlOptions::particleDetail, 3},
    {"TREE_DETAIL0", "TREE_DETAIL", "GRAPHICS_BOX4", &OrlOptions::treeModelDetail, 3},
    {"CHARMODEL_DETAIL0", "CHARMODEL_DETAIL", "GRAPHICS_BOX4", &OrlOptions::characterModelDetail, 3},
};
// The load order of the groups (indices into kGroups).
constexpr int32_t kLoadOrder[UIOptions::kGroupCount] = {1, 2, 3, 4, 5, 6, 0, 7, 8};

constexpr const char* kPanels[6] = {"GAMEPLAY", "GRAPHICS", "SOUND", "INPUT", "MULTIPLAYER", "MODS"};

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The whole number a stored fraction shows as (0.7 -> 7 at scale 10).
int32_t Shown(float v, float scale) { return int32_t(v * scale + 0.001f); }

// The byte settings count any value but 0 as on.
bool Flag(uint8_t v) { return v != 0; }

} // namespace

HvWString UIOptions::TableText(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString("");
}

UIOptions::UIOptions() { bindings_.reserve(1); }

UIOptions::~UIOptions() = default;

HvContainer* UIOptions::Box(const char* panel) const { return AsBox(FindComponent(panel)); }

HvContainer* UIOptions::NestedBox(const char* outer, const char* inner) const
{
    HvContainer* box = Box(outer);
    // An empty inner name means the outer panel itself, as the table's "" entries rely on. A
    // missing outer box gives null.
    return *inner ? (box ? AsBox(box->FindComponent(inner)) : nullptr) : box;
}

void UIOptions::Activate()
{
    HvScreen::Activate();
    if (ControlsDue()) FindControls();
    BuildDisplayModes();
    ShowCurrentKeyMap();
}

// Collects the controls the other methods use, so they need not search at each click. A missing
// control is left null and a missing group start negative; the users of these members test for
// that.
void UIOptions::FindControls()
{
    // The dialog is a sibling under the same parent, not a child of this screen.
    keyDialog_ = parent ? parent->FindComponent("DIALOG_KEYMAP") : nullptr;
    iffText_ = FindNestedChild("GAMEPLAY", "IFF_TEXT");
    bulletText_ = FindNestedChild("GRAPHICS", "BULLET_TEXT1");
    gammaText_ = FindNestedChild("GRAPHICS", "BULLET_TEXT0");
    for (int32_t k = 0; k < 4; ++k)
        volumeText_[k] = FindNestedChild("SOUND", ("VOLUME" + std::to_string(k)).c_str());
    if (HvContainer* gameplay = Box("GAMEPLAY")) {
        rateOfFireStart_ = gameplay->IndexOfComponent(HvWString("ROF_0"));
        autoTargetStart_ = gameplay->IndexOfComponent(HvWString("AUTOTARGET0"));
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        HvContainer* box = NestedBox("GRAPHICS", kGroups[g].box);
        // Only the first button's position is kept. The others are reached as start plus offset,
        // so a group's buttons must follow one another in their box, without anything between
        // them.
        groupStart_[g] = box ? box->IndexOfComponent(HvWString(kGroups[g].first)) : -1;
        if (groupStart_[g] < 0) HvLog::Line("UIOptions: the layout lacks the group ", kGroups[g].first);
    }
    chatBox_ = NestedBox("MULTIPLAYER", "MULTIPLAYER_BOX");
    if (chatBox_) {
        chatStart_ = chatBox_->IndexOfComponent(HvWString("CHAT0"));
        teamChatStart_ = chatBox_->IndexOfComponent(HvWString("TEAMCHAT0"));
    }
    HvContainer* restart = AsBox(FindNestedComponent(HvWString("MULTIPLAYER"), HvWString("RESTART_BOX")));
    portText_ = restart ? restart->FindComponent("PORT1") : nullptr;
    networkText_ = restart ? restart->FindComponent("NICTEXT") : nullptr;
    const auto multiplayer = [&](const char* n) { return FindNestedComponent(HvWString("MULTIPLAYER"), HvWString(n)); };
    passwordText_ = multiplayer("REMOTE_PWRD");
    serverNameText_ = multiplayer("SERVER_NAME");
    motdText_ = multiplayer("MOTD");
    playerNameText_ = multiplayer("PLAYER_NAME");
    modeList_ = dynamic_cast<HvPager*>(NestedBox("GRAPHICS", "GRAPHICS_BOX")
                                           ? NestedBox("GRAPHICS", "GRAPHICS_BOX")->FindComponent("GRAPHICS_LIST")
                                           : nullptr);
    if (HvContainer* box = NestedBox("INPUT", "INPUT_ACTION_BOX"))
        keyList_ = dynamic_cast<HvPager*>(box->FindComponent("INPUT_ACTION_LIST"));
    mouseText_ = FindNestedChild("INPUT", "MOUSE_TEXT");
    if (HvContainer* box = NestedBox("MODS", "ACTIVEBOX"))
        activeList_ = dynamic_cast<HvPager*>(box->FindComponent("MODSACTIVE_LIST"));
    if (HvContainer* box = NestedBox("MODS", "AVAILBOX"))
        availList_ = dynamic_cast<HvPager*>(box->FindComponent("MODSAVAIL_LIST"));
}

// --- show and hide ---

void UIOptions::PlaceFillers()
{
    // The size used if the service leaves the two values untouched.
    int32_t w = 640, h = 480;
    OrlScreenServices::Get().GetDisplaySize(w, h);
    SetPosition((w - width) / 2, (h - height) / 2);
    const int32_t first = IndexOfComponent(HvWString("FILL0"));
    if (first < 0) return;
    // The middle area is fixed at 640 x 480. On 800 x 600, left is 80 and top is 60: the side
    // fillers are 80 wide at x 0 and 720, and the upper and lower ones are 640 x 60 at y 0 and
    // 540.
    const int32_t left = (w - 640) / 2, top = (h - 480) / 2;
    const auto place = [&](int32_t i, int32_t px, int32_t py, int32_t fw, int32_t fh, bool shown) {
        HvComponent* fill = GetComponentAt(first + i);
        if (!fill) return;
        fill->width = fw;
        fill->height = fh;
        fill->SetPosition(px, py);
        fill->SetVisible(shown);
        // Geometry that already exists still has the old size and must be rebuilt; without a
        // surface there is none to correct.
        if (fill->GetSurface()) fill->BuildGeometry();
    };
    // On a display no larger than the screen the fillers are hidden, as their sizes would be zero
    // or negative.
    const bool wide = w > width, tall = h > height;
    place(0, 0, 0, left, h, wide);
    place(1, left + 640, 0, left, h, wide);
    place(2, left, 0, 640, top, tall);
    place(3, left, top + 480, 640, top, tall);
}

void UIOptions::SetVisible(bool visible)
{
    // A repeated hide must not resume the game again, and a repeated show must not replace the
    // working copy and lose the edits in it.
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    OrlScreenServices& services = OrlScreenServices::Get();
    if (!visible) {
        services.StopVolumePreview();
        services.SetHudShown(true);
        // Opened over a running game, the screen hands control back to it here. In the front end
        // the menu input stays on.
        if (services.IsPlaying()) {
            services.ResumeGame();
            services.SetMenuInput(false);
        }
        return;
    }
    PlaceFillers();
    // Has to be false before LoadControls, or BeginEdit would take the defaults instead of the
    // live options.
    resetRunning_ = false;
    services.StartVolumePreview();
    services.SetMenuInput(true);
    services.SetHudShown(false);
    ShowCurrentKeyMap();
    // Fills the controls of all tabs while the panels' visibility is still undecided; the loop
    // below then hides every panel so that one tab can be opened.
    LoadControls();
    const bool playing = services.IsPlaying();
    for (const char* panel : kPanels)
        if (HvComponent* p = FindComponent(panel)) p->SetVisible(false);
    for (const char* panel : {"GAMEPLAY", "SOUND"})
        if (HvContainer* box = Box(panel))
            if (HvComponent* hide = box->FindComponent("HIDE_BOX")) hide->SetVisible(playing);
    if (HvComponent* tabMods = FindComponent("TAB_MODS")) tabMods->SetVisible(false);
    modsChanged_ = false;
    // The name of the opener decides this, not the playing state: reset and the multiplayer
    // settings are open only when the screen was reached from the main menu.
    const bool fromMain = opener && opener->name == HvWString("MAIN");
    if (HvComponent* reset = FindComponent("RESET")) reset->SetFlag(kEnabled, fromMain);
    if (HvContainer* mp = Box("MULTIPLAYER"))
        if (HvComponent* hide = mp->FindComponent("HIDE_BOX")) hide->SetVisible(!fromMain);
    if (HvComponent* tabSound = FindComponent("TAB_SOUND")) tabSound->SetVisible(true);
    if (HvContainer* gameplay = Box("GAMEPLAY")) {
        if (HvComponent* record = gameplay->FindComponent("RECORD")) record->SetFlag(kEnabled, true);
        if (HvComponent* title = gameplay->FindNestedComponent(HvWString("CAMPAIGN_BOX"), HvWString("BOX_TITLE")))
            ScreenText::Set(title, TableText(kTable44 | (services.IsCampaignMode() ? 97u : 98u)));
        if (HvComponent* heart = gameplay->FindComponent("HEARTBEATON"))
            heart->SetFlag(kEnabled, services.GetDifficulty() == 0);
    }
    // Forgotten first, so that SwitchTab does not work from the tab of the previous show. The
    // first tab is then chosen by a click, which takes the same route as one by the player.
    currentTab_ = nullptr;
    tabInput_ = FindComponent("TAB_INPUT");
    SendClick(tabInput_);
    inputPanel_ = FindComponent("INPUT");
    if (HvContainer* input = AsBox(inputPanel_)) {
        if (HvComponent* box = input->FindComponent("INPUT_ACTION_BOX")) box->SetVisible(false);
        input->ClickComponent(HvWString("INPUT_TAB_ACTION"));
    }
    UpdateMipMapColour();
}

// --- messages ---

void UIOptions::SwitchTab(const HvWString& name)
{
    // The old panel is hidden before the new one is looked up, so a tab without a panel leaves
    // none showing.
    if (currentTab_) currentTab_->SetVisible(false);
    const char16_t* s = name.GetBuffer();
    const char16_t* bar = s;
    while (*bar && *bar != u'_') ++bar;
    // The panel's name is what follows the first underscore: "TAB_GRAPHICS" opens "GRAPHICS". A
    // name without an underscore opens nothing.
    currentTab_ = *bar ? FindComponent(HvWString(bar + 1)) : nullptr;
    if (currentTab_) currentTab_->SetVisible(true);
}

void UIOptions::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgKeyCaptured) {
        // The key-capture dialog has stored the key (0: none) for the binding
        // it was given.
        if (auto* dialog = dynamic_cast<UIKeyCaptureDialog*>(keyDialog_))
            OnKeyCaptured(dialog->binding, dialog->capturedKey);
        else
            OnKeyCaptured(capturing_, message->GetParamCount() > 0 ? int32_t(message->GetParamU32(0)) : 0);
        return;
    }
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    if (!child) return;
    // A dialog's answer goes to the tab that opened it; the shared edit
    // dialog answers with "OK", taken as its "YES". The dialogs' other
    // buttons ("CANCEL" among them) are theirs, not the screen's.
    const bool fromDialog = child->parent && child->parent != this && parent && child->parent->parent == parent;
    // Both spellings of a confirmation become "YES", so the tab handlers have one name to test. An
    // "OK" counts only when it comes from a dialog.
    const bool yes = child->name == HvWString("YES") || (fromDialog && child->name == HvWString("OK"));
    if (fromDialog && !yes) return;
    const HvWString name = yes ? HvWString("YES") : child->name;
    HvWString parentName = child->parent ? child->parent->name : HvWString("");
    // A dialog's own parent name would match no tab. With the MULTIPLAYER panel open, a YES is
    // therefore routed as if it had been clicked there.
    if (yes) parentName = currentTab_ ? currentTab_->name : HvWString("");
    // The prefix also catches the nested boxes, such as GRAPHICS_BOX2. A tab button's parent is
    // not one of these panels, so it falls through to the TAB test.
    if (parentName.StartsWith(u"GRAPHICS")) {
        OnGraphicsClick(child, name);
    } else if (parentName.StartsWith(u"MULTIPLAYER") || parentName == HvWString("RESTART_BOX")) {
        OnMultiplayerClick(child, name);
    } else if (parentName.StartsWith(u"MODS")) {
        OnModsClick(name);
    } else if (parentName.StartsWith(u"SOUND")) {
        OnSoundClick(child, name);
    } else if (parentName.StartsWith(u"INPUT")) {
        OnInputClick(child, name);
    } else if (parentName.StartsWith(u"GAMEPLAY")) {
        OnGameplayClick(child, name);
    } else if (name.StartsWith(u"TAB")) {
        SwitchTab(name);
    } else if (name == HvWString("RESET")) {
        // The flag makes BeginEdit start from the defaults. It is lowered right after the load, so
        // that the next one copies the live options again.
        resetRunning_ = true;
        ShowDefaultKeyMap();
        LoadControls();
        resetRunning_ = false;
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (name == HvWString("CANCEL")) {
        Back();
    }
}

void UIOptions::CloseScreenSequence()
{
    // Over a running game there is no screen to return to, so closing is enough.
    if (OrlScreenServices::Get().IsPlaying()) {
        Close();
        return;
    }
    if (opener && opener->parent) {
        // The name is copied before Close, so the return does not depend on what closing does to
        // the opener. Without an opener that has a parent, the screen stays open.
        const HvWString back = opener->name;
        Close();
        OpenScreen(back, false);
    }
}

void UIOptions::ShowGamma(float gamma)
{
    OrlScreenServices::Get().SetGamma(gamma);
    // Remembers what the display was last given, which lets RestoreLiveGamma see whether a preview
    // is still showing.
    shownGamma_ = gamma;
}

void UIOptions::RestoreLiveGamma(bool displayReset)
{
    // The display keeps the ramp it was given last: the live gamma is set
    // again only when a preview moved it, or the display was set anew.
    if (live_ && (displayReset || shownGamma_ != live_->gamma)) ShowGamma(live_->gamma);
}

// The order matters. The key bindings are stored before ApplyOptions writes the key map file and
// drops the working copy. The gamma comes after it, when live_ already holds the accepted value: a
// previewed 0.7 that was accepted is not sent again unless the display was reset.
void UIOptions::Accept()
{
    StoreKeyBindings();
    const bool displayReset = ApplyOptions();
    RestoreLiveGamma(displayReset);
    CloseScreenSequence();
}

void UIOptions::Back()
{
    RestoreLiveGamma(false);
    // With the key dialog open, going back closes just the dialog. The working copy and the screen
    // stay.
    if (keyDialog_ && keyDialog_->IsVisible()) {
        CloseScreen(keyDialog_->name);
        return;
    }
    DiscardWorkingCopy();
    CloseScreenSequence();
}

void UIOptions::SetSwitch(const char* box, const char* control, bool on)
{
    HvComponent* c = FindNestedComponent(HvWString(box), HvWString(control));
    if (!c) return;
    // The message is handed straight to the control and never posted, so the reference made here
    // is released here.
    HvGameMessage* m = HvGameMessage::Create(184);
    if (!m) return;
    m->AddParam(HvInt::Create(3));
    m->AddParam(HvBool::Create(on));
    c->HandleGameMessage(m);
    m->Release();
}

// --- the working copy ---

void UIOptions::BeginEdit()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    live_ = services.GetOptions();
    working_.reset();
    // Missing live options are handled like a reset. The copy is a full object of its own, so
    // edits do not reach the live options before ApplyOptions.
    if (resetRunning_ || !live_)
        working_ = services.CreateDefaultOptions();
    else
        working_ = std::make_unique<OrlOptions>(*live_);
    // In a campaign five gameplay values are the campaign's own.
    if (const CampaignStateFile* campaign = services.IsCampaignMode() ? services.GetCampaignState() : nullptr) {
        // Loaded over the copied values, so the switches show the campaign's settings.
        // ApplyOptions takes the same five apart again when it saves.
        working_->autoReloadOn = campaign->autoReloadOn;
        working_->useDefaultPlan = campaign->useDefaultPlan;
        working_->threatIndicatorEnabled = campaign->threatIndicatorEnabled;
        working_->heartbeatAlwaysOn = campaign->heartbeatAlwaysOn;
        working_->autoTarget = campaign->autoTarget;
    }
}

void UIOptions::DiscardWorkingCopy() { working_.reset(); }

void UIOptions::LoadControls()
{
    // The copy must exist first: the Load methods dereference working_ without a test, and the
    // clicks they cause are stored in it. LoadGraphics comes after LoadGameplay and finishes the
    // gameplay tab with the auto-target choice.
    BeginEdit();
    if (!working_) return;
    LoadGameplay();
    LoadInput();
    LoadSound();
    LoadMultiplayer();
    LoadGraphics();
    FillModLists();
}

void UIOptions::ClickGroup(HvContainer* box, int32_t start, int32_t offset)
{
    // Selects by clicking, so the buttons change just as they do for the player. A group the
    // layout lacks has a negative start and is skipped, since start plus offset could otherwise
    // hit an unrelated child.
    if (box && start >= 0) box->ClickComponent(start + offset);
}

void UIOptions::ShowNumber(HvComponent* text, int32_t n)
{
    if (!text) return;
    // frameIndex carries the number itself. The step buttons and ApplyVolumes read it back from
    // there, so setting the text alone would leave them with the old value.
    text->frameIndex = uint32_t(n);
    ScreenText::Set(text, HvWString::FromInt(n));
}

void UIOptions::ShowIFFText()
{
    const int32_t v = working_->iffType;
    // Types 0 to 2 have consecutive texts, so type 1 takes entry 538. Any other value leaves the
    // text unchanged.
    if (v >= 0 && v <= 2) ScreenText::Set(iffText_, TableText(kTable38 | uint32_t(537 + v)));
}

// --- gameplay and sound ---

void UIOptions::LoadGameplay()
{
    OrlOptions& o = *working_;
    SetSwitch("GAMEPLAY", "RECORD", Flag(o.recordGame));
    SetSwitch("GAMEPLAY", "SHOWINTRO", o.introMovie);
    SetSwitch("GAMEPLAY", "ALWAYSRUN", Flag(o.alwaysRun));
    // The value becomes an offset into three buttons, so one outside 0 to 2 would click some other
    // child. The corrected value is stored in the copy too.
    o.initialRateOfFire = Clamp(o.initialRateOfFire, 0, 2);
    ClickGroup(Box("GAMEPLAY"), rateOfFireStart_, o.initialRateOfFire);
    SetSwitch("GAMEPLAY", "AUTORELOAD", Flag(o.autoReloadOn));
    SetSwitch("GAMEPLAY", "DEFAULTPLAN", Flag(o.useDefaultPlan));
    SetSwitch("GAMEPLAY", "THREATINDICATOR", Flag(o.threatIndicatorEnabled));
    SetSwitch("GAMEPLAY", "HEARTBEATON", Flag(o.heartbeatAlwaysOn));
    if (HvComponent* heart = FindNestedComponent(HvWString("GAMEPLAY"), HvWString("HEARTBEATON")))
        heart->SetFlag(kEnabled, OrlScreenServices::Get().GetDifficulty() == 0);
}

void UIOptions::LoadSound()
{
    const OrlOptions& o = *working_;
    const bool switches[7] = {o.masterSwitch, o.effectsSwitch, o.musicSwitch,   o.voiceSwitch,
                              o.alternateCache, o.useEAX,      o.soundInSoftware};
    for (int32_t k = 0; k < 7; ++k) SetSwitch("SOUND", ("SWITCH" + std::to_string(k)).c_str(), switches[k]);
    const float volumes[4] = {o.masterVolume, o.effectsVolume, o.musicVolume, o.voiceVolume};
    // Volumes are shown in whole tenths: 0.7 shows as 7, and 0.35 as 3.
    for (int32_t k = 0; k < 4; ++k) ShowNumber(volumeText_[k], Clamp(Shown(volumes[k], 10.0f), 0, 10));
}

void UIOptions::OnGameplayClick(HvComponent* child, const HvWString& name)
{
    OrlOptions* o = working_.get();
    // Without a working copy there is nothing to edit and the click is dropped.
    if (!o) return;
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    // Normalises as it flips: any nonzero value becomes 0, and 0 becomes 1.
    const auto flip = [](uint8_t& v) { v = v ? 0 : 1; };
    if (is("DEAD_BODIES")) flip(o->showDeadBodies);
    else if (is("RECORD")) flip(o->recordGame);
    else if (is("SHOWINTRO")) o->introMovie = !o->introMovie;
    else if (is("ALWAYSRUN")) flip(o->alwaysRun);
    else if (is("AUTORELOAD")) flip(o->autoReloadOn);
    else if (is("DEFAULTPLAN")) flip(o->useDefaultPlan);
    else if (is("THREATINDICATOR")) flip(o->threatIndicatorEnabled);
    else if (is("HEARTBEATON")) flip(o->heartbeatAlwaysOn);
    else if (name.StartsWith(u"ROF_")) o->initialRateOfFire = int32_t(child->frameIndex);
    else if (name.StartsWith(u"AUTOTARGET")) o->autoTarget = int32_t(child->frameIndex);
    else if (is("IFF_PREV") || is("IFF_NEXT")) {
        const int32_t v = o->iffType;
        if (v < 0 || v > 2) return;
        // Steps in a ring of three. Going back adds 2 instead of subtracting 1, so type 0 becomes
        // 2 without a negative remainder.
        o->iffType = is("IFF_PREV") ? (v + 2) % 3 : (v + 1) % 3;
        ShowIFFText();
    }
}

void UIOptions::OnSoundClick(HvComponent* child, const HvWString& name)
{
    OrlOptions* o = working_.get();
    if (!o) return;
    // The control's frameIndex tells which switch or volume it stands for, with 0 as the master in
    // both rows.
    const int32_t value = int32_t(child->frameIndex);
    if (name.StartsWith(u"SWITCH")) {
        switch (value) {
        case 0:
            o->masterSwitch = !o->masterSwitch;
            // The master carries the three others with it. Their controls were not clicked, so
            // they have to be set explicitly to match.
            o->effectsSwitch = o->musicSwitch = o->voiceSwitch = o->masterSwitch;
            for (const char* s : {"SWITCH1", "SWITCH2", "SWITCH3"}) SetSwitch("SOUND", s, o->masterSwitch);
            break;
        case 1: o->effectsSwitch = !o->effectsSwitch; break;
        case 2: o->musicSwitch = !o->musicSwitch; break;
        case 3: o->voiceSwitch = !o->voiceSwitch; break;
        case 4: o->alternateCache = !o->alternateCache; break;
        case 5: o->useEAX = !o->useEAX; break;
        case 6: o->soundInSoftware = !o->soundInSoftware; break;
        default: break;
        }
        return;
    }
    const bool prev = name.StartsWith(u"VOL_PREV");
    if (!prev && !name.StartsWith(u"VOL_NEXT")) return;
    if (value < 0 || value > 3 || !volumeText_[value]) return;
    HvComponent* text = volumeText_[value];
    const int32_t old = int32_t(text->frameIndex);
    int32_t n = old + (prev ? -1 : 1);
    bool changed = true;
    // The buttons move within 1 to 10. At 1 a step down gives 0, is put back to 1 and counts as
    // unchanged, so no preview plays. A stored 0 can be shown, but the buttons do not lead to it.
    if (n < 1) {
        n = 1;
        changed = false;
    } else if (n > 10) {
        n = 10;
        changed = false;
    }
    ShowNumber(text, n);
    if (!changed || !o->masterSwitch) return;
    // Read from the text, because the copy's volumes are not updated until ApplyVolumes.
    // ShowNumber has already run, so a step of the master itself is included.
    const float master = volumeText_[0] ? float(int32_t(volumeText_[0]->frameIndex)) * 0.1f : 1.0f;
    OrlScreenServices& services = OrlScreenServices::Get();
    switch (value) {
    case 0: services.PreviewVolume(3, 1.0f, master); break;
    // A channel that is switched off gives no preview, though its number still changes.
    case 1: if (o->effectsSwitch) services.PreviewVolume(0, float(n) * 0.1f, master); break;
    case 2: if (o->musicSwitch) services.PreviewVolume(1, float(n) * 0.1f, master); break;
    case 3: if (o->voiceSwitch) services.PreviewVolume(2, float(n) * 0.1f, master); break;
    default: break;
    }
}

void UIOptions::ApplyVolumes()
{
    OrlOptions& o = *working_;
    float* volumes[4] = {&o.masterVolume, &o.effectsVolume, &o.musicVolume, &o.voiceVolume};
    // The reverse of the display step: 7 is stored as 0.7. A volume whose text control is missing
    // keeps its stored value.
    for (int32_t k = 0; k < 4; ++k)
        if (volumeText_[k]) *volumes[k] = float(int32_t(volumeText_[k]->frameIndex)) * 0.1f;
}

// --- graphics ---

int32_t UIOptions::CompareDisplayModes(const UIOptionsDisplayMode& a, const UIOptionsDisplayMode& b)
{
    // Depth weighs most, then width, then height, so 800 x 600 at 16 bits comes before 640 x 480
    // at 32.
    if (a.bits != b.bits) return a.bits < b.bits ? -1 : 1;
    if (a.width != b.width) return a.width < b.width ? -1 : 1;
    if (a.height != b.height) return a.height < b.height ? -1 : 1;
    return 0;
}

void UIOptions::BuildDisplayModes()
{
    modes_.clear();
    modeTexts_.clear();
    // Modes under 480 lines are left out, as the 640 x 480 area laid out by PlaceFillers would not
    // fit: 640 x 400 is dropped.
    for (const UIOptionsDisplayMode& m : OrlScreenServices::Get().GetDeviceModes())
        if (m.height >= 480) modes_.push_back(m);
    std::stable_sort(modes_.begin(), modes_.end(),
                     [](const auto& a, const auto& b) { return CompareDisplayModes(a, b) < 0; });
    HvStrMgr* strings = HvStrMgr::Get();
    for (const UIOptionsDisplayMode& m : modes_) {
        const HvWString w = HvWString::FromInt(int(m.width)), h = HvWString::FromInt(int(m.height)),
                        b = HvWString::FromInt(int(m.bits));
        // One text is added for every mode, even an empty one, because a row's index in the list
        // is used directly as an index into modes_.
        modeTexts_.push_back(strings ? strings->FormatText(kTable44 | 2u, w.GetBuffer(), h.GetBuffer(), b.GetBuffer())
                                     : HvWString(""));
    }
    if (!modeList_) return;
    modeList_->firstVisible = 0;
    modeList_->selectedRow = 0;
    modeList_->items = modeTexts_;
    modeList_->itemCount = int32_t(modeTexts_.size());
    modeList_->firstRowName = HvWString("MODE0");
}

void UIOptions::UpdateDepthButtons(const UIOptionsDisplayMode& mode)
{
    HvContainer* box = NestedBox("GRAPHICS", kGroups[kDepthGroup].box);
    const int32_t start = groupStart_[kDepthGroup];
    if (!box || start < 0) return;
    // With no device mode of that size and depth every answer is false: only
    // a mode the device lists can be chosen.
    const OrlScreenServices& services = OrlScreenServices::Get();
    // In the order of the three buttons. LoadGraphics depends on the same order when it maps 32,
    // 24 and 16 to offsets 0, 1 and 2.
    const int32_t bits[3] = {32, 24, 16};
    for (int32_t i = 0; i < 3; ++i)
        if (HvComponent* b = box->GetComponentAt(start + i)) b->SetFlag(kEnabled, services.IsDepthSupported(mode, bits[i]));
}

void UIOptions::UpdateMipMapColour()
{
    HvComponent* mip = FindNestedComponent(HvWString("GRAPHICS"), HvWString("MIPMAP"));
    if (!mip) return;
    const uint32_t colour = OrlScreenServices::Get().IsPlaying() ? 9u : 3u;
    mip->colourId = colour;
    // Entry 3 keeps its own colour. The size test covers components with fewer entries.
    for (size_t i : {0u, 1u, 2u, 4u})
        if (i < mip->colourIds.size()) mip->colourIds[i] = colour;
    if (auto* text = dynamic_cast<HvTextComponent*>(mip))
        for (size_t i : {0u, 1u, 2u, 4u}) text->stateColourIds[i] = colour;
}

void UIOptions::LoadGraphics()
{
    OrlOptions& o = *working_;
    o.bulletHoleMax = Clamp(o.bulletHoleMax, 0, 200);
    ShowNumber(bulletText_, o.bulletHoleMax);
    // The number shown is held within 10 to 90, while the display gets the stored gamma itself.
    // Merely loading the tab does not round the setting.
    const int32_t g = Clamp(Shown(o.gamma, 100.0f), 10, 90);
    ShowGamma(o.gamma);
    ShowNumber(gammaText_, g);
    ShowIFFText();
    SetSwitch("GAMEPLAY", "DEAD_BODIES", Flag(o.showDeadBodies));
    SetSwitch("GRAPHICS", "MIPMAP", Flag(o.defaultMipMapping));
    SetSwitch("GRAPHICS", "COMPRESS_TEX", o.compressTextures);
    SetSwitch("GRAPHICS", "CHARACTERVERTEX", Flag(o.charVertexWeight));
    for (int32_t g2 : kLoadOrder) {
        const Group& group = kGroups[g2];
        // Depth is stored in bits: 32 picks the first button, 24 the second, and anything else the
        // third. The other settings are button indices and are clamped to the group.
        int32_t offset;
        if (g2 == kDepthGroup)
            offset = o.zBufferBits == 24 ? 1 : o.zBufferBits == 32 ? 0 : 2;
        else
            offset = Clamp(o.*group.field, 0, group.buttons - 1);
        ClickGroup(NestedBox("GRAPHICS", group.box), groupStart_[g2], offset);
    }
    // Stays 0, the first row, when the stored size and depth are not among the listed modes.
    currentMode_ = 0;
    for (size_t i = 0; i < modes_.size(); ++i)
        if (modes_[i] == UIOptionsDisplayMode{o.width, o.height, o.bitDepth}) {
            currentMode_ = int32_t(i);
            break;
        }
    if (modeList_) {
        const int32_t rows = modeList_->UsableRows();
        // Scrolls just far enough to put the mode in the last visible row. With 8 rows and mode
        // 10, the list starts at 3 and row 7 is selected, and 3 + 7 is 10 again. A mode that fits
        // on the first page needs no scrolling.
        if (currentMode_ >= rows && rows > 0) {
            modeList_->firstVisible = currentMode_ - rows + 1;
            modeList_->selectedRow = rows - 1;
        } else {
            modeList_->firstVisible = 0;
            modeList_->selectedRow = currentMode_;
        }
        // Filling clicks the selected row, which would store its mode: the
        // stored mode stays until the player picks one.
        const OrlOptions keep = o;
        modeList_->Fill();
        modeList_->UpdateButtons();
        o.width = keep.width;
        o.height = keep.height;
        o.bitDepth = keep.bitDepth;
    }
    // Auto-target is the last gameplay step.
    o.autoTarget = Clamp(o.autoTarget, 0, 2);
    ClickGroup(Box("GAMEPLAY"), autoTargetStart_, o.autoTarget);
}

void UIOptions::OnGraphicsClick(HvComponent* child, const HvWString& name)
{
    OrlOptions* o = working_.get();
    if (!o) return;
    OrlScreenServices& services = OrlScreenServices::Get();
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    if (name.StartsWith(u"MODE")) {
        if (!modeList_) return;
        // A row marked with all ones holds no choice; cast to a signed row it would be -1.
        if (child->frameIndex == 0xFFFFFFFFu) return;
        modeList_->selectedRow = int32_t(child->frameIndex);
        modeList_->UpdateButtons();
        // Rows count from the top of the visible part: with the list scrolled to 3, row 2 is mode
        // 5. The test below rejects rows past the last mode.
        const int32_t index = modeList_->firstVisible + modeList_->selectedRow;
        if (index < 0 || size_t(index) >= modes_.size()) return;
        const UIOptionsDisplayMode& m = modes_[size_t(index)];
        o->width = uint16_t(m.width);
        o->height = uint16_t(m.height);
        o->bitDepth = uint16_t(m.bits);
        // The depths on offer depend on the mode, so the buttons are refreshed for the new one.
        UpdateDepthButtons(m);
        return;
    }
    for (const Group& g : kGroups)
        if (name.StartsWith(HvWString(g.prefix))) {
            // The button's frameIndex is stored as it stands. The Z_DETAIL buttons must therefore
            // carry the depth in bits, and those of the other groups their index from 0.
            o->*g.field = int32_t(child->frameIndex);
            return;
        }
    if (is("MIPMAP")) {
        // While a game runs the setting is not changed; the control is set back to the stored
        // value.
        if (services.IsPlaying())
            SetSwitch("GRAPHICS", "MIPMAP", Flag(o->defaultMipMapping));
        else
            o->defaultMipMapping = o->defaultMipMapping ? 0 : 1;
    } else if (is("COMPRESS_TEX")) {
        o->compressTextures = !o->compressTextures;
    } else if (is("CHARACTERVERTEX")) {
        o->charVertexWeight = o->charVertexWeight ? 0 : 1;
    } else if (is("BULLET_PREV1") || is("BULLET_NEXT1")) {
        if (!bulletText_) return;
        const int32_t n = Clamp(int32_t(bulletText_->frameIndex) + (is("BULLET_PREV1") ? -1 : 1), 0, 200);
        ShowNumber(bulletText_, n);
        o->bulletHoleMax = n;
    } else if (is("BULLET_PREV0") || is("BULLET_NEXT0")) {
        if (!gammaText_) return;
        // Steps of 10 held within 10 to 90: from 55 the next is 65, and from 85 it is 90.
        const int32_t g = Clamp(int32_t(gammaText_->frameIndex) + (is("BULLET_PREV0") ? -10 : 10), 10, 90);
        // The display changes at once as a preview. The live options still hold the old gamma,
        // which is what Back uses to restore it.
        ShowGamma(float(g) * 0.01f);
        ShowNumber(gammaText_, g);
        o->gamma = float(g) * 0.01f;
    }
}

// Pushes out the differences between the two sets, so it must run before the live options are
// overwritten; afterwards the two would be equal and nothing would be sent.
void UIOptions::ApplyGraphics(const OrlOptions& live, const OrlOptions& next)
{
    OrlScreenServices& services = OrlScreenServices::Get();
    // A changed mip-map setting reloads the level, character and effect textures even at the same
    // detail. It is set first, so the reloads below run under the new value. The interface
    // textures reload for their own detail alone.
    const bool mip = live.defaultMipMapping != next.defaultMipMapping;
    if (mip) services.SetDefaultMipMapping(Flag(next.defaultMipMapping));
    if (live.uiTextureDetail != next.uiTextureDetail) services.ReloadTextures(3, next.uiTextureDetail);
    if (mip || live.levelTextureDetail != next.levelTextureDetail) services.ReloadTextures(0, next.levelTextureDetail);
    if (mip || live.characterTextureDetail != next.characterTextureDetail)
        services.ReloadTextures(1, next.characterTextureDetail);
    if (mip || live.effectTextureDetail != next.effectTextureDetail)
        services.ReloadTextures(2, next.effectTextureDetail);
    if (live.compressTextures != next.compressTextures) services.SetTextureCompression(next.compressTextures);
    if (live.particleDetail != next.particleDetail) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgParticleDetail)) {
            m->AddParam(HvULong::Create(uint32_t(next.particleDetail)));
            m->SetRecipientsRelation0(1);
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
                router->PostIfLocalRole(1, m, false);
            // Drops the reference made by Create, whether or not there was a router to post to.
            m->Release();
        }
    }
}

// --- applying ---

bool UIOptions::ApplyOptions()
{
    // False tells Accept that the display was not reset.
    if (!working_) return false;
    bool displayReset = false;
    OrlScreenServices& services = OrlScreenServices::Get();
    int8_t playerId = -1;
    HvString oldName;
    // The player's name is taken before the new options are written, because
    // SendMultiplayerMessages at the end is given the old one.
    const bool hadPlayer = services.GetLocalPlayer(playerId, oldName);
    const std::string folder = services.DefaultSaveFolder();
    if (!folder.empty()) SaveKeyMapToFile(folder + "/" + working_->keyFileName.CStr());
    // Brings values still held in the controls into the copy. This has to come before the
    // comparisons with the live options below, which would miss them otherwise.
    ApplyVolumes();
    ApplyMultiplayerTexts();
    // The campaign's five values go to the campaign; the options file keeps
    // its own.
    CampaignStateFile* campaign = services.IsCampaignMode() ? services.GetCampaignState() : nullptr;
    if (campaign) {
        campaign->autoReloadOn = working_->autoReloadOn;
        campaign->useDefaultPlan = working_->useDefaultPlan;
        campaign->threatIndicatorEnabled = working_->threatIndicatorEnabled;
        // The heartbeat setting is kept at difficulty 0; at any other the campaign stores it as
        // off.
        campaign->heartbeatAlwaysOn = campaign->difficulty == 0 ? working_->heartbeatAlwaysOn : 0;
        campaign->autoTarget = working_->autoTarget;
        services.SaveCampaignState();
    }
    // A copy by value, taken before *live_ is overwritten. Suppose the options file has
    // auto-reload on and the player turns it off in a campaign: the campaign stores 0, and the
    // file's 1 is put back below. Outside a campaign these are simply the edited values.
    const OrlOptions remembered = live_ && campaign ? *live_ : *working_;
    bool serverChanged = false;
    if (live_) {
        // Compared while live_ still holds the old server settings; the result is needed after
        // both sets have been changed or dropped.
        serverChanged = live_->remoteServerAccess != working_->remoteServerAccess ||
                        !(live_->motd == working_->motd) || !(live_->mpGameName == working_->mpGameName) ||
                        !(live_->remoteServerPassword == working_->remoteServerPassword);
        ApplyGraphics(*live_, *working_);
        // Also taken before the copy, for the same reason. A changed depth buffer counts as a
        // changed mode.
        const bool modeChanged = live_->width != working_->width || live_->height != working_->height ||
                                 live_->bitDepth != working_->bitDepth || live_->zBufferBits != working_->zBufferBits;
        // After a reset the working copy comes from the defaults, so the file name is carried over
        // and Save keeps writing to the file the live options belong to.
        const HvFileName fileName = live_->fileName;
        *live_ = *working_;
        live_->fileName = fileName;
        live_->autoReloadOn = remembered.autoReloadOn;
        live_->useDefaultPlan = remembered.useDefaultPlan;
        live_->threatIndicatorEnabled = remembered.threatIndicatorEnabled;
        live_->heartbeatAlwaysOn = remembered.heartbeatAlwaysOn;
        live_->autoTarget = remembered.autoTarget;
        // A failed save is logged and nothing is rolled back: the new options stay in effect in
        // memory.
        if (!live_->Save()) HvLog::Line("UIOptions: the options could not be saved; the old file stays");
        // A chosen mode takes effect at once in the front end too (the
        // display resets only when the mode or depth differs).
        if (services.IsPlaying() || modeChanged) {
            services.SetDisplayMode(working_->width, working_->height);
            // Reported to Accept, which then sends the gamma again even if its value did not
            // change.
            displayReset = true;
        }
    }
    if (modsChanged_) ApplyMods();
    // working_ is null from here on, so what the messages need is passed as arguments.
    DiscardWorkingCopy();
    SendMultiplayerMessages(hadPlayer, playerId, oldName, serverChanged);
    return displayReset;
}
