// Any bytes as a video file: the first byte picks the name's extension
// (even ".avi", odd ".mpg"), the rest is the file. It is opened into a
// texture of the recording device with the whitelists on, played for a few
// frames, rewound and closed, so that a damaged or hostile file that gets
// past the splitter reaches the decoders, the converter and the copy under
// the sanitizers. Opening may fail; it must not crash, hang or read past the
// end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "d3d8/RecordingDevice.h"
#include "render/surfaces/HvSurface.h"
#include "sound/video/HvMediaPlayerPC.h"
#include "testsupport/TempFolder.h"
#include "video/DShow.h"

namespace {

struct Target {
    Target()
    {
        SetVideoSoundDevice("loopback");
        d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
        D3DPRESENT_PARAMETERS params;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device) != D3D_OK) std::abort();
        IDirect3DTexture8* t = nullptr;
        device->CreateTexture(1024, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t);
        surface.width = 1024;
        surface.height = 64;
        surface.format = 1;
        surface.stagingTexture = t;
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    HvSurface surface;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Target target;
    if (size < 1) return 0;
    static const testsupport::TempFolder folder{"corvane-fuzz-media"};
    const std::string base = folder.path + "/input";
    const std::string path = base + ((data[0] & 1) ? ".mpg" : ".avi");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    HvMediaPlayerPC player;
    if (player.Open(path.c_str(), &target.surface)) {
        for (int i = 0; i < 3 && player.Update(); ++i) {
        }
        player.Rewind();
        player.Play();
        player.Update();
    }
    player.Close();
    std::remove(path.c_str());
    return 0;
}
