// Feeds arbitrary bytes to the manipulatable object's save-stream reader, as a
// damaged saved game could hold them. The reader must refuse the stream (the
// failbit) or take it, never crash, hang or read past the end; an object it
// takes writes bytes that read back and write the same, and can be operated.
// Its models ("console.pob" and "console_used.pob") are built in code.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/SimManipulatableObject.h"

namespace {

HvNode* Model(const HvString& file)
{
    const std::string s = file.CStr();
    if (s != "console.pob" && s != "console_used.pob") return nullptr;
    auto* root = new HvNode;
    root->propertyText = s == "console.pob" ? HvString("collision3d=box\n") : HvString("collision3d=cylinder\n");
    auto* panel = new HvNode;
    panel->propertyText = HvString("collision2d=box\n");
    panel->SetLocalPosition(HvVector3(0.0f, 0.0f, 0.5f));
    root->AddChild(panel);
    return root;
}

bool SetUp()
{
    static const bool ready = [] {
        if (!HvLog::Get()) HvLog::CreateGlobal()->SetEcho(false);
        if (!FuzzObjectMgr()) return false;
        SimManipulatableObject::SetModelSource(&Model);
        return true;
    }();
    return ready;
}

std::string Bytes(const SimManipulatableObject& object)
{
    std::ostringstream out(std::ios::binary);
    object.Write(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SetUp()) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0), std::ios::binary);
    SimManipulatableObject object;
    try {
        object.Read(in);
    } catch (const HvFileException&) {
        return 0;
    }
    if (in.fail()) return 0;
    const std::string first = Bytes(object);
    SimManipulatableObject again;
    std::istringstream back(first, std::ios::binary);
    again.Read(back);
    if (back.fail() || Bytes(again) != first) __builtin_trap();
    object.Operate();
    object.Reset();
    return 0;
}
