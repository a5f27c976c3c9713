// A UI resource file's bytes, arbitrary, read with the UI's factory: never a
// crash, a hang or a read past the end; a refused file leaves the root as it
// was (empty here), a read one gives a tree that positions, activates,
// updates and takes the mouse and keys.
#include <cstddef>
#include <cstdint>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/components/HvRootContainer.h"

namespace {
void Send(HvRootContainer& root, uint16_t id, int32_t x, int32_t y)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvLong::Create(x));
    m->AddParam(HvLong::Create(y));
    root.HandleGameMessage(m);
    m->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool skip : {false, true}) {
        HvRootContainer root;
        const bool read = root.LoadFromBytes(data, size, skip);
        if (!read && (root.GetChildCount() != 0 || root.GetSelectionGroupCount() != 0)) __builtin_trap();
        if (skip && read && root.GetChildCount() != 0) __builtin_trap();
        if (!read || skip) continue;
        root.Initialize();
        for (int32_t i = 0; i < root.GetChildCount() && i < 4; ++i) {
            HvGameMessage* open = HvGameMessage::Create(181);
            open->AddParam(HvUIStr::Create(u""));
            open->AddParam(HvUIStr::Create(root.GetComponentAt(i)->name));
            open->AddParam(HvBool::Create(true));
            root.HandleGameMessage(open);
            open->Release();
        }
        Send(root, 168, 100, 100);
        Send(root, 162, 100, 100);
        root.Run();
        Send(root, 163, 100, 100);
        root.HandleKeyEvent(nullptr, 258, 'a', 0);
        root.HandleKeyEvent(nullptr, 256, 40, 0);
        root.Run();
    }
    return 0;
}
