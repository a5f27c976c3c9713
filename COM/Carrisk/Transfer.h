// Transfer: the file-transfer component's object, a thin face on the
// process-wide CFTManager.
#pragma once

#include <atomic>

#include "Carrisk/ITransfer.h"

class Transfer final : public ITransfer, public ITransferOffer {
public:
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override;

    HRESULT InitializeCarrisk() override { return S_OK; }
    HRESULT UnInitializeCarrisk() override;
    HRESULT CreateReceiver(UINT* id, UINT localPort, BSTR remoteIp, UINT remotePort, BSTR file, HWND hWnd,
                           UINT msg) override;
    HRESULT CreateSender(UINT* id, UINT localPort, BSTR remoteIp, UINT remotePort, BSTR file, HWND hWnd,
                         UINT msg) override;
    HRESULT SendFile(UINT id) override;
    HRESULT ReceiveFile(UINT id) override;
    HRESULT Stop(UINT id) override;
    HRESULT PauseTransfer(UINT id) override;
    HRESULT ResumeTransfer(UINT id) override;
    HRESULT SetFTCallBack(UINT id, myCBFunction callback) override;
    HRESULT SetOfferedSize(UINT id, DWORD bytes) override;

private:
    Transfer();
    ~Transfer();
    std::atomic<long> refs_{1};
};
