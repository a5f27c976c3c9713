// The screens' test surroundings: a message spy that records every post (id,
// parameters, recipients, in order) and then delivers it as the real router
// does, so the root's navigation (181, 182, 183) acts at once; a fake PDA map
// source; and the bytes of screen records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreenMap.h"
#include "screens/ScreenText.h"
#include "ui/components/HvContainer.h"
#include "testsupport/UiResourceWriter.h"
#include "ui/components/HvComponent.h"

namespace screentest {

inline std::string Narrow(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}
inline std::string Narrow(const HvWString& s) { return Narrow(s.GetBuffer()); }

// The text a named child of the container shows ("" for none).
inline HvWString ScreenTextOf(const HvContainer* c, const char* name)
{
    return ScreenText::Get(c ? c->FindComponent(name) : nullptr);
}

inline std::string Show(const HvObject* p)
{
    if (!p) return "null";
    if (const auto* c = dynamic_cast<const HvComponent*>(p)) return "@" + Narrow(c->name);
    switch (p->GetTypeId()) {
    case HvBool::kTypeId: return p->AsBool() ? "true" : "false";
    case HvInt::kTypeId: return std::to_string(p->AsInt());
    case HvULong::kTypeId: return "u" + std::to_string(p->AsULong());
    case HvUIStr::kTypeId: return Narrow(p->AsUIStr());
    case HvStr::kTypeId: return p->AsStr() ? p->AsStr() : "";
    default: return "?" + std::to_string(p->GetTypeId());
    }
}

// As Show, with the values of the other scalar types too.
inline std::string ShowValue(const HvObject* p)
{
    switch (p ? p->GetTypeId() : 0) {
    case HvUShort::kTypeId: return "us" + std::to_string(p->AsUShort());
    case HvFloat::kTypeId: return "f" + std::to_string(int(p->AsFloat()));
    case HvChar::kTypeId: return "c" + std::to_string(p->AsChar());
    case HvUInt::kTypeId: return "ui" + std::to_string(p->AsUInt());
    default: return Show(p);
    }
}

inline std::string ShowValues(const HvGameMessage* m)
{
    std::string s = std::to_string(m->GetId()) + "(";
    for (int32_t i = 0; i < m->GetParamCount(); ++i) s += (i ? " " : "") + ShowValue(m->GetParam(i));
    return s + ")";
}

inline std::string Show(const HvGameMessage* m)
{
    std::string s = std::to_string(m->GetId()) + "(";
    for (int32_t i = 0; i < m->GetParamCount(); ++i) s += (i ? " " : "") + Show(m->GetParam(i));
    return s + ")";
}

class Spy : public HvGameMessageMgr {
public:
    Spy() : HvGameMessageMgr(515)
    {
        was_ = Existing();
        Publish(this);
        Initialize();
    }
    ~Spy() override { Publish(was_); }
    void Post(HvGameMessage* m, bool flush) override
    {
        if (!m) return;
        posted.push_back(Show(m));
        values.push_back(ShowValues(m));
        recipients.push_back(m->GetRecipients());
        if (deliver) HvGameMessageMgr::Post(m, flush);
    }
    void PostIfLocalRole(uint8_t group, HvGameMessage* m, bool flush) override
    {
        if (!m) return;
        if (!serverRole) return;
        m->SetRecipientsRelation0(group);
        Post(m, flush);
    }
    // The posts other than the root's navigation (181, 182, 183, 184).
    std::vector<std::string> Game() const
    {
        std::vector<std::string> out;
        for (const std::string& s : posted)
            if (s.rfind("181(", 0) && s.rfind("182(", 0) && s.rfind("183(", 0) && s.rfind("184(", 0))
                out.push_back(s);
        return out;
    }
    std::vector<std::string> posted;
    std::vector<std::string> values; // ShowValues of each post
    std::vector<uint64_t> recipients;
    bool deliver = true;
    bool serverRole = true;

private:
    HvGameMessageMgr* was_;
};

// A map whose rooms and points are given by the test.
class FakeMap : public UIMap {
public:
    int32_t FindRoomWithPart(const HvString& part) const override
    {
        auto it = rooms.find(part.CStr());
        return it == rooms.end() ? -1 : it->second;
    }
    bool FindPoint(const HvString& name, HvVector3& position, HvColor& colour) const override
    {
        ++lookups;
        auto it = points.find(name.CStr());
        if (it == points.end()) return false;
        position = it->second;
        colour = {0.5f, 0.25f, 1, 1};
        return true;
    }
    std::map<std::string, int32_t> rooms;
    std::map<std::string, HvVector3> points;
    mutable int32_t lookups = 0;
};

class FakeMaps : public IHvScreenMaps {
public:
    UIMap* AcquireMap(const HvString& file) override
    {
        log.push_back(std::string("acquire ") + file.CStr());
        if (!present) return nullptr;
        ++count;
        return &map;
    }
    void ReleaseMap(UIMap*) override
    {
        log.push_back("release");
        --count;
    }
    UIMapView* GetMapView() override { return &view; }
    void UpdateView() override { log.push_back("update"); }
    FakeMap map;
    UIMapView view;
    bool present = true;
    int32_t count = 0;
    std::vector<std::string> log;
};

// A screen record: text id, name length, name.
inline std::vector<uint8_t> ScreenHead(uint32_t textId, const std::string& pda)
{
    core::ByteWriter w;
    w.U32(textId);
    uires::Text8(w, pda);
    return w.Data();
}

} // namespace screentest
