// Inventory items bound to their guns ask the display manager for their
// models: a test of the display level, over the data level's catalogue.
#include "data/InventoryItem.h"

#include <gtest/gtest.h>

#include "data/tests/InventoryCatalogue.h"
#include "data/tests/RecordTestSupport.h"
#include "display/OrlDisplayMgr.h"

TEST(FirearmItem, BindingTakesProjectileAndModelFromTheGun)
{
    InventoryCatalogue c;
    OrlDisplayMgr* display = OrlDisplayMgr::GetInstance();
    FirearmItem launcher;
    launcher.SetByName("launcher.gun");
    EXPECT_EQ(launcher.GetCatalogueId(), c.Gun("launcher.gun"));
    EXPECT_EQ(launcher.projectileId, c.Projectile("rocket.prj"));
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "InventoryItem: Could not load model LAUNCHER.mdl"))
        << DataGameFolder::LogText();
    EXPECT_EQ(launcher.GetModel(), nullptr) << "no model until the renderer loads models";

    DataGameFolder::LogText().clear();
    FirearmItem statue;
    statue.SetByName("statue.gun");
    EXPECT_FALSE(Contains(DataGameFolder::LogText(), "statue")) << "a .pob gun asks for no model";

    // Rebinding a launcher as a rifle drops the projectile.
    launcher.SetByName("rifle.gun");
    EXPECT_EQ(launcher.projectileId, InventoryItem::kNoId);

    FirearmItem unknown;
    unknown.SetByName("nothing.gun");
    EXPECT_EQ(unknown.GetCatalogueId(), InventoryItem::kNoId);
    unknown.SetMagazineCount(2);
    EXPECT_EQ(unknown.GetMagazineCapacity(), 0);
    EXPECT_EQ(unknown.GetFireModeCount(), 0);
    unknown.NextFireMode();
    EXPECT_EQ(unknown.GetCurrentFireMode(), 0);
    EXPECT_FLOAT_EQ(unknown.GetWeight(), 0.0f);
    EXPECT_EQ(unknown.GetNameToken(), "");
    display->Release();
}
