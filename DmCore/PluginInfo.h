// CPluginInfo: what the client needs to start one plug-in: its class, its
// command-line switch, its name and icon, and while it runs the plug-in
// object and the host it is connected to. A record moves from prepared
// (SetClassId) to loading (Create tried) to created (and connected) to shown,
// and Stop brings it back to prepared. Create and ConnectToHost run on the
// button bar's loader thread, the rest on the window thread; the record has no
// lock, the button bar hands it over by posted messages.
//
// Event parameters travel in the host's pointer-sized parameters as values:
// the parent window object's address, the address of a window handle, 5, or
// the address of the record's class identifier.
#pragma once

#include "Hearthen/IHost.h"
#include "IPluginLink.h"
#include "mfc/CString.h"
#include "mfc/CWnd.h"
#include "win/WindowClass.h"

class CPluginInfo {
public:
    CPluginInfo() = default;
    ~CPluginInfo(); // releases the object and the host, sending nothing
    CPluginInfo(const CPluginInfo&) = delete;
    CPluginInfo& operator=(const CPluginInfo&) = delete;

    // Stores the class text and its identifier; from the registered class:
    // the server file, the display name (over the list file's) and the small icon.
    void SetClassId(const char* classIdText);
    bool Create();
    bool ConnectToHost();
    bool Show(CWnd* parent);
    bool Show(HWND parent);
    void Stop();
    HRESULT Configure();

    // The host the record is connected to (one reference, taken here).
    void SetHost(IHost* host);

    CString m_strCmdLineSwitch;
    CString m_strClassId;
    CLSID m_clsid{};
    CString m_strName;
    IPluginLink* m_pPlugin = nullptr;
    IHost* m_pHost = nullptr;
    HICON m_hSmallIcon = nullptr;
    bool m_bCreated = false;
    bool m_bLoading = false;
    CString m_strServerFile;
    CWnd* m_pParent = nullptr;
    bool m_bInMenu = true;
    bool m_bEvent20Pending = false;

private:
    HRESULT Fire(const CLSID* destination, UINT event, LONG_PTR first, LONG_PTR second = 0);
    CWnd permanentParent_; // the window object for Show(HWND)
};
