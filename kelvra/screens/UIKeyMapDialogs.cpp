/*
 * Lists the key-map files of the save folder and loads, saves or deletes one of them. Refresh
 * fills files_ and the pager's items in the same order, and ChosenFile relies on that to turn a
 * row into a path. Questions go to shared dialogs that don't return an answer: it arrives later as
 * a click, which ClickName reduces to "YES". The save dialog therefore records in pendingAction
 * what a "YES" will confirm.
 */
#include "screens/UIKeyMapDialogs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/HvFileData.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "screens/HvScreen.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "screens/UIOptions.h"
#include "ui/OrlUIConsole.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvPager.h"

namespace {

HvWString Upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return HvWString(u.c_str());
}

// With an argument the text is formatted, otherwise it is fetched as it is; without a string
// manager the result is empty.
HvWString TextOf(uint32_t id, const HvWString* argument = nullptr)
{
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings) return HvWString("");
    return argument ? strings->FormatText(id, argument->GetBuffer()) : strings->GetText(id);
}

} // namespace

void UIKeyMapDialog::Activate()
{
    HvDialog::Activate();
    HvComponent* box = FindComponent("BOX");
    list_ = box && box->AsContainer() ? dynamic_cast<HvPager*>(box->AsContainer()->FindComponent("SAVE_LIST")) : nullptr;
    options_ = parent ? dynamic_cast<UIOptions*>(parent->FindComponent("OPTIONS")) : nullptr;
}

bool UIKeyMapDialog::Load(HvUILoad& load)
{
    if (!HvDialog::Load(load)) return false;
    // The dialog starts hidden, and since hiding doesn't call Refresh, the folder isn't read until
    // the first show.
    SetVisible(false);
    return true;
}

void UIKeyMapDialog::SetVisible(bool visible)
{
    HvDialog::SetVisible(visible);
    if (visible) Refresh();
}

void UIKeyMapDialog::Refresh()
{
    // Row and files are dropped together, as a row kept from the old list could stand for another
    // file in the new one.
    selectedRow_ = nullptr;
    files_.clear();
    const std::string folder = OrlScreenServices::Get().DefaultSaveFolder();
    std::error_code ec;
    if (!folder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            // The error code turns a folder that can't be opened into an empty list instead of an
            // exception.
            const std::filesystem::path& p = entry.path();
            std::string ext = p.extension().string();
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".keys" && entry.is_regular_file(ec)) files_.push_back(p.string());
        }
    // Must come before the items are built, since both lists share their indices. The order is by
    // character code: "B.keys" comes before "a.keys".
    std::sort(files_.begin(), files_.end());
    if (list_) {
        list_->firstVisible = 0;
        list_->selectedRow = 0;
        list_->firstRowName = HvWString("SAVE0");
        list_->items.clear();
        for (const std::string& f : files_) list_->items.push_back(Upper(std::filesystem::path(f).stem().string()));
        list_->itemCount = int32_t(list_->items.size());
        list_->Fill();
        list_->UpdateButtons();
    }
    UpdateButtons();
}

std::string UIKeyMapDialog::ChosenFile() const
{
    // The pager's row counts from the first visible entry: with firstVisible 5 and row 2 the path
    // is files_[7]. Refresh sets the row to 0 without a click, so selectedRow_, not this result,
    // tells whether the user picked something.
    const int32_t i = list_ ? list_->firstVisible + list_->selectedRow : -1;
    return i >= 0 && size_t(i) < files_.size() ? files_[size_t(i)] : std::string();
}

HvWString UIKeyMapDialog::ClickName(HvGameMessage* message) const
{
    HvComponent* child = HvScreen::ClickedComponent(message);
    if (!child) return HvWString("");
    // Rows reach here through the pager and "BOX": they are this dialog's.
    for (const HvContainer* c = child->parent; c; c = c->parent)
        if (c == this) return child->name;
    // A click from outside this dialog keeps only its confirming answer. A "CANCEL" in a shared
    // dialog becomes "", so HandleCommon doesn't close this dialog for it.
    if (child->name == HvWString("YES") || child->name == HvWString("OK")) return HvWString("YES");
    return HvWString("");
}

