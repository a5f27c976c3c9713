// The new session's name, number of players, privacy and password, and —
// when the game has room types to choose from — its game mode (template
// 206). The room window fills it with the game and the games offered, runs
// it, and builds the create request from what it gives after OK.
#pragma once

#include <string>
#include <vector>

#include "Cenrick/GameInfo.h"
#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"

inline constexpr UINT IDD_CREATE_SESSION = 206;
inline constexpr int IDC_CREATE_NAME = 305;
inline constexpr int IDC_CREATE_PLAYERS = 306;
inline constexpr int IDC_CREATE_PRIVATE = 307;
inline constexpr int IDC_CREATE_PASSWORD = 308;
inline constexpr int IDC_CREATE_SPIN = 309;
inline constexpr int IDC_CREATE_OK = 310;
inline constexpr int IDC_CREATE_CANCEL = 311;
inline constexpr int IDC_CREATE_NAME_LABEL = 316;
inline constexpr int IDC_CREATE_PLAYERS_LABEL = 317;
inline constexpr int IDC_CREATE_PRIVATE_LABEL = 318;
inline constexpr int IDC_CREATE_PASSWORD_LABEL = 319;
inline constexpr int IDC_CREATE_HELP = 322;
inline constexpr int IDC_CREATE_CLOSE = 323;
inline constexpr int IDC_CREATE_MODE_LABEL = 328;
inline constexpr int IDC_CREATE_MODE = 329;

namespace mirrendel {
// Letters, digits, the blank and ' " @ - _ ( ) [ ] { } = + < > # ~ * % $ & ! . , : ; / ^
bool AllowedInSessionText(char c);
} // namespace mirrendel

class CDialogCreateSession : public VoDialog {
public:
    static constexpr int kMaxName = 30;
    static constexpr int kMaxPassword = 15;

    explicit CDialogCreateSession(CWnd* parent = nullptr);

    // Before the dialog runs.
    void SetGameKey(const std::string& key) { m_gameKey = key; }
    void SetGames(std::vector<const GameInfo*> games) { m_games = std::move(games); }

    // After OK. The password is empty for a session that is not private.
    const std::string& Name() const { return m_name; }
    const std::string& Password() const { return m_password; }
    int Players() const { return m_players; }
    const std::string& GameKey() const { return m_gameKey; }
    int MinPlayers() const { return m_minPlayers; }
    int MaxPlayers() const { return m_maxPlayers; }

    // The heights with and without the password row, the game-mode row's.
    int HeightWithPassword() const { return m_heightWith; }
    int HeightWithoutPassword() const { return m_heightWithout; }
    int ModsHeight() const { return m_modsHeight; }
    // Characters refused by the filter so far (each would beep).
    int Refusals() const { return m_refusals; }
    std::string TipFor(int controlId) const;

protected:
    BOOL VoInit() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    std::string Text(const char* key) const;
    void Filter(VoEdit& edit);
    void OnPrivate();
    void OnGameMode();
    void SetHeight(int height);
    void Refuse(const std::string& key, CWnd& focus);

    VoEdit m_editName, m_editPlayers, m_editPassword;
    VoButtonCheckbox m_private;
    VoSpinButtonCtrl m_spin;
    VoButton m_ok, m_cancel, m_help, m_close;
    VoStatic m_labelName, m_labelPlayers, m_labelPrivate, m_labelPassword, m_labelMode;
    VoComboBox m_mode;

    std::vector<const GameInfo*> m_games;
    std::string m_gameKey, m_name, m_password;
    int m_players = 0, m_minPlayers = 0, m_maxPlayers = 0;
    int m_heightWith = 0, m_heightWithout = 0, m_modsHeight = 0;
    // From the skin's tiles; -1 when it gives none.
    int m_skinWith = -1, m_skinWithout = -1, m_skinMods = -1;
    int m_refusals = 0;
    bool m_filtering = false;
};
