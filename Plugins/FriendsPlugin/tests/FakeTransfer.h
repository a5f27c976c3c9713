// A transfer component for the friends plug-in's tests.
#pragma once

#include <string>
#include <vector>

#include "Carrisk/ITransfer.h"
#include "com/Com.h"

namespace friendstest {

// A transfer component that records its calls ("create-sender 127.0.0.1:5000",
// "send 7", "pause 7" ...) and fails creation with a chosen result.
class FakeTransfer : public ITransfer, public ITransferOffer {
public:
    // The two bases are separate subobjects, each with its own table of methods, so the pointer
    // must be cast to the interface asked for before it becomes a void pointer. Any other id gets
    // the ITransfer side.
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (iid == IID_ITransferOffer) {
            *out = static_cast<ITransferOffer*>(this);
            return S_OK;
        }
        *out = static_cast<ITransfer*>(this);
        return S_OK;
    }
    // The count never changes and Release deletes nothing, so the object can live on a test's
    // stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT InitializeCarrisk() override { return S_OK; }
    HRESULT UnInitializeCarrisk() override { return S_OK; }
    HRESULT CreateReceiver(UINT* id, UINT local, BSTR ip, UINT port, BSTR file, HWND, UINT) override
    {
        return Create("create-receiver", id, local, ip, port, file);
    }
    HRESULT CreateSender(UINT* id, UINT local, BSTR ip, UINT port, BSTR file, HWND, UINT) override
    {
        return Create("create-sender", id, local, ip, port, file);
    }
    HRESULT SendFile(UINT id) override { return Log("send", id); }
    HRESULT ReceiveFile(UINT id) override { return Log("receive", id); }
    HRESULT Stop(UINT id) override { return Log("stop", id); }
    HRESULT PauseTransfer(UINT id) override { return Log("pause", id); }
    HRESULT ResumeTransfer(UINT id) override { return Log("resume", id); }
    // The callback is not kept. Tests pass component notices to the machine directly.
    HRESULT SetFTCallBack(UINT, myCBFunction) override { return S_OK; }
    HRESULT SetOfferedSize(UINT id, DWORD bytes) override
    {
        calls.push_back("size " + std::to_string(id) + " " + std::to_string(bytes));
        return S_OK;
    }

    // A test sets a failure here before the machine creates its transfer.
    HRESULT createResult = S_OK;
    std::vector<std::string> calls;

private:
    HRESULT Create(const char* what, UINT* id, UINT local, BSTR ip, UINT port, BSTR file)
    {
        calls.push_back(std::string(what) + " " + std::to_string(local) + ">" + com::AnsiFromBstr(ip) + ":" +
                        std::to_string(port) + " " + com::AnsiFromBstr(file));
        if (FAILED(createResult)) return createResult;
        *id = 7;
        return S_OK;
    }
    HRESULT Log(const char* what, UINT id)
    {
        calls.push_back(std::string(what) + " " + std::to_string(id));
        return S_OK;
    }
};

} // namespace friendstest
