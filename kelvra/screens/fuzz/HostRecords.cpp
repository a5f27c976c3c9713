// Feeds arbitrary bytes to the browser as the game information a LAN host
// sent (the record's wire form): the record is read as the transport reads
// it, handed to the host-list manager, and the screen fills its rows, pages
// and opens its server panel from it. Every cell stays within its field and
// nothing reads past the record.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/HvGameInfoMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCMain.h"
#include "screens/ScreenText.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"

namespace {

HvComponent* Named(int32_t type, const std::string& name)
{
    HvComponent* c = HvComponentFactory::Create(type);
    if (!c) c = new HvContainer();
    c->name = HvWString(name.c_str());
    return c;
}

MPPCMain* Screen()
{
    auto* screen = new MPPCMain();
    screen->name = "MULTI_SETUP";
    auto* box = static_cast<HvContainer*>(Named(1, "SERVERBOX"));
    for (const char* column : {"SERVERS", "PINGS", "GAMETYPES", "PLAYERS", "PWRD", "PWRDICON", "STATUS", "MOD"})
        for (int r = 0; r < MPPCMain::kRows; ++r) {
            HvComponent* cell = Named(3, column + std::to_string(r));
            cell->frameIndex = uint32_t(r);
            box->AddChild(cell);
        }
    for (const char* b : {"NEXT", "PREV", "REFRESH", "SERVERINFO"}) box->AddChild(Named(3, b));
    screen->AddChild(box);
    auto* panel = static_cast<HvContainer*>(Named(1, "SERVERDIALOG"));
    for (const char* t : {"MOTDTEXT", "MAPNAME0", "GAMETYPE", "MAPNAME2", "MAPNAME3"}) panel->AddChild(Named(3, t));
    screen->AddChild(panel);
    for (const char* b : {"JOINGAME", "INDICATOR0", "INDICATOR1"}) screen->AddChild(Named(3, b));
    return screen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvGameInfoMgr* hosts = HvGameInfoMgr::GetInstance();
    OrlGameInfo* info = new OrlGameInfo();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    info->Read(in);
    HvAddress a(HvAddress::kUdp, "10.0.0.1", 2346);
    for (int i = 0; i < 14; ++i) {
        const std::string name = "10.0.0." + std::to_string(i + 1);
        const int32_t index = hosts->AddFoundHost(HvString(name.c_str()), a, a, a);
        HvString text;
        if (index >= 0 && hosts->GetHostText(index, text, false)) hosts->UpdateHostInfo(text, info);
    }
    info->Release();
    MPPCMain* screen = Screen();
    screen->Activate();
    screen->RefreshLanList();
    for (int r = 0; r < MPPCMain::kRows; ++r) {
        if (ScreenText::Get(screen->Cell("SERVERS", r)).Length() > MPPCMain::kNameCut) __builtin_trap();
        if (ScreenText::Get(screen->Cell("MOD", r)).Length() > 16) __builtin_trap();
        if (ScreenText::Get(screen->Cell("PLAYERS", r)).Length() > 7) __builtin_trap();
    }
    screen->selectedHost = 0;
    screen->ShowServerInfo(true);
    screen->ShowServerInfo(false);
    screen->Release();
    delete hosts;
    return 0;
}
