// UIKeyCaptureDialog (type 42, the root's "DIALOG_KEYMAP"): captures one key
// for the binding the options screen copied into it. While shown, the input
// manager reports every newly pressed input as message 194; the dialog
// keeps the code, closes and hands the same message to its opener. The menu
// key (63) is never taken, nor the left mouse button (54) while "CANCEL" has
// the focus, so clicking "CANCEL" closes without a key.
//
// The title is the prompt 0x02C0002A filled through the string manager's
// placeholders (%0 the action, %1 the first key in quotes, %2 ",", %3 the
// second key in quotes): the texts are arguments, never a format.
// Main thread only.
#pragma once

#include <cstdint>

#include "screens/UIOptions.h"
#include "ui/widgets/HvDialog.h"

class UIKeyCaptureDialog : public HvDialog {
public:
    static constexpr uint32_t kPromptText = 0x02C0002Au;
    static constexpr int32_t kMenuKey = 63;
    static constexpr int32_t kLeftButton = 54;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void BuildTitle();
    // The title for a binding's text ("action,key1,key2"); empty unless it
    // has two or three parts.
    static HvWString TitleFor(const HvWString& description);

    UIOptionsKeyBinding binding;
    int32_t capturedKey = 0;
    bool cancelHighlighted = false;

private:
    HvComponent* title_ = nullptr;
    UIOptions* options_ = nullptr;
};
