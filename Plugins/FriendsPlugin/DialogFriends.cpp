// The friends window: construction, skin, start-up and shutdown, the layouts,
// the dispatch of the service's messages, presence, display and docking.
// The tree is in FriendsTree.cpp, the incoming events in FriendsEvents.cpp.
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/HistoryStore.h"

#include <cstring>
#include <cstdlib>
#include <cctype>
#include <strings.h>

#include <algorithm>
#include <string>

#include "Brasswick/SafeFormat.h"
#include "Brasswick/SoundEvents.h"
#include "FriendsPlugin/DialogAddFriendToGroup.h"
#include "FriendsPlugin/DialogHistory.h"
#include "Limner/StatusPopup.h"
#include "shell/DropFiles.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/StatusKeys.h"
#include "Hearthen/IHost.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "Pictrel/PictrelBroker.h"
#include "client/CTqNet.h"
#include "gdi/Canvas.h"

namespace cordeline {

namespace {
constexpr const char* kSoundApp = "Tessary Friends Plugin";
constexpr const char* kSoundEvents[5][2] = {{"TqFriends_IncomingPage", "General.IncomingPage"},
                                            {"TqFriends_IncomingSystem", "General.IncomingSystem"},
                                            {"TqFriends_IncomingChat", "General.IncomingChat"},
                                            {"TqFriends_IncomingFile", "General.IncomingFile"},
                                            {"TqFriends_UserOnline", "General.UserOnline"}};
constexpr const char* kPluginId = "{3FB50047-738F-11D4-A39E-0001023B4289}";

// Skin colours are 0xRRGGBB, window colours 0x00BBGGRR.
COLORREF SwapRedBlue(unsigned long rgb)
{
    return static_cast<COLORREF>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

CString PercentEncoded(const CString& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text.GetString(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return CString(out.c_str());
}

// The status tiles, by value, then the overlays.
const std::pair<int, const char*> kStatusTiles[] = {
    {0, "tiling.img_status_unknown"},      {1, "tiling.img_status_online"},    {2, "tiling.img_status_brb"},
    {3, "tiling.img_status_away"},         {6, "tiling.img_status_pager"},     {7, "tiling.img_status_chat"},
    {9, "tiling.img_status_file"},         {10, "tiling.img_status_systempage"}, {11, "tiling.img_status_offline"},
    {12, "tiling.img_status_invisible"},   {13, "tiling.img_status_coreonline"}, {1000000, "tiling.img_status_gamestart"},
    {14, "tiling.img_group_expand"},       {15, "tiling.img_group_collapsed"}, {16, "tiling.img_group_incoming"},
};

constexpr int kButtonIds[15] = {IDC_FRIENDS_CLOSE,    IDC_FRIENDS_MINIMIZE, IDC_FRIENDS_HELP,    IDC_FRIENDS_STATUS_S,
                                IDC_FRIENDS_STATUS_L, IDC_FRIENDS_ADD_S,    IDC_FRIENDS_ADD_L,   IDC_FRIENDS_INFO_S,
                                IDC_FRIENDS_INFO_L,   IDC_FRIENDS_CONFIG_S, IDC_FRIENDS_CONFIG_L, IDC_FRIENDS_WHOSON_S,
                                IDC_FRIENDS_WHOSON_L, 0,                    0};
constexpr int kSmallButtons[5] = {IDC_FRIENDS_ADD_S, IDC_FRIENDS_INFO_S, IDC_FRIENDS_CONFIG_S, IDC_FRIENDS_STATUS_S,
                                  IDC_FRIENDS_WHOSON_S};
constexpr int kLargeButtons[5] = {IDC_FRIENDS_ADD_L, IDC_FRIENDS_INFO_L, IDC_FRIENDS_CONFIG_L, IDC_FRIENDS_STATUS_L,
                                  IDC_FRIENDS_WHOSON_L};
} // namespace

HWND HostLobbyWindow(IHost* host)
{
    if (host) host->AddRef();
    else if (FAILED(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_ALL, IID_IHost, reinterpret_cast<void**>(&host))))
        host = nullptr;
    if (!host) return nullptr;
    HWND window = nullptr;
    const HRESULT hr = host->Fire_Event(&CLSID_LobbyPlugin, 8, reinterpret_cast<LONG_PTR*>(&window), nullptr);
    host->Release();
    return SUCCEEDED(hr) ? window : nullptr;
}

const FriendsMessages& FriendsMessages::Get()
{
    static const FriendsMessages m{RegisterWindowMessageA("{E64132F0-4849-44df-9D78-1326EF20D269}"),
                                   RegisterWindowMessageA("{31C3585C-F116-4470-8917-335A4080390C}"),
                                   RegisterWindowMessageA("{87FD0B9D-4446-47e5-82A9-0BC14A335554}"),
                                   RegisterWindowMessageA("{104820C9-B1A1-4e04-96EC-94E809C15343}"),
                                   RegisterWindowMessageA("{B893F029-65BD-11d5-A47C-0001023B4289}"),
                                   RegisterWindowMessageA("{E88F43AB-663E-11d5-A47C-0001023B4289}"),
                                   RegisterWindowMessageA("{3F231E19-8446-4ab7-9380-D4F1A82C844C}"),
                                   RegisterWindowMessageA("{A042F56A-89B1-405f-96F9-9130FB34F7E2}")};
    return m;
}

CDialogFriends::CDialogFriends(CWnd* parent)
    : VoSnappableDialogEx(IDD_FRIENDS, parent, ResourceModule()), tree_(ResourceModule())
{
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
    sound_ = [](const char* event) { PlaySoundEvent(event, kSoundApp); };
    findLobby_ = [] { return HostLobbyWindow(nullptr); };
    opener_ = [this](CMessage* event) { OpenEventWindow(event); };
    autoFile_ = [this](CMessage* offer, const CString& target) {
        std::unique_ptr<CMessage> owned(offer);
        OpenReceiveFile(*owned, true, target);
    };
    addUser_ = [this](const CString& name, const std::vector<CString>& groups) {
        CDialogAddFriendToGroup add(this);
        add.SetFriends({{name, 3}});
        add.SetGroupNames(groups);
        add.SetSender(send_);
        add.DoModal();
    };
    if (SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&appInfo_))) &&
        appInfo_) {
        BSTR b = nullptr;
        HRESULT hr = appInfo_->GetCurrentUser(&b);
        userName_ = TakeBstr(hr, b);
        b = nullptr;
        hr = appInfo_->GetCurrentUserConfigFile(&b);
        userConfigFile_ = TakeBstr(hr, b);
        b = nullptr;
        hr = appInfo_->GetAppUserProfilePath(&b);
        profilePath_ = TakeBstr(hr, b);
        b = nullptr;
        hr = appInfo_->GetCurrentIRCNick(&b);
        ircNick_ = TakeBstr(hr, b);
    } else {
        appInfo_ = nullptr;
    }
    for (int i = 0; i < kMoodCount; ++i) moodCommandIds_[i] = kMoodCommandBase + static_cast<UINT>(i);
    systemQueue_.SetQueueId(CString("%SYSTEM%") + userName_);
    systemQueue_.LoadQueue();
    // Stored pages past the bound are the oldest kept.
    while (systemQueue_.GetCount() > kMaxSystemPages) delete systemQueue_.GetNextMessage();
}

