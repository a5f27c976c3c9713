#include "VantorResources.h"

#include <mutex>

// Compiled from resources/Vantor.rc as the program builds.
void RegisterResources_Vantor(HINSTANCE module);

void RegisterVantorResources()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterResources_Vantor(GetModuleHandleA(nullptr)); });
}
