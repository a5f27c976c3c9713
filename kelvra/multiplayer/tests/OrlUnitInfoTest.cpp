// The unit record: the messages that fill its engine part and its own member
// entries, and the reset.
#include "multiplayer/OrlUnitInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>

#include "../../net/tests/SessionTestEnv.h"
#include "framework/HvTypedValue.h"

using sessiontest::Env;

namespace {

HvGameMessage* Message(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    return m;
}

void Handle(OrlUnitInfo& unit, HvGameMessage* m)
{
    unit.HandleMessage(*m);
    m->Release();
}

HvGameMessage* Member(int8_t index, uint16_t a, uint16_t b, uint32_t c)
{
    return Message(377, {HvChar::Create(index), HvUShort::Create(a), HvUShort::Create(b), HvULong::Create(c)});
}

} // namespace

TEST(OrlUnitInfo, MessagesFillTheRecord)
{
    Env env;
    OrlUnitInfo unit;
    EXPECT_EQ(unit.GetTypeId(), 75);
    EXPECT_EQ(unit.GetId(), 0xFFFF);
    EXPECT_TRUE(unit.HasNoKind());
    EXPECT_EQ(unit.GetMember(0)->b, 0xFFFF);
    EXPECT_EQ(unit.GetMember(0)->c, 0xFFFFFFFFu);

    Handle(unit, Message(134, {HvStr::Create("Alpha")}));
    Handle(unit, Message(135, {HvStr::Create("north gate")}));
    Handle(unit, Message(136, {HvFloat3::Create(HvVector3(1.0f, 2.0f, -3.0f))}));
    Handle(unit, Message(378, {HvStr::Create("two up")}));
    Handle(unit, Member(4, 7, 8, 9));
    Handle(unit, Member(1, 5, 6, 0));
    // Outside 0 to 4, or short: ignored.
    Handle(unit, Member(5, 1, 1, 1));
    Handle(unit, Member(-1, 1, 1, 1));
    Handle(unit, Message(377, {HvChar::Create(int8_t{2}), HvUShort::Create(uint16_t{3})}));
    Handle(unit, Message(134, {}));

    EXPECT_EQ(unit.GetName(), HvString("Alpha"));
    EXPECT_EQ(unit.GetText(), HvString("north gate"));
    EXPECT_EQ(unit.GetValues()[0], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(unit.GetValues()[2], std::bit_cast<uint32_t>(-3.0f));
    EXPECT_EQ(unit.GetMemberText(), HvString("two up"));
    const OrlUnitInfo::Member* last = unit.GetMember(4);
    EXPECT_EQ(last->valid, 1);
    EXPECT_EQ(last->a, 7);
    EXPECT_EQ(last->c, 9u);
    // c = 0: not valid, a and b kept as sent.
    EXPECT_EQ(unit.GetMember(1)->valid, 0);
    EXPECT_EQ(unit.GetMember(1)->a, 5);
    EXPECT_EQ(unit.GetMember(1)->b, 6);
    EXPECT_EQ(unit.GetMember(2)->a, 0);
    EXPECT_EQ(unit.GetMember(5), nullptr);

    OrlUnitInfo copy;
    copy.SetId(3);
    copy.CopyFrom(unit);
    EXPECT_EQ(copy.GetName(), HvString("Alpha"));
    EXPECT_EQ(copy.GetValues()[1], std::bit_cast<uint32_t>(2.0f));
    EXPECT_EQ(copy.GetId(), 3);
    EXPECT_EQ(copy.GetMemberText().Length(), 0u);

    unit.SetId(12);
    unit.SetOwner(2);
    unit.SetKind(1);
    EXPECT_TRUE(unit.HasKind());
    unit.Reset();
    EXPECT_EQ(unit.GetId(), 0xFFFF);
    EXPECT_EQ(unit.GetOwner(), 0);
    EXPECT_TRUE(unit.HasNoKind());
    EXPECT_EQ(unit.GetName().Length(), 0u);
    EXPECT_EQ(unit.GetValues()[0], 0u);
    EXPECT_EQ(unit.GetMember(4)->valid, 0);
    EXPECT_EQ(unit.GetMember(4)->c, 0xFFFFFFFFu);
    EXPECT_EQ(unit.GetMemberText().Length(), 0u);
}
