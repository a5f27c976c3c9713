// The options screen's input, multiplayer and mods tabs (UIOptions.h).
#include "screens/UIOptions.h"
#include "core/PathMapper.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "data/KeyMapping.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "screens/UIKeyCaptureDialog.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

namespace {

// The localised text of a key, or null when the strings have none.
bool Localised(const HvString& key, HvWString& out)
{
    // When there is no string manager or it lacks the key, the result is false and out keeps its
    // old value, so the caller must choose its own fallback.
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings || !strings->HasKey(key.CStr())) return false;
    out = strings->GetTextByKey(key.CStr());
    return true;
}

void SetMaxLength(HvComponent* c, int32_t n)
{
    // A null component, or one that is no text box, fails the cast and is ignored, so callers may
    // pass the result of a failed lookup.
    if (auto* edit = dynamic_cast<HvTextBox6*>(c)) edit->maxLength = n;
}

void FillPager(HvPager* pager, const std::vector<HvWString>& items, const char* firstRow)
{
    if (!pager) return;
    // Each refill puts the window and the selection back at the top, so a position kept from a
    // longer list can't point past the new items. With no items the selection is still row 0, so
    // users of the index must compare it with their list's size.
    pager->firstVisible = 0;
    pager->selectedRow = 0;
    pager->items = items;
    pager->itemCount = int32_t(items.size());
    pager->firstRowName = HvWString(firstRow);
    pager->Fill();
    pager->UpdateButtons();
}

} // namespace

// --- the key map ---

bool UIOptions::BuildBindingText(const UIOptionsKeyBinding& binding, HvWString& text) const
{
    // Builds the action name followed by a comma and key name for each used slot, for example
    // "Jump,Space,J". An action without localised text makes it return false with text unchanged,
    // while a key without one falls back to its raw name. A slot of -1 is unused and adds nothing.
    if (!keyMapping_) return false;
    const HvString* action = keyMapping_->ActionNameOf(binding.action);
    HvWString out;
    if (!Localised(action ? *action : HvString(""), out)) return false;
    for (int32_t key : {binding.key1, binding.key2}) {
        if (key == -1) continue;
        const HvString* keyName = keyMapping_->KeyNameOf(key);
        const HvString name = keyName ? *keyName : HvString("");
        HvWString keyText;
        if (!Localised(name, keyText)) keyText = HvWString(name.CStr());
        out = out + HvWString(",") + keyText;
    }
    text = out;
    return true;
}

// Lists the bindings of the given map, but BuildBindingText takes the names from keyMapping_. If
// that is null, every binding is skipped and the list comes out empty, even for the default map.
void UIOptions::FillKeyMapList(const KeyMapping& mapping)
{
    bindings_.clear();
    std::vector<HvWString> items;
    for (int32_t i = 0; i < mapping.GetBindingCount(); ++i) {
        const KeyMapping::KeyBinding& b = mapping.GetBinding(i);
        const UIOptionsKeyBinding entry{b.action, b.key1, b.key2};
        HvWString text;
        // A skipped binding must be missing from both vectors: the pager's item i has to be
        // bindings_[i], as MAP_KEY and OnKeyCaptured use one index for both.
        if (!BuildBindingText(entry, text)) continue;
        bindings_.push_back(entry);
        items.push_back(text);
    }
    FillPager(keyList_, items, "ACTION_KEY0");
}

void UIOptions::ShowCurrentKeyMap()
{
    // keyMapping_ is fetched anew here and stays the map that StoreKeyBindings writes to. When it
    // is null the list on screen is left as it was.
    keyMapping_ = OrlScreenServices::Get().GetKeyMapping();
    if (keyMapping_) FillKeyMapList(*keyMapping_);
}

void UIOptions::ShowDefaultKeyMap()
{
    // Only the listed bindings change here. keyMapping_ still points to the current map, which
    // takes over the default keys once StoreKeyBindings runs.
    if (KeyMapping* defaults = OrlScreenServices::Get().GetDefaultKeyMapping()) FillKeyMapList(*defaults);
}

