#include "screens/OrlScreens.h"

#include <new>

#include "screens/OrlScreenServices.h"
#include "screens/UIMainMenu.h"
#include "ui/OrlRootContainer.h"
#include "ui/OrlRootHooks.h"
#include "ui/components/HvComponentFactory.h"

namespace {

template <class T>
HvComponent* Make()
{
    return new (std::nothrow) T();
}

// What the game root asks of the screens' layer.
class ScreenHooks : public IOrlRootHooks {
public:
    void ClearTraining() override { OrlScreenServices::Get().SetTrainingMission(false); }
};

ScreenHooks g_hooks;

} // namespace

namespace OrlScreens {

void Register()
{
    HvComponentFactory::Register(kMainMenuType, &Make<UIMainMenu>);
    OrlRootContainer::InstallHooks(&g_hooks);
}

void Unregister()
{
    for (int32_t type : {kLoadingType, kCreditsType, kMainMenuType, kIntroMoviesType, kTrainingType})
        HvComponentFactory::Register(type, nullptr);
    if (OrlRootContainer::GetHooks() == &g_hooks) OrlRootContainer::InstallHooks(nullptr);
}

} // namespace OrlScreens
