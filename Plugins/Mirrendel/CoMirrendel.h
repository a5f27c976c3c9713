// The lobby plug-in object: the host's event sink. It owns the lobby window
// between events 9 and 10 and answers IPluginLink through the contained link
// object (class DmPlugin, made with this object as its outer one).
#pragma once

#include <atomic>
#include <memory>

#include "Hearthen/IHost.h"
#include "Mirrendel/MirrendelIds.h"

class CDialogLobby;

namespace mirrendel {

class CoMirrendel final : public IHostEvents, public ICoMirrendel {
public:
    // A failure to make the contained link object is the creation's result.
    static HRESULT Create(REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT OnEvent(const CLSID* destination, UINT event, LONG_PTR* param, LONG_PTR* param2) override;
    HRESULT OnPTMEvent(UINT event, LONG_PTR* param) override;

    CDialogLobby* Window() const { return window_.get(); }

private:
    CoMirrendel();
    ~CoMirrendel();
    HRESULT Configure();
    HRESULT CreateLobby();
    HRESULT DestroyLobby();
    void CommandLine(const char* text);
    HRESULT ShowState(LONG_PTR code);

    std::atomic<ULONG> refs_{1};
    IUnknown* inner_ = nullptr; // the link object's own IUnknown
    std::unique_ptr<CDialogLobby> window_;
};

} // namespace mirrendel
