// UIOptions (type 38, the screen "OPTIONS"): the options screen with its six
// panels "GAMEPLAY", "GRAPHICS", "SOUND", "INPUT", "MULTIPLAYER" and "MODS",
// one shown at a time by the buttons "TAB_<panel>", and "RESET", "ACCEPT",
// "CANCEL".
//
// Every show takes a working copy of the live options record and fills the
// controls from it; the tab handlers change the copy (the volumes, the
// multiplayer texts and the key map live in their controls and arrays until
// ACCEPT). ACCEPT applies what differs to the managers, copies the working
// copy into the live record and saves it through OrlOptions::Save (written
// beside the file and renamed; a failed save keeps the old file and logs);
// CANCEL drops the copy and writes nothing. RESET (enabled only when the
// opener is "MAIN") fills the controls from a default record.
//
// Clicks reach the screen as message 180 through the panels (pass-parent);
// the clicked child's parent name picks the tab handler, a "YES" of a dialog
// goes to the handler of the current panel. Message 194 comes from the
// key-capture dialog "DIALOG_KEYMAP" once it has stored the captured key.
//
// Decisions:
// - Stored values that become child offsets or shown numbers are held to
//   their tables when loaded: volumes 0-10, IFF 0-2, rate of fire and
//   auto-target 0-2, the detail groups to their buttons, the depth to its
//   three buttons, bullet holes 0-200, gamma 10-90.
// - A port text is kept only when it is a number from 1 to 65535; otherwise
//   the old port stays.
// - The message of the day, game name and remote access go out (231) only
//   while this game is the server.
// - A display mode or depth chosen is applied at ACCEPT in the front end as
//   well as during a mission, so a new resolution shows at once.
// - The working copy is deleted with the screen.
// - A key-map file that still holds exactly what this screen last wrote to
//   it (the same key map with the same bindings and as many key names, and
//   the same file, size and modification time since) is not written again:
//   an ACCEPT that changed no key leaves it in place. The names are the
//   device's, made once at start.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HvWString.h"
#include "multiplayer/OrlOptions.h"
#include "screens/HvScreen.h"

class HvPager;
class KeyMapping;

// One key binding, laid out as an entry of KeyMapping's table.
struct UIOptionsKeyBinding {
    int32_t action = -1;
    int32_t key1 = -1;
    int32_t key2 = -1;
};

// One entry of the display-mode list.
struct UIOptionsDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    bool operator==(const UIOptionsDisplayMode&) const = default;
};

class UIOptions : public HvScreen {
public:
    static constexpr uint16_t kMsgKeyCaptured = 194;
    static constexpr uint16_t kMsgParticleDetail = 403;
    static constexpr uint16_t kMsgPlayerName = 315;
    static constexpr uint16_t kMsgServerInfo = 231;
    static constexpr uint32_t kTable38 = 38u << 20, kTable44 = 44u << 20;
    static constexpr float kRadiansPerStep = 0.008727f;
    static constexpr int32_t kGroupCount = 9;

    UIOptions();
    ~UIOptions() override;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void BeginEdit();
    void DiscardWorkingCopy();
    // The gamma shown (SetGamma), and the live one again after a preview.
    void ShowGamma(float gamma);
    void RestoreLiveGamma(bool displayReset);
    void LoadControls();
    // True when it set the display mode anew.
    bool ApplyOptions();
    // Shows the control inside the box selected or not (message 184, code 3).
    void SetSwitch(const char* box, const char* control, bool on);

    // --- the key map ---
    void ShowCurrentKeyMap();
    void ShowDefaultKeyMap();
    void FillKeyMapList(const KeyMapping& mapping);
    bool BuildBindingText(const UIOptionsKeyBinding& binding, HvWString& text) const;
    bool FindKeyConflict(int32_t key, UIOptionsKeyBinding& out) const;
    void StoreKeyBindings();
    bool SaveKeyMapToFile(const std::string& path);
    // A key captured for the edited binding (0: none).
    void OnKeyCaptured(const UIOptionsKeyBinding& edited, int32_t key);

    // --- the display modes ---
    static int32_t CompareDisplayModes(const UIOptionsDisplayMode& a, const UIOptionsDisplayMode& b);
    void BuildDisplayModes();
    void UpdateDepthButtons(const UIOptionsDisplayMode& mode);
    void UpdateMipMapColour();

    // --- the mods ---
    void FillModLists();
    void ShowModLists();

