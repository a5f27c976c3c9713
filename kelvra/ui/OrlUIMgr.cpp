#include "ui/OrlUIMgr.h"

#include "ui/OrlRootContainer.h"

OrlUIMgr* OrlUIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIMgr();
    return s_instance;
}

OrlUIMgr::OrlUIMgr() = default;

OrlUIMgr::~OrlUIMgr()
{
    if (s_instance == this) s_instance = nullptr;
}

bool OrlUIMgr::HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam)
{
    return HvUIMgr::HandleWindowMessage(a, b, window, message, wParam, lParam);
}

int32_t OrlUIMgr::RegisterHandlers()
{
    const int32_t r = HvUIMgr::RegisterHandlers();
    if (r != 0) return r;
    return OrlRootContainer::GetInstance()->RegisterHandlers();
}

void OrlUIMgr::Shutdown()
{
    OrlRootContainer::GetInstance()->UnregisterHandlers();
    HvUIMgr::Shutdown();
}
