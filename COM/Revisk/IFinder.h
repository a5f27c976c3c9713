// The version finder's interface: Load names a product, its versions file and
// its installation folder; the getters then tell the detected product and
// service versions and the patch address. Texts cross as BSTRs (converted
// to and from the 8-bit code page); outputs are new BSTRs the caller frees.
#pragma once

#include "com/Dispatch.h"

// {92B4DDAA-CE55-4612-8F3A-6F11E24E3721}
inline constexpr CLSID CLSID_Finder = {0x92B4DDAA, 0xCE55, 0x4612, {0x8F, 0x3A, 0x6F, 0x11, 0xE2, 0x4E, 0x37, 0x21}};
// {95197FB1-25C1-42F8-A054-1E519D58A23D}
inline constexpr IID IID_IFinder = {0x95197FB1, 0x25C1, 0x42F8, {0xA0, 0x54, 0x1E, 0x51, 0x9D, 0x58, 0xA2, 0x3D}};
// {9484A729-674E-4D8A-BC0A-0595F4722960}
inline constexpr GUID LIBID_REVISKLib = {0x9484A729, 0x674E, 0x4D8A, {0xBC, 0x0A, 0x05, 0x95, 0xF4, 0x72, 0x29, 0x60}};

constexpr HRESULT REVISK_E_VERSIONS_FILE = static_cast<HRESULT>(0x80040980u); // missing, unreadable, no "products"
constexpr HRESULT REVISK_E_PRODUCT = static_cast<HRESULT>(0x80040982u);       // product or its "versions" absent

// Dual: the table of functions below, or IDispatch with dispatch ids 1 to 8
// in this order.
struct IFinder : IDispatch {
    virtual HRESULT GetProductName(BSTR* o_bstrProductName) = 0;
    virtual HRESULT GetVersionsFilePath(BSTR* o_bstrVersionsFilesPath) = 0;
    virtual HRESULT GetProductVersion(BSTR* o_bstrProductVersion) = 0;
    virtual HRESULT GetTessaryVersion(BSTR* o_bstrTessaryVersion) = 0;
    virtual HRESULT Load(BSTR i_bstrProductName, BSTR i_bstrVersionFilesPath, BSTR i_bstrProductPath) = 0;
    virtual HRESULT GetPatchURL(BSTR* o_bstrPatchURL) = 0;
    virtual HRESULT IsVersionDetected(LONG* bVersionDetected) = 0;
    virtual HRESULT FindPatchURL(BSTR i_bstrTqVersion, BSTR i_bstrProductVersion, BSTR* o_bstrPatchURL) = 0;

protected:
    ~IFinder() = default;
};
