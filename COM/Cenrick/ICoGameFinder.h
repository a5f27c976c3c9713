// ICoGameFinder: finds where the catalogue's games are installed and records
// it in the catalogue ("ExePath", "Exec" and the game's status). Methods in
// the order of the interface.
#pragma once

#include "com/Com.h"

// {AC5F4A46-F78D-11D4-977C-0050046C5995}
inline constexpr IID IID_ICoGameFinder = {0xAC5F4A46, 0xF78D, 0x11D4, {0x97, 0x7C, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {AC5F4A45-F78D-11D4-977C-0050046C5995}
inline constexpr CLSID CLSID_CoGameFinder = {0xAC5F4A45, 0xF78D, 0x11D4, {0x97, 0x7C, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

struct ICoGameFinder : IUnknown {
    virtual HRESULT DetectSingleGame(BSTR strGame) = 0;
    virtual HRESULT DetectAllGames() = 0;
    virtual HRESULT DetectAllNewGames() = 0;

protected:
    ~ICoGameFinder() = default;
};
