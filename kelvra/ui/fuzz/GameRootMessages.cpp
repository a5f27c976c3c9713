// Typed parameter lists, arbitrary, for the game root's and the UI manager's
// message ids, delivered through the router to a headless tree of the screens
// the navigation names: never a crash, a hang or a read past a list's end,
// and afterwards every screen on the stack is shown and every other hidden.
//
// Input: u32 state word, u8 start flags (bit 0 -> 0x1, bit 1 -> 0x20), then
// messages: u8 id index, u8 parameter count (held to 8), and per parameter a
// type byte and its value (bool 1 byte, char 1, int/uint/ulong/long 4, float
// 4, text: a length byte and that many bytes). The input ends anywhere.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/HvFileData.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvTextComponent.h"

namespace {

// Picked by a byte modulo the 30 entries, so any byte names a valid id: 31 picks entry 1, which is
// 66.
const uint16_t kIds[] = {39,  66,  67,  98,  146, 151, 169, 174, 181, 182, 183, 184, 186, 189, 194, 195,
                         466, 467, 479, 480, 488, 504, 505, 170, 172, 191, 196, 197, 209, 210};

// Used twice: World builds one container per name, and the final check looks each one up again. A
// name added here therefore needs no other change to be covered.
const char* const kScreens[] = {"MAIN",          "OPTIONS",        "SAVE_MENU",          "DIALOG_QUIT",
                                "COMMAND_MODE",  "ACTION_MENU",    "ACTION_INFO",        "SINGLE_BRIEFING",
                                "MPAFTER_ACTION", "MULTI_PREGAME", "MULTI_SERVER_SETUP", "AFTER_ACTION",
                                "SHELL_MENU",    "SHELL_MENU2",    "SHELL_MENU3",        "CLIENT_JOIN",
                                "CONSOLE",       "CHATBAR",        "LOADING",            "REPLAY"};

// Publishes itself on construction, so World makes it before either RegisterHandlers call.
class Router : public HvGameMessageMgr {
public:
    Router() : HvGameMessageMgr(515) { Publish(this); }
};

// The tree and managers that the messages act on. The members strings and root are constructed
// before the constructor's body runs, thus before the router exists; that is why root registers
// its handlers in a separate call, at the end, once its screens are in place.
struct World {
    World()
    {
        HvFileData::CreateGlobal();
        HvClassUtils::GetInstance()->Initialize();
        router = new Router;
        router->Initialize();
        state = OrlStateMgr::GetInstance();
        state->Initialize("Kelvra", "");
        rules = OrlRulesMgr::GetInstance();
        rules->Initialize("Kelvra", 1, 0x100, 0x100);
        rules->SetLocalPlayer(0);
        rules->SetGroupPlayer(0, 1);
        ui = OrlUIMgr::GetInstance();
        ui->RegisterHandlers();
        for (const char* n : kScreens) {
            auto* s = new HvContainer;
            s->name = HvWString(n);
            s->width = 200;
            if (std::strcmp(n, "SHELL_MENU3") == 0) {
                auto* save = new HvComponent;
                save->name = HvWString("SAVE_CAMPAIGN");
                s->AddChild(save);
            }
            if (std::strcmp(n, "ACTION_INFO") == 0)
                for (const char* line : {"TEXT1", "TEXT2", "TEXT3"}) {
                    auto* t = new HvTextComponent;
                    t->name = HvWString(line);
                    s->AddChild(t);
                }
            root.AddChild(s);
        }
        root.RegisterHandlers();
    }
    HvStrMgr strings;
    HvGameMessageMgr* router = nullptr;
    OrlStateMgr* state = nullptr;
    OrlRulesMgr* rules = nullptr;
    OrlUIMgr* ui = nullptr;
    OrlRootContainer root;
};

// A bounded cursor over the input. Take is all or nothing: asked for 4 bytes with 3 left, it fails
// and consumes none. Testing left first also keeps the subtraction from wrapping.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool Take(void* out, size_t n)
    {
        if (left < n) return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
};

// Builds one parameter from a type byte taken modulo 9: 0 to 6 are the single values, 7 is HvStr
// and 8 is HvUIStr, so type byte 16 makes an HvStr. Returns null when the input ends inside the
// parameter; the bytes taken up to then stay consumed.
HvObject* Param(Reader& in)
{
    uint8_t type = 0;
    if (!in.Take(&type, 1)) return nullptr;
    uint32_t v = 0;
    switch (type % 9) {
    case 0: {
        uint8_t b = 0;
        if (!in.Take(&b, 1)) return nullptr;
        return HvBool::Create(b & 1);
    }
    case 1: {
        int8_t c = 0;
        if (!in.Take(&c, 1)) return nullptr;
        return HvChar::Create(c);
    }
    case 2: return in.Take(&v, 4) ? HvInt::Create(static_cast<int32_t>(v)) : nullptr;
    case 3: return in.Take(&v, 4) ? HvUInt::Create(v) : nullptr;
    case 4: return in.Take(&v, 4) ? HvULong::Create(v) : nullptr;
    case 5: return in.Take(&v, 4) ? HvLong::Create(static_cast<int32_t>(v)) : nullptr;
    case 6: {
        float f = 0;
        return in.Take(&f, 4) ? HvFloat::Create(f) : nullptr;
    }
    default: {
        uint8_t n = 0;
        if (!in.Take(&n, 1) || in.left < n) return nullptr;
        std::string text(reinterpret_cast<const char*>(in.p), n);
        in.p += n;
        in.left -= n;
        // Both texts are passed on as C strings, so a zero byte among the n bytes ends them early.
        if (type % 9 == 7) return HvStr::Create(text.c_str());
        // Copied unit by unit, not decoded: where char is signed, byte 0xE9 widens to 0xFFE9.
        std::u16string wide(text.begin(), text.end());
        return HvUIStr::Create(wide.c_str());
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for the whole process. Each input closes the screens and sets the state
    // word and the two flags anew; whatever else the managers hold carries over from earlier
    // inputs.
    static World* world = new World;
    World& w = *world;
    Reader in{data, size};
    uint32_t state = 0;
    uint8_t flags = 0;
    // Fewer than 5 bytes cannot fill the start state, so such an input ends before it changes the
    // world.
    if (!in.Take(&state, 4) || !in.Take(&flags, 1)) return 0;
    w.root.CloseAll();
    w.state->SetState(state);
    w.state->SetFlags(0x1, flags & 1);
    w.state->SetFlags(0x20, flags & 2);
    // At most 64 messages are delivered, whatever the length of the input.
    for (int32_t n = 0; n < 64; ++n) {
        uint8_t pick = 0, count = 0;
        if (!in.Take(&pick, 1) || !in.Take(&count, 1)) break;
        HvGameMessage* m = HvGameMessage::Create(kIds[pick % (sizeof kIds / sizeof kIds[0])]);
        // A count of 255 gives 3 parameters. A null parameter is skipped without ending the loop,
        // since a value cut short may leave bytes that a later, smaller one can still use.
        for (uint8_t i = 0; i < count % 9; ++i)
            if (HvObject* p = Param(in)) m->AddParam(p);
        m->SetRecipient(0);
        w.router->Post(m, false);
        m->Release();
        // Updated after each message rather than once at the end, so the next message meets an
        // updated tree.
        w.root.Update();
    }
    for (HvComponent* s : w.root.ScreenStack())
        if (!s->IsVisible()) __builtin_trap();
    // Checks both directions: a screen shown but not open traps, and so does one open but hidden.
    // The lookup relies on World having added a container for each name.
    for (const char* n : kScreens) {
        HvComponent* s = w.root.FindComponent(n);
        if (s->IsVisible() != w.root.IsScreenOpen(s->name)) __builtin_trap();
    }
    return 0;
}
