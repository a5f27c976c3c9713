/*
 * Keeps a table of creator functions indexed by type id and uses it to turn the id at the head of
 * a stream into an object. Initialize has to come before other registrations, because it wipes the
 * table before filling it. ReadObject gets its object from Create and lets that object read its
 * own data; WriteObject produces the matching layout.
 */
#include "framework/HvClassUtils.h"

#include <istream>
#include <ostream>

#include "framework/HvObject.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvTypedValue.h"

namespace {
HvClassUtils* g_classUtils = nullptr;
}

HvClassUtils* HvClassUtils::GetInstance()
{
    if (!g_classUtils) g_classUtils = new HvClassUtils;
    return g_classUtils;
}

HvClassUtils* HvClassUtils::Existing()
{
    return g_classUtils;
}

HvClassUtils::HvClassUtils() = default;

HvClassUtils::~HvClassUtils()
{
    // Only the published instance clears the pointer, so destroying a separately built one leaves
    // it alone. After the published one is gone, GetInstance makes a new one.
    if (g_classUtils == this) g_classUtils = nullptr;
}

int32_t HvClassUtils::Initialize()
{
    // A second Initialize also drops creators registered by others, which then have to register
    // again.
    for (auto& c : creators_) c = nullptr;
    RegisterEngineTypes();
    RegisterGameTypes();
    RegisterMoreTypes();
    return 0;
}

HvObject* HvClassUtils::Create(uint16_t id)
{
    // The range is tested before the table is indexed; id 256 would be one past its end.
    if (id == 0 || id >= kCreatorCount || !creators_[id]) return nullptr;
    return creators_[id]();
}

HvObject* HvClassUtils::ReadObject(std::istream& in)
{
    uint16_t id = 0;
    if (!ReadLE(in, id)) return nullptr;
    // Refused here because the table does hold a creator for this id, so Create would succeed.
    if (id == HvVoidPtr::kTypeId) return nullptr;
    HvObject* object = Create(id);
    if (object) object->Read(in);
    return object;
}

void HvClassUtils::WriteObject(const HvObject* object, std::ostream& out)
{
    if (!object) {
        WriteLE<uint16_t>(out, 0);
        return;
    }
    WriteLE<uint16_t>(out, object->GetTypeId());
    object->Write(out);
}

void HvClassUtils::Register(uint16_t id, Creator creator)
{
    if (id == 0 || id >= kCreatorCount) return;
    // A null creator is accepted and makes the id unknown again.
    creators_[id] = creator;
}

void HvClassUtils::RegisterEngineTypes()
{
    Register(HvBool::kTypeId, &HvBool::CreateObject);
    Register(HvChar::kTypeId, &HvChar::CreateObject);
    Register(HvUChar::kTypeId, &HvUChar::CreateObject);
    Register(HvShort::kTypeId, &HvShort::CreateObject);
    Register(HvUShort::kTypeId, &HvUShort::CreateObject);
    Register(HvInt::kTypeId, &HvInt::CreateObject);
    Register(HvUInt::kTypeId, &HvUInt::CreateObject);
    Register(HvLong::kTypeId, &HvLong::CreateObject);
    Register(HvULong::kTypeId, &HvULong::CreateObject);
    Register(HvInt64::kTypeId, &HvInt64::CreateObject);
    Register(HvFloat::kTypeId, &HvFloat::CreateObject);
    Register(HvFloat2::kTypeId, &HvFloat2::CreateObject);
    Register(HvFloat3::kTypeId, &HvFloat3::CreateObject);
    Register(HvFloat4::kTypeId, &HvFloat4::CreateObject);
    Register(HvDouble::kTypeId, &HvDouble::CreateObject);
    Register(HvStr::kTypeId, &HvStr::CreateObject);
    Register(HvUIStr::kTypeId, &HvUIStr::CreateObject);
    Register(HvVoidPtr::kTypeId, &HvVoidPtr::CreateObject);
}

void HvClassUtils::RegisterGameTypes() {}

void HvClassUtils::RegisterMoreTypes() {}
