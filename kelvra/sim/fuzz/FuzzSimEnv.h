// The game-object manager of the fuzz targets: class utilities, the message
// manager, a rules manager and the object manager, with the simulated-object
// classes 59 and 67 registered. Made once per process.
#pragma once

#include <sstream>
#include <string>

#include "foundation/HvFileException.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/OrlMessageMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"

class FuzzRulesMgr : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

inline OrlObjectMgr* FuzzObjectMgr()
{
    static OrlObjectMgr* objects = [] {
        HvClassUtils* classes = HvClassUtils::GetInstance();
        classes->Initialize();
        classes->Register(59, &OrlSimController::Create);
        classes->Register(67, &OrlSimController::Create);
        OrlMessageMgr::GetInstance()->Initialize();
        FuzzRulesMgr* rules = new FuzzRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        OrlObjectMgr* made = OrlObjectMgr::GetInstance();
        return made->Initialize() == 0 ? made : nullptr;
    }();
    return objects;
}

// The object's save bytes.
template <class T>
std::string FuzzStreamBytes(const T& object)
{
    std::ostringstream out(std::ios::binary);
    object.Write(out);
    return out.str();
}

// Reads bytes into the object make() gives: null when the reader refuses them
// (its exception or the failbit). A stream it takes must write bytes that a
// second object reads back and writes the same, else the run stops (a finding).
template <class Make>
auto FuzzReadRoundTrip(const std::string& bytes, Make make) -> decltype(make())
{
    auto object = make();
    std::istringstream in(bytes, std::ios::binary);
    try {
        object->Read(in);
    } catch (const HvFileException&) {
        return nullptr;
    }
    if (in.fail()) return nullptr;
    const std::string first = FuzzStreamBytes(*object);
    auto again = make();
    std::istringstream back(first, std::ios::binary);
    again->Read(back);
    if (back.fail() || FuzzStreamBytes(*again) != first) __builtin_trap();
    return object;
}
