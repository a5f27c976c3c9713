// The game icon of a friend's presence: the catalogue's small icon of the
// game, kept in the profile's "Core\icons\" folder, downloaded from the games
// data address on a thread of the window's own, with the open or closed mark
// of the skin over it.
#include "FriendsPlugin/DialogFriends.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "core/PathMapper.h"

namespace cordeline {

Pictrel* CDialogFriends::GetGameIcon(int64_t code)
{
    const int32_t id = GameIdFromStatus(code);
    if (!games_ || id == 0) return nullptr; // game id 0 is never looked up
    GameInfo info;
    if (FAILED(games_->GetGameInfoID(id, &info)) || !IsIconFileName(info.smallIconFile)) return nullptr;
    const CString folder = profilePath_ + "Core\\icons\\";
    const std::string local = core::ToHostPath((folder + info.smallIconFile).GetString());
    struct stat st {};
    const bool present = stat(local.c_str(), &st) == 0;
    const bool readOnly = present && access(local.c_str(), W_OK) != 0;
    if (IconNeedsDownload(present, readOnly, st.st_mtime, time(nullptr), iconFailedAt_)) {
        CString base = ReadConfigString(extConfig_, profilePath_ + "Core\\Tq.ini", "Games", "VantorGamesDataURL");
        if (!base.IsEmpty()) {
            if (iconDownloading_) return nullptr;
            if (base[base.GetLength() - 1] != '/') base += "/";
            StartIconDownload(base + "icons/1.0/" + info.smallIconFile, folder + info.smallIconFile);
            auto generic = statusImages_.find(kStatusInGameImage);
            if (generic != statusImages_.end() && generic->second.x >= 0)
                return GetImgBroker()->GetTileImage(imageSheet_, generic->second.x, generic->second.y);
        }
        if (!present) return nullptr;
    }
    if (!IsGameStatus(code)) return nullptr;
    // The broker finds the copy through its search path, the icons folder among them.
    PictrelBroker* broker = GetImgBroker();
    broker->AddImagePath((profilePath_ + "Core\\icons").GetString());
    const DWORD sheet = broker->SetTileImage(info.smallIconFile.GetString(), CSize(16, 16));
    if (sheet == PictrelBroker::kNoId) return nullptr;
    Pictrel* icon = broker->GetTileImage(sheet, info.smallIcon[0], info.smallIcon[1]);
    if (!icon) return nullptr;
    const POINT mark = IsOpenGameStatus(code) ? gameOpenTile_ : IsClosedGameStatus(code) ? gameClosedTile_ : POINT{-1, -1};
    if (mark.x >= 0 && imageSheet_ != PictrelBroker::kNoId) {
        if (Pictrel* overlay = broker->GetTileImage(imageSheet_, mark.x, mark.y)) {
            overlay->SetTransparentColor(0xFF00FF);
            icon->MergeImage(*overlay, 0, 0);
            delete overlay;
        }
    }
    return icon;
}

void CDialogFriends::GetFriendGameImage(HTREEITEM item, Pictrel*& image)
{
    CFriendItem* f = tree_.ItemHasChildren(item) ? nullptr : FriendOf(item);
    if (!f || EventBlinksOn(f) || f->GetEntry()->GetStatus() < 1000000) return;
    if (Pictrel* icon = GetGameIcon(f->GetEntry()->GetStatus())) image = icon;
}

// One download at a time, on a thread the window joins: it only posts the
// outcome to the window's handle, which the window thread takes up.
void CDialogFriends::StartIconDownload(const CString& address, const CString& target)
{
    iconDownloading_ = true;
    const HWND window = m_hWnd;
    const std::string url = address.GetString(), file = target.GetString();
    const UINT ready = FriendsMessages::Get().iconReady;
    iconThread_.Start([window, url, file, ready] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ICoExtendedConfig* config = nullptr;
        bool ok = false;
        if (MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(core::ToHostPath(file.c_str())).parent_path(), ec);
            ProfileBstr remote(url.c_str()), local(file.c_str());
            ok = SUCCEEDED(config->DownloadWebFile(remote.b, local.b, FALSE));
            config->Release();
        }
        CoUninitialize();
        if (IsWindow(window)) PostMessageA(window, ready, ok ? 1 : 2, 0);
    });
}

void CDialogFriends::OnIconDownloaded(WPARAM outcome)
{
    iconThread_.Join();
    iconDownloading_ = false;
    iconFailedAt_ = outcome == 1 ? 0 : time(nullptr);
    if (outcome == 1 && tree_.GetSafeHwnd()) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
}

} // namespace cordeline
