// The friends plug-in object, the host's event sink. It is the process's one
// object of its class (the class object owns it); its final construction
// makes the contained link object and the two configuration components, and
// its destruction drops the main friends window and releases them again.
#pragma once

#include "com/ClassFactory.h"

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/FriendsIds.h"
#include "Hearthen/IHost.h"
#include "mfc/CWnd.h"

#include <functional>

namespace cordeline {

class CDialogFriends;

class CoFriendsPlugin final : public ICoFriendsPlugin, public IHostEvents {
public:
    // The reference count starts with the class object's own reference,
    // which client releases never reach; Destroy ends the object.
    CoFriendsPlugin();
    void Destroy() { delete this; }
    // Makes the inner object and the components; a failure is kept by the
    // class object and given to every creation request.
    HRESULT FinalConstruct();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT OnEvent(const CLSID* destination, UINT event, LONG_PTR* param, LONG_PTR* param2) override;
    HRESULT OnPTMEvent(UINT event, LONG_PTR* param) override;

    // Called with each new friends window before it is made (tests put
    // their recorders in); none by default.
    static void SetWindowHook(std::function<void(CDialogFriends&)> hook);

    CWnd* HostWindow() const { return hostWindow_; }
    CDialogFriends* MainWindow() const { return mainWindow_; }
    CWnd* OwnerWindow() const { return ownerWindow_; }
    ICoExtendedConfig* Config() const { return config_; }
    ICoAppInfo* AppInfo() const { return appInfo_; }
    IUnknown* Inner() const { return inner_; }

private:
    ~CoFriendsPlugin();
    HRESULT CreateMainWindow();
    void DestroyMainWindow();
    void OnCommandLine(const char* text);
    bool MainWindowAlive() const;

    com::SingletonRefCount refs_;
    IUnknown* inner_ = nullptr;
    CWnd* hostWindow_ = nullptr;
    CWnd* ownerWindow_ = nullptr;
    CDialogFriends* mainWindow_ = nullptr; // the main friends window, owned
    ICoExtendedConfig* config_ = nullptr;
    ICoAppInfo* appInfo_ = nullptr;
};

} // namespace cordeline
