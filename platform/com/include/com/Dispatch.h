// Late binding: IDispatch with the VARIANT, DISPPARAMS and EXCEPINFO records
// its callers fill in. VARIANT carries the kinds in-process callers pass
// here: empty, 32-bit integers, booleans, BSTRs and references to integers
// and BSTRs. DISPPARAMS lists the arguments last first, as COM lays them out.
//
// There is no type-library reader: a dual interface serves its IDispatch half
// from a table of com::DispatchMember rows (id, name, argument kinds) through
// DispatchIdsOfNames and PrepareDispatch, then calls its own method and hands
// the HRESULT to DispatchResult. GetTypeInfoCount answers 0 ("no type
// information"), which every late-bound caller accepts.
#pragma once

#include <cstddef>

#include "com/Com.h"

using DISPID = LONG;
using LCID = DWORD;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using LPOLESTR = OLECHAR*;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        LONG* plVal;
        BSTR* pbstrVal;
        void* byref = nullptr;
    };
};
using VARIANTARG = VARIANT;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr; // the arguments, last first
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
    HRESULT scode = 0; // the failure code of the method
};

struct ITypeInfo; // no type libraries at run time: never handed out

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_NULL = {};

void VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR held by value) and empties it.
HRESULT VariantClear(VARIANT* v);

namespace com {

// Argument kinds of a dispatch member, in declaration order.
enum class DispArg : uint8_t {
    InBstr,  // VT_BSTR, or VT_BSTR | VT_BYREF
    OutBstr, // VT_BSTR | VT_BYREF: receives a new BSTR the caller frees
    OutLong, // VT_I4 | VT_BYREF
};

constexpr int kMaxDispArgs = 4;

struct DispatchMember {
    DISPID id;
    const char* name; // matched without regard to ASCII case
    int argCount;
    DispArg args[kMaxDispArgs];
};

// An Invoke's arguments in declaration order, checked against their kinds.
struct DispatchArgs {
    void* at[kMaxDispArgs] = {};
    BSTR In(int i) const { return static_cast<BSTR>(at[i]); }
    BSTR* OutBstr(int i) const { return static_cast<BSTR*>(at[i]); }
    LONG* OutLong(int i) const { return static_cast<LONG*>(at[i]); }
};

// GetIDsOfNames over a table: names[0] is the member; argument names are not
// served (named arguments are refused), so any further name is unknown.
HRESULT DispatchIdsOfNames(const DispatchMember* table, size_t size, REFIID riid, LPOLESTR* names, UINT count,
                           DISPID* ids);

// Checks an Invoke against its member and gathers the arguments: the
// interface id must be IID_NULL, flags must include DISPATCH_METHOD, no
// named arguments, the exact count, each of the right kind (argErr gets the
// rgvarg index of the first that is not). result, when given, is emptied.
HRESULT PrepareDispatch(const DispatchMember* table, size_t size, DISPID id, REFIID riid, WORD flags,
                        DISPPARAMS* params, VARIANT* result, UINT* argErr, const DispatchMember** member,
                        DispatchArgs* args);

// What Invoke answers for the method's HRESULT: success as it is; a failure
// becomes DISP_E_EXCEPTION with the code in excepInfo->scode (when given).
HRESULT DispatchResult(HRESULT hr, EXCEPINFO* excepInfo);

} // namespace com
