#include "ui/OrlUIMgr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/PathMapper.h"
#include "display/HvDisplayMgr.h"
#include "foundation/HvConsole.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlConstants.h"
#include "multiplayer/OrlStateMgr.h"
#include "scene/camera/HvCamera.h"
#include "sim/IOrlObjectMgr.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "sim/OrlSimulationMgr.h"
#include "sound/video/HvMediaPlayerPC.h"
#include "ui/HvFontMgr.h"
#include "ui/OrlInputMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIConsole.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvUIDraw.h"

namespace {

// The states whose frames show the simulation's view: a mission being
// played, and its end.
constexpr uint8_t kPlayingKind = 6, kMissionEndKind = 7;

constexpr uint16_t kOwnIds[] = {OrlUIMgr::kMsgMouseX,    OrlUIMgr::kMsgMouseY,     OrlUIMgr::kMsgAnalogForward,
                                OrlUIMgr::kMsgAnalogSide, OrlUIMgr::kMsgDrawing,    OrlUIMgr::kMsgMouseInput,
                                OrlUIMgr::kMsgConsoleLine, 176, 472, 174, 476, 173, OrlUIMgr::kMsgDrawNow};

// The path the data-file search finds for a name, or "" when no source has
// it. The sources index their subfolders only, and the UI's start-up files
// sit at the top of the data folder: that is asked after them.
std::string FindDataFile(const char* name)
{
    HvFileData* finder = HvFileData::Get();
    if (finder) {
        const HvFileName& path = finder->FindFile(HvString(name));
        if (finder->IsFound(HvString(name)) && path.CStr()) return path.CStr();
    }
    const std::string top = std::string("data\\") + name;
    return core::PathExists(top) ? top : std::string();
}

void CouldNotLoad(const char* name) { HvLog::Line("ERROR: could not load ", name); }

// The game constants' default field of view (tuning value 2), pi/2 without them.
float DefaultFieldOfView()
{
    const OrlConstants* constants = OrlConstants::Existing();
    const float fov = constants ? constants->GetFloat(2) : 0.0f;
    return fov > 0.0f ? fov : 1.5707964f;
}

const OrlOptions* Options()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

void PostToLocalPlayer(HvGameMessage* message)
{
    message->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
    message->Release();
}

} // namespace

OrlUIMgr* OrlUIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIMgr();
    return s_instance;
}

OrlUIMgr::OrlUIMgr() { OrlUIConsole::Link(); }

OrlUIMgr::~OrlUIMgr()
{
    UnregisterOwnHandlers();
    if (ownsStrings_) delete strings_;
    strings_ = nullptr;
    root_.reset();
    cursor_.reset();
    // The device textures go before the display (the base's end) takes the
    // device.
    if (drawerInstalled_) {
        HvUIDraw::Reset();
        HvUIDraw::Uninstall();
    }
    if (s_instance == this) s_instance = nullptr;
    if (IOrlUIMgr::Existing() == this) IOrlUIMgr::Publish(nullptr);
}

void OrlUIMgr::ReloadUIData()
{
    if (!root_) return;
    root_->ReleaseSurface();
    root_->RestoreSurface();
}