CDialogFriends::~CDialogFriends()
{
    if (GetSafeHwnd()) DestroyWindow();
    if (transfer_) transfer_->Release();
    if (appInfo_) appInfo_->Release();
    if (extConfig_) extConfig_->Release();
    if (games_) games_->Release();
}

CString CDialogFriends::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

CString CDialogFriends::TextWith(const char* key, const CString& value) const
{
    // The translation is a format with one "%s"; any other directive is
    // shown as it stands (the text is the language file's, the value a stranger's).
    std::string format = Text(key).GetString();
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value.GetString());
    return CString(format.c_str());
}

LONG CDialogFriends::ReadProfile(const char* section, const CString& key, LONG fallback) const
{
    return ReadConfigLong(extConfig_, userConfigFile_, section, key, fallback);
}

void CDialogFriends::WriteProfile(const char* section, const CString& key, LONG value) const
{
    WriteConfigLong(extConfig_, userConfigFile_, section, key, value);
}

BOOL CDialogFriends::VoInit()
{
    if (!VoSnappableDialogEx::VoInit()) return FALSE;
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(ResourceModule());
    skin->SetCtrlType(CXMLControl::kDialog);
    if (!skin->InitControl(IDD_FRIENDS)) return TRUE;
    const CString delta = skin->GetSafeElementText("private.treedeltay");
    if (!delta.IsEmpty()) treeDeltaY_ = std::atoi(delta.GetString());
    PictrelBroker* broker = GetImgBroker();
    const CString treeImage = skin->GetSafeElementText("tiling.treeimage");
    if (!treeImage.IsEmpty() && treeSheet_ == PictrelBroker::kNoId)
        treeSheet_ = broker->SetTileImage(treeImage.GetString(), skin->GetCtrlSize("tiling.treetilesize"));
    const CString images = skin->GetSafeElementText("tiling.moodstatusimages");
    if (!images.IsEmpty() && imageSheet_ == PictrelBroker::kNoId)
        imageSheet_ = broker->SetTileImage(images.GetString(), skin->GetCtrlSize("tiling.moodstatustilesize"));
    POINT tile{};
    CString source;
    CSize size;
    if (skin->GetTileInfo("tiling.bottom", tile, source, size)) bottomTile_ = tile;
    if (skin->GetTileInfo("tiling.simple", tile, source, size)) simpleTile_ = tile;
    const CString top = skin->GetSafeElementText("private.simplebtntopoffset");
    if (!top.IsEmpty()) simpleButtonsTopOffset_ = std::atoi(top.GetString());
    const CString spacing = skin->GetSafeElementText("private.simplebtnspacing");
    if (!spacing.IsEmpty()) simpleButtonsSpacing_ = std::atoi(spacing.GetString());
    LoadImages();
    const unsigned long childBack = skin->GetRGBColor("color.childbackground");
    const unsigned long offline = skin->GetRGBColor("color.offline");
    backgroundColor_ = SwapRedBlue(childBack);
    offlineColor_ = SwapRedBlue(offline);
    textColor_ = SwapRedBlue(skin->GetRGBColor("color.text"));
    return TRUE;
}

void CDialogFriends::LoadImages()
{
    // The reader is set to this window's section by the caller.
    CXMLControl* skin = GetXMLParser(ResourceModule());
    POINT tile{};
    CString source;
    CSize size;
    for (const auto& [value, key] : kStatusTiles)
        statusImages_[static_cast<unsigned>(value)] =
            skin->GetTileInfo(key, tile, source, size) ? tile : POINT{-1, -1};
    if (skin->GetTileInfo("tiling.img_status_gameclosed", tile, source, size)) gameClosedTile_ = tile;
    if (skin->GetTileInfo("tiling.img_status_gameopen", tile, source, size)) gameOpenTile_ = tile;
    for (int mood = 0; mood < kMoodCount; ++mood) {
        std::string name = std::string(MoodKeyOf(static_cast<uint32_t>(mood))).substr(std::strlen("MenuUserMood"));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string key = "tiling.img_mood_" + name;
        moodImages_[static_cast<unsigned>(mood)] = skin->GetTileInfo(key.c_str(), tile, source, size) ? tile : POINT{-1, -1};
    }
}

