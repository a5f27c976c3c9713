// The animation control ("SysAnimate32") and the AVI clips it plays.
//
// A clip is read from an AVI file or from a module's AVI resource (bytes
// registered once at load, found by (module, id) and then by (null module,
// id)). Only what the animation control of Windows plays is read: one video
// stream, uncompressed 8-, 24- or 32-bit frames (8-bit with its palette) or
// RLE8; anything else, or damage, refuses the clip with a reason and the
// control stays empty. Bounds: at most 4096 by 4096 pixels, 10,000 frames
// and 64 M pixels in all.
//
// ACM_OPENA: wParam the module (null: the program's), lParam a resource id
// (MAKEINTRESOURCE) or a file path in Windows form (mapped by the path
// mapper), or null to close; TRUE when the clip was read. ACM_PLAY: wParam
// the repeat count (-1: endless), lParam MAKELPARAM(from, to) (to 0xFFFF:
// the last frame); frames follow at the clip's rate on the window tree's
// clock. ACM_STOP keeps the frame shown. ACS_AUTOPLAY plays a clip, endless,
// as it opens; ACS_CENTER centres the frame in the window (else it is drawn
// at the top left); ACS_TRANSPARENT draws the first frame's top-left
// colour as the parent's background (WM_CTLCOLORSTATIC). The parent gets
// WM_COMMAND ACN_START and ACN_STOP. A control made from a dialog template
// opens the clip its text names: "#367" resource 367 of the program (then
// of the shared resources), any other text a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Dialog.h"

constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;
constexpr UINT ACM_OPENA = WM_USER + 100;
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;
constexpr WORD ACN_START = 1;
constexpr WORD ACN_STOP = 2;

namespace ui {

struct AviClip {
    int width = 0, height = 0;
    DWORD microsecondsPerFrame = 0;
    std::vector<std::vector<uint32_t>> frames; // 0xFFRRGGBB rows from the top
};

// False with the reason in `error` when the bytes are not a clip this
// control plays.
bool ReadAvi(const uint8_t* data, size_t size, AviClip* clip, std::string* error);

void RegisterAviResource(HINSTANCE module, WORD id, std::vector<uint8_t> bytes);
bool FindAviResource(HINSTANCE module, WORD id, std::vector<uint8_t>* out);

// The frame the control shows now (-1 when it has no clip).
int AnimateFrame(HWND control);

// Registered by RegisterControlClasses.
void RegisterAnimateClass();

} // namespace ui
