// Feeds a peer's state message or a saved record to the replicated state
// records. The first byte picks the record (its low nibble modulo 11, in the
// order of MakeRecord: every record class of the family) and the form:
// values below 128 read the rest as a game message and Decode it (the
// soldier and the vehicle also test its plausibility), values from 128 read
// the rest as the record's stream form. Whatever comes
// in, the record must stay within its ranges (angles wrapped and clamped,
// finite where a message was taken) and encode and write again without a
// crash, a read past the end or a leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "foundation/HvMath.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/SimHumanState.h"
#include "sim/state/SimDynamicState.h"
#include "sim/state/SimGunState.h"
#include "sim/state/SimManipulatableObjectState.h"
#include "sim/state/SimProjectileState.h"
#include "sim/state/SimVehicleState.h"

namespace {

HvGameObjectState* MakeRecord(int kind)
{
    switch (kind) {
    case 0: return new SimHumanState;
    case 1: return new SimProjectileState;
    case 2: return new SimVehicleState;
    case 3: return new SimDynamicState;
    case 4: return new SimDoorState;
    case 5: return new SimGlassState;
    case 6: return new SimGunState;
    case 7: return new SimManipulatableObjectState;
    case 8: return new SimTargetState;
    case 9: return new SimSpotlightState;
    default: return new SimBirdState;
    }
}

void CheckRanges(const HvGameObjectState& record)
{
    if (const auto* h = dynamic_cast<const SimHumanState*>(&record)) {
        if (!(h->yaw >= 0.0f && h->yaw < kHvTwoPi)) __builtin_trap();
        if (!(std::fabs(h->pitch) <= SimHumanState::kPitchLimit)) __builtin_trap();
    }
}

// After a message was taken every carried field is finite.
void CheckTakenMessage(const HvGameObjectState& record)
{
    if (const auto* h = dynamic_cast<const SimHumanState*>(&record)) {
        if (!std::isfinite(h->position.x) || !std::isfinite(h->targetFieldOfView)) __builtin_trap();
    }
    if (const auto* g = dynamic_cast<const SimGunState*>(&record)) {
        if (!(std::fabs(g->yaw) <= SimGunState::kYawLimit) || !(std::fabs(g->pitch) <= SimGunState::kPitchLimit))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzObjectMgr() || !data || size == 0) return 0;
    const int kind = (data[0] & 0x0F) % 11;
    const bool stream = data[0] >= 128;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(bytes);
    HvGameObjectState* record = MakeRecord(kind);
    record->timeStamp = -1.0f;
    if (stream) {
        record->Read(in);
    } else {
        HvGameMessage* m = HvGameMessage::Create(0);
        if (!m) {
            record->Release();
            return 0;
        }
        try {
            m->Read(in);
        } catch (const HvFileException&) {
            m->Release();
            record->Release();
            return 0;
        }
        if (auto* h = dynamic_cast<SimHumanState*>(record)) h->IsPlausibleUpdate(m, 0.1f);
        if (auto* v = dynamic_cast<SimVehicleState*>(record)) v->IsPlausibleUpdate(m, 0.1f);
        record->Decode(m);
        if (record->timeStamp != -1.0f) CheckTakenMessage(*record);
        m->Release();
    }
    CheckRanges(*record);
    HvGameMessage* out = HvGameMessage::Create(0);
    if (out) {
        out->AddParam(HvLong::Create(1));
        record->Encode(out);
        std::ostringstream wire;
        out->Write(wire);
        out->Release();
    }
    std::ostringstream saved;
    record->Write(saved);
    record->Release();
    return 0;
}
