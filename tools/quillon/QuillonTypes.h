// The codes the script editor's tables share: a parameter's type and a
// statement's kind, as the definition language gives them and the script
// streams store them (32-bit words).
#pragma once

#include <cstdint>

namespace quillon {

// 4 and 5 come with a row of the type tables (the enumerated or tag type).
enum ParamType : int32_t {
    kParamBoolean = 0,
    kParamInteger = 1,
    kParamNumber = 2, // a 32-bit float
    kParamString = 3,
    kParamEnum = 4,
    kParamTag = 5,
};

enum StatementKind : int32_t {
    kTriggerEvent = 0,
    kCondition = 1,
    kResponse = 2,
    kQuery = 3,
};

} // namespace quillon
