// Reads the bytes as a behaviour chain onto an empty stack. Ids that are no
// behaviour class, nesting past 64 groups, more than 10,000 behaviours and
// short fields must fail the read and leave the stack empty; a chain that
// reads must write a chain that reads back to the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlAIMgr::GetInstance();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    AIBehaviorStack stack;
    const bool ok = stack.Read(in);
    if (!ok && stack.Head()) __builtin_trap();
    if (ok) {
        if ((stack.Head() == nullptr) != (stack.Tail() == nullptr)) __builtin_trap();
        // What was read writes a chain that reads again and writes the same.
        std::ostringstream out;
        stack.Write(out);
        std::istringstream again(out.str());
        AIBehaviorStack copy;
        if (!copy.Read(again)) __builtin_trap();
        std::ostringstream out2;
        copy.Write(out2);
        if (out2.str() != out.str()) __builtin_trap();
        copy.Clear();
    }
    stack.Clear();
    return 0;
}
