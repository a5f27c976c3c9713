/*
 * Plays full-screen videos one after another through a media player that writes into a borrowed
 * surface, which Render uploads and draws as one quad. Showing the screen subscribes to the mouse
 * and calls Play. Keys, mouse releases and the Escape that SignalEnd posts all meet in Advance,
 * which either picks the next file or closes the screen. Player, surface and sound are each given
 * back by a helper that does nothing when there is nothing to give back, so the exit paths can
 * overlap.
 */
#include "screens/UIIntroMovies.h"

#include <algorithm>
#include <cctype>

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"
#include "screens/OrlScreenServices.h"
#include "sound/video/HvMediaPlayer.h"
#include "ui/components/HvUISurface.h"

namespace {

class DeviceSurfaces : public IOrlVideoSurfaces {
public:
    HvSurface* Acquire(const char* name) override
    {
        HvRenderDevice* device = HvRenderDevice::Get();
        HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
        if (!surfaces) return nullptr;
        // The player writes frames into the staging texture; they are drawn
        // from the device texture, uploaded once a frame has arrived.
        HvSurface* surface = surfaces->CreateScratchSurface(1024, 512, 3, 1);
        // A null result is passed on: Play then opens the video without a surface, and Render
        // skips the upload.
        if (!surface) return nullptr;
        surface->name = name;
        surface->CreateVideoTexture();
        return surface;
    }
    void Release(HvSurface* surface) override
    {
        HvRenderDevice* device = HvRenderDevice::Get();
        if (HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr) surfaces->ReleaseSurface(surface);
    }
};

DeviceSurfaces g_deviceSurfaces;
IOrlVideoSurfaces* g_surfaces = &g_deviceSurfaces;

// Registering and unregistering both walk this list, so an id added here is also removed again.
const uint16_t kMouseReleases[] = {163, 165, 167};

std::string FilePart(const std::string& path)
{
    // Accepts either separator: "movies\logoobra.avi" gives "logoobra.avi", and a path without a
    // separator comes back whole.
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

// Null restores the default provider. Swap providers only while no screen holds a surface, because
// DropSurface releases through whichever one is current then.
void UIIntroMovies::SetSurfaces(IOrlVideoSurfaces* surfaces) { g_surfaces = surfaces ? surfaces : &g_deviceSurfaces; }

UIIntroMovies::UIIntroMovies() { SetVideo(kLogo1); }

UIIntroMovies::~UIIntroMovies()
{
    Unsubscribe();
    DropPlayer();
    DropSurface();
}

void UIIntroMovies::SetVideo(const std::string& file) { video_ = OrlScreenServices::Get().ResolveFile(file); }

void UIIntroMovies::Unsubscribe()
{
    if (!subscribed_) return;
    subscribed_ = false;
    // Without a router there is nothing left to unregister from, so the destructor can run after
    // it has gone.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : kMouseReleases) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

void UIIntroMovies::DropPlayer()
{
    if (!player_) return;
    player_->Stop();
    OrlScreenServices::Get().DestroyMediaPlayer(player_);
    player_ = nullptr;
}

void UIIntroMovies::DropSurface()
{
    if (!surface_video_) return;
    // The component borrows the surface for drawing; its pointer is cleared before the release so
    // that Render can't draw a surface already given back.
    if (HvUISurface* own = GetSurface()) own->textureSurface = nullptr;
    g_surfaces->Release(surface_video_);
    surface_video_ = nullptr;
}

void UIIntroMovies::ReopenSound()
{
    // The flag pairs this with the StopSound in Play: however many exit paths call here, the sound
    // starts once, and not at all if Play never stopped it.
    if (!soundClosed_) return;
    soundClosed_ = false;
    OrlScreenServices::Get().StartSound();
}

void UIIntroMovies::SetVisible(bool visible)
{
    // A repeated show would register the mouse handlers twice and restart the video.
    if (visible == IsVisible()) return;
    HvContainer::SetVisible(visible);
    SetCursorVisible(!visible);
    keyDown_ = false;
    if (visible) {
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
            for (uint16_t id : kMouseReleases)
                router->RegisterProcessor(id, new HvGameMessageHandler<UIIntroMovies>(this, &UIIntroMovies::OnMouseRelease),
                                          kMousePriority, true);
            subscribed_ = true;
        }
        Play();
        return;
    }
    Unsubscribe();
    // Hidden in the middle of a video: its player and the sound come back.
    DropPlayer();
    // Released after the player, which was opened with this surface as its target.
    DropSurface();
    ReopenSound();
}

// Starts video_ from the beginning, keeping the player and surface of the previous video if there
// are any. On failure it doesn't advance directly but signals the end, so the caller returns
// before the sequence moves on.
void UIIntroMovies::Play()
{
    ending_ = false;
    OrlScreenServices& services = OrlScreenServices::Get();
    if (!player_) {
        player_ = services.CreateMediaPlayer();
    } else {
        player_->Stop();
        player_->Close();
    }
    if (!player_) {
        SignalEnd();
        return;
    }
    if (!surface_video_) surface_video_ = g_surfaces->Acquire(kVideoSurface);
    services.StopSound();
    // Set before Open is tried, so the sound is also restored when the video can't be opened.
    soundClosed_ = true;
    if (!player_->Open(video_.c_str(), surface_video_)) {
        SignalEnd();
        return;
    }
    if (HvUISurface* own = GetSurface()) own->textureSurface = surface_video_;
}

void UIIntroMovies::SignalEnd()
{
    ending_ = true;
    OrlScreenServices::Get().PostCharacter(kEscape, kEscapeKeyData);
}

void UIIntroMovies::Render()
{
    if (player_) {
        // Update reports whether the video still plays.
        if (!player_->Update()) {
            // Render runs again before the posted Escape is handled; without this check each frame
            // would post another one and skip further videos.
            if (!ending_) SignalEnd();
        } else {
            player_->Idle();
        }
    }
    if (surface_video_ && surface_video_->needsUpload) {
        surface_video_->UploadToVideo();
        // Cleared here so that one decoded frame is uploaded once, however often the screen is
        // drawn.
        surface_video_->needsUpload = false;
    }
    if (HvUISurface* own = GetSurface()) {
        // The video fills the display.
        for (HvUIVertex& v : own->vertices) v.z = 0.01f;
        if (own->QuadCount() >= 1) {
            HvUIVertex* q = own->vertices.data();
            const float xs[4] = {0, 1, 0, 1}, ys[4] = {0, 0, 1, 1};
            // The picture fills the top-left of the larger texture: only
            // that part is stretched over the display.
            float s = 1, t = 1;
            int w = 0, h = 0;
            if (player_ && surface_video_ && surface_video_->width > 0 && surface_video_->height > 0 &&
                player_->GetFrameSize(w, h)) {
                // For a 640x480 picture in a 1024x512 surface, s is 0.625 and t is 0.9375. If the
                // player gives no frame size, both stay 1 and the whole texture is shown.
                s = std::min(1.0f, float(w) / float(surface_video_->width));
                t = std::min(1.0f, float(h) / float(surface_video_->height));
            }
            for (int i = 0; i < 4; ++i) {
                q[i].x = xs[i];
                q[i].y = ys[i];
                q[i].s = xs[i] * s;
                q[i].t = ys[i] * t;
                q[i].colour = {1, 1, 1, 1};
            }
        }
        if (own->textureSurface) own->Draw();
    }
}

void UIIntroMovies::NextVideo()
{
    std::string lower = video_;
    // The file constants are lower case, so the path is lowered before it is compared. The
    // unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    video_ = lower;
    OrlScreenServices& services = OrlScreenServices::Get();
    if (FilePart(video_) == kLogo1) {
        SetVideo(kLogo2);
        if (services.FileExists(video_)) {
            Play();
            return;
        }
    }
    // Not an else: when the second logo is missing, video_ already names it, so this test goes
    // straight on to the intro.
    if (FilePart(video_) == kLogo2) {
        SetVideo(kIntro);
        if (services.FileExists(video_)) {
            Play();
            return;
        }
    }
    DropPlayer();
    DropSurface();
    ReopenSound();
    services.ReturnToMainMenu();
    lastVideo = true;
}

void UIIntroMovies::CloseAfterLastVideo()
{
    DropPlayer();
    HvContainer* root = parent;
    // The listener is optional: if the component is absent or of another type, the screen just
    // closes.
    if (auto* listener = root ? dynamic_cast<IOrlMovieListener*>(root->FindComponent("AFTER_ACTION")) : nullptr)
        listener->OnMovieFinished();
    DropSurface();
    ReopenSound();
    Close();
}

void UIIntroMovies::Advance()
{
    if (lastVideo)
        CloseAfterLastVideo();
    else
        NextVideo();
}

void UIIntroMovies::OnMouseRelease(HvGameMessage*) { Advance(); }

void UIIntroMovies::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 185:
        keyDown_ = true;
        Advance();
        return;
    case 186:
        keyDown_ = false;
        return;
    case 187:
        // The character a pressed key types is the same keystroke: counted
        // once, by its press. A character alone (the end's Escape) counts.
        if (keyDown_) {
            // One keystroke sends 185, which advances, and then 187, which is swallowed here.
            // Clearing the flag lets the next lone character count.
            keyDown_ = false;
            return;
        }
        Advance();
        return;
    default:
        HvScreen::HandleGameMessage(message);
        return;
    }
}
