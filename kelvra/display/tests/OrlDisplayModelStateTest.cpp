// The game display's walks over model trees: the saved model state (its
// byte form, its round trip, and a stream too short for the tree), marks and
// applied values, the part visitors, part and parent look-ups and the
// texture aspect.
#include "display/OrlDisplayMgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

HvKeyframedNode* Keyed(const char* name, float base)
{
    auto* k = new HvKeyframedNode;
    k->name = HvString(name);
    k->localPosition = HvVector3(base, base + 1, base + 2);
    k->localRotation = HvMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    k->localScale = base / 10.0f;
    k->stateValue = base * 2;
    k->stateByte = uint8_t(base);
    return k;
}

HvNode* Group(const char* name)
{
    auto* g = new HvNode;
    g->name = HvString(name);
    return g;
}

// root (a group)
//   door (kind 7)
//   frame (group)
//     hinge (kind 7)
//   shared (a shared instance: the node flag)
//     knob (kind 7): left out of every walk below the root
//   smoke (particle system)
struct Tree {
    Tree()
    {
        root.name = HvString("root");
        door = Keyed("door", 10);
        frame = Group("frame");
        hinge = Keyed("hinge", 20);
        shared = Group("shared");
        shared->SetUserFlag(1);
        knob = Keyed("knob", 30);
        smoke = new HvParticleSystemNode;
        root.AddChild(door);
        root.AddChild(frame);
        frame->AddChild(hinge);
        root.AddChild(shared);
        shared->AddChild(knob);
        root.AddChild(smoke);
    }
    HvNodeInterface* Handle() { return root.AsInterface(); }
    HvNode root;
    HvKeyframedNode* door;
    HvNode* frame;
    HvKeyframedNode* hinge;
    HvNode* shared;
    HvKeyframedNode* knob;
    HvParticleSystemNode* smoke;
};

float FloatAt(const std::string& s, size_t offset)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(uint8_t(s[offset + i])) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

struct Target : HvKeyframedNode::StateTarget {
    void Apply(uint32_t value) override { values.push_back(value); }
    std::vector<uint32_t> values;
};

} // namespace

TEST(OrlDisplayModelState, WritesFiftySevenBytesPerKeyframedNodeInWalkOrder)
{
    Tree t;
    std::ostringstream out;
    OrlDisplayMgr::WriteModelState(out, t.Handle());
    const std::string bytes = out.str();
    // door, then hinge inside the frame; the shared knob is not written.
    ASSERT_EQ(bytes.size(), 2u * OrlDisplayMgr::kModelStateBytes);
    EXPECT_EQ(FloatAt(bytes, 0), 10.0f);  // door position x
    EXPECT_EQ(FloatAt(bytes, 8), 12.0f);  // z
    EXPECT_EQ(FloatAt(bytes, 12), 0.0f);  // rotation, row by row
    EXPECT_EQ(FloatAt(bytes, 16), 1.0f);
    EXPECT_EQ(FloatAt(bytes, 24), -1.0f);
    EXPECT_EQ(FloatAt(bytes, 48), 1.0f);  // scale
    EXPECT_EQ(FloatAt(bytes, 52), 20.0f); // state value
    EXPECT_EQ(uint8_t(bytes[56]), 10u);   // state byte
    EXPECT_EQ(FloatAt(bytes, 57), 20.0f); // hinge position x

    HvNode plain;
    plain.AddChild(Group("empty"));
    std::ostringstream none;
    OrlDisplayMgr::WriteModelState(none, plain.AsInterface());
    EXPECT_TRUE(none.str().empty()) << "a tree without keyframed nodes writes nothing";
}

