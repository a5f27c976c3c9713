// The lobby's settings sheet: a General page (toolbar mode, room list view)
// and an Advanced page (list filters, ping display, chat sleep, automatic
// sorting and the game's room type). Pages read their values when first
// shown and write them only when the sheet closes with OK; the shown page's
// index is written on every close. The class names are the client's too:
// the plug-in exports none of them.
#pragma once

#include <memory>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Cenrick/ICoGameConfig.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Limner/PropertySheet.h"
#include "Limner/VoControls.h"

inline constexpr UINT IDD_LOBBY_CONFIG_GENERAL = 3021;
inline constexpr UINT IDD_LOBBY_CONFIG_ADVANCED = 246;
inline constexpr UINT IDD_LOBBY_CONFIG_GAME = 9999;
inline constexpr int IDC_CFG_TOOLBAR_GROUP = 217, IDC_CFG_TOOLBAR_TEXT = 295, IDC_CFG_TOOLBAR_ICON = 296;
inline constexpr int IDC_CFG_VIEW_GROUP = 218, IDC_CFG_VIEW_ICONS = 297, IDC_CFG_VIEW_DETAILS = 299;
inline constexpr int IDC_CFG_ROOM_LABEL = 300, IDC_CFG_ROOM_TYPES = 301;
inline constexpr int IDC_CFG_HIDE_STARTED = 292, IDC_CFG_HIDE_FULL = 294, IDC_CFG_HIDE_BUSY = 293,
                     IDC_CFG_SHOW_TACK = 298, IDC_CFG_NO_CHAT_SLEEP = 302, IDC_CFG_DIGIT_PING = 303,
                     IDC_CFG_IP_PRIVATE = 304, IDC_CFG_SORT_PLAYERS = 305, IDC_CFG_SORT_ROOMS = 306;

class CConfigPropPageGeneral : public CPropertyPage {
public:
    CConfigPropPageGeneral();
    void SetStore(ICoExtendedConfig* config, const std::string& file)
    {
        config_ = config;
        file_ = file;
    }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;

private:
    ICoExtendedConfig* config_ = nullptr;
    std::string file_;
    bool read_ = false;
};

class CConfigPropPageAvanced : public CPropertyPage {
public:
    CConfigPropPageAvanced();
    void SetStore(ICoExtendedConfig* config, ICoSupportedGames* games, const std::string& file, const std::string& game)
    {
        config_ = config;
        games_ = games;
        file_ = file;
        game_ = game;
    }
    int RoomTypeCount() const { return roomTypes_; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;

private:
    void ReadRoomTypes();
    ICoExtendedConfig* config_ = nullptr;
    ICoSupportedGames* games_ = nullptr;
    std::string file_, game_;
    bool read_ = false;
    int roomTypes_ = 0;
};

// The game's own options: an empty page that the configuration component
// fills with the game's controls and whose commands it sees first.
class CConfigPropPageGame : public CPropertyPage {
public:
    // Takes a reference to the game's configuration, initialised for it.
    explicit CConfigPropPageGame(ICoGameConfig* game);
    ~CConfigPropPageGame() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnKillActive() override;

private:
    ICoGameConfig* game_;
};

class CConfigPropertySheet : public CPropertySheet {
public:
    // Flags: PSH_NOAPPLYNOW | PSH_HASHELP, as its openers make it.
    explicit CConfigPropertySheet(CWnd* parent = nullptr);
    ~CConfigPropertySheet() override;
    void SetGameKey(const std::string& key) { game_ = key; }
    void AddPages();
    bool Ready() const { return config_ && app_; }

    CConfigPropPageGeneral m_pageGeneral;
    CConfigPropPageAvanced m_pageAdvanced;
    // The Game page, for a game whose option file is there; else null.
    std::unique_ptr<CConfigPropPageGame> m_pageGame;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    ICoSupportedGames* games_ = nullptr;
    std::string file_, game_;
};
