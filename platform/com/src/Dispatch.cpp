#include "com/Dispatch.h"

void VariantInit(VARIANT* v)
{
    if (!v) return;
    *v = VARIANT{};
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v) return E_INVALIDARG;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

namespace com {
namespace {

bool SameNameIgnoringCase(const OLECHAR* a, const char* b)
{
    auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(static_cast<unsigned char>(*b))) return false;
    return *a == 0 && *b == 0;
}

const DispatchMember* Find(const DispatchMember* table, size_t size, DISPID id)
{
    for (size_t i = 0; i < size; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

} // namespace

HRESULT DispatchIdsOfNames(const DispatchMember* table, size_t size, REFIID riid, LPOLESTR* names, UINT count,
                           DISPID* ids)
{
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    if (!names || !ids) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (size_t i = 0; i < size; ++i)
        if (SameNameIgnoringCase(names[0], table[i].name)) ids[0] = table[i].id;
    if (ids[0] == DISPID_UNKNOWN || count > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
}

HRESULT PrepareDispatch(const DispatchMember* table, size_t size, DISPID id, REFIID riid, WORD flags,
                        DISPPARAMS* params, VARIANT* result, UINT* argErr, const DispatchMember** member,
                        DispatchArgs* args)
{
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const DispatchMember* m = Find(table, size, id);
    if (!m || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (given != static_cast<UINT>(m->argCount)) return DISP_E_BADPARAMCOUNT;
    if (given && !params->rgvarg) return E_INVALIDARG;
    *args = DispatchArgs{};
    for (int i = 0; i < m->argCount; ++i) {
        UINT slot = given - 1 - static_cast<UINT>(i); // rgvarg holds the last argument first
        const VARIANT& v = params->rgvarg[slot];
        switch (m->args[i]) {
        case DispArg::InBstr:
            if (v.vt == VT_BSTR) {
                args->at[i] = v.bstrVal;
                continue;
            }
            if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal) {
                args->at[i] = *v.pbstrVal;
                continue;
            }
            break;
        case DispArg::OutBstr:
            if (v.vt != (VT_BSTR | VT_BYREF) || !v.pbstrVal) break;
            args->at[i] = v.pbstrVal;
            continue;
        case DispArg::OutLong:
            if (v.vt != (VT_I4 | VT_BYREF) || !v.plVal) break;
            args->at[i] = v.plVal;
            continue;
        }
        if (argErr) *argErr = slot;
        return DISP_E_TYPEMISMATCH;
    }
    if (result) VariantInit(result); // the members return nothing but their HRESULT
    *member = m;
    return S_OK;
}

HRESULT DispatchResult(HRESULT hr, EXCEPINFO* excepInfo)
{
    if (SUCCEEDED(hr)) return hr;
    if (excepInfo) {
        *excepInfo = EXCEPINFO{};
        excepInfo->scode = hr;
    }
    return DISP_E_EXCEPTION;
}

} // namespace com
