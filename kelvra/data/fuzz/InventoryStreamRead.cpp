// Feeds arbitrary bytes to the inventory's byte-form reader, as a damaged saved
// game or a hostile peer could send them. The reader must fail the stream,
// never crash, read past the end, allocate for counts the bytes cannot hold or
// put anything but an inventory item in a slot. An inventory it accepts must
// write bytes that read back and write the same, with every firearm's current
// magazine inside its magazines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"

namespace {

// The item creators and the record creators (so a record's type id in a slot
// finds a creator that makes no item), with a silent log.
void SetUp()
{
    static const bool done = [] {
        HvLog::CreateGlobal()->SetEcho(false);
        HvClassUtils::GetInstance()->Initialize();
        OrlDataMgr::GetInstance()->CreatePools();
        return true;
    }();
    (void)done;
}

std::string Bytes(const Inventory& inv)
{
    std::ostringstream out;
    inv.Write(out);
    return out.str();
}

void CheckSlots(const Inventory& inv)
{
    for (int32_t s = 0; s < inv.GetSlotCount() && s < 128; ++s) {
        const InventoryItem* i = inv.GetItem(static_cast<int8_t>(s));
        if (!i) continue;
        const uint16_t t = i->GetTypeId();
        if (t != 64 && t != 65 && t != 66 && t != 80) __builtin_trap();
        if (i->IsFirearm()) {
            const auto* f = static_cast<const FirearmItem*>(i);
            if (f->GetMagazineCount() > 0 && f->GetCurrentMagazine() >= f->GetMagazineCount()) __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUp();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    Inventory inv;
    inv.Read(in);
    CheckSlots(inv);
    if (!in) return 0;
    const std::string first = Bytes(inv);
    std::istringstream again(first);
    Inventory copy;
    copy.Read(again);
    if (!again || Bytes(copy) != first) __builtin_trap();
    return 0;
}