int CDialogFriends::OnCreate(CREATESTRUCTA* create)
{
    if (VoSnappableDialogEx::OnCreate(create) == -1) return -1;
    if (FAILED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_ALL, IID_ICoSupportedGames,
                                reinterpret_cast<void**>(&games_))) ||
        !games_) {
        games_ = nullptr;
        return -1;
    }
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&extConfig_))) ||
        !extConfig_) {
        extConfig_ = nullptr;
        return -1;
    }
    // The web-game address gets the user's name only; the password never
    // goes into an address.
    accountQuery_ = CString("u=") + PercentEncoded(userName_);
    nonFriends_ = Text("DialogFriends.General.NonFriendsGroupName");
    tree_.SetLeftImages(&statusImages_);
    tree_.SetRightImages(&moodImages_);
    tree_.SetValidDropTargetCB([this](HTREEITEM t, HTREEITEM d) { return CanDropOnGroup(t, d); });
    tree_.SetTransferItemCB([this](HTREEITEM t, HTREEITEM d, HTREEITEM n) { OnTransferFriend(t, d, n); });
    tree_.SetDraggingCB([this](HTREEITEM under, HTREEITEM& target) { OnDragOverTree(under, target); });
    tree_.SetEndDragCB([this] {
        dropGroup_ = nullptr;
        DropEmptyGroups();
    });
    tree_.SetLeftImgIndexReqCB([this](HTREEITEM item, unsigned& key) { key = GetLeftImageIndex(item, key); });
    tree_.SetRightImgIndexReqCB([this](HTREEITEM item, unsigned& key) { key = GetRightImageIndex(item, key); });
    tree_.SetLeftImgReqCB([this](HTREEITEM item, Pictrel*& image) { GetFriendGameImage(item, image); });
    tree_.SetPrePaintTextColorCB(
        [this](HTREEITEM item, COLORREF& colour) { colour = GetFriendTextColor(item, colour); });
    mainWindow_ = FindWindowA("DmMain v4", nullptr);
    statusIcons_ = {{1, 3042}, {2, 3017}, {3, 3016}, {6, 3011}, {7, 3012}, {9, 3013}, {10, 3014}, {12, 3018}};
    return 0;
}

BOOL CDialogFriends::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    tree_.Subclass(GetDlgItem(m_hWnd, IDC_FRIENDS_TREE));
    // Files dropped on a friend are sent to him.
    DragAcceptFiles(m_hWnd, TRUE);
    tree_.SetTileId(treeSheet_);
    tree_.SetBkColor(backgroundColor_);
    tree_.SetTextColor(textColor_);
    userName_label_.Attach(GetDlgItem(m_hWnd, IDC_FRIENDS_USERNAME));
    status_.Attach(GetDlgItem(m_hWnd, IDC_FRIENDS_STATUS));
    mood_.Attach(GetDlgItem(m_hWnd, IDC_FRIENDS_MOOD));
    ShowWindow(status_.GetSafeHwnd(), SW_HIDE);
    ShowWindow(mood_.GetSafeHwnd(), SW_HIDE);
    for (int i = 0; i < 15 && kButtonIds[i]; ++i) buttons_[i].Attach(GetDlgItem(m_hWnd, kButtonIds[i]));
    ::SetWindowTextA(m_hWnd, Text("DialogFriends.General.Title").GetString());
    const std::pair<int, const char*> labels[] = {{IDC_FRIENDS_ADD_L, "DialogFriends.Buttons.AddNewFriend"},
                                                  {IDC_FRIENDS_INFO_L, "DialogFriends.Buttons.MyInfo"},
                                                  {IDC_FRIENDS_CONFIG_L, "DialogFriends.Buttons.Config"},
                                                  {IDC_FRIENDS_STATUS_L, "DialogFriends.Buttons.ChangeStatus"},
                                                  {IDC_FRIENDS_WHOSON_L, "DialogFriends.Buttons.WhosOn"}};
    for (const auto& [id, key] : labels) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    for (int id : kSmallButtons) ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    trayIdleText_ = Text("DialogFriends.ToolTips.TrayIdle");

    // Stored presence: a game code is never a status to start with.
    LONG status = ReadProfile("Profile", "Status", kStatusOnline);
    const LONG mood = CheckedMood(ReadProfile("Profile", "Mood", 0), userName_);
    if (status > 13 || status < 0) status = kStatusOnline;
    if (appInfo_) {
        appInfo_->SetCurrentStatus(status);
        appInfo_->SetCurrentMood(mood);
    }
    if (observe_) observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    // The history records what the network brings and what the windows send.
    if (observe_) CHistoryStore::Instance().Start();
    Send(CMessageTqNetOutLoginPlayerInfo(userName_));
    UpdateStatusImage(status);
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_FRIENDS_USERNAME), userName_.GetString());
    for (int id : {IDC_FRIENDS_STATUS, IDC_FRIENDS_MOOD, IDC_FRIENDS_MINIMIZE, IDC_FRIENDS_HELP, IDC_FRIENDS_CLOSE})
        ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    // The small buttons and the title buttons show the module's icons in
    // place of their emptied captions.
    const std::pair<int, WORD> pictures[] = {{IDC_FRIENDS_STATUS_S, 3050}, {IDC_FRIENDS_ADD_S, 3051},
                                             {IDC_FRIENDS_INFO_S, 3052},   {IDC_FRIENDS_CONFIG_S, 3053},
                                             {IDC_FRIENDS_WHOSON_S, 3054}, {IDC_FRIENDS_CLOSE, 3055},
                                             {IDC_FRIENDS_MINIMIZE, 3056}, {IDC_FRIENDS_HELP, 3057}};
    for (const auto& [id, icon] : pictures)
        SendMessageA(GetDlgItem(m_hWnd, id), BM_SETIMAGE, IMAGE_ICON,
                     reinterpret_cast<LPARAM>(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(icon))));

    // The sound events of the scheme, registered once and translated again
    // when the language changed.
    const std::string folder = PluginFolder() + "Sounds/";
    for (const auto& event : kSoundEvents)
        RegisterSound(kSoundApp, event[0], Text(event[1]), CString(folder.c_str()));

    // Stored system pages are announced again.
    if (CMessageQueue* copy = systemQueue_.CreateCopy()) {
        bool found = false;
        while (CMessage* page = copy->GetNextMessage()) {
            if (page->GetMessageType() == 35) {
                auto* p = static_cast<CMessageTqNetInSystemPage*>(page);
                notices_.Add(kEventSystemPage, SafeText(p->GetMessage().GetString(), kPageLimit));
                found = true;
            }
            delete page;
        }
        // The copy is not saved: its queue id is the live queue's.
        copy->SetQueueId(CString());
        delete copy;
        if (found) {
            systemBlinking_ = true;
            SetTimer(m_hWnd, kTimerBlink, GetCaretBlinkTime(), nullptr);
        }
    }
    if (!profilePath_.IsEmpty()) EnableSaveRestore(profilePath_.GetString(), "DlgFriendsWndPlacement");
    ShowWindow(m_hWnd, SW_SHOW);
    CreateTips();
    tray_.Create(this, WM_APP_TRAY, trayIdleText_.GetString(), nullptr, 205);
    trayTip_ = trayIdleText_;
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (!(displayFlags_ & 4)) SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ApplyProfileSettings();
    for (int id : kSmallButtons) ShowWindow(GetDlgItem(m_hWnd, id), SW_SHOW);
    for (int id : kLargeButtons) ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
    if (simpleMode_) SetSimpleMode(simpleMode_, 1);
    else PlaceTree();
    SetTimer(m_hWnd, kTimerAutoAway, 2000, nullptr);
    FindLobbyWindow();
    if (lobbyWindow_ && IsWindow(lobbyWindow_)) {
        snapped_ = 1;
        SendMessageA(lobbyWindow_, WM_APP_SNAP, 1, 0);
        EnableWindow(GetDlgItem(m_hWnd, IDC_FRIENDS_WHOSON_L), FALSE);
        EnableWindow(GetDlgItem(m_hWnd, IDC_FRIENDS_WHOSON_S), FALSE);
    } else {
        Send(CMessageTqNetOutFriendsStatusChange(status, mood));
    }
    GetWindowRect(m_hWnd, &initialRect_);
    return TRUE;
}

