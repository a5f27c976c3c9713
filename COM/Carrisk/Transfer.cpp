#include "Carrisk/Transfer.h"

#include <new>

#include "Carrisk/CarriskModule.h"
#include "Carrisk/FTManager.h"

Transfer::Transfer() { carrisk::Module().Lock(); }
Transfer::~Transfer() { carrisk::Module().Unlock(); }

HRESULT Transfer::Create(IUnknown* outer, REFIID iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* p = new (std::nothrow) Transfer;
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->QueryInterface(iid, out);
    p->Release();
    return hr;
}

HRESULT Transfer::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITransfer) {
        *out = static_cast<ITransfer*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_ITransferOffer) {
        *out = static_cast<ITransferOffer*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Transfer::Release()
{
    long r = --refs_;
    if (r == 0) delete this;
    return static_cast<ULONG>(r);
}

HRESULT Transfer::UnInitializeCarrisk()
{
    CFTManager::Destroy();
    return S_OK;
}

HRESULT Transfer::CreateReceiver(UINT* id, UINT localPort, BSTR remoteIp, UINT remotePort, BSTR file, HWND hWnd,
                                 UINT msg)
{
    return CFTManager::Get().Create(CFTDataExch::kReceiver, id, localPort, com::AnsiFromBstr(remoteIp), remotePort,
                                    com::AnsiFromBstr(file), hWnd, msg);
}

HRESULT Transfer::CreateSender(UINT* id, UINT localPort, BSTR remoteIp, UINT remotePort, BSTR file, HWND hWnd,
                               UINT msg)
{
    return CFTManager::Get().Create(CFTDataExch::kSender, id, localPort, com::AnsiFromBstr(remoteIp), remotePort,
                                    com::AnsiFromBstr(file), hWnd, msg);
}

HRESULT Transfer::SendFile(UINT id) { return CFTManager::Get().Start(id, CFTDataExch::kSender); }
HRESULT Transfer::ReceiveFile(UINT id) { return CFTManager::Get().Start(id, CFTDataExch::kReceiver); }

HRESULT Transfer::Stop(UINT id)
{
    auto t = CFTManager::Get().Find(id);
    if (!t) return S_FALSE;
    t->Stop();
    return S_OK;
}

HRESULT Transfer::PauseTransfer(UINT id)
{
    auto t = CFTManager::Get().Find(id);
    if (!t) return S_FALSE;
    t->SetPaused(true);
    return S_OK;
}

HRESULT Transfer::ResumeTransfer(UINT id)
{
    auto t = CFTManager::Get().Find(id);
    if (!t) return S_FALSE;
    t->SetPaused(false);
    return S_OK;
}

HRESULT Transfer::SetFTCallBack(UINT id, myCBFunction callback)
{
    auto t = CFTManager::Get().Find(id);
    if (!t) return S_FALSE;
    t->SetCallback(callback);
    return S_OK;
}

HRESULT Transfer::SetOfferedSize(UINT id, DWORD bytes)
{
    auto t = CFTManager::Get().Find(id);
    if (!t || t->GetKind() != CFTDataExch::kReceiver) return S_FALSE;
    static_cast<CFTReceiver&>(*t).SetOfferedSize(bytes);
    return S_OK;
}
