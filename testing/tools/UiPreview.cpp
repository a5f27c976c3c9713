// kelvra_ui_preview RESOURCE-FILE SCREEN [--png OUT.png]
// kelvra_ui_preview --soldier ACTOR [--png OUT.png]
// Shows one screen of a UI resource file in a window on the OpenGL device,
// following the mouse (highlight, press, click) and the keys (arrows move
// the focus, Enter activates, typing goes to the typing target, Escape
// closes; an edit dialog's field takes the typing at once). The fonts ("font.res"), texts ("strings.res") and textures are
// read from the resource file's folder. With --png (or without a display)
// it draws one frame headless and writes it as a PNG.
// With --soldier it shows the menu soldier of the sample data's actor file
// ACTOR ("rifleman.atr") idling in the menus' 3-D view (close framing): the
// keys 0, 1 and 2 choose his stance, Escape ends.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/OrlMessageMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "core/PathMapper.h"
#include "foundation/HvModsSystem.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "testing/MenuSoldierStage.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUIDraw.h"
#include "ui/widgets/HvDialog.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"

namespace {

// The window messages and keys the preview answers.
constexpr UINT kMouseMove = 0x200, kButtonDown = 0x201, kButtonUp = 0x202, kDoubleClick = 0x203;
constexpr WPARAM kKeyReturn = 0x0D, kKeyEscape = 0x1B, kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27,
                 kKeyDown = 0x28;

HvRootContainer* g_root = nullptr;
UIHuman* g_soldier = nullptr;
bool g_quit = false;

class PreviewDisplay : public OrlDisplayMgr {
public:
    PreviewDisplay() : OrlDisplayMgr(0) {}
};

void Mouse(uint16_t id, LPARAM lParam)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvLong::Create(int16_t(lParam & 0xFFFF)));
    m->AddParam(HvLong::Create(int16_t(lParam >> 16 & 0xFFFF)));
    g_root->HandleGameMessage(m);
    m->Release();
}

void ToTop(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    if (id == 188)
        g_root->HandleGameMessage(m);
    else if (HvComponent* top = g_root->GetTopVisibleChild())
        top->HandleGameMessage(m);
    m->Release();
}

LRESULT PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_root) {
        switch (message) {
        case kMouseMove: Mouse(168, lParam); return 0;
        case kButtonDown: Mouse(162, lParam); return 0;
        case kButtonUp: Mouse(163, lParam); return 0;
        case kDoubleClick: Mouse(193, lParam); return 0;
        case WM_KEYDOWN:
            switch (wParam) {
            case kKeyEscape: g_quit = true; return 0;
            case kKeyUp: ToTop(184, {HvInt::Create(1), HvInt::Create(0)}); return 0;
            case kKeyDown: ToTop(184, {HvInt::Create(1), HvInt::Create(1)}); return 0;
            case kKeyLeft: ToTop(184, {HvInt::Create(1), HvInt::Create(2)}); return 0;
            case kKeyRight: ToTop(184, {HvInt::Create(1), HvInt::Create(3)}); return 0;
            case kKeyReturn: ToTop(188, {}); break;
            default: break;
            }
            g_root->HandleKeyEvent(window, message, UINT(wParam), UINT(lParam));
            return 0;
        case WM_KEYUP:
        case WM_CHAR: g_root->HandleKeyEvent(window, message, UINT(wParam), UINT(lParam)); return 0;
        case WM_DESTROY: g_quit = true; return 0;
        default: break;
        }
    }
    if (g_soldier) {
        if (message == WM_KEYDOWN && wParam == kKeyEscape) g_quit = true;
        if (message == WM_KEYDOWN && wParam >= '0' && wParam <= '2') g_soldier->stance = int32_t(wParam - '0');
        if (message == WM_DESTROY) g_quit = true;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool WriteFrame(HvD3D8RenderDevice& device, const char* png)
{
    UINT w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (D3D8GLAccess::ReadRenderTarget(device.Device(), &w, &h, &rgba) &&
        testsupport::WritePng(png, testsupport::Image(w, h, rgba), &error))
        return true;
    std::fprintf(stderr, "cannot write %s %s\n", png, error.c_str());
    return false;
}

void PumpUntilQuit(const std::function<void()>& frame)
{
    while (!g_quit) {
        win::PumpWindowEvents();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (msg.message == WM_QUIT) g_quit = true;
        }
        frame();
    }
}

