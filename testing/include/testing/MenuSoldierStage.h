// The menus' 3-D view as a screen sets it up, for the menu soldier's golden
// images and the preview: the UI data manager started (its view on the
// display's interface camera), a model of one empty room for the soldier to
// stand in, a framing, and the menu soldier of an actor file of the data
// folder's search. The caller has the display, the data-file search and the
// game's managers up first (the scene's device parts installed before the
// display makes its device: HvSceneDeviceParts::Install, as the game manager
// does), and ends the stage before them.
#pragma once

#include <cstdint>

#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "framework/HvClock.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"

namespace sample {

class MenuSoldierStage {
public:
    explicit MenuSoldierStage(uint8_t closeFraming)
    {
        ui = OrlUIDataMgr::GetInstance();
        ui->Initialize();
        view = ui->GetUIView();
        model.scene = new HvScene;
        view->model = &model;
        view->startRoom = model.scene->CreateRoom();
        view->closeFraming = closeFraming;
        view->SetFraming();
    }
    ~MenuSoldierStage()
    {
        if (soldier) ui->DestroyUIHuman(soldier);
        view->model = nullptr;
        view->startRoom = nullptr;
        delete ui;
        if (OrlDataMgr* d = OrlDataMgr::Existing()) d->Release();
    }
    MenuSoldierStage(const MenuSoldierStage&) = delete;
    MenuSoldierStage& operator=(const MenuSoldierStage&) = delete;

    // The soldier of the actor file in the stance, standing at the place in
    // the view's room as the screen of the framing stands him (the lobby's
    // close framing: where he is made; the briefing's normal framing: a few
    // metres further off, or the camera sees him from the waist to the neck);
    // false when he cannot be built.
    bool Stand(const char* actorFile, int32_t stance, const HvVector3& place = HvVector3(0.0f, 0.0f, 0.0f))
    {
        ActorFile* actor = OrlDataMgr::GetInstance()->GetActor(HvString(actorFile));
        soldier = ui->CreateUIHuman(HvString("stage"));
        soldier->stance = stance;
        if (!actor || !soldier->SetCharacter(actor)) return false;
        soldier->root->SetPosition(place);
        return true;
    }
    // Frames of dt seconds of game time, the soldier updated in each.
    void Play(int frames, float dt)
    {
        HvClock* clock = HvClock::GetInstance();
        for (int i = 0; i < frames; ++i) {
            clock->frameTime = dt;
            clock->gameTime += dt;
            soldier->Update();
        }
    }
    // One display frame of the view alone.
    void Draw(OrlDisplayMgr& display)
    {
        display.BeginFrame();
        view->Render();
        display.EndFrame();
    }

    OrlUIDataMgr* ui = nullptr;
    UIView3D* view = nullptr;
    UIModel model;
    UIHuman* soldier = nullptr;
};

} // namespace sample