// Finds the first listed binding that uses the key and returns a copy with that key cleared to -1
// in either slot. The list itself is not changed; OnKeyCaptured puts the copy back after the
// edited binding is in place.
bool UIOptions::FindKeyConflict(int32_t key, UIOptionsKeyBinding& out) const
{
    for (const UIOptionsKeyBinding& b : bindings_)
        if (b.key1 == key || b.key2 == key) {
            out = b;
            if (out.key1 == key) out.key1 = -1;
            if (out.key2 == key) out.key2 = -1;
            return true;
        }
    return false;
}

void UIOptions::StoreKeyBindings()
{
    if (!keyMapping_) return;
    // Each listed binding goes to the first binding of its action: that
    // index is found once per action (a scan per listed binding would make
    // ACCEPT quadratic in the key map).
    // Action numbers past the table (a key file may hold any) are scanned for.
    constexpr int32_t kIndexed = 1024;
    const int32_t count = keyMapping_->GetBindingCount();
    // The table is a member that is reset on each call, so no index from an earlier key map
    // survives; -1 means that no binding has this action.
    firstOfAction_.assign(size_t(kIndexed), -1);
    // Running backwards lets the lowest index be written last. If bindings 2 and 5 share an
    // action, 5 is stored first and then replaced by 2.
    for (int32_t i = count - 1; i >= 0; --i)
        if (const int32_t a = keyMapping_->GetBinding(i).action; a >= 0 && a < kIndexed) firstOfAction_[size_t(a)] = i;
    for (const UIOptionsKeyBinding& b : bindings_) {
        int32_t at = b.action >= 0 && b.action < kIndexed ? firstOfAction_[size_t(b.action)] : -1;
        if (b.action < 0 || b.action >= kIndexed)
            for (int32_t i = 0; i < count && at < 0; ++i)
                if (keyMapping_->GetBinding(i).action == b.action) at = i;
        keyMapping_->SetBindingKeys(at, b.key1, b.key2);
    }
}

namespace {
bool KeyFileStatus(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }
} // namespace

// Tells whether the file on disk is still the one last written and the key map still holds the
// same bindings, so that a save can be skipped. keyMapping_ must not be null here;
// SaveKeyMapToFile checks it first.
bool UIOptions::KeyFileUnchanged(const std::string& path) const
{
    struct stat st {};
    // The cheap comparisons come first, and KeyFileStatus has to stand before the device, inode,
    // size and time tests because it fills st for them.
    if (keyFile_.path != path || keyFile_.mapping != keyMapping_ ||
        keyFile_.keyNames != keyMapping_->GetKeyNameCount() || !KeyFileStatus(path, st) ||
        keyFile_.device != uint64_t(st.st_dev) || keyFile_.inode != uint64_t(st.st_ino) ||
        keyFile_.size != uint64_t(st.st_size) || keyFile_.seconds != int64_t(st.st_mtim.tv_sec) ||
        keyFile_.nanoseconds != int64_t(st.st_mtim.tv_nsec))
        return false;
    const int32_t count = keyMapping_->GetBindingCount();
    if (size_t(count) != keyFile_.entries.size()) return false;
    // The file's status says nothing about edits made in memory, so the bindings are compared one
    // by one, in order, with those remembered at the last write.
    for (int32_t i = 0; i < count; ++i) {
        const KeyMapping::KeyBinding& b = keyMapping_->GetBinding(i);
        const KeyFileEntry& e = keyFile_.entries[size_t(i)];
        if (e.action != b.action || e.key1 != b.key1 || e.key2 != b.key2) return false;
    }
    return true;
}

void UIOptions::RememberKeyFile(const std::string& path)
{
    // The record is emptied first, so if the file's status can't be read no half-filled record
    // remains and the next save writes the file again.
    keyFile_ = {};
    struct stat st {};
    if (!KeyFileStatus(path, st)) return;
    keyFile_.path = path;
    keyFile_.mapping = keyMapping_;
    keyFile_.keyNames = keyMapping_->GetKeyNameCount();
    for (int32_t i = 0; i < keyMapping_->GetBindingCount(); ++i) {
        const KeyMapping::KeyBinding& b = keyMapping_->GetBinding(i);
        keyFile_.entries.push_back({b.action, b.key1, b.key2});
    }
    keyFile_.device = uint64_t(st.st_dev);
    keyFile_.inode = uint64_t(st.st_ino);
    keyFile_.size = uint64_t(st.st_size);
    keyFile_.seconds = int64_t(st.st_mtim.tv_sec);
    keyFile_.nanoseconds = int64_t(st.st_mtim.tv_nsec);
}