int32_t OrlUIMgr::Initialize(const char* title, HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                             bool tool)
{
    HvMemoryLog::WriteLine("OrlUIMgr::Initialize: Starting");
    strings_ = HvStrMgr::Get();
    if (!strings_) {
        strings_ = new HvStrMgr();
        ownsStrings_ = true;
    }
    int32_t r = strings_->Initialize();
    if (r != 0) {
        HvLog::Line("HvStrMgr::Initialize() : Could not initialize mStrMgr");
        return r;
    }
    const std::string stringsPath = FindDataFile("strings.res");
    if (!stringsPath.empty()) strings_->Load(stringsPath.c_str());
    else CouldNotLoad("strings.res");
    LoadModStrings();
    IOrlUIMgr::Publish(this);
    HvMemoryLog::WriteLine("OrlUIMgr::Initialize: StrMgr initialized and loaded");

    // The game's UI data manager is made before the engine base asks for one.
    OrlUIDataMgr::GetInstance();
    r = HvUIMgr::Initialize(title, instance, previousInstance, showCommand, tool);
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    HvFontMgr* fonts = GetFontMgr();
    if (fonts && fonts->IsEnabled()) {
        const std::string fontPath = FindDataFile("font.res");
        if (!fontPath.empty()) fonts->LoadFromFile(core::ToHostPath(fontPath).c_str());
        else CouldNotLoad("font.res");
    }
    HvMemoryLog::WriteLine("OrlUIMgr::Initialize: FontMgr initialized and loaded");

    root_ = std::make_unique<OrlRootContainer>();
    r = root_->Initialize();
    if (r != 0) {
        HvLog::Line("OrlUIMgr::Initialize() : Could not initialize mOrlRootContainer");
        return r;
    }
    // Exact: "vask" is not the tool and reads the whole tree.
    const bool tablesOnly = title && std::strcmp(title, "Vask") == 0;
    const std::string orlPath = FindDataFile("orl.res");
    std::string textureFolder = ".";
    if (!orlPath.empty()) {
        const std::string host = core::ToHostPath(orlPath);
        root_->LoadFromFile(host.c_str(), tablesOnly);
        const size_t slash = host.find_last_of('/');
        if (slash != std::string::npos) textureFolder = host.substr(0, slash);
    } else {
        CouldNotLoad("orl.res");
    }
    HvMemoryLog::WriteLine("OrlUIMgr::Initialize: Root container initialized and loaded");
    // The surfaces (tree, text mesh, cursor) draw on the device from the
    // textures beside the resource file.
    HvUIDraw::Install(textureFolder);
    drawerInstalled_ = true;
    CreateCursor();
    // The front end starts on its main menu, so that a person is never left
    // without a screen.
    root_->OpenMainMenuIfNone();
    if (HvColorTableMgr* colours = HvColorTableMgr::Existing()) {
        colours_[0] = colours->GetColor(0);
        colours_[1] = colours->GetColor(1);
        colours_[2] = colours->GetColor(5);
    }
    initialized_ = true;
    return 0;
}

HvMediaPlayer* OrlUIMgr::CreateMediaPlayer() { return new (std::nothrow) HvMediaPlayerPC(); }

void OrlUIMgr::DestroyMediaPlayer(HvMediaPlayer* player) { delete player; }

void OrlUIMgr::LoadModStrings()
{
    if (!strings_) return;
    strings_->ClearKeys();
    HvFileData* finder = HvFileData::Get();
    if (!finder) return;
    const HvString pattern("strings.txt");
    finder->FindFirst(pattern, HvString("data\\shell"), true);
    const int32_t index = finder->FindIndex(pattern);
    for (int32_t n = 0; finder->IsFound(index) && n < 1024; ++n) {
        const HvFileName& path = finder->GetPath(index);
        if (path.CStr()) strings_->LoadKeyText(path.CStr());
        finder->FindNext(index);
    }
    finder->FindClose(index);
}

HvWString OrlUIMgr::GetTextByKey(const HvString& key)
{
    return strings_ ? strings_->GetTextByKey(key.CStr() ? key.CStr() : "") : HvUIMgr::GetTextByKey(key);
}

HvWString OrlUIMgr::GetText(uint32_t textId) { return strings_ ? strings_->GetText(textId) : HvUIMgr::GetText(textId); }

void OrlUIMgr::CreateCursor()
{
    cursor_ = std::make_unique<HvUISurface>(1);
    cursor_->texture = u"arrow.hvb";
    // Vertices 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    const float s[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        cursor_->vertices[size_t(i)].z = 0.01f;
        cursor_->vertices[size_t(i)].s = s[i];
        cursor_->vertices[size_t(i)].t = t[i];
        cursor_->vertices[size_t(i)].colour = HvColor{1, 1, 1, 1};
    }
}