// The preview's window on the OpenGL device; false, said, without one.
bool StartDisplay(PreviewDisplay& display, uint32_t clearColor)
{
    display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    if (display.Initialize(nullptr, nullptr, SW_SHOW, true) != 0) {
        std::fprintf(stderr, "no display\n");
        return false;
    }
    HvD3D8RenderDevice& device = *display.GetDevice();
    device.clearColor = clearColor;
    device.showFrameRate = false;
    return true;
}

// The menu soldier of the sample data's actor in the 3-D view, as the lobby
// stands him (close framing, stance 0), in one empty room; with png, after
// two seconds of frames.
int ShowSoldier(const char* actorFile, const char* png)
{
    const std::string data = CORVANE_SAMPLE_DATA_DIR;
    HvSceneDeviceParts::Install();
    core::SetGameFolder(data + "/..");
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    int result = 0;
    {
        PreviewDisplay display;
        if (!StartDisplay(display, 0xFF203040u)) return 1;
        sample::MenuSoldierStage stage(1);
        if (!stage.Stand(actorFile, 0)) {
            std::fprintf(stderr, "no soldier for %s in %s\n", actorFile, data.c_str());
            result = 1;
        } else if (png) {
            stage.Play(60, 1.0f / 30.0f);
            stage.Draw(display);
            if (!WriteFrame(*display.GetDevice(), png)) result = 1;
        } else {
            g_soldier = stage.soldier;
            HvClock* clock = HvClock::GetInstance();
            PumpUntilQuit([&] {
                clock->Update();
                stage.soldier->Update();
                stage.Draw(display);
            });
            g_soldier = nullptr;
        }
    }
    DestroyModsSystem();
    core::SetGameFolder("");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--png") == 0)) {
        std::fprintf(stderr, "usage: %s RESOURCE-FILE SCREEN [--png OUT.png]\n"
                             "       %s --soldier ACTOR [--png OUT.png]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const char* png = argc == 5 ? argv[4] : nullptr;
    HvWString screen(argv[2]);

    HvLog::CreateGlobal()->SetEcho(true);
    HvClassUtils::GetInstance()->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = PreviewProc;
    wc.lpszClassName = HvDisplayMgr::kWindowClass;
    RegisterClassExA(&wc);
    if (std::strcmp(argv[1], "--soldier") == 0) {
        const int result = ShowSoldier(argv[2], png);
        router->Release();
        HvLog::DestroyGlobal();
        return result;
    }
    HvClock* clock = HvClock::GetInstance();
    HvStrMgr strings;
    std::ifstream stringFile(folder + "/strings.res", std::ios::binary);
    if (stringFile) strings.Read(stringFile, "strings.res");
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    fonts->LoadFromFile((folder + "/font.res").c_str());

    int result = 0;
    {
        PreviewDisplay display;
        if (!StartDisplay(display, 0xFF000000u)) return 1;
        HvD3D8RenderDevice& device = *display.GetDevice();
        HvUIDraw::Install(folder);
        HvRootContainer root;
        if (!root.LoadFromFile(file.c_str(), false)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), root.LastError().empty() ? "cannot be read" : root.LastError().c_str());
            return 1;
        }
        root.Initialize();
        g_root = &root;
        HvGameMessage* open = HvGameMessage::Create(181);
        open->AddParam(HvUIStr::Create(u""));
        open->AddParam(HvUIStr::Create(screen));
        open->AddParam(HvBool::Create(false));
        root.HandleGameMessage(open);
        open->Release();
        if (!root.IsScreenOpen(screen)) {
            std::fprintf(stderr, "no screen %s in %s\n", argv[2], file.c_str());
            return 1;
        }
        // A dialog shows its name on its first line; an edit dialog takes the
        // keys at once.
        if (auto* dialog = dynamic_cast<HvDialog*>(root.FindComponent(screen))) {
            dialog->SetTexts(screen, HvWString(""), HvWString(""));
            if (auto* edit = dynamic_cast<HvEditDialog*>(dialog)) edit->StartEditing();
        }
        auto frame = [&] {
            clock->Update();
            display.BeginFrame();
            root.Run();
            fonts->FlushText();
            display.EndFrame();
        };
        if (png) {
            clock->frameTime = 2.5f; // past any slide-in
            display.BeginFrame();
            root.Run();
            fonts->FlushText();
            display.EndFrame();
            if (!WriteFrame(device, png)) result = 1;
        } else {
            PumpUntilQuit(frame);
        }
        g_root = nullptr;
        HvUIDraw::Uninstall();
    }
    delete fonts;
    router->Release();
    HvLog::DestroyGlobal();
    return result;
}