// Stores the listed bindings in the key map, then writes the file only if something differs. True
// means that the file holds the current map, whether or not it was written now; false means that
// there is no map or that writing failed.
bool UIOptions::SaveKeyMapToFile(const std::string& path)
{
    // This must precede KeyFileUnchanged, which compares the key map itself and would otherwise
    // miss the edits that exist only in bindings_.
    StoreKeyBindings();
    if (!keyMapping_) return false;
    if (KeyFileUnchanged(path)) return true;
    // The old record is dropped before the write, so after a failure the next save can't take the
    // file for unchanged and skip it.
    keyFile_ = {};
    const std::filesystem::path target(path);
    std::error_code ec;
    // The error code is not examined here: if the folder could not be made, opening the temporary
    // file fails and is reported below.
    std::filesystem::create_directories(target.parent_path(), ec);
    // Written beside and renamed, so a failed write keeps the old file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) keyMapping_->SaveToStream(out);
        // Flushing before the test brings out errors on data still in the buffer. The enclosing
        // block then closes the stream before the file is renamed.
        out.flush();
        if (!out) {
            HvLog::Line("UIOptions: the key map could not be written to ", path.c_str());
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        HvLog::Line("UIOptions: the key map could not be written to ", path.c_str());
        std::filesystem::remove(temp, ec);
        return false;
    }
    // Written behind the path mapper: its folder is listed anew at the next ask.
    core::NoteFolderChanged(path);
    // The status is taken after the rename, as the target now has the temporary file's inode and
    // time.
    RememberKeyFile(path);
    return true;
}

// Gives the edited action the captured key and takes that key from the first other listed binding
// that has it. Only bindings_ and the list change; the key map gets the result through
// StoreKeyBindings. A key of 0, or one the action already has, changes nothing.
void UIOptions::OnKeyCaptured(const UIOptionsKeyBinding& edited, int32_t key)
{
    if (key == 0) return;
    const auto [a, b, c] = edited;
    if (key == b || key == c) return;
    UIOptionsKeyBinding next{a, b, c};
    // The first free slot takes the key. With both in use the older first key is dropped and the
    // second moves up: keys 30 and 31 with a new key 32 become 31 and 32.
    if (b == -1)
        next = {a, key, c};
    else if (c == -1)
        next = {a, b, key};
    else
        next = {a, c, key};
    UIOptionsKeyBinding conflict;
    // The search runs before the edited binding is put back; afterwards it could find the new key
    // in that very binding and clear it again.
    const bool taken = FindKeyConflict(key, conflict);
    const auto put = [&](const UIOptionsKeyBinding& binding) {
        // Rows are matched by action, not by the selected row, since the conflicting binding may
        // be anywhere in the list.
        for (size_t i = 0; i < bindings_.size(); ++i)
            if (bindings_[i].action == binding.action) {
                bindings_[i] = binding;
                HvWString text;
                if (keyList_ && BuildBindingText(binding, text)) keyList_->SetItem(int32_t(i), text);
                return;
            }
    };
    put(next);
    if (taken) put(conflict);
    if (keyList_) {
        keyList_->Fill();
        keyList_->UpdateButtons();
    }
}

void UIOptions::ShowSensitivity()
{
    ScreenText::Set(mouseText_, HvWString::FromFloat(double(sensitivity_), 2, 1));
    // Writes the shown step back as radians per pixel, the reverse of the division in LoadInput.
    if (working_) working_->mouseRadiansPerPixel = sensitivity_ * kRadiansPerStep;
}

