// The UI tree's test surroundings: a router that records what is posted
// (and registers handlers like the real one), the clock, the log capture.
#pragma once

#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "testsupport/UiResourceWriter.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvRootContainer.h"

// Parameters are kept as text rather than as objects, so a record does not depend on how long the
// message lives.
struct UiPosted {
    uint16_t id;
    std::vector<std::string> params;
};

// Renders a parameter so that types stay apart: an HvLong 65 gives "l65" and an HvInt 65 gives
// "65". Any type without a case shows its type id, which is how a component appears as "?54".
inline std::string UiShow(const HvObject* p)
{
    if (!p) return "null";
    switch (p->GetTypeId()) {
    case HvBool::kTypeId: return p->AsBool() ? "true" : "false";
    case HvInt::kTypeId: return std::to_string(p->AsInt());
    case HvLong::kTypeId: return "l" + std::to_string(p->AsLong());
    case HvUIStr::kTypeId: {
        std::string s;
        for (const char16_t* c = p->AsUIStr(); *c; ++c) s += static_cast<char>(*c);
        return s;
    }
    default: return "?" + std::to_string(p->GetTypeId());
    }
}

class UiRouter : public HvGameMessageMgr {
public:
    UiRouter() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
    ~UiRouter() override
    {
        // Withdraws the published pointer only while it is still this router, so a router
        // published later is left in place.
        if (Existing() == this) Publish(nullptr);
    }
    // Nothing is delivered from here: a test that wants a message handled passes it on with
    // UiHand.
    void Post(HvGameMessage* m, bool) override
    {
        if (!m) return;
        UiPosted p{m->GetId(), {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) p.params.push_back(UiShow(m->GetParam(i)));
        posted.push_back(p);
    }
    std::vector<UiPosted> posted;
};

// A component that records the messages handed to it.
class UiProbe : public HvComponent {
public:
    void HandleGameMessage(HvGameMessage* m) override
    {
        // Recorded before the base class acts, so the entry shows the message as it arrived.
        std::string s = std::to_string(m->GetId());
        for (int32_t i = 0; i < m->GetParamCount(); ++i) s += " " + UiShow(m->GetParam(i));
        got.push_back(s);
        HvComponent::HandleGameMessage(m);
    }
    void OnFocus(bool on) override { focusCalls.push_back(on); }
    std::vector<std::string> got;
    std::vector<bool> focusCalls;
};

// Each object in the list comes with a reference that goes to the message; a caller that keeps the
// object adds one first.
inline HvGameMessage* UiMessage(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    return m;
}

// Hands a message to a processor and releases it.
template <class T>
void UiHand(T* to, uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = UiMessage(id, params);
    to->HandleGameMessage(m);
    m->Release();
}

// Sets the frame lengths only. A test that depends on gameTime sets that itself.
inline void UiFrame(float realSeconds, float gameSeconds)
{
    HvClock* c = HvClock::GetInstance();
    c->realFrameTime = realSeconds;
    c->frameTime = gameSeconds;
}
