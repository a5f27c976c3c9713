// The password of a private group, asked before the room window joins it
// (template 204): the prompt, the edit box, ok, cancel, close "x" and help
// "?". The box takes 15 characters, as many as the create-session dialog
// lets a password have, so every private session can be joined.
#pragma once

#include <string>

#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"

inline constexpr UINT IDD_PRIVATE = 204;
inline constexpr int IDC_PRIVATE_PROMPT = 312;
inline constexpr int IDC_PRIVATE_PASSWORD = 313;
inline constexpr int IDC_PRIVATE_OK = 314;
inline constexpr int IDC_PRIVATE_CANCEL = 315;
inline constexpr int IDC_PRIVATE_HELP = 324;
inline constexpr int IDC_PRIVATE_CLOSE = 325;

class CDialogPrivate : public VoDialog {
public:
    static constexpr int kMaxPassword = 15;

    explicit CDialogPrivate(CWnd* parent = nullptr);

    // After IDOK: what was typed.
    const std::string& Password() const { return m_password; }
    // The tip of a control, empty for none.
    std::string TipFor(int controlId) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    std::string Text(const char* key) const;

    VoEdit m_edit;
    VoStatic m_prompt;
    VoButton m_ok, m_cancel, m_help, m_close;
    std::string m_password;
};