// Turns the stored radians per pixel into a step of the mouse setting. working_ must be set, since
// it is used without a test, unlike in the click handler.
void UIOptions::LoadInput()
{
    OrlOptions& o = *working_;
    SetSwitch("INPUT", "MOUSE_LOOK", o.mouseLookReverseY != 0);
    const float r = o.mouseRadiansPerPixel;
    const float q = r / kRadiansPerStep;
    // Below 1 the value is rounded to tenths, from 1 up to whole numbers, matching the steps of
    // the two mouse buttons: a quotient of 0.34 gives 0.3, and 2.6 gives 3.
    float s = q < 1.0f ? std::floor(r * 10.0f / kRadiansPerStep + 0.5f) * 0.1f : std::floor(q + 0.5f);
    // The negated test is deliberate in its effect: NaN fails every comparison, so it enters this
    // branch, and the inner test then sends it to 1 while large values go to 10.
    if (!(s <= 10.0f)) s = s > 10.0f ? 10.0f : 1.0f; // NaN reads as 1
    if (s < 0.1f) s = 0.1f;
    sensitivity_ = s;
    // The text is set directly rather than through ShowSensitivity, which would write the rounded
    // value into working_ merely because the tab was loaded.
    ScreenText::Set(mouseText_, HvWString::FromFloat(double(sensitivity_), 2, 1));
}

void UIOptions::OnInputClick(HvComponent* child, const HvWString& name)
{
    OrlOptions* o = working_.get();
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    if (is("INPUT_TAB_ACTION")) {
        if (HvContainer* input = AsBox(inputPanel_)) {
            HvContainer* box = AsBox(input->FindComponent("INPUT_ACTION_BOX"));
            if (box) box->SetVisible(true);
            if (keyList_) keyList_->ClickComponent(HvWString("ACTION_KEY0"));
        }
    } else if (name.StartsWith(u"ACTION_KEY")) {
        // A frame index of 0xFFFFFFFF marks a row that shows no item, and it must not become the
        // selection.
        if (!keyList_ || child->frameIndex == 0xFFFFFFFFu) return;
        editedRow_ = child;
        keyList_->selectedRow = int32_t(child->frameIndex);
        keyList_->UpdateButtons();
    } else if (is("MAP_KEY")) {
        if (!keyList_) return;
        // selectedRow counts from the top of the window, so the list index needs firstVisible
        // added: with the window at 12, row 3 is binding 15.
        const int32_t index = keyList_->firstVisible + keyList_->selectedRow;
        if (index < 0 || size_t(index) >= bindings_.size()) return;
        // The binding is copied, so the dialog works on its own values and the list stays as it is
        // until a key is captured.
        capturing_ = bindings_[size_t(index)];
        if (auto* dialog = dynamic_cast<UIKeyCaptureDialog*>(keyDialog_)) dialog->binding = capturing_;
        if (keyDialog_) OpenScreen(keyDialog_->name, true);
    } else if (is("MOUSE_LOOK")) {
        if (o) o->mouseLookReverseY = o->mouseLookReverseY ? 0 : 1;
    } else if (is("SAVE_KEYS") || is("LOAD_KEYS")) {
        // The button's name is also the name of the screen to open, so the two must stay equal.
        OpenScreen(name, true);
    } else if (is("MOUSE_PREV")) {
        // Steps are 1 above 1 and 0.1 from 1 downwards, so 2 goes to 1 and then to 0.9. MOUSE_NEXT
        // tests with less-than instead, so that 1 goes up to 2.
        sensitivity_ = sensitivity_ > 1.0f ? sensitivity_ - 1.0f : sensitivity_ - 0.1f;
        if (sensitivity_ < 0.1f) sensitivity_ = 0.1f;
        ShowSensitivity();
    } else if (is("MOUSE_NEXT")) {
        sensitivity_ = sensitivity_ < 1.0f ? sensitivity_ + 0.1f : sensitivity_ + 1.0f;
        if (sensitivity_ > 10.0f) sensitivity_ = 10.0f;
        ShowSensitivity();
    }
}

// --- multiplayer ---

