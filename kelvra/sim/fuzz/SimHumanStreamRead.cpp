// Restores a soldier of the sample character from the bytes, in a room whose
// floor spans 0..6 x 0..6: a stream that ends early, or whose strings, counts
// or values do not fit, must throw HvFileException or be taken, without a
// crash, a read past the end or a leak.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "SoldierGameFolder.h"
#include "WorldRoomsFixture.h"
#include "foundation/HvFileException.h"
#include "sim/human/SimHuman.h"

namespace {

struct StreamEnv {
    StreamEnv()
    {
        // The motion set the seeds' soldiers were written with.
        folder.WriteWholeMotionSet();
        folder.game.Write("data/equip/frag.prj", "<ProjectileFile><NameToken>FRAG</NameToken></ProjectileFile>");
        OrlDataMgr& data = folder.Start();
        data.CreatePools();
        data.LoadProjectiles();
        mapwriter::Room r;
        r.name = "4";
        worldrooms::Floor(r.floors, 0, 0, 6, 6, 0);
        worldrooms::WallX(r.walls, 6, 0, 6, 0, 3);
        world.Load(r);
    }
    SoldierGameFolder folder;
    worldrooms::World world;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) return 0;
    static StreamEnv env; // its folders go at exit
    (void)env;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    SimHuman human{HvString()};
    try {
        human.Read(in);
    } catch (const HvFileException&) {
        return 0;
    }
    const int8_t slot = human.currentState.itemIndex;
    if (slot != -1 && (slot < 0 || slot >= human.inventory.GetSlotCount())) __builtin_trap();
    // A saved soldier may be detached from the world (one that starts detached,
    // or was sent message 336): the restore then leaves it without a room or
    // level, as DetachFromWorld does. Every other restored soldier stands in one.
    if (!human.level && !human.detached) __builtin_trap();
    if (human.detached && (human.level || human.room)) __builtin_trap();
    return 0;
}
