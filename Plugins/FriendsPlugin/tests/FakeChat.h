// A chat component for the friends plug-in's tests: it records its calls
// ("connect 1", "join 4711 pw", "say 4711 hello", "leave 4711" ...).
#pragma once

#include <string>
#include <vector>

#include "Chattock/ICoIrc.h"
#include "com/Com.h"

namespace friendstest {

// Connecting, disconnecting, saying, joining and leaving each add one line to `calls` through Log
// and succeed, so a test can compare the whole conversation in order. The other calls leave no
// trace: they answer S_OK, or E_NOTIMPL for the two getters, whose out parameters stay untouched.
// The reference count is a constant 1 and nothing deletes the object, so the test that owns it
// must keep it alive while its pointer is in use.
class FakeIrc : public ICoIrc {
public:
    // Any interface asked for is granted with the same pointer, so a query for an unrelated one
    // would succeed too.
    HRESULT QueryInterface(const IID&, void** out) override { *out = this; return S_OK; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Initialize() override { return S_OK; }
    HRESULT ConnectToIrc(HWND, LONG p) override { return Log("connect " + std::to_string(p)); }
    HRESULT DisconnectFromIrc(HWND) override { return Log("disconnect"); }
    HRESULT SendMessageA(HWND, LONG group, BSTR s) override
    {
        return Log("say " + std::to_string(group) + " " + com::AnsiFromBstr(s));
    }
    HRESULT Fix_PublicMessage(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PrivateMessage(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_OnError(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_Welcome(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PlayerJoinChannel(HWND, ULONG) override { return S_OK; }
    HRESULT Fix_PlayerLeaveChannel(HWND, ULONG) override { return S_OK; }
    // The password is part of the entry, but the last string is not recorded.
    HRESULT JoinChannel(HWND, LONG group, BSTR password, BSTR) override
    {
        return Log("join " + std::to_string(group) + " " + com::AnsiFromBstr(password));
    }
    HRESULT LeaveChannel(HWND, LONG group) override { return Log("leave " + std::to_string(group)); }
    HRESULT SetFontProperties(LONG, int, LONG, int, BSTR) override { return S_OK; }
    HRESULT GetDmUserName(BSTR*) override { return E_NOTIMPL; }
    HRESULT Fix_OnFontChanged(HWND, ULONG) override { return S_OK; }
    HRESULT GetFontProperties(LONG*, int*, LONG*, int*, BSTR*) override { return E_NOTIMPL; }
    std::vector<std::string> calls;

private:
    HRESULT Log(const std::string& s)
    {
        calls.push_back(s);
        return S_OK;
    }
};

} // namespace friendstest