void CDialogFriends::OnDestroy()
{
    DragAcceptFiles(m_hWnd, FALSE);
    if (groupEdit_) OnGroupLabelEditEnd(nullptr);
    if (history_ && history_->GetSafeHwnd()) history_->DestroyWindow();
    // The receive-page windows go with their owner; they no longer report back.
    const auto pages = std::move(receivePages_);
    receivePages_.clear();
    for (const auto& [name, window] : pages) {
        window->SetOnGone(nullptr);
        if (window->GetSafeHwnd()) window->DestroyWindow();
    }
    LONG status = kStatusOnline;
    if (appInfo_) appInfo_->GetCurrentStatus(&status, 0);
    if (!IsGameStatus(status)) Send(CMessageTqNetOutFriendsStatusChange(kStatusCoreOnline, 0));
    if (appInfo_) {
        appInfo_->SetCurrentStatus(kStatusCoreOnline);
        appInfo_->SetCurrentMood(0);
    }
    DestroyTips();
    iconThread_.Join(); // its outcome is no longer taken up
    notices_.Clear();
    if (observe_) observer_.DetachFromSubject(TqNetInstance());
    if (observe_) CHistoryStore::Instance().Stop();
    KillTimer(m_hWnd, kTimerBlink);
    KillTimer(m_hWnd, kTimerAutoAway);
    SaveGroupExpansion();
    DeleteTreeItemData();
    tree_.DeleteAllItems();
    autoOffers_.clear();
    tray_.Remove();
    FindLobbyWindow();
    if (lobbyWindow_ && IsWindow(lobbyWindow_) && snapped_) SendMessageA(lobbyWindow_, WM_APP_SNAP, 0, 0);
    VoSnappableDialogEx::OnDestroy();
}

void CDialogFriends::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    MemoryCanvas canvas(std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom), limner::CanvasWord(backgroundColor_));
    // The user's status and mood tiles where their labels lie (the labels
    // themselves are hidden: they give the places and take the clicks).
    PictrelBroker* broker = GetImgBroker();
    auto put = [&](int id, const VoTreeCtrl::TileMap& tiles, unsigned key) {
        auto at = tiles.find(key);
        if (!broker || imageSheet_ == PictrelBroker::kNoId || at == tiles.end() || at->second.x < 0) return;
        RECT r{};
        GetWindowRect(GetDlgItem(m_hWnd, id), &r);
        POINT p{r.left, r.top};
        ScreenToClient(m_hWnd, &p);
        broker->DisplayTileTransparent(imageSheet_, canvas, p.x, p.y, at->second.x, at->second.y);
    };
    // In a game the user's own image is the game's icon, else the generic in-game tile.
    Pictrel* game = IsGameStatus(shownStatus_) ? GetGameIcon(shownStatus_) : nullptr;
    if (game) {
        RECT r{};
        GetWindowRect(GetDlgItem(m_hWnd, IDC_FRIENDS_STATUS), &r);
        POINT p{r.left, r.top};
        ScreenToClient(m_hWnd, &p);
        game->DisplayTransparent(canvas, p.x, p.y);
        delete game;
    } else {
        put(IDC_FRIENDS_STATUS, statusImages_,
            IsGameStatus(shownStatus_) ? unsigned(kStatusInGameImage) : static_cast<unsigned>(shownStatus_));
    }
    put(IDC_FRIENDS_MOOD, moodImages_, static_cast<unsigned>(CurrentMood()));
    gdi::DrawCanvas(dc, 0, 0, canvas);
    EndPaint(m_hWnd, &ps);
}

void CDialogFriends::PlaceTree()
{
    HWND tree = tree_.GetSafeHwnd();
    if (!tree) return;
    RECT c{}, r{};
    GetClientRect(m_hWnd, &c);
    GetWindowRect(tree, &r);
    POINT at{r.left, r.top};
    ScreenToClient(m_hWnd, &at);
    const int lower = simpleMode_ ? 5 * 16 + 4 : 0;
    MoveWindow(tree, at.x, at.y, std::max<LONG>(16, c.right - 2 * at.x),
               std::max<LONG>(17, c.bottom - at.y - treeDeltaY_ - lower), TRUE);
}

