// Helpers of the AI tests: a scripted behaviour that records its updates and
// releases, byte builders for streams, and chains built from names.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "foundation/HvStreamIO.h"

namespace aitest {

// The releases of every Probe behaviour (by tag), in order.
inline std::vector<int>& Released()
{
    static std::vector<int> r;
    return r;
}

// A behaviour whose soldier-level update does what its script says: report
// done after `doneAfter` updates (0: never) and hand `handBack` over once.
class Scripted : public AIBehavior {
public:
    explicit Scripted(int tag_, int doneAfter_ = 0, int32_t type = 9) : tag(tag_), doneAfter(doneAfter_)
    {
        typeIndex = type;
    }
    void UpdateSoldier(AISoldierController*, bool& done, AIBehavior*& pushed) override
    {
        ++updates;
        if (doneAfter > 0 && updates >= doneAfter) done = true;
        if (handBack) {
            pushed = handBack;
            handBack = nullptr;
        }
    }
    void Release() override
    {
        Released().push_back(tag);
        delete this;
    }
    int tag;
    int doneAfter;
    int updates = 0;
    AIBehavior* handBack = nullptr;
};

// A generic group holding the given behaviours in order.
inline AIBehavior* Group(std::initializer_list<AIBehavior*> members)
{
    AIBehavior* g = new AIBehavior();
    for (AIBehavior* m : members) g->subStack->Append(m);
    return g;
}

class Bytes {
public:
    Bytes& U8(uint8_t v) { WriteLE(out_, v); return *this; }
    Bytes& U16(uint16_t v) { WriteLE(out_, v); return *this; }
    Bytes& I32(int32_t v) { WriteLE(out_, v); return *this; }
    Bytes& F32(float v) { WriteLE(out_, v); return *this; }
    // The HvString form: capacity, then the text, its zero and slack.
    Bytes& Str(const std::string& s)
    {
        WriteLE<uint32_t>(out_, uint32_t(s.size() + 1));
        out_.write(s.c_str(), std::streamsize(s.size() + 1));
        return *this;
    }
    Bytes& Raw(const std::string& b) { out_ << b; return *this; }
    std::string str() const { return out_.str(); }

private:
    std::ostringstream out_;
};

inline std::string WriteChain(const AIBehaviorStack& s)
{
    std::ostringstream out;
    s.Write(out);
    return out.str();
}

} // namespace aitest
