// The UI data manager's shared motion table: made once, published to the
// soldiers' motion code, taken back and emptied at the manager's end.
#include "ui/OrlUIDataMgr.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/HvMemoryLog.h"
#include "scene/animation/HvMotion.h"
#include "sim/human/HumanMotion.h"
#include "UiTestEnv.h"
#include "ui/HvUIDataMgr.h"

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

// The one 3-D view of the menus is made at the first start-up and kept.
TEST(OrlUIDataMgrTest, StartUpMakesTheMenusViewOnce)
{
    delete OrlUIDataMgr::Existing();
    OrlUIDataMgr* manager = OrlUIDataMgr::GetInstance();
    EXPECT_EQ(manager->GetUIView(), nullptr);
    manager->Initialize();
    UIView3D* view = manager->GetUIView();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->fieldOfView, 3.14159265f / 4);
    EXPECT_EQ(view->camera, nullptr) << "no display here";
    view->closeFraming = 1;
    manager->Initialize();
    EXPECT_EQ(manager->GetUIView(), view);
    EXPECT_EQ(view->closeFraming, 1);
    delete manager;
}

// The engine's base: the registered instance is the one the game made first;
// without one a plain base is made. Initialize's byte follows its result.
TEST(HvUIDataMgrTest, GetInstanceFindsTheGamesManagerOrMakesThePlainOne)
{
    delete OrlUIDataMgr::Existing();
    delete HvUIDataMgr::Registered();
    ASSERT_EQ(HvUIDataMgr::Registered(), nullptr);
    UiRouter router; // the manager hooks register with it

    HvUIDataMgr* plain = HvUIDataMgr::GetInstance();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(HvUIDataMgr::GetInstance(), plain) << "one instance";
    EXPECT_EQ(plain->GetTypeId(), 52);
    EXPECT_FALSE(plain->IsDataInitialized());
    EXPECT_EQ(plain->Initialize(), 0);
    EXPECT_TRUE(plain->IsDataInitialized());
    delete plain;
    EXPECT_EQ(HvUIDataMgr::Registered(), nullptr);

    OrlUIDataMgr* game = OrlUIDataMgr::GetInstance();
    EXPECT_EQ(HvUIDataMgr::GetInstance(), game) << "the engine finds the game's manager";
    EXPECT_STREQ(game->GetName(), "Sim Data Manager");
    EXPECT_EQ(game->Initialize(), 0);
    EXPECT_TRUE(game->IsDataInitialized());
    delete game;
    EXPECT_EQ(HvUIDataMgr::Registered(), nullptr);

    // A failing step leaves the byte 0 and its result goes back.
    struct Failing : HvUIDataMgr {
        int32_t PostInitialize() override { return 7; }
    };
    Failing* failing = new Failing;
    EXPECT_EQ(HvUIDataMgr::GetInstance(), failing);
    EXPECT_EQ(failing->Initialize(), 7);
    EXPECT_FALSE(failing->IsDataInitialized());
    delete failing;
}