void CDialogFriends::SetSimpleMode(int on, int force)
{
    if (!m_hWnd) {
        simpleMode_ = on;
        return;
    }
    if (on && (!simpleMode_ || force)) {
        for (int id : kSmallButtons) ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
        for (int id : kLargeButtons) ShowWindow(GetDlgItem(m_hWnd, id), SW_SHOW);
        // The large buttons stacked under the tree, centred: who's on,
        // status, add, information, settings.
        RECT c{}, b{};
        GetClientRect(m_hWnd, &c);
        GetWindowRect(GetDlgItem(m_hWnd, IDC_FRIENDS_ADD_L), &b);
        const int w = b.right - b.left, h = b.bottom - b.top, p = simpleButtonsSpacing_;
        const int x = c.right / 2 - w / 2;
        const int y0 = c.bottom + simpleButtonsTopOffset_ - 5 * (h + p);
        const int order[5] = {IDC_FRIENDS_WHOSON_L, IDC_FRIENDS_STATUS_L, IDC_FRIENDS_ADD_L, IDC_FRIENDS_INFO_L,
                              IDC_FRIENDS_CONFIG_L};
        for (int k = 0; k < 5; ++k) {
            HWND button = GetDlgItem(m_hWnd, order[k]);
            MoveWindow(button, x, y0 + k * (h + p), w, h, TRUE);
            AddAnchor(button, POINT{50, 100});
        }
        simpleMode_ = on;
        PlaceTree();
    } else if (!on && (simpleMode_ || force)) {
        for (int id : kSmallButtons) ShowWindow(GetDlgItem(m_hWnd, id), SW_SHOW);
        for (int id : kLargeButtons) {
            ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
            RemoveAnchor(GetDlgItem(m_hWnd, id));
        }
        simpleMode_ = on;
        PlaceTree();
    }
    simpleMode_ = on;
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDialogFriends::ApplyProfileSettings()
{
    transparencyLevel_ = ReadProfile("Profile", "TransparencyLevel", 0);
    if (transparencyLevel_) {
        if (!IsTransparencyEnabled()) EnableTransparency(TRUE);
        SetTransparency(0); // the level applies while the window is inactive
    }
    displayFlags_ = 0;
    if (ReadProfile("Profile", "AlwaysOnTop", 0)) displayFlags_ |= 4;
    if (ReadProfile("Profile", "ToolTips", 1)) displayFlags_ |= 1;
    if (ReadProfile("Profile", "HotTrack", 0)) displayFlags_ |= 2;
    if (m_hWnd)
        SetWindowPos(m_hWnd, (displayFlags_ & 4) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    tree_.SetLeftClickContextMenu(ReadProfile("Profile", "LeftContextMenu", 0) != 0);
    SetSimpleMode(ReadProfile("Profile", "SimpleMode", 1) != 0, 0);
    const int32_t status = CurrentStatus();
    displayWhere_ = ReadProfile("Profile", "DisplayWhere", 1);
    if (!m_hWnd) return;
    const LONG_PTR ex = GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
    const LONG_PTR style = GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    const bool shown = IsWindowVisible(m_hWnd) != FALSE;
    auto restyle = [&](bool taskbar) {
        ShowWindow(m_hWnd, SW_HIDE);
        SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, taskbar ? (ex | WS_EX_APPWINDOW) : (ex & ~LONG_PTR(WS_EX_APPWINDOW)));
        SetWindowLongPtrA(m_hWnd, GWL_STYLE, taskbar ? (style | WS_SYSMENU) : (style & ~LONG_PTR(WS_SYSMENU)));
        if (shown) ShowWindow(m_hWnd, SW_SHOW);
    };
    switch (displayWhere_) {
    case 0:
        tray_.Show();
        restyle(false);
        UpdateStatusIcon(status);
        break;
    case 1:
        tray_.Hide();
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(3010))));
        iconId_ = 3010;
        restyle(true);
        break;
    case 2:
        tray_.Show();
        UpdateStatusIcon(status);
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(3010))));
        restyle(true);
        break;
    default: break; // only the value is kept
    }
}

int32_t CDialogFriends::CurrentStatus() const
{
    LONG s = 0;
    if (!appInfo_ || FAILED(appInfo_->GetCurrentStatus(&s, 0))) return 0;
    return s;
}

int32_t CDialogFriends::CurrentMood() const
{
    LONG m = 0;
    if (!appInfo_ || FAILED(appInfo_->GetCurrentMood(&m))) return 0;
    return m;
}

void CDialogFriends::SetOwnStatus(int32_t status, bool game)
{
    if (game) {
        if (appInfo_) appInfo_->SetGameStatus(status);
    } else {
        WriteProfile("Profile", "Status", status == kStatusCoreOnline ? kStatusOnline : status);
        if (appInfo_) appInfo_->SetCurrentStatus(status);
    }
    Send(CMessageTqNetOutFriendsStatusChange(status, CurrentMood()));
    UpdateStatusImage(status);
    UpdateStatusIcon(status);
}

void CDialogFriends::OnStatusChangedByHost(int32_t status)
{
    if (status == kStatusCoreOnline) {
        status = kStatusOnline;
        if (appInfo_) appInfo_->SetCurrentStatus(kStatusOnline);
    }
    UpdateStatusImage(status);
    UpdateStatusIcon(status);
}

