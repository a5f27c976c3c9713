// Component categories: which classes implement which category, kept in the
// registry store as the system keeps them: "Component Categories\{catid}"
// with the description under the locale's value name ("409"), and
// "CLSID\{clsid}\Implemented Categories\{catid}" (or "Required Categories")
// for each class. The categories manager (CLSID_StdComponentCategoriesMgr) is
// served by this layer itself: CoCreateInstance makes it without any library.
#pragma once

#include "com/Com.h"
#include "com/Enumerator.h"

using CATID = GUID;
using REFCATID = const GUID&;
using LCID = DWORD;

struct IEnumGUID : IUnknown {
    virtual HRESULT Next(ULONG count, GUID* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** out) = 0;

protected:
    ~IEnumGUID() = default;
};
using IEnumCLSID = IEnumGUID;

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    char16_t szDescription[128];
};

// The reading side: the classes of a set of categories.
struct ICatInformation : IUnknown {
    // Classes implementing every one of the implemented categories and
    // requiring none outside the required list (count -1: not checked).
    virtual HRESULT EnumClassesOfCategories(ULONG implementedCount, const CATID* implemented, ULONG requiredCount,
                                            const CATID* required, IEnumGUID** out) = 0;
    virtual HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID* implemented,
                                        ULONG requiredCount, const CATID* required) = 0;

protected:
    ~ICatInformation() = default;
};

// The writing side, used by installers and tests.
struct ICatRegister : IUnknown {
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;

protected:
    ~ICatRegister() = default;
};

inline constexpr IID IID_IEnumGUID = {0x0002E000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumCLSID = IID_IEnumGUID;
inline constexpr IID IID_ICatRegister = {0x0002E012, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICatInformation = {0x0002E013, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = {0x0002E005, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace com {
struct GuidTraits {
    using Interface = IEnumGUID;
    using Item = GUID;
    static constexpr const IID* iid = &IID_IEnumGUID;
    static void Copy(GUID& to, const GUID& from) { to = from; }
    static void Drop(GUID&) {}
};
using GuidEnumerator = Enumerator<GuidTraits>;

// A new categories manager (both interfaces), for CoCreateInstance.
HRESULT CreateCategoriesManager(REFIID iid, void** out);
} // namespace com
