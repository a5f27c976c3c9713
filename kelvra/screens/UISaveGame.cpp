/*
 * Lets the player write a new save, overwrite a listed one or delete one. Showing the dialog
 * enters the in-game panel and refills the list; choosing a row fills in the picture, description
 * and name. Overwriting and deleting go through a shared yes/no dialog, with pending_ holding the
 * action until YES arrives. Both ways of saving end in PostSave, which posts a message with the
 * file name and closes the dialog.
 */
#include "screens/UISaveGame.h"

#include <cstdio>
#include <cwctype>
#include <filesystem>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/InGamePanel.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

std::string UISaveGame::NextFreeSaveName(const std::string& folder)
{
    std::error_code ec;
    // The lowest free number wins, so gaps are reused: with save0000.sav and save0002.sav present
    // the result is save0001.sav. Once all numbers are taken, the one fixed name below is
    // returned.
    for (int32_t i = 0; i <= kLastNumber; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save%04d.sav", int(i));
        if (!std::filesystem::exists(std::filesystem::path(folder) / name, ec)) return name;
    }
    return "save_max.sav";
}

bool UISaveGame::NameAllowsNewSave(const HvWString& name)
{
    if (name.Length() == 0) return false;
    // Only the first character counts: it must be printable and not a space, so " a" is refused
    // and "a " is accepted.
    const wint_t first = wint_t(name[0]);
    return std::iswprint(first) && !std::iswspace(first);
}

void UISaveGame::Activate()
{
    HvDialog::Activate();
    text_ = ScreenText::FindLogged(*this, "INFO", "TEXT");
    mapShot_ = dynamic_cast<HvPicture*>(ScreenText::FindLogged(*this, "INFO", "MAP_SHOTS"));
    list_ = dynamic_cast<HvPager*>(ScreenText::FindLogged(*this, "BOX", "SAVE_LIST"));
    nameField_ = ScreenText::FindLogged(*this, "GAME_NAME");
}

void UISaveGame::EnableActions(bool on)
{
    for (const char* b : {"SAVE_GAME", "DELETE"})
        if (HvComponent* c = FindComponent(b)) c->SetFlag(kEnabled, on);
}

void UISaveGame::SetVisible(bool visible)
{
    const bool was = IsVisible();
    HvDialog::SetVisible(visible);
    ScreenText::Set(text_, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    // The text and picture are cleared on each call, but the rest runs only on a real change, so
    // that Enter and Leave of the panel stay paired.
    if (visible == was) return;
    if (!visible) {
        InGamePanel::Leave(true);
        return;
    }
    InGamePanel::Enter();
    Refill();
    if (saves_.empty()) {
        if (HvComponent* c = FindComponent("NEW_SAVE_GAME")) c->SetFlag(kEnabled, false);
        ClickComponent(HvWString("GAME_NAME"));
    } else {
        ScreenText::Set(nameField_, saves_.front().header.title);
        if (HvComponent* c = FindComponent("NEW_SAVE_GAME"))
            c->SetFlag(kEnabled, NameAllowsNewSave(ScreenText::Get(nameField_)));
    }
    InGamePanel::Centre(*this);
}

void UISaveGame::Refill()
{
    // The remembered row belongs to the old list contents and is dropped before they are replaced.
    chosen_ = nullptr;
    SPLoadGame::FillSaveList(saves_, list_);
    if (saves_.empty()) {
        EnableActions(false);
        if (mapShot_) mapShot_->SetImage("");
        ScreenText::Set(text_, HvWString(""));
        return;
    }
    if (HvComponent* first = list_ ? list_->FindComponent("SAVE0") : nullptr) list_->SendClick(first);
}

void UISaveGame::Choose(HvComponent* row)
{
    if (!row || !list_ || row->frameIndex == 0xFFFFFFFFu) return;
    chosen_ = row;
    // The selection must be set before Selected is called, since that finds the entry through the
    // list.
    list_->selectedRow = int32_t(row->frameIndex);
    list_->UpdateButtons();
    const SaveListEntry* s = SPLoadGame::Selected(saves_, list_);
    if (!s) return;
    if (mapShot_) mapShot_->SetImage(OrlScreenServices::Get().GetMapShot(s->header.missionFile.CStr()).c_str());
    EnableActions(true);
    ScreenText::Set(text_, s->header.description);
    ScreenText::Set(nameField_, s->header.title);
}

void UISaveGame::Ask(const char* action, uint32_t text)
{
    auto* ask = parent ? dynamic_cast<HvDialog*>(parent->FindComponent("DIALOG_YESNO_ACTION")) : nullptr;
    if (!ask || !SPLoadGame::Selected(saves_, list_)) return;
    // The answer arrives as a plain YES without saying what was asked, so the action is kept here.
    // Nothing is asked when no save is selected.
    pending_ = HvWString(action);
    ask->SetTexts(InGamePanel::Text(text), HvWString(""), HvWString(""));
    InGamePanel::Centre(*ask);
    OpenScreen("DIALOG_YESNO_ACTION", true);
}

void UISaveGame::PostSave(const std::string& fileName)
{
    // The typed title goes to the services before the message is posted, as the message carries
    // only the file name.
    OrlScreenServices::Get().SetSaveName(ScreenText::Get(nameField_));
    if (HvGameMessage* m = HvGameMessage::Create(kMsgSave)) {
        m->AddParam(HvStr::Create(HvString(fileName.c_str())));
        InGamePanel::Post(m);
    }
    Close();
}

void UISaveGame::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgTyped) {
        // The field takes in the typed character first; testing the name earlier would judge the
        // old text.
        if (nameField_) nameField_->HandleGameMessage(message);
        if (HvComponent* c = FindComponent("NEW_SAVE_GAME"))
            c->SetFlag(kEnabled, NameAllowsNewSave(ScreenText::Get(nameField_)));
        return;
    }
    if (id == HvScreen::kMsgBack) {
        Close();
        return;
    }
    if (id != HvScreen::kMsgClicked) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    HvComponent* child = HvScreen::ClickedComponent(message);
    const HvWString name = HvScreen::ClickedName(message);
    if (name == HvWString("CANCEL")) {
        Close();
    } else if (name == HvWString("SAVE_GAME")) {
        Ask("SAVE_GAME", kOverwriteText);
    } else if (name == HvWString("DELETE")) {
        Ask("DELETE", SPLoadGame::kDeleteText);
    } else if (name == HvWString("YES")) {
        const SaveListEntry* s = SPLoadGame::Selected(saves_, list_);
        if (!s) return;
        if (pending_ == HvWString("SAVE_GAME")) {
            // Overwriting means saving under the selected entry's own file name, with the folder
            // stripped from its path.
            PostSave(std::filesystem::path(s->path).filename().string());
        } else if (pending_ == HvWString("DELETE")) {
            SPLoadGame::DeleteSave(s->path);
            Refill();
        }
    } else if (name == HvWString("NEW_SAVE_GAME")) {
        if (!NameAllowsNewSave(ScreenText::Get(nameField_))) return;
        PostSave(NextFreeSaveName(OrlScreenServices::Get().CurrentSaveFolder()));
    } else if (child && list_ && child->parent == list_ && name.StartsWith(u"SAVE")) {
        Choose(child);
    }
}
