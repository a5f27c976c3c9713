// The key-map dialogs, children of the root that the options screen opens:
// UIKeyMapLoad (type 55, "LOAD_KEYS") loads a listed ".keys" file of the
// default save folder into the current key mapping; UIKeyMapSave (type 54,
// "SAVE_KEYS") saves the bindings being edited over a listed file or under a
// typed name. Both list the folder's ".keys" files in the pager
// "BOX"/"SAVE_LIST" (rows "SAVE0" on) by their upper-cased base names, and
// delete the listed file after "DIALOG_YESNO" asks.
//
// Decisions:
// - The files are listed in name order (the folder's own order differs
//   between file systems).
// - A typed name goes through the console's plain-file-name check with
//   ".keys" forced; a refused name is reported like a failed write
//   ("DIALOG_INFO"), and an overwrite whose write fails is reported too.
//   Names compare case-insensitively.
// - Delete acts on the path the list holds, never on a typed one.
// - The shared edit dialog answers with "OK", taken as its "YES"; the shared
//   dialogs' other buttons are not this dialog's own.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/widgets/HvDialog.h"

class HvPager;
class UIOptions;

class UIKeyMapDialog : public HvDialog {
public:
    static constexpr uint32_t kAskTitle = 0x02600059u, kAskFooter = 0x0260005Du;
    static constexpr uint32_t kDeleteText = 0x02C00031u, kOverwriteText = 0x02C00032u;
    static constexpr uint32_t kNameText = 0x02C00034u, kWriteFailedText = 0x02C0005Cu;
    static constexpr int32_t kMaxTypedName = 24;

    void Activate() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;

    // Re-reads the folder and fills the list.
    void Refresh();
    const std::vector<std::string>& GetFiles() const { return files_; }
    // The chosen entry's path ("" when none).
    std::string ChosenFile() const;

protected:
    // The clicked child's name, "YES" for the shared dialogs' answer, "" for
    // their other buttons.
    HvWString ClickName(HvGameMessage* message) const;
    // The cancel command, other messages and "CANCEL" (true: handled); else
    // the clicked name for the dialog's own table.
    bool HandleCommon(HvGameMessage* message, HvWString& name);
    void ReportWriteFailed();
    void Select(HvComponent* row);
    void AskDelete();
    void DeleteChosen();
    void Ask(uint32_t text2, const HvWString& argument);
    void EnableButtons(const char* const* names, int count);
    virtual void UpdateButtons() = 0;

    HvComponent* selectedRow_ = nullptr;
    HvPager* list_ = nullptr;
    std::vector<std::string> files_;
    UIOptions* options_ = nullptr;
};

class UIKeyMapLoad : public UIKeyMapDialog {
public:
    void HandleGameMessage(HvGameMessage* message) override;

private:
    void UpdateButtons() override;
};

class UIKeyMapSave : public UIKeyMapDialog {
public:
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    int32_t pendingAction = 0; // 0 overwrite, 1 typed name, 2 delete
    bool overwriteAsked = false;

private:
    void UpdateButtons() override;
    void SaveTyped();
};
