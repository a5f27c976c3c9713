// CoGameConfig: the process's one game-configuration object, turned to one
// game at a time by Initialize. It fills a page the caller owns with the
// game's location box (folder and executable, a detect button for games of
// types 2 and 3) and its versions box, writes the location back when the page
// is left, and expands the game's command-line templates for the game starter.
//
// The nine controls it makes are its own: a new CreateGameConfigDlg replaces
// them, and destroying the object destroys the windows that still exist.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Cenrick/GameInfo.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoGameConfig.h"
#include "Cenrick/ICoGameFinder.h"
#include "Cenrick/ICoSupportedGames.h"
#include "com/ClassFactory.h"
#include "gdi/Gdi.h"
#include "markwell/Markwell.h"

struct IFinder;

constexpr int IDC_GAMECONFIG_DETECT = 260;
constexpr int IDC_GAMECONFIG_LOCATION = 261;
constexpr int IDC_GAMECONFIG_VERSIONS = 293;
constexpr int IDC_GAMECONFIG_GAME_CAPTION = 294;
constexpr int IDC_GAMECONFIG_GAME_VERSION = 295;
constexpr int IDC_GAMECONFIG_TQ_CAPTION = 296;
constexpr int IDC_GAMECONFIG_TQ_VERSION = 297;

class CoGameConfig final : public ICoGameConfig {
public:
    // Makes the version finder ("Revisk.Finder"); the default goes through COM.
    using FinderMaker = std::function<HRESULT(IFinder** finder)>;

    // The three components; a null one is made through COM (its failure is
    // not reported).
    CoGameConfig(com::ModuleCount& module, ICoSupportedGames* games = nullptr, ICoAppInfo* app = nullptr,
                 ICoGameFinder* finder = nullptr);
    ~CoGameConfig();
    static CoGameConfig* Make(com::ModuleCount& module) { return new CoGameConfig(module); }

    void SetFinderMaker(FinderMaker maker) { makeFinder_ = std::move(maker); }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return refs_.AddRef(); }
    ULONG Release() override { return refs_.Release(); }

    HRESULT CreateGameConfigDlg(LONG lOptions, HWND hWnd, BSTR* strData) override;
    HRESULT GetGameConfig(BSTR strSection, LONG* lMode, BSTR* strConfig) override;
    HRESULT Initialize(BSTR strGame, BSTR strXmlFile) override;
    HRESULT OnCommand(LONG wParam, LONG lParam) override;
    HRESULT OnKillActive() override;

    // The template with its tokens replaced (the game starter's expansion).
    std::string ExpandTemplate(const std::string& pattern);

private:
    enum Control { kLocationGroup, kDetect, kLocationCaption, kLocation, kVersionsGroup, kGameCaption, kGameVersion,
                   kTqCaption, kTqVersion, kControls };
    std::string Extended(const char* key);
    std::string VersionsFile();
    // Loaded finder, or null.
    IFinder* LoadFinder(const std::string& exePath);
    HWND MakeControl(Control which, const char* className, const char* text, DWORD style, DWORD exStyle, int id,
                     RECT r);
    void DestroyControl(Control which);
    void MakeLocationBox();
    void MakeVersionsBox();

    com::SingletonRefCount refs_;
    std::unique_ptr<CMyXML> xml_;
    bool loaded_ = false;
    LONG installed_ = 0;
    HWND parent_ = nullptr;
    std::string keyName_, unused_;
    HFONT font_ = nullptr;
    ICoSupportedGames* games_ = nullptr;
    ICoAppInfo* app_ = nullptr;
    ICoGameFinder* finder_ = nullptr;
    GameInfo record_;
    HWND controls_[kControls] = {};
    FinderMaker makeFinder_;
};