void UIKeyMapDialog::Select(HvComponent* row)
{
    // An index of 0xFFFFFFFF marks a component that is no list row; the earlier selection then
    // stays.
    if (!row || !list_ || row->frameIndex == 0xFFFFFFFFu) return;
    selectedRow_ = row;
    list_->selectedRow = int32_t(row->frameIndex);
    list_->UpdateButtons();
    UpdateButtons();
}

void UIKeyMapDialog::EnableButtons(const char* const* names, int count)
{
    // Names the dialog doesn't contain are skipped; the rest are enabled only while a row is
    // selected.
    for (int i = 0; i < count; ++i)
        if (HvComponent* b = FindComponent(names[i])) b->SetFlag(kEnabled, selectedRow_ != nullptr);
}

void UIKeyMapDialog::Ask(uint32_t text2, const HvWString& argument)
{
    auto* ask = parent ? dynamic_cast<HvDialog*>(parent->FindComponent("DIALOG_YESNO")) : nullptr;
    if (!ask) return;
    // The texts are set before the dialog opens. The argument fills the middle text, normally the
    // name of the file concerned.
    ask->SetTexts(TextOf(kAskTitle), TextOf(text2, &argument), TextOf(kAskFooter));
    OpenScreen("DIALOG_YESNO", true);
}

bool UIKeyMapDialog::HandleCommon(HvGameMessage* message, HvWString& name)
{
    if (!message) return true;
    if (message->GetId() == HvScreen::kMsgBack) {
        Close();
        return true;
    }
    if (message->GetId() != HvScreen::kMsgClicked) {
        HvContainer::HandleGameMessage(message);
        return true;
    }
    name = ClickName(message);
    if (name == HvWString("CANCEL")) {
        Close();
        return true;
    }
    // Only a click other than "CANCEL" gets here. The name may be empty, which matches none of the
    // callers' branches.
    return false;
}

void UIKeyMapDialog::ReportWriteFailed()
{
    auto* info = parent ? dynamic_cast<HvDialog*>(parent->FindComponent("DIALOG_INFO")) : nullptr;
    if (!info) return;
    info->SetTexts(TextOf(kWriteFailedText), HvWString(""), HvWString(""));
    OpenScreen("DIALOG_INFO", true);
}

void UIKeyMapDialog::AskDelete() { Ask(kDeleteText, ScreenText::Get(selectedRow_)); }