void UIOptions::LoadMultiplayer()
{
    OrlOptions& o = *working_;
    // The chat rows, and likewise their team switches, are consecutive children of the box,
    // reached by a start index plus i. A negative start index means that there are none to fill.
    if (HvContainer* box = NestedBox("MULTIPLAYER", "MULTIPLAYER_BOX"); box && chatStart_ >= 0) {
        for (int32_t i = 0; i < OrlOptions::kChatMessageCount; ++i) {
            // Chat lines come from the live options, not from working_ like the other fields.
            // During a reset, or without live options, they are blanked and their team switches
            // turned off.
            const bool keep = !resetRunning_ && live_;
            const HvWString text = keep ? live_->chatMessages[i].text : HvWString("");
            const bool team = keep && live_->chatMessages[i].team;
            ScreenText::Set(box->GetComponentAt(chatStart_ + i), text);
            if (HvComponent* sw = teamChatStart_ >= 0 ? box->GetComponentAt(teamChatStart_ + i) : nullptr) {
                if (HvGameMessage* m = HvGameMessage::Create(184)) {
                    m->AddParam(HvInt::Create(3));
                    m->AddParam(HvBool::Create(team));
                    sw->HandleGameMessage(m);
                    // The message is handed straight to the switch and not posted, so the
                    // reference from Create has to be released here.
                    m->Release();
                }
            }
        }
        box->SendClick(box->GetComponentAt(chatStart_));
    }
    SetSwitch("MULTIPLAYER", "FIREWALL", o.behindFirewall);
    SetSwitch("MULTIPLAYER", "REMOTE", o.remoteServerAccess);
    HvComponent* port = FindNestedComponent(HvWString("MULTIPLAYER"), HvWString("RESTART_BOX"));
    port = AsBox(port) ? AsBox(port)->FindComponent("PORT1") : nullptr;
    // Five characters are enough for the highest port, 65535; ApplyMultiplayerTexts checks the
    // value itself.
    SetMaxLength(port, 5);
    ScreenText::Set(port, HvWString::FromInt(int(o.joinPort)));
    const struct {
        const char* name;
        int32_t max;
        HvWString text;
    } fields[] = {{"REMOTE_PWRD", 15, HvWString(o.remoteServerPassword.CStr())},
                  {"PLAYER_NAME", 15, HvWString(o.playerName.CStr())},
                  {"SERVER_NAME", 20, HvWString(o.mpGameName.CStr())},
                  {"MOTD", 100, HvWString(o.motd.CStr())}};
    for (const auto& f : fields) {
        HvComponent* c = FindNestedComponent(HvWString("MULTIPLAYER"), HvWString(f.name));
        SetMaxLength(c, f.max);
        ScreenText::Set(c, f.text);
    }
    interfaces_.clear();
    // Entry 0 is a fixed text and not an address. It keeps interfaces_ from being empty and stays
    // selected when the preferred address is not among those listed.
    interfaces_.push_back(TableText(kTable38 | 500u));
    selectedInterface_ = 0;
    std::vector<std::string> addresses = OrlScreenServices::Get().GetLocalAddresses();
    // std::unique removes only neighbouring duplicates, so the addresses have to be sorted first.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    // With fewer than two different addresses there is nothing to choose between, and only entry 0
    // is offered.
    if (addresses.size() >= 2)
        for (const std::string& a : addresses) {
            // The size before push_back is the index that the address is about to get: the first
            // address becomes 1, because entry 0 is taken.
            if (a == o.preferredIP.CStr()) selectedInterface_ = int32_t(interfaces_.size());
            interfaces_.push_back(HvWString(a.c_str()));
        }
    if (HvContainer* restart = AsBox(FindNestedComponent(HvWString("MULTIPLAYER"), HvWString("RESTART_BOX"))))
        ScreenText::Set(restart->FindComponent("NICTEXT"), interfaces_[size_t(selectedInterface_)]);
}

void UIOptions::OnMultiplayerClick(HvComponent* child, const HvWString& name)
{
    OrlOptions* o = working_.get();
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    HvContainer* root = parent;
    if (name.StartsWith(u"CHAT")) {
        // The clicked chat row is remembered because the later YES comes from the dialog and
        // doesn't say which row is meant. YES changes only the text on screen;
        // ApplyMultiplayerTexts carries it into the options.
        editedChat_ = child;
    } else if (is("YES")) {
        auto* dialog = root ? dynamic_cast<HvEditDialog*>(root->FindComponent("DIALOG_EDIT")) : nullptr;
        if (dialog && editedChat_) ScreenText::Set(editedChat_, ScreenText::Get(dialog->FindComponent("EDIT")));
    } else if (is("EDIT_CHAT")) {
        auto* dialog = root ? dynamic_cast<HvEditDialog*>(root->FindComponent("DIALOG_EDIT")) : nullptr;
        if (!dialog) return;
        // The dialog's texts and its edit field are prepared before it opens, and editing starts
        // once it is open.
        dialog->SetTexts(TableText(kTable44 | 56u), HvWString(""), HvWString(""));
        dialog->ClearEdit();
        OpenScreen("DIALOG_EDIT", true);
        dialog->StartEditing();
    } else if (is("NICRIGHT") || is("NICLEFT")) {
        const int32_t n = int32_t(interfaces_.size());
        // The list is empty until LoadMultiplayer has filled it, and the wrap below would then
        // index an empty vector.
        if (n == 0) return;
        selectedInterface_ += is("NICRIGHT") ? 1 : -1;
        // The choice wraps at both ends: with three entries, right from 2 gives 0 and left from 0
        // gives 2.
        if (selectedInterface_ >= n) selectedInterface_ = 0;
        if (selectedInterface_ < 0) selectedInterface_ = n - 1;
        if (HvContainer* restart = AsBox(FindNestedComponent(HvWString("MULTIPLAYER"), HvWString("RESTART_BOX"))))
            ScreenText::Set(restart->FindComponent("NICTEXT"), interfaces_[size_t(selectedInterface_)]);
    } else if (is("REMOTE")) {
        if (o) o->remoteServerAccess = !o->remoteServerAccess;
    } else if (is("FIREWALL")) {
        if (o) o->behindFirewall = !o->behindFirewall;
    }
}

