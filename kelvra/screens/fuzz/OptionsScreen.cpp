// Feeds arbitrary bytes to the options screen as the three files a damaged or
// hostile game folder could hold: "options.xml", the key map
// "save/defplayr.keys" and "ModsSet.txt" (the input: two little-endian u16
// lengths, then the options and key-map bytes, the rest the mods settings).
// The screen is shown and accepted on the sample layout; every shown number
// lies within its table, and the options file read again equals the live
// record in what the screen edits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/PathMapper.h"
#include "data/KeyMapping.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvInputImpl.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/ScreenText.h"
#include "screens/UIOptions.h"
#include "testing/SampleUi.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"

// A broken promise stops the run and names its line.
#define OPTIONS_CHECK(c)                                                       \
    do {                                                                       \
        if (!(c)) {                                                            \
            std::fprintf(stderr, "OptionsScreen: %s fails\n", #c);            \
            __builtin_trap();                                                  \
        }                                                                      \
    } while (0)

namespace {

// Stands in for the game behind the screen. live and keys are borrowed pointers to objects of one
// run: LLVMFuzzerTestOneInput sets them before it opens the screen and clears them before those
// objects die. The overrides with empty bodies leave gamma, sound, textures and input alone.
class FuzzServices : public OrlScreenServices {
public:
    OrlOptions* GetOptions() override { return live; }
    std::unique_ptr<OrlOptions> CreateDefaultOptions() override { return std::make_unique<OrlOptions>(); }
    void SetGamma(float) override {}
    // The same three modes at every run, in no order of size and with both depths, so a resolution
    // in the options bytes that matches none of them is an ordinary case.
    std::vector<UIOptionsDisplayMode> GetDeviceModes() const override
    {
        return {{640, 480, 16}, {800, 600, 32}, {512, 384, 16}};
    }
    bool IsDepthSupported(const UIOptionsDisplayMode&, int32_t) const override { return true; }
    void ReloadTextures(int32_t, int32_t) override {}
    void StartVolumePreview() override {}
    void StopVolumePreview() override {}
    void PreviewVolume(int32_t, float, float) override {}
    void SetMenuInput(bool) override {}
    void SetHudShown(bool) override {}
    void SetKeyCapture(bool) override {}
    KeyMapping* GetKeyMapping() override { return keys; }
    // Returns the same object as GetKeyMapping, so the default keys are whatever the input's key
    // map loaded, and a change made through one pointer shows through the other.
    KeyMapping* GetDefaultKeyMapping() override { return keys; }
    std::string DefaultSaveFolder() const override { return folder + "/save"; }
    std::vector<std::string> GetLocalAddresses() const override { return {"10.0.0.5", "192.168.0.2"}; }
    void ReloadData() override {}
    OrlOptions* live = nullptr;
    KeyMapping* keys = nullptr;
    std::string folder;
};

// The router the screens' navigation (181, 182, 183) goes through.
struct Router : HvGameMessageMgr {
    Router() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
};

// Made once per process and never deleted. The members are built in the order they are declared,
// before the constructor's body runs, so the router exists before any screen is registered or
// loaded.
struct World {
    World()
    {
        static const testsupport::TempFolder folder{"kelvra-fuzz-options"}; // goes at exit; the world stays
        services.folder = folder.path;
        // Load() and LoadSettings("ModsSet.txt") later name no folder; this setting ties them to
        // the files written under services.folder.
        core::SetGameFolder(services.folder);
        std::filesystem::create_directories(services.folder + "/save");
        CreateModsSystem(nullptr);
        // Registered before the layout is loaded, because the later cast to UIOptions counts on
        // the loader having built that type for "OPTIONS".
        OrlScreens::Register();
        OrlScreenServices::Install(&services);
        device.Initialize(nullptr);
        const std::vector<uint8_t> layout = uires::Write(sample::UiLayout());
        OPTIONS_CHECK(root.LoadFromBytes(layout.data(), layout.size(), false));
        root.Initialize();
    }
    Router router;
    FuzzServices services;
    HvInputImpl device;
    HvRootContainer root;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// reader sees the whole file. A size of 0 leaves an empty file, not a missing one.
void Write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// With b the message carries two strings and a true flag, without it just the one string. It goes
// straight to the root, and the reference from Create is dropped once the root has handled it.
void Post(HvRootContainer& root, uint16_t id, const char* a, const char* b)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvUIStr::Create(HvWString(a)));
    if (b) {
        m->AddParam(HvUIStr::Create(HvWString(b)));
        m->AddParam(HvBool::Create(true));
    }
    root.HandleGameMessage(m);
    m->Release();
}

int32_t Number(const HvComponent* c) { return ScreenText::Get(c).ToInt(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    size_t a = 0, b = 0;
    // The bytes 05 00 03 00 give a = 5 and b = 3. An input under four bytes has no header: both
    // lengths stay 0 and all of it becomes the mods settings.
    if (size >= 4) {
        a = size_t(data[0] | data[1] << 8);
        b = size_t(data[2] | data[3] << 8);
        data += 4;
        size -= 4;
    }
    // a is cut first, so size - a cannot wrap below zero in the next line. With 10 bytes left,
    // lengths of 8 and 5 become 8 and 2, and the mods settings are empty.
    a = a < size ? a : size;
    b = b < size - a ? b : size - a;
    const std::string& folder = world->services.folder;
    Write(folder + "/options.xml", data, a);
    Write(folder + "/save/defplayr.keys", data + a, b);
    Write(folder + "/ModsSet.txt", data + a + b, size - a - b);
    // The folder is shared by all runs, so a copy left by an earlier input is removed before this
    // one loads.
    std::filesystem::remove(folder + "/options.xml.damaged");

    OrlOptions live;
    // The result is ignored on purpose of the test: damaged bytes are an expected input, and the
    // screen has to cope with whatever record is left.
    live.Load();
    KeyMapping keys(&world->device);
    keys.BuildNameTables();
    {
        // The block closes the stream, so the key file is not held open while the screen, whose
        // save folder holds it, is accepted.
        std::ifstream in(folder + "/save/defplayr.keys", std::ios::binary);
        keys.LoadFromStream(in);
    }
    if (HvModsSystem* mods = GetModsSystem()) mods->LoadSettings("ModsSet.txt");
    world->services.live = &live;
    world->services.keys = &keys;

    HvRootContainer& root = world->root;
    Post(root, 181, "MAIN", "OPTIONS");
    auto* screen = dynamic_cast<UIOptions*>(root.FindComponent("OPTIONS"));
    OPTIONS_CHECK(screen && screen->IsVisible() && screen->GetWorkingCopy());
    // Both bounds are inclusive. A component the layout lacks passes, so a renamed text on the
    // sample layout would silently end its check.
    const auto within = [&](const char* panel, const char* name, int32_t low, int32_t high) {
        const HvComponent* c = screen->FindNestedComponent(HvWString(panel), HvWString(name));
        const int32_t n = Number(c);
        OPTIONS_CHECK(!c || (n >= low && n <= high));
    };
    for (const char* v : {"VOLUME0", "VOLUME1", "VOLUME2", "VOLUME3"}) within("SOUND", v, 0, 10);
    within("GRAPHICS", "BULLET_TEXT1", 0, 200);
    within("GRAPHICS", "BULLET_TEXT0", 10, 90);
    // Refers into the screen's working copy, which is gone after ACCEPT, so w must not be used
    // below the click.
    const OrlOptions& w = *screen->GetWorkingCopy();
    OPTIONS_CHECK(w.initialRateOfFire >= 0 && w.initialRateOfFire <= 2 && w.autoTarget >= 0 && w.autoTarget <= 2);
    OPTIONS_CHECK(w.levelTextureDetail >= 0 && w.levelTextureDetail <= 2);
    OPTIONS_CHECK(screen->GetMouseSensitivity() >= 0.1f && screen->GetMouseSensitivity() <= 10.0f);

    screen->SendClick(screen->FindComponent("ACCEPT"));
    OPTIONS_CHECK(!screen->IsVisible() && !screen->GetWorkingCopy());
    OrlOptions again;
    // Here loading has to succeed, unlike the first time, since the file should now be the one
    // written by the accepted screen.
    OPTIONS_CHECK(again.Load());
    // Compares the record after ACCEPT with the file read back. Equality is exact, so each value
    // must survive writing and reading unchanged. A further option edited by the screen is covered
    // only once it is added here.
    const bool same = again.iffType == live.iffType && again.autoTarget == live.autoTarget &&
                      again.initialRateOfFire == live.initialRateOfFire && again.bulletHoleMax == live.bulletHoleMax &&
                      again.joinPort == live.joinPort && again.playerName == live.playerName &&
                      again.masterVolume == live.masterVolume && again.zBufferBits == live.zBufferBits &&
                      again.mouseLookReverseY == live.mouseLookReverseY;
    OPTIONS_CHECK(same);
    Post(root, 183, "", nullptr);
    // live and keys are locals of this call while the world stays, so the pointers are cleared
    // before they would dangle.
    world->services.live = nullptr;
    world->services.keys = nullptr;
    return 0;
}