void CDialogFriends::SetOwnMood(int32_t mood)
{
    mood = CheckedMood(mood, userName_);
    WriteProfile("Profile", "Mood", mood);
    if (appInfo_) appInfo_->SetCurrentMood(mood);
    Send(CMessageTqNetOutFriendsStatusChange(CurrentStatus(), mood));
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDialogFriends::OnMoodCommand(UINT id)
{
    int32_t mood = 0;
    for (int32_t i = 0; i < kMoodCount; ++i)
        if (moodCommandIds_[i] == id) {
            mood = i;
            break;
        }
    SetOwnMood(mood);
}

void CDialogFriends::UpdateStatusImage(int32_t status)
{
    shownStatus_ = status;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDialogFriends::UpdateStatusIcon(int32_t status)
{
    UINT id = 0;
    if (status == -1) id = 3015;
    else if (status >= 0 && status <= 14) {
        auto at = statusIcons_.find(status);
        if (at != statusIcons_.end()) id = at->second;
    } else if (status >= 15) {
        id = 3040;
    }
    if (!id) return;
    HICON icon = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(static_cast<WORD>(id)));
    if (displayWhere_ == 0 || displayWhere_ == 2) tray_.SetIcon(icon);
    if ((displayWhere_ == 1 || displayWhere_ == 2) && m_hWnd)
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    if (displayWhere_ >= 0 && displayWhere_ <= 2) iconId_ = id;
}

void CDialogFriends::SetTrayToolTip(const CString& text)
{
    if (displayWhere_ != 0 && displayWhere_ != 2) return;
    trayTip_ = SafeText(text.GetString(), CTrayIcon::kMaxTip);
    tray_.SetTooltipText(trayTip_.GetString());
}

void CDialogFriends::AutoAwayTick()
{
    const int32_t status = CurrentStatus();
    // Without a source the user is never made away.
    const bool idle = idle_ && idle_();
    if (idle && !autoAway_ && status == kStatusOnline) {
        SendMessageA(m_hWnd, WM_COMMAND, kCmdStatusAway, 0);
        autoAway_ = 1;
    } else if (!idle && autoAway_ && status == kStatusAway) {
        SendMessageA(m_hWnd, WM_COMMAND, kCmdStatusOnline, 0);
        autoAway_ = 0;
    }
}

void CDialogFriends::OnPowerBroadcast(WPARAM event)
{
    const int32_t status = CurrentStatus();
    if (event == PBT_APMSUSPEND && status == kStatusOnline && !autoAway_) {
        SendMessageA(m_hWnd, WM_COMMAND, kCmdStatusAway, 0);
        autoAway_ = 1;
    } else if (event == PBT_APMRESUMESUSPEND && status == kStatusAway && autoAway_) {
        SendMessageA(m_hWnd, WM_COMMAND, kCmdStatusOnline, 0);
        autoAway_ = 0;
    }
}

void CDialogFriends::OnPluginState(const CLSID& plugin, LONG state)
{
    if (std::memcmp(&plugin, &CLSID_LobbyPlugin, sizeof plugin) != 0 || !m_hWnd) return;
    EnableWindow(GetDlgItem(m_hWnd, IDC_FRIENDS_WHOSON_L), state == 0);
    EnableWindow(GetDlgItem(m_hWnd, IDC_FRIENDS_WHOSON_S), state == 0);
    if (state == 0) lobbyWindow_ = nullptr;
}

void CDialogFriends::FindLobbyWindow()
{
    if (lobbyWindow_ && IsWindow(lobbyWindow_)) return;
    lobbyWindow_ = findLobby_ ? findLobby_() : nullptr;
    if (lobbyWindow_ && !IsWindow(lobbyWindow_)) lobbyWindow_ = nullptr;
}

void CDialogFriends::OnSnapNotice(WPARAM docked, const LONG* limits)
{
    snapped_ = docked != 0 ? 1 : 0;
    if (snapped_ && limits) std::copy(limits, limits + 4, partnerLimits_);
    if (m_hWnd) UpdateSnapped();
}

LRESULT CDialogFriends::DockedHitTest(POINT p) const
{
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    constexpr int t = 4, m = 8; // the dialog's border and corner margin
    constexpr int c = t + m;
    // Each interval excludes its start and includes its end.
    auto in = [](LONG v, LONG a, LONG b) { return v > a && v <= b; };
    const LONG x = p.x, y = p.y;
    if ((in(y, r.bottom - c, r.bottom) && in(x, r.right - t, r.right)) ||
        (in(y, r.bottom - t, r.bottom) && in(x, r.right - c, r.right)))
        return HTBOTTOMRIGHT;
    if ((in(y, r.bottom - c, r.bottom) && in(x, r.left, r.left + t)) ||
        (in(y, r.bottom - t, r.bottom) && in(x, r.left, r.left + c)))
        return HTCLIENT;
    if ((in(x, r.left, r.left + c) && in(y, r.top, r.top + t)) || (in(x, r.left, r.left + t) && in(y, r.top, r.top + c)))
        return HTCLIENT;
    if ((in(x, r.right - c, r.right) && in(y, r.top, r.top + t)) ||
        (in(x, r.right - t, r.right) && in(y, r.top, r.top + c)))
        return HTTOPRIGHT;
    if (in(y, r.bottom - t, r.bottom)) return HTBOTTOM;
    if (in(x, r.right - t, r.right)) return HTRIGHT;
    if (in(x, r.left, r.left + t)) return HTCLIENT;
    if (in(y, r.top, r.top + t)) return HTTOP;
    return -100; // no zone: the default answer
}

LRESULT CDialogFriends::OnNcHitTest(POINT screenPoint)
{
    if (!snapped_) return VoSnappableDialogEx::OnNcHitTest(screenPoint);
    const LRESULT zone = DockedHitTest(screenPoint);
    return zone == -100 ? VoSnappableDialogEx::OnNcHitTest(screenPoint) : zone;
}

void CDialogFriends::OnSizingDocked(UINT side, RECT& rect)
{
    if (!snapped_) return;
    RECT old{};
    GetWindowRect(m_hWnd, &old);
    const LONG dr = old.right - rect.right, dt = old.top - rect.top, db = old.bottom - rect.bottom;
    FindLobbyWindow();
    if (lobbyWindow_) {
        RECT lobby{};
        GetWindowRect(lobbyWindow_, &lobby);
        lobby.right -= dr;
        lobby.top -= dt;
        lobby.bottom -= db;
        const LONG width = lobby.right - lobby.left, height = lobby.bottom - lobby.top;
        if (width < partnerLimits_[0] || (partnerLimits_[2] > 0 && width > partnerLimits_[2])) {
            if (width < partnerLimits_[0]) rect.left = lobby.left + partnerLimits_[0];
        } else {
            rect.left -= dr;
        }
        if (height < partnerLimits_[1]) {
            constexpr UINT kTop = 3, kTopRight = 5, kBottom = 6, kBottomRight = 8; // WMSZ_ sides
            if (side == kTop || side == kTopRight) rect.top = rect.bottom - partnerLimits_[1];
            if (side == kBottom || side == kBottomRight) rect.bottom = rect.top + partnerLimits_[1];
        }
    }
    rect.right = rect.left + (initialRect_.right - initialRect_.left);
}

void CDialogFriends::OnHideRequest()
{
    // This platform has no minimised state: a taskbar window is hidden too.
    ShowWindow(m_hWnd, SW_HIDE);
}

void CDialogFriends::OnShowRequest()
{
    ShowWindow(m_hWnd, SW_SHOW);
    if (snapped_) {
        FindLobbyWindow();
        if (lobbyWindow_ && !IsWindowVisible(lobbyWindow_))
            PostMessageA(lobbyWindow_, FriendsMessages::Get().show, 0, 0);
    }
}

void CDialogFriends::OnTrayNotify(LPARAM mouse)
{
    switch (mouse) {
    case WM_LBUTTONDOWN:
        if (IsWindowVisible(m_hWnd)) {
            SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            if (!(displayFlags_ & 4)) SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(m_hWnd);
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (!notices_.IsEmpty()) {
            OpenNextPendingEvent();
        } else if (!IsWindowVisible(m_hWnd)) {
            ShowWindow(m_hWnd, SW_SHOW);
            if (snapped_) {
                FindLobbyWindow();
                if (lobbyWindow_) PostMessageA(lobbyWindow_, FriendsMessages::Get().show, 0, 0);
            }
        }
        break;
    default: break; // the tray menu comes with the menu commands
    }
}

void CDialogFriends::OnCancel()
{
    // Closing: the normal layout is kept for the next start, and the button
    // bar hears of it.
    SetSimpleMode(0, 0);
    if (HWND bar = FindWindowA("DmButtonbar v4", nullptr))
        PostMessageA(bar, FriendsMessages::Get().pluginClosed, reinterpret_cast<WPARAM>(kPluginId), 0);
    ShowWindow(m_hWnd, SW_HIDE);
}

void CDialogFriends::OnTimer(UINT_PTR id)
{
    if (id == kTimerAutoAway) AutoAwayTick();
    else if (id == kTimerBlink) BlinkTick();
    else if (id == kTimerGroupRedraw) {
        KillTimer(m_hWnd, id);
        InvalidateRect(tree_.GetSafeHwnd(), nullptr, TRUE);
    }
    VoSnappableDialogEx::OnTimer(id);
}

BOOL CDialogFriends::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<uintptr_t>(wParam));
    switch (id) {
    case kCmdStatusOnline: SetOwnStatus(kStatusOnline, false); return TRUE;
    case kCmdStatusAway: SetOwnStatus(kStatusAway, false); return TRUE;
    case kCmdStatusBrb: SetOwnStatus(kStatusBrb, false); return TRUE;
    case kCmdStatusInvisible: SetOwnStatus(kStatusInvisible, false); return TRUE;
    case kCmdOpenIncoming: OpenNextPendingEvent(); return TRUE;
    case kCmdSortByName:
    case kCmdSortByStatus: OnSortCommand(id); return TRUE;
    case kCmdAcceptFile: AcceptNextAutoOffer(); return TRUE;
    case kCmdFriendIncoming: OpenNextFriendEvent(false); return TRUE;
    case kCmdFriendSendPage: OnSendPage(); return TRUE;
    case kCmdFriendNewChat: OnNewChatRequest(); return TRUE;
    case kCmdFriendSendFile: OnSendFile(); return TRUE;
    case kCmdFriendUserInfo: OnFriendUserInfo(); return TRUE;
    case kCmdAcceptPages: ToggleFriendOption(0); return TRUE;
    case kCmdAcceptFiles: OnAcceptFiles(); return TRUE;
    case kCmdAutoFiles: OnAutoFiles(); return TRUE;
    case kCmdAppearInvisible: OnAppearInvisible(); return TRUE;
    case kCmdAppearAway: OnAppearAway(); return TRUE;
    case kCmdAddToFriends: OnAddToFriends(); return TRUE;
    case kCmdAddToNewGroup: OnAddToNewGroup(); return TRUE;
    case kCmdRemoveUser: OnRemoveUser(); return TRUE;
    case kCmdGroupSendPage: OnSendPageToGroup(); return TRUE;
    case kCmdRenameGroup: OnRenameGroup(); return TRUE;
    case kCmdRemoveGroup: OnRemoveGroup(); return TRUE;
    case kCmdJoinGame: OnJoinGame(); return TRUE;
    case kCmdMyInfo: OnMyUserInfo(); return TRUE;
    case kCmdModifyProfile: OnModifyProfile(); return TRUE;
    case kCmdMyHistory: OnUserHistory(); return TRUE;
    case kCmdFriendHistory: OnFriendHistory(); return TRUE;
    case kCmdAddNewFriend:
    case IDC_FRIENDS_ADD_S:
    case IDC_FRIENDS_ADD_L: OnAddNewFriend(); return TRUE;
    case IDC_FRIENDS_STATUS_S:
    case IDC_FRIENDS_STATUS_L: OnChangeStatusButton(); return TRUE;
    case IDC_FRIENDS_INFO_S:
    case IDC_FRIENDS_INFO_L: OnMyInformationButton(); return TRUE;
    case IDC_FRIENDS_CLOSE: OnCancel(); return TRUE;
    case IDC_FRIENDS_MINIMIZE:
        if (snapped_) {
            FindLobbyWindow();
            if (lobbyWindow_) PostMessageA(lobbyWindow_, FriendsMessages::Get().hide, 0, 0);
        }
        OnHideRequest();
        return TRUE;
    default: break;
    }
    if (id >= kMoodCommandBase && id <= kMoodCommandBase + 47) {
        OnMoodCommand(id);
        return TRUE;
    }
    if (id >= kCmdChatSessionBase && id <= kCmdChatSessionBase + kMaxInviteSession) {
        InviteToChatSession(static_cast<int>(id - kCmdChatSessionBase));
        return TRUE;
    }
    // The other buttons and menu commands come with the friend actions.
    return VoSnappableDialogEx::OnCommand(wParam, lParam);
}