TEST(OrlDisplayModelState, ReadBackRestoresEveryKeyframedNode)
{
    Tree t;
    std::ostringstream out;
    OrlDisplayMgr::WriteModelState(out, t.Handle());
    for (HvKeyframedNode* k : {t.door, t.hinge}) {
        k->localPosition = HvVector3(0, 0, 0);
        k->localRotation = HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        k->localScale = 1;
        k->stateValue = 0;
        k->stateByte = 0;
    }
    std::istringstream in(out.str());
    ASSERT_TRUE(OrlDisplayMgr::ReadModelState(in, t.Handle()));
    EXPECT_EQ(t.door->localPosition.y, 11.0f);
    EXPECT_EQ(t.door->localRotation.m[3], -1.0f);
    EXPECT_EQ(t.door->localScale, 1.0f);
    EXPECT_EQ(t.door->stateValue, 20.0f);
    EXPECT_EQ(t.door->stateByte, 10u);
    EXPECT_EQ(t.hinge->localPosition.z, 22.0f);
    EXPECT_EQ(t.hinge->localScale, 2.0f);
    EXPECT_EQ(t.hinge->stateValue, 40.0f);
    EXPECT_EQ(t.hinge->stateByte, 20u);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "exactly the tree's records were taken";
}

// The form has no count: a save of another model (here one keyframed node
// fewer, or cut anywhere) is refused as a whole, and no node changes.
TEST(OrlDisplayModelState, AStreamTooShortForTheTreeChangesNothing)
{
    Tree source;
    std::ostringstream out;
    OrlDisplayMgr::WriteModelState(out, source.Handle());
    const std::string full = out.str();
    for (size_t cut : {size_t(0), size_t(1), size_t(56), size_t(57), full.size() - 1}) {
        Tree t;
        t.door->localPosition = HvVector3(-1, -1, -1);
        t.hinge->stateByte = 99;
        std::istringstream in(full.substr(0, cut));
        EXPECT_FALSE(OrlDisplayMgr::ReadModelState(in, t.Handle())) << cut;
        EXPECT_TRUE(in.fail()) << cut;
        EXPECT_EQ(t.door->localPosition.x, -1.0f) << cut;
        EXPECT_EQ(t.hinge->stateByte, 99u) << cut;
    }
    // A tree without keyframed nodes takes nothing from any stream.
    HvNode plain;
    std::istringstream empty("");
    EXPECT_TRUE(OrlDisplayMgr::ReadModelState(empty, plain.AsInterface()));
}

