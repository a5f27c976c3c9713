// kelvra_video_demo: plays a video into a texture drawn in a window, with its
// sound through the sound card. Without a path it plays the shell's intro.
// With --loopback the sound is mixed into memory at the pace of the clock
// and dropped (a machine without a sound card); the window shows the video.
//
//   kelvra_video_demo [--loopback] [FILE.avi|FILE.mpg]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "d3d8/GLDevice.h"
#include "render/surfaces/HvSurface.h"
#include "sound/video/HvMediaPlayerPC.h"
#include "video/DShow.h"
#include "win/Win.h"
#include "win/WindowClass.h"

namespace {

// Powers of two large enough for a 640 x 480 picture; the rest of the texture is never drawn.
constexpr UINT kTextureWidth = 1024, kTextureHeight = 512;
constexpr int kWidth = 640, kHeight = 480;

// The layout must match the vertex format set before drawing: four floats of transformed position,
// then one pair of texture coordinates.
struct Vertex {
    float x, y, z, rhw, u, v;
};

} // namespace

int main(int argc, char** argv)
{
    std::string file = std::string(CORVANE_VIDEO_DEMO_DATA) + "/shell/intro.avi";
    bool loopback = false;
    for (int i = 1; i < argc; ++i) {
        // Anything other than the option is taken as the file, and the last one given wins.
        if (std::strcmp(argv[i], "--loopback") == 0) loopback = true;
        else file = argv[i];
    }
    if (loopback) SetVideoSoundDevice("loopback");
    WNDCLASSEXA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KelvraVideoDemo";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "kelvra_video_demo", WS_OVERLAPPEDWINDOW, 50, 50, kWidth,
                                  kHeight, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);

    std::string error;
    IDirect3D8* d3d = CreateGLDirect3D8(&error);
    if (!d3d) {
        std::fprintf(stderr, "kelvra_video_demo: no OpenGL device: %s\n", error.c_str());
        return 1;
    }
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = kWidth;
    params.BackBufferHeight = kHeight;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.hDeviceWindow = window;
    IDirect3DDevice8* device = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device) != D3D_OK) {
        std::fprintf(stderr, "kelvra_video_demo: no device\n");
        d3d->Release();
        return 1;
    }
    IDirect3DTexture8* texture = nullptr;
    // A managed texture can be locked and written by the processor, and Direct3D uploads the
    // changes. This format has no alpha, so the picture is drawn opaque.
    device->CreateTexture(kTextureWidth, kTextureHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
    HvSurface surface;
    surface.width = kTextureWidth;
    surface.height = kTextureHeight;
    surface.format = 1;
    surface.stagingTexture = texture;

    HvMediaPlayerPC player;
    bool opened = player.Open(file.c_str(), &surface);
    // A failed open does not return here: the loop is skipped, the teardown still runs and the
    // exit code is 1.
    if (!opened) std::fprintf(stderr, "kelvra_video_demo: cannot play %s (no sound card? try --loopback)\n", file.c_str());
    // The picture sits in the texture's top-left corner; its size is the file's.
    const float u = 640.0f / kTextureWidth, v = 480.0f / kTextureHeight;
    // u is 640 / 1024 = 0.625 and v is 480 / 512 = 0.9375. The positions are already in pixels,
    // and the order top left, top right, bottom left, bottom right makes a strip of two triangles.
    const Vertex quad[4] = {{0, 0, 0, 1, 0, 0}, {kWidth, 0, 0, 1, u, 0}, {0, kHeight, 0, 1, 0, v},
                            {kWidth, kHeight, 0, 1, u, v}};
    int frames = 0;
    std::vector<int16_t> mix;
    auto last = std::chrono::steady_clock::now();
    while (opened && player.Update()) {
        if (loopback) {
            auto now = std::chrono::steady_clock::now();
            // Whole frames only: 16 ms is 705.6 frames, of which 705 are mixed now.
            int n = int(std::chrono::duration<double>(now - last).count() * 44100);
            // With less than one frame due, last stays put and the time adds up for the next pass.
            if (n > 0) {
                mix.resize(size_t(n) * 2);
                VideoLoopbackRender(mix.data(), n);
                // Moves on by the time mixed, not to now, so the remainder is carried over: 705
                // frames are 15986 of 16000 microseconds. The 64-bit product matters from 2148
                // frames, about 49 ms, where 32 bits would overflow.
                last += std::chrono::microseconds(int64_t(n) * 1000000 / 44100);
            }
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Only stops the player; the current pass still draws, and the loop ends when Update
            // returns false.
            if (msg.message == WM_QUIT) player.Stop();
            DispatchMessageA(&msg);
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->BeginScene();
        device->SetTexture(0, texture);
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ++frames;
    }
    // The player was given a surface that points to the texture, so it is closed before the
    // texture is released.
    player.Close();
    std::printf("kelvra_video_demo: %d frames drawn\n", frames);
    std::fflush(stdout);
    // surface lives until main returns, so it must not keep a pointer to the released texture.
    surface.stagingTexture = nullptr;
    texture->Release();
    device->Release();
    d3d->Release();
    return opened ? 0 : 1;
}