// Copies what the tab shows into working_, which must be set. A field whose component was not
// found keeps its option unchanged.
void UIOptions::ApplyMultiplayerTexts()
{
    OrlOptions& o = *working_;
    if (chatBox_ && chatStart_ >= 0) {
        for (int32_t i = 0; i < OrlOptions::kChatMessageCount; ++i) {
            o.chatMessages[i].text = ScreenText::Get(chatBox_->GetComponentAt(chatStart_ + i));
            HvComponent* sw = teamChatStart_ >= 0 ? chatBox_->GetComponentAt(teamChatStart_ + i) : nullptr;
            // The team flag is read from the switch's visible state, as clicks on it are not
            // tracked in the options; a missing switch counts as off.
            o.chatMessages[i].team = sw && sw->state == kSelected ? 1 : 0;
        }
        o.chatMessageCount = OrlOptions::kChatMessageCount;
    }
    if (portText_) {
        // Only a whole number from 1 to 65535 replaces the port.
        const HvString text = ScreenText::Get(portText_).ToHvString();
        const char* s = text.CStr();
        bool digits = *s != 0;
        long v = 0;
        for (const char* p = s; *p && digits; ++p) {
            if (*p < '0' || *p > '9') digits = false;
            else if ((v = v * 10 + (*p - '0')) > 65535) digits = false;
        }
        if (digits && v >= 1) o.joinPort = uint16_t(v);
    }
    const auto field = [](HvComponent* c) { return ScreenText::Get(c).ToHvString(); };
    if (passwordText_) o.remoteServerPassword = field(passwordText_);
    if (serverNameText_) o.mpGameName = field(serverNameText_);
    if (motdText_) o.motd = field(motdText_);
    if (playerNameText_) o.SetPlayerName(field(playerNameText_));
    if (networkText_) o.preferredIP = field(networkText_);
}

// Announces changes that are already in live_, so it must run after the new options are copied
// there, with the old name saved beforehand. Without a player, live options or a message manager
// nothing is sent.
void UIOptions::SendMultiplayerMessages(bool hadPlayer, int8_t playerId, const HvString& oldName, bool serverChanged)
{
    OrlScreenServices& services = OrlScreenServices::Get();
    if (!hadPlayer || !live_) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    if (!(live_->playerName == oldName)) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgPlayerName)) {
            m->AddParam(HvChar::Create(playerId));
            m->AddParam(HvStr::Create(live_->playerName));
            m->SetRecipientsRelation2(1);
            router->PostAndRelease(m);
        }
    }
    if (serverChanged && services.IsHosting()) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgServerInfo)) {
            m->AddParam(HvUInt::Create(11u));
            m->AddParam(HvStr::Create(live_->mpGameName));
            m->AddParam(HvStr::Create(live_->motd));
            m->AddParam(HvBool::Create(live_->remoteServerAccess));
            m->SetRecipientsRelation1(1);
            router->PostIfLocalRole(1, m, false);
            // PostAndRelease above gives up the reference itself, whereas PostIfLocalRole leaves
            // that to this line.
            m->Release();
        }
    }
}

// --- mods ---

