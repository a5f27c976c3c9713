// Reads the bytes as one soldier controller's saved record. A damaged record
// (short, a formation slot or suppression level out of range, a trail longer
// than seven) must fail the stream; a record that reads must write one that
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlAIMgr::GetInstance();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    AISoldierController soldier;
    AIBehaviorReadLimits limits;
    if (!soldier.Read(in, limits)) {
        if (!in.fail() || soldier.trailCount != 0) __builtin_trap();
        return 0;
    }
    if (soldier.formationSlot >= 6 || soldier.trailCount < 0 || soldier.trailCount > 7) __builtin_trap();
    std::ostringstream out;
    soldier.Write(out);
    std::istringstream again(out.str());
    AISoldierController copy;
    AIBehaviorReadLimits limits2;
    if (!copy.Read(again, limits2)) __builtin_trap();
    std::ostringstream out2;
    copy.Write(out2);
    if (out2.str() != out.str()) __builtin_trap();
    return 0;
}