BOOL CDialogFriends::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && (nm->code == NM_DBLCLK || nm->code == NM_RETURN) && nm->idFrom == IDC_FRIENDS_TREE) {
        OnTreeDefaultAction();
        *result = nm->code == NM_DBLCLK ? -1 : 0;
        return TRUE;
    }
    if (nm && nm->code == TVN_KEYDOWN && nm->idFrom == IDC_FRIENDS_TREE) {
        if (reinterpret_cast<const NMTVKEYDOWN*>(nm)->wVKey == VK_DELETE) OnRemoveUser();
        *result = 0;
        return TRUE;
    }
    return VoSnappableDialogEx::OnNotify(wParam, lParam, result);
}

LRESULT CDialogFriends::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const FriendsMessages& m = FriendsMessages::Get();
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    if (message == PageMessages::Get().nextPage && lParam) {
        OnNextPageRequest(reinterpret_cast<CDialogReceivePage*>(wParam), *reinterpret_cast<const CString*>(lParam));
        return 0;
    }
    if (message == m.addNotice) {
        notices_.Add(static_cast<int32_t>(wParam), *reinterpret_cast<const CString*>(lParam));
        return 0;
    }
    if (message == m.removeNotice) {
        notices_.Remove(static_cast<int32_t>(wParam), *reinterpret_cast<const CString*>(lParam));
        return 0;
    }
    if (message == m.removeUserNotices) {
        notices_.RemoveOf(*reinterpret_cast<const CString*>(wParam));
        return 0;
    }
    if (message == m.clearNotices) {
        notices_.Clear();
        return 0;
    }
    if (message == m.hide) {
        OnHideRequest();
        return 0;
    }
    if (message == m.show) {
        OnShowRequest();
        return 0;
    }
    if (message == CDialogStatus::CancelMessage()) return OnStatusPopupCancel(static_cast<UINT>(wParam));
    if (message == AddChatUsersMessage()) {
        OnAddChatUsersAsFriends(reinterpret_cast<const std::vector<CString>*>(wParam));
        return 0;
    }
    if (message == m.iconReady) {
        OnIconDownloaded(wParam);
        UpdateStatusImage(CurrentStatus());
        return 0;
    }
    switch (message) {
    case WM_APP_TRAY: OnTrayNotify(lParam); return 0;
    case WM_APP_SNAP_NOTICE: OnSnapNotice(wParam, reinterpret_cast<const LONG*>(lParam)); return 0;
    case WM_POWERBROADCAST: OnPowerBroadcast(wParam); return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == tree_.GetSafeHwnd()) {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            POINT client = at;
            ScreenToClient(tree_.GetSafeHwnd(), &client);
            // With fewer than two selected, the item under the mouse is the one.
            HTREEITEM item = tree_.GetSelectedCount() < 2 ? tree_.HitTest(client) : tree_.GetFirstSelectedItem();
            if (item) ShowTreeItemMenu(item, at);
            return 0;
        }
        break;
    case WM_SIZING:
        if (lParam) OnSizingDocked(static_cast<UINT>(wParam), *reinterpret_cast<RECT*>(lParam));
        break;
    default: break;
    }
    return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
}