    // What tests and the key dialogs read.
    OrlOptions* GetWorkingCopy() const { return working_.get(); }
    const std::vector<UIOptionsKeyBinding>& GetBindings() const { return bindings_; }
    const std::vector<UIOptionsDisplayMode>& GetDisplayModes() const { return modes_; }
    const std::vector<HvWString>& GetInterfaceNames() const { return interfaces_; }
    int32_t GetSelectedInterface() const { return selectedInterface_; }
    float GetMouseSensitivity() const { return sensitivity_; }
    HvComponent* GetCurrentTab() const { return currentTab_; }
    const std::vector<int32_t>& GetActiveMods() const { return activeMods_; }
    const std::vector<int32_t>& GetAvailableMods() const { return availMods_; }
    bool ModsChanged() const { return modsChanged_; }
    const UIOptionsKeyBinding& GetCapturedBinding() const { return capturing_; }

private:
    // The tabs' controls by name, once per built tree.
    void FindControls();
    void OnGameplayClick(HvComponent* child, const HvWString& name);
    void OnSoundClick(HvComponent* child, const HvWString& name);
    void OnGraphicsClick(HvComponent* child, const HvWString& name);
    void OnInputClick(HvComponent* child, const HvWString& name);
    void OnMultiplayerClick(HvComponent* child, const HvWString& name);
    void OnModsClick(const HvWString& name);
    void SwitchTab(const HvWString& name);
    void CloseScreenSequence();
    void PlaceFillers();

    void LoadGameplay();
    void LoadSound();
    void LoadInput();
    void LoadMultiplayer();
    void LoadGraphics();
    void ShowIFFText();
    void ShowNumber(HvComponent* text, int32_t n);
    void ShowSensitivity();
    void ClickGroup(HvContainer* box, int32_t start, int32_t offset);

    void ApplyVolumes();
    void ApplyMultiplayerTexts();
    void ApplyGraphics(const OrlOptions& live, const OrlOptions& next);
    void ApplyMods();
    void SendMultiplayerMessages(bool hadPlayer, int8_t playerId, const HvString& oldName, bool serverChanged);

    HvContainer* Box(const char* name) const;
    static HvContainer* AsBox(HvComponent* c) { return c ? c->AsContainer() : nullptr; }
    // A text of the string tables (empty without the string manager).
    static HvWString TableText(uint32_t id);
    HvContainer* NestedBox(const char* outer, const char* inner) const;

    OrlOptions* live_ = nullptr;
    std::unique_ptr<OrlOptions> working_;
    HvComponent* tabInput_ = nullptr;
    HvComponent* currentTab_ = nullptr;
    HvPager* keyList_ = nullptr;
    KeyMapping* keyMapping_ = nullptr;
    // The key-map file this screen last wrote: its path, what it was written
    // from (the key map, its bindings and its number of key names) and the
    // file's identity, size and modification time right after.
    struct KeyFileEntry {
        int32_t action = 0, key1 = 0, key2 = 0;
    };
    struct KeyFileWritten {
        std::string path;
        const KeyMapping* mapping = nullptr;
        int32_t keyNames = 0;
        std::vector<KeyFileEntry> entries;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t seconds = 0, nanoseconds = 0;
    };
    // Whether the key map would write its file as it was written last.
    bool KeyFileUnchanged(const std::string& path) const;
    void RememberKeyFile(const std::string& path);
    KeyFileWritten keyFile_;
    HvComponent* inputPanel_ = nullptr;
    HvComponent* keyDialog_ = nullptr;
    std::vector<UIOptionsKeyBinding> bindings_;
    std::vector<int32_t> firstOfAction_; // StoreKeyBindings' index, kept for its storage
    HvComponent* editedRow_ = nullptr;
    // The binding handed to the key-capture dialog.
    UIOptionsKeyBinding capturing_;
    HvComponent* mouseText_ = nullptr;
    // The gamma this screen gave the display last (none yet: below 0).
    float shownGamma_ = -1.0f;
    // The multiplayer tab's texts ACCEPT reads (null: not in the layout).
    HvContainer* chatBox_ = nullptr;
    HvComponent* portText_ = nullptr;
    HvComponent* networkText_ = nullptr;
    HvComponent* passwordText_ = nullptr;
    HvComponent* serverNameText_ = nullptr;
    HvComponent* motdText_ = nullptr;
    HvComponent* playerNameText_ = nullptr;
    float sensitivity_ = 1.0f;
    int32_t currentMode_ = 0;
    std::vector<UIOptionsDisplayMode> modes_;
    std::vector<HvWString> modeTexts_;
    HvPager* modeList_ = nullptr;
    HvPager* availList_ = nullptr;
    HvPager* activeList_ = nullptr;
    HvComponent* bulletText_ = nullptr;
    HvComponent* gammaText_ = nullptr;
    HvComponent* iffText_ = nullptr;
    // The graphics groups' first children, in the order of kGroups.
    int32_t groupStart_[kGroupCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t rateOfFireStart_ = -1;
    int32_t autoTargetStart_ = -1;
    HvComponent* volumeText_[4] = {};
    HvComponent* editedChat_ = nullptr;
    int32_t teamChatStart_ = -1;
    int32_t chatStart_ = -1;
    std::vector<HvWString> interfaces_;
    int32_t selectedInterface_ = 0;
    std::vector<int32_t> availMods_, activeMods_;
    std::vector<HvWString> availNames_, activeNames_;
    bool resetRunning_ = false;
    bool modsChanged_ = false;
};
