#include "scene/rooms/HvScene.h"

#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneNode.h"

namespace {

template <class T>
T* AppendNew(HvArray<T*>& list)
{
    T* made = new T();
    if (list.Append(made) < 0) {
        delete made;
        return nullptr;
    }
    return made;
}

} // namespace

HvScene::~HvScene()
{
    for (HvSceneNode* n : sceneNodes) delete n;
    for (HvRoom* r : rooms) delete r;
    for (HvPortal* p : portals) delete p;
    for (HvSceneLight* l : lights) delete l;
}

HvRoom* HvScene::CreateRoom()
{
    HvRoom* room = AppendNew(rooms);
    if (room) {
        room->index = rooms.Count() - 1;
        room->scene = this;
    }
    return room;
}

HvPortal* HvScene::CreatePortal() { return AppendNew(portals); }

HvSceneNode* HvScene::CreateSceneNode() { return AppendNew(sceneNodes); }

HvSceneLight* HvScene::CreateLight() { return AppendNew(lights); }
