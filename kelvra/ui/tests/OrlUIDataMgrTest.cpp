// The UI data manager's shared motion table: made once, published to the
// soldiers' motion code, taken back and emptied at the manager's end.
#include "ui/OrlUIDataMgr.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/HvMemoryLog.h"
#include "scene/animation/HvMotion.h"
#include "sim/human/HumanMotion.h"

TEST(OrlUIDataMgrTest, TheSharedMotionTableIsMadeOncePublishedAndEmptiedAtTheEnd)
{
    delete OrlUIDataMgr::Existing();
    OrlUIDataMgr* manager = OrlUIDataMgr::GetInstance();
    EXPECT_EQ(manager->GetMotionTable(), nullptr);

    std::ostringstream memory;
    std::streambuf* old = HvMemoryLog::Get().rdbuf(memory.rdbuf());
    HvMemoryLog::SetOn(true);
    manager->Initialize();
    HvMemoryLog::SetOn(false);
    HvMemoryLog::Get().rdbuf(old);

    HvMotionTable* table = manager->GetMotionTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->SlotCount(), 700);
    EXPECT_EQ(HumanMotion::GetSharedMotionTable(), table);
    EXPECT_EQ(memory.str().rfind("OrlUIDataMgr::Startup: motion hash table created = ", 0), 0u) << memory.str();
    EXPECT_EQ(table->Get(HvString("086_tum_w1")), nullptr) << "a missing name finds no motion";

    // A motion loaded into it stays through a second start-up.
    HvMotion* walk = new HvMotion(0, 1, 0);
    ASSERT_TRUE(table->Add(HvString("086_tum_w1"), walk));
    manager->Initialize();
    EXPECT_EQ(manager->GetMotionTable(), table);
    EXPECT_EQ(table->Get(HvString("086_tum_w1")), walk);

    // The end takes the table back from the motion code and deletes its
    // motions (the sanitizer's leak check sees one left behind).
    delete manager;
    EXPECT_EQ(HumanMotion::GetSharedMotionTable(), nullptr);
    EXPECT_EQ(OrlUIDataMgr::Existing(), nullptr);

    // A table published by someone else is left to its owner.
    HvMotionTable other(HvString(""), nullptr, 3);
    manager = OrlUIDataMgr::GetInstance();
    manager->Initialize();
    HumanMotion::SetSharedMotionTable(&other);
    delete manager;
    EXPECT_EQ(HumanMotion::GetSharedMotionTable(), &other);
    HumanMotion::SetSharedMotionTable(nullptr);
}