void UIKeyMapDialog::DeleteChosen()
{
    const std::string path = ChosenFile();
    if (!path.empty()) {
        // The file finder is told to close the path first, because some systems refuse to remove
        // an open file.
        if (HvFileData* finder = HvFileData::Get()) finder->Close(HvString(path.c_str()));
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    // Runs even if the removal failed, so the list shows what the folder really holds.
    Refresh();
}

// --- load ---

void UIKeyMapLoad::UpdateButtons()
{
    static const char* const kButtons[] = {"LOAD", "DELETE"};
    EnableButtons(kButtons, 2);
}

void UIKeyMapLoad::HandleGameMessage(HvGameMessage* message)
{
    HvWString name;
    if (HandleCommon(message, name)) return;
    if (name == HvWString("LOAD")) {
        const std::string path = ChosenFile();
        if (path.empty()) return;
        OrlScreenServices::Get().LoadKeyMap(path);
        if (options_ && options_->GetWorkingCopy())
            options_->GetWorkingCopy()->keyFileName = HvFileName(std::filesystem::path(path).filename().c_str());
        // Called after the load, so the options screen shows the new bindings.
        if (options_) options_->ShowCurrentKeyMap();
        Close();
    } else if (name == HvWString("DELETE")) {
        if (selectedRow_) AskDelete();
    } else if (name == HvWString("YES")) {
        // Deleting is the only question this dialog asks, so "YES" needs no record of what was
        // pending.
        DeleteChosen();
    } else if (name.StartsWith(u"SAVE")) {
        Select(HvScreen::ClickedComponent(message));
    }
}

// --- save ---

void UIKeyMapSave::UpdateButtons()
{
    static const char* const kButtons[] = {"SAVE", "DELETE"};
    EnableButtons(kButtons, 2);
}

void UIKeyMapSave::SetVisible(bool visible)
{
    if (visible) pendingAction = 0;
    UIKeyMapDialog::SetVisible(visible);
}

// Runs on the edit dialog's "YES" and, if the name is already listed, a second time on the "YES"
// to the overwrite question. overwriteAsked makes the second run skip the search and write; the
// name is read from the edit field each time.
void UIKeyMapSave::SaveTyped()
{
    auto* edit = parent ? dynamic_cast<HvEditDialog*>(parent->FindComponent("DIALOG_EDIT")) : nullptr;
    const HvString typed = edit ? ScreenText::Get(edit->FindComponent("EDIT")).ToHvString() : HvString("");
    if (typed.Length() == 0) return;
    // ".keys" forced: an extension typed is replaced.
    std::string base = typed.CStr();
    // "my.cfg" becomes "my.keys" and "a.b.c" becomes "a.b.keys". A dot in first place is kept, so
    // ".cfg" becomes ".cfg.keys".
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    const std::string name = base + ".keys";
    if (!overwriteAsked) {
        const HvWString upper = Upper(base);
        if (list_)
            for (const HvWString& item : list_->items)
                if (item == upper) {
                    Ask(kOverwriteText, upper);
                    overwriteAsked = true;
                    return;
                }
    }
    const std::string folder = OrlScreenServices::Get().DefaultSaveFolder();
    // An empty folder is refused, since the joined path would otherwise start at the root
    // directory.
    const bool plain = OrlUIConsole::IsPlainFileName(name) && !folder.empty();
    if (plain && options_ && options_->SaveKeyMapToFile(folder + "/" + name)) {
        if (OrlOptions* live = OrlScreenServices::Get().GetOptions()) live->keyFileName = HvFileName(name.c_str());
        overwriteAsked = false;
        Close();
        return;
    }
    ReportWriteFailed();
}

void UIKeyMapSave::HandleGameMessage(HvGameMessage* message)
{
    HvWString name;
    if (HandleCommon(message, name)) return;
    if (name == HvWString("YES")) {
        if (pendingAction == 0) {
            const std::string path = ChosenFile();
            if (path.empty() || !options_) return;
            if (OrlOptions* working = options_->GetWorkingCopy())
                working->keyFileName = HvFileName(std::filesystem::path(path).filename().c_str());
            if (!options_->SaveKeyMapToFile(path)) {
                // An overwrite that fails is reported as a new name's is.
                ReportWriteFailed();
                return;
            }
            Close();
        } else if (pendingAction == 1) {
            SaveTyped();
        } else if (pendingAction == 2) {
            DeleteChosen();
        }
    } else if (name == HvWString("SAVE")) {
        // Set before asking, because the later "YES" doesn't say which question it answers.
        pendingAction = 0;
        if (selectedRow_) Ask(kOverwriteText, ScreenText::Get(selectedRow_));
    } else if (name == HvWString("NEW_SAVE")) {
        pendingAction = 1;
        // A new name needs its own overwrite question, so an earlier confirmation is dropped.
        overwriteAsked = false;
        auto* edit = parent ? dynamic_cast<HvEditDialog*>(parent->FindComponent("DIALOG_EDIT")) : nullptr;
        if (!edit) return;
        edit->SetTexts(TextOf(kNameText), HvWString(""), HvWString(""));
        edit->SetEditMaxLength(kMaxTypedName);
        edit->ClearEdit();
        OpenScreen("DIALOG_EDIT", true);
        edit->StartEditing();
    } else if (name == HvWString("DELETE")) {
        pendingAction = 2;
        if (selectedRow_) AskDelete();
    } else if (name.StartsWith(u"SAVE")) {
        // Rows are named "SAVE0" and up, so this prefix test has to follow the exact "SAVE", which
        // it would also match.
        Select(HvScreen::ClickedComponent(message));
    }
}