void CDialogFriends::OnObserverUpdate(int type, CMessage* message)
{
    if (!type || !message) {
        delete message;
        return;
    }
    // Each handler gets a copy it owns; the posted message goes in every case.
    std::unique_ptr<CMessage> posted(message);
    switch (type) {
    case 3: OnChatRequest(message->CreateCopy()); break;
    case 8: OnPeerRequestXfer(message->CreateCopy()); break;
    case 14: OnPeerAbort(message->CreateCopy()); break;
    case 15: OnChatCancel(message->CreateCopy()); break;
    case 21: break; // player information: nothing to show yet
    case 30: OnGetSession(message->CreateCopy()); break;
    case 31: OnPager(message->CreateCopy()); break;
    case 35: OnSystemPage(message->CreateCopy()); break;
    case 36: OnUpdateFriend(message->CreateCopy()); break;
    case 133: OnFriendsGetWebGame(message->CreateCopy()); break;
    default: break;
    }
}

// The account page: "VantorModifyAccountURL" filled with the user's name, a
// password and the language code, each percent-encoded, sent to the main
// window to open. Safe form: the password field is filled with an empty
// text, since an address is kept in the browser's history and passed to the
// desktop's opener on its command line; the page asks for it itself. The
// format is configuration, never a printf format (only its %s fields are
// filled, in order).
void CDialogFriends::OnModifyProfile()
{
    const CString format = ReadConfigString(extConfig_, profilePath_ + "Core\\Tq.ini", "Maintenance", "VantorModifyAccountURL");
    const CString language = GetTranslator(ResourceModule())->GetLanguageCode();
    const std::string address = client::SafeFormat(format.GetString(), {PercentEncoded(userName_).GetString(), "",
                                                                      PercentEncoded(language).GetString()});
    if (mainWindow_ && IsWindow(mainWindow_))
        SendMessageA(mainWindow_, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
}

} // namespace cordeline