void OrlUIMgr::DrawCursor(HvCamera*)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (state && state->HasFlags(kStateNoCursor)) return;
    HvDisplayMgr* display = GetDisplayMgr();
    const HvD3D8RenderDevice* device = display ? display->GetDevice() : nullptr;
    if (!device || !cursor_ || device->GetWidth() <= 0 || device->GetHeight() <= 0) return;
    PlaceCursor(*cursor_, GetCursorX(), GetCursorY(), device->GetWidth(), device->GetHeight());
    cursor_->Draw();
}

// While a mission is played the mouse turns the soldier (the input manager
// puts it back in the window's centre each frame): an arrow there would point
// at nothing. It shows again where the mouse moves freely (menus, the end).
bool OrlUIMgr::MouseLooksAround()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (!state || state->GetCurrentLevel3() != kPlayingKind) return false;
    const OrlInputMgr* input = OrlInputMgr::Existing();
    return !input || input->GetRecentre();
}

void OrlUIMgr::PlaceCursor(HvUISurface& quad, int32_t mouseX, int32_t mouseY, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || quad.QuadCount() < 1) return;
    const float sx = 1.0f / float(width), sy = 1.0f / float(height);
    // The half pixel puts the corner on the pixel's centre.
    const float x = (float(mouseX) - 0.5f) * sx, y = (float(mouseY) - 0.5f) * sy;
    const float w = kCursorPixels * sx, h = kCursorPixels * sy;
    const float px[4] = {x, x + w, x, x + w}, py[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        quad.vertices[size_t(i)].x = px[i];
        quad.vertices[size_t(i)].y = py[i];
    }
    ++quad.verticesChanged;
}

bool OrlUIMgr::HandleWindowMessage(uintptr_t, uintptr_t, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (root_) root_->HandleKeyEvent(window, message, uint32_t(wParam), uint32_t(lParam));
    return false;
}

int32_t OrlUIMgr::RegisterHandlers()
{
    const int32_t r = HvUIMgr::RegisterHandlers();
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : kOwnIds)
            router->RegisterProcessor(id, new HvGameMessageHandler<OrlUIMgr>(this, &OrlUIMgr::HandleGameMessage), 0,
                                      true);
    return 0;
}

void OrlUIMgr::UnregisterOwnHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    for (uint16_t id : kOwnIds) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

void OrlUIMgr::Shutdown()
{
    if (IOrlUIMgr::Existing() == this) IOrlUIMgr::Publish(nullptr);
    UnregisterOwnHandlers();
    if (root_) root_->UnregisterHandlers();
    HvUIMgr::Shutdown();
}

float OrlUIMgr::MouseDeltaToAngle(int32_t delta, int32_t objectId)
{
    const OrlOptions* options = Options();
    const float perPixel = options ? options->mouseRadiansPerPixel : 0.0f;
    const float defaultFov = DefaultFieldOfView();
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    const float fov = objects ? objects->GetFieldOfView(objectId) : defaultFov;
    // A view angle outside (0, pi) has no zoom to speak of: it turns as an
    // unzoomed view (zoom 1) instead of dividing by a zero or negative tangent.
    float zoom = 1.0f;
    if (std::isfinite(fov) && fov > 0.0f && fov < 3.1415927f) zoom = std::tan(defaultFov / 2.0f) / std::tan(fov / 2.0f);
    return std::atan(perPixel * static_cast<float>(delta) / ((zoom - 1.0f) * 0.6f + zoom));
}

int32_t OrlUIMgr::ClassifyMouseDelta(int32_t delta)
{
    const OrlOptions* options = Options();
    if (!options) return 0;
    const int64_t d = std::llabs(static_cast<int64_t>(delta));
    if (d > options->moveFastThreshold) return 2;
    if (d > options->moveNormalThreshold) return 1;
    if (d > options->moveShuffleThreshold) return 3;
    return 0;
}