void UIOptions::FillModLists()
{
    availMods_.clear();
    activeMods_.clear();
    availNames_.clear();
    activeNames_.clear();
    if (HvModsSystem* mods = GetModsSystem()) {
        // Fixed mods come first and are left out, so they can be neither switched nor reordered
        // here: if the last fixed one is 1, listing starts at 2.
        for (int32_t i = mods->GetLastFixedMod() + 1; i < mods->GetModCount(); ++i) {
            const HvWString name(mods->GetModName(i).CStr());
            if (mods->IsModActive(i)) {
                activeMods_.push_back(i);
                activeNames_.push_back(name);
            } else {
                availMods_.push_back(i);
                availNames_.push_back(name);
            }
        }
    }
    ShowModLists();
}

void UIOptions::ShowModLists()
{
    FillPager(activeList_, activeNames_, "AC_0");
    FillPager(availList_, availNames_, "AV_0");
}

void UIOptions::OnModsClick(const HvWString& name)
{
    // Moves the selected entry to the end of the other list. Indexes and names are parallel
    // vectors and must change together; the mods system itself is untouched until ApplyMods.
    const auto move = [&](HvPager* from, std::vector<int32_t>& fromIdx, std::vector<HvWString>& fromNames,
                          std::vector<int32_t>& toIdx, std::vector<HvWString>& toNames) {
        const int32_t i = from ? from->firstVisible + from->selectedRow : -1;
        if (i >= 0 && size_t(i) < fromIdx.size()) {
            toIdx.push_back(fromIdx[size_t(i)]);
            toNames.push_back(fromNames[size_t(i)]);
            fromIdx.erase(fromIdx.begin() + i);
            fromNames.erase(fromNames.begin() + i);
            modsChanged_ = true;
        }
        ShowModLists();
    };
    if (name.StartsWith(u"SWAP0")) {
        move(availList_, availMods_, availNames_, activeMods_, activeNames_);
    } else if (name.StartsWith(u"SWAP1")) {
        move(activeList_, activeMods_, activeNames_, availMods_, availNames_);
    } else if (name.StartsWith(u"PRIORITY")) {
        const int32_t i = activeList_ ? activeList_->firstVisible + activeList_->selectedRow : -1;
        // The entry trades places with the one below it, so the last has nowhere to go: of three
        // mods, index 2 fails the test.
        if (i >= 0 && i + 1 < int32_t(activeMods_.size())) {
            std::swap(activeMods_[size_t(i)], activeMods_[size_t(i) + 1]);
            std::swap(activeNames_[size_t(i)], activeNames_[size_t(i) + 1]);
            modsChanged_ = true;
        }
        ShowModLists();
    } else if (name.StartsWith(u"AC_") || name.StartsWith(u"AV_")) {
        HvPager* list = name.StartsWith(u"AC_") ? activeList_ : availList_;
        if (!list) return;
        const HvComponent* row = list->FindComponent(name);
        if (!row || row->frameIndex == 0xFFFFFFFFu) return;
        list->selectedRow = int32_t(row->frameIndex);
        list->UpdateButtons();
    }
}

// Hands the two lists to the mods system, saves its settings and reloads the game data. Without a
// mods system it returns before the surface is released, so release and restore stay paired.
void UIOptions::ApplyMods()
{
    HvModsSystem* mods = GetModsSystem();
    if (!mods) return;
    if (HvContainer* root = parent) root->ReleaseSurface();
    for (int32_t i : availMods_) mods->DeactivateMod(i);
    const int32_t first = mods->GetLastFixedMod() + 1;
    for (size_t j = 0; j < activeMods_.size(); ++j) {
        mods->ActivateMod(activeMods_[j]);
        // Positions follow the fixed mods in list order: with the last fixed mod at 1, active mods
        // 5 and 3 get positions 2 and 3.
        mods->SetModOrder(activeMods_[j], first + int32_t(j));
    }
    // Both lists hold mod indexes, so sorting waits until the loops have finished using them.
    mods->SortMods();
    // A failed save is only logged; the data is still reloaded with the new choice.
    if (!mods->SaveSettings()) HvLog::Line("UIOptions: the mods settings could not be saved");
    OrlScreenServices::Get().ReloadData();
    if (HvContainer* root = parent) root->RestoreSurface();
}