TEST(OrlDisplayModelState, AppliedValuesReachMarkedNodesAndHideParticleSystems)
{
    Tree t;
    Target doorTarget, hingeTarget, knobTarget;
    t.door->marked = true;
    t.door->attached = &doorTarget;
    t.hinge->marked = true;
    t.hinge->attached = &hingeTarget;
    t.hinge->keepAttached = 1; // keeps the value away
    t.knob->marked = true;
    t.knob->attached = &knobTarget;
    t.smoke->hiddenByModel = 1;

    OrlDisplayMgr::ApplyToModel(t.Handle(), 7);
    EXPECT_EQ(doorTarget.values, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(hingeTarget.values.empty());
    EXPECT_TRUE(knobTarget.values.empty()) << "a shared instance below the model is skipped";
    EXPECT_TRUE(t.smoke->hidden);
    OrlDisplayMgr::ApplyToModel(t.Handle(), 0);
    EXPECT_FALSE(t.smoke->hidden);

    // The model itself is walked even when it is a shared instance.
    OrlDisplayMgr::ApplyToModel(t.shared->AsInterface(), 3);
    EXPECT_EQ(knobTarget.values, (std::vector<uint32_t>{3}));

    // Without the flag byte a particle system keeps its hidden flag.
    t.smoke->hiddenByModel = 0;
    OrlDisplayMgr::ApplyToModel(t.Handle(), 1);
    EXPECT_FALSE(t.smoke->hidden);
}

TEST(OrlDisplayModelState, MarkedPartsAreFoundOutsideSharedInstances)
{
    Tree t;
    EXPECT_FALSE(OrlDisplayMgr::HasMarkedPart(t.Handle()));
    t.knob->marked = true;
    EXPECT_FALSE(OrlDisplayMgr::HasMarkedPart(t.Handle())) << "inside a shared instance";
    t.hinge->marked = true;
    EXPECT_TRUE(OrlDisplayMgr::HasMarkedPart(t.Handle()));
    EXPECT_FALSE(OrlDisplayMgr::HasMarkedPart(nullptr));
}

TEST(OrlDisplayModelState, TextureAspect)
{
    struct Case {
        const char* what;
        uint32_t ownMode, ownW, ownH; // the model's own state (kind 7); ownW 0: a plain group
        bool system;
        uint32_t systemMode, systemW, systemH;
        float in, expected;
    } cases[] = {
        {"own 64 x 32, mode 0: the larger", 0, 64, 32, false, 0, 0, 0, 1.0f, 2.0f},
        {"own 64 x 32, mode 4, larger value kept", 4, 64, 32, false, 0, 0, 0, 3.0f, 3.0f},
        {"own mode 1", 1, 64, 32, false, 0, 0, 0, 1.0f, kLargest},
        {"system 16 x 32 replaces a larger value", 0, 0, 0, true, 0, 16, 32, 5.0f, 0.5f},
        {"system in mode 1", 0, 0, 0, true, 1, 16, 32, 1.0f, kLargest},
        {"a plain group changes nothing", 0, 0, 0, false, 0, 0, 0, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<HvNode> model;
        if (c.ownW) {
            auto* k = new HvKeyframedNode;
            k->textureMode = c.ownMode;
            k->textureWidth = c.ownW;
            k->textureHeight = c.ownH;
            model.reset(k);
        } else {
            model = std::make_unique<HvNode>();
        }
        if (c.system) {
            auto* s = new HvParticleSystemNode;
            s->textureMode = c.systemMode;
            s->textureWidth = c.systemW;
            s->textureHeight = c.systemH;
            model->AddChild(s);
        }
        float value = c.in;
        OrlDisplayMgr::GetTextureAspect(model->AsInterface(), value);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

namespace {

std::vector<std::string> g_visited;
void VisitA(void* context, HvNodeInterface* part, uint32_t a, uint32_t b)
{
    g_visited.push_back(std::string(static_cast<const char*>(context)) + ":" + part->GetName().CStr() + ":" +
                        std::to_string(a) + "," + std::to_string(b));
}
void VisitB(void* context, HvNodeInterface* part)
{
    g_visited.push_back(std::string(static_cast<const char*>(context)) + ":" + part->GetName().CStr());
}

} // namespace

TEST(OrlDisplayModelState, PartVisitorsFindPartsAndParents)
{
    Tree t;
    OrlDisplayMgr& display = *OrlDisplayMgr::GetInstance();
    g_visited.clear();
    display.VisitPartsA(const_cast<char*>("a"), t.Handle(), 1, 2); // no visitor yet: nothing
    EXPECT_TRUE(g_visited.empty());
    display.SetPartVisitorA(&VisitA);
    display.SetPartVisitorB(&VisitB);
    display.VisitPartsA(const_cast<char*>("a"), t.Handle(), 1, 2);
    display.VisitPartsB(const_cast<char*>("b"), t.Handle());
    // Every child with children, in order (shared instances too); the
    // particle system has none.
    EXPECT_EQ(g_visited, (std::vector<std::string>{"a:door:1,2", "a:frame:1,2", "a:shared:1,2", "b:door", "b:frame",
                                                   "b:shared"}));
    display.SetPartVisitorA(nullptr);
    display.SetPartVisitorB(nullptr);
    delete &display;

    EXPECT_EQ(OrlDisplayMgr::FindPart(t.Handle(), HvString("ing")), t.hinge->AsInterface()) << "depth first";
    EXPECT_EQ(OrlDisplayMgr::FindPart(t.Handle(), HvString("nothing")), nullptr);
    EXPECT_EQ(OrlDisplayMgr::GetParentModel(t.hinge->AsInterface()), t.frame->AsInterface());
    EXPECT_EQ(OrlDisplayMgr::GetParentModel(t.Handle()), nullptr);
}