void OrlUIMgr::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    HvObject* first = message->GetParam(0);
    if (id == kMsgMouseInput) {
        if (first) mouseInput_ = first->AsBool() ? 1 : 0;
        return;
    }
    if (id == kMsgDrawing) {
        if (first) drawing_ = first->AsBool() ? 1 : 0;
        return;
    }
    if (id == kMsgConsoleLine) {
        // Dropped in a multiplayer game (mode 2 host, 3 client).
        HvGameStateMgr* state = HvGameStateMgr::Existing();
        const uint8_t mode = state ? state->GetCurrentLevel2() : 0;
        if (!first || mode == 2 || mode == 3) return;
        std::string line;
        for (const char16_t* c = first->AsUIStr(); c && *c; ++c) line += static_cast<char>(*c);
        if (line.empty()) return;
        // Every typed line is logged, as the scripts' lines are.
        HvLog::Line("OrlUIMgr: console line: ", line.c_str());
        if (HvConsole* console = HvConsole::GetInstance()) console->ExecuteLine(false, line.c_str());
        return;
    }
    if (id == 176 || id == 472 || id == 174 || id == 476 || id == 173) return;
    if (id == kMsgDrawNow) {
        Update();
        return;
    }
    if (id != kMsgMouseX && id != kMsgMouseY && id != kMsgAnalogForward && id != kMsgAnalogSide) {
        HvUIMgr::HandleGameMessage(message);
        return;
    }
    HvObject* second = message->GetParam(1);
    // A movement without its object or its delta names nothing to turn; the
    // player options (sensitivity, thresholds) come with the state manager,
    // and without them nothing is turned or moved.
    if (!mouseInput_ || !first || !second || !Options()) return;
    const int32_t objectId = first->AsLong();
    int32_t delta = second->AsLong();
    HvGameMessage* out = nullptr;
    switch (id) {
    case kMsgMouseX:
        out = HvGameMessage::Create(kMsgTurn);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        out->AddParam(HvFloat::Create(-MouseDeltaToAngle(delta, objectId)));
        break;
    case kMsgMouseY: {
        const OrlOptions* options = Options();
        if (options && options->mouseLookReverseY) delta = -delta;
        out = HvGameMessage::Create(kMsgPitch);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        out->AddParam(HvFloat::Create(MouseDeltaToAngle(delta, objectId)));
        break;
    }
    default:
        out = HvGameMessage::Create(id == kMsgAnalogForward ? kMsgMoveForward : kMsgMoveSide);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        if (id == kMsgAnalogForward) out->AddParam(HvInt::Create(delta >= 0 ? 1 : 0));
        else out->AddParam(HvInt::Create(delta >= 0 ? 3 : 2));
        out->AddParam(HvInt::Create(ClassifyMouseDelta(delta)));
        break;
    }
    PostToLocalPlayer(out);
}

void OrlUIMgr::Update()
{
    if (!drawing_) return;
    HvDisplayMgr* display = GetDisplayMgr();
    if (!display || !display->GetDevice()) {
        HvUIMgr::Update();
        return;
    }
    display->BeginFrame();
    HvUIMgr::Update();
    // The simulation can draw once its map is loaded (its own drawing step
    // tests that too); before that, and in every other state, only the
    // interface camera is set up, for what draws on the screen.
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    const uint8_t kind = state ? state->GetCurrentLevel3() : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (sim && ((kind == kPlayingKind && sim->IsMapLoaded()) || kind == kMissionEndKind))
        sim->Render();
    else if (HvCamera* overlay = display->GetOverlayCamera())
        overlay->Apply();
    {
        // The interface's surfaces share their states for the frame; they go
        // back before the frame is shown.
        HvUIDraw::Frame uiFrame;
        if (root_) root_->Update();
        if (HvFontMgr* fonts = GetFontMgr()) fonts->FlushText();
        const OrlOptions* options = Options();
        if ((!options || options->useMouseInput) && cursorShown_ && !MouseLooksAround())
            DrawCursor(display->GetOverlayCamera());
    }
    display->EndFrame();
}
