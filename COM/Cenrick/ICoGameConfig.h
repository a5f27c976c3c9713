// ICoGameConfig: one game's location and versions boxes on a page the caller
// owns, and its command-line templates for the game starter. Methods in the
// order of the interface.
#pragma once

#include "com/Com.h"
#include "win/WindowTree.h"

// {9AB49751-747A-11D5-97A4-0050046C5995}
inline constexpr IID IID_ICoGameConfig = {0x9AB49751, 0x747A, 0x11D5, {0x97, 0xA4, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {9AB49752-747A-11D5-97A4-0050046C5995}
inline constexpr CLSID CLSID_CoGameConfig = {0x9AB49752, 0x747A, 0x11D5, {0x97, 0xA4, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

struct ICoGameConfig : IUnknown {
    virtual HRESULT CreateGameConfigDlg(LONG lOptions, HWND hWnd, BSTR* strData) = 0;
    virtual HRESULT GetGameConfig(BSTR strSection, LONG* lMode, BSTR* strConfig) = 0;
    virtual HRESULT Initialize(BSTR strGame, BSTR strXmlFile) = 0;
    virtual HRESULT OnCommand(LONG wParam, LONG lParam) = 0;
    virtual HRESULT OnKillActive() = 0;

protected:
    ~ICoGameConfig() = default;
};
