#include "sim/human/SimHuman.h"

HvVector3* SimHuman::GetTargetPoint(HvVector3* out, int32_t i) { return OrlSimController::GetTargetPoint(out, i); }
